// The breadcrumb driven by real mouse events over a scripted support object:
// segments and their layout, clicks, chevron and front galleries, dismissal,
// edit-mode requests and the context menu.
#include "CControlGalleryUpdated.h"
#include "CGalleryImageLabelItem.h"
#include "CGalleryPopup.h"
#include "CPathComponent.h"
#include "TrelliqWindowTestSupport.h"

#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSizeGrip>
#include <QTest>
#include <QTimer>

using nspPathComponent::CPathComponent;

namespace {

class BreadcrumbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvEnsureShellTestApplication();
        m_support = CFakeSupport::make(&m_fake);
        m_fake->m_segments = {QStringLiteral("Computer"), QStringLiteral("Data (/data)"), QStringLiteral("Projects"),
                              QStringLiteral("Reports")};
        m_fake->m_location = QStringLiteral("/data/Projects/Reports");
        m_host.resize(600, 24);
        m_bar = new CPathComponent(&m_host); // child of the host
        m_bar->setGeometry(0, 0, 600, 24);
        m_bar->setSupport(m_support);
        m_host.show();
        m_bar->refresh();
    }

    // Runs work once the popup that the next call opens is up.
    static void whenPopupOpens(std::function<void(CGalleryPopup&)> work)
    {
        QTimer::singleShot(0, [work] {
            CGalleryPopup* popup = CGalleryPopup::current();
            ASSERT_NE(popup, nullptr);
            work(*popup);
        });
    }

    CTrelliqTestApplication m_app;
    QWidget m_host;
    CPathComponent* m_bar = nullptr;
    CFakeSupport* m_fake = nullptr;
    CComPtr<ITrelliqSupport> m_support;
};

} // namespace

TEST_F(BreadcrumbTest, SegmentsFillFromTheSupportAndLeadingOnesHideWhenNarrow)
{
    ASSERT_EQ(m_bar->allSegments().size(), 4u);
    EXPECT_EQ(m_bar->allSegments()[2].name, QStringLiteral("Projects"));
    EXPECT_GT(m_bar->allSegments()[2].width, 0);
    EXPECT_EQ(m_bar->visibleSegments().size(), 4u);
    EXPECT_FALSE(m_bar->isFrontChevronShown());
    EXPECT_TRUE(m_bar->toolTip().isEmpty());

    // room for the last two only: the front chevron stands for the others and the tooltip shows the path
    const auto& all = m_bar->allSegments();
    m_bar->resize(18 + all[2].width + 12 + all[3].width + 12, 24);
    EXPECT_EQ(m_bar->layoutState().hiddenCount, 2);
    EXPECT_EQ(m_bar->visibleSegments().size(), 2u);
    EXPECT_TRUE(m_bar->isFrontChevronShown());
    EXPECT_EQ(m_bar->frontChevronRect().left(), 3);
    EXPECT_EQ(m_bar->frontChevronRect().right(), 15);
    EXPECT_EQ(m_bar->toolTip(), QStringLiteral("/data/Projects/Reports"));

    // narrower than the last segment: only the front chevron is left
    m_bar->resize(all[3].width, 24);
    EXPECT_EQ(m_bar->layoutState().hiddenCount, 4);
    EXPECT_TRUE(m_bar->visibleSegments().empty());

    // long names are kept whole
    m_fake->m_segments = {QString(400, u'x')};
    m_bar->refresh();
    EXPECT_EQ(m_bar->allSegments()[0].name.size(), 400);
}

TEST_F(BreadcrumbTest, ClickingASegmentNavigatesExceptTheLastVisibleOne)
{
    QTest::mouseClick(m_bar, Qt::LeftButton, {}, m_bar->segmentRect(1).center());
    EXPECT_EQ(m_fake->m_log, std::vector<std::string>{"invoke:1"});
    QTest::mouseClick(m_bar, Qt::LeftButton, {}, m_bar->segmentRect(3).center());
    EXPECT_EQ(m_fake->m_log.size(), 1u);

    // with hidden segments the index counts them too
    const auto& all = m_bar->allSegments();
    m_bar->resize(18 + all[2].width + 12 + all[3].width + 12, 24);
    QTest::mouseClick(m_bar, Qt::LeftButton, {}, m_bar->segmentRect(0).center());
    EXPECT_EQ(kvLastLog(m_fake->m_log), "invoke:2");
}

TEST_F(BreadcrumbTest, HotTrackingFollowsTheMouse)
{
    QTest::mouseMove(m_bar, m_bar->segmentRect(1).center());
    EXPECT_EQ(m_bar->hotItem(), 2);
    QTest::mouseMove(m_bar, m_bar->chevronRect(1).center());
    EXPECT_EQ(m_bar->hotItem(), 3);
    QTest::mouseMove(m_bar, QPoint(590, 12));
    EXPECT_EQ(m_bar->hotItem(), -1);
}

TEST_F(BreadcrumbTest, ChevronOpensAGalleryWhosePickRunsTheItemsCommand)
{
    m_fake->m_chevrons[1] = {QStringLiteral("Archive"), QStringLiteral("*Projects"), QStringLiteral("Music")};
    int shownItems = 0;
    whenPopupOpens([&](CGalleryPopup& popup) {
        shownItems = popup.itemCount();
        EXPECT_TRUE(m_bar->isChevronPopupOpen());
        CControlGalleryUpdated* gallery = popup.gallery();
        EXPECT_TRUE(gallery->galleryItem(1)->isLabel()); // the folder on the current path
        EXPECT_FALSE(gallery->galleryItem(0)->isLabel());
        QTest::mouseClick(gallery->viewport(), Qt::LeftButton, {}, gallery->visualItemRect(gallery->item(2)).center());
    });
    QTest::mouseClick(m_bar, Qt::LeftButton, {}, m_bar->chevronRect(1).center());
    EXPECT_EQ(shownItems, 3);
    EXPECT_EQ(kvLastLog(m_fake->m_log), "chevron:1:Music");
    EXPECT_FALSE(m_bar->isChevronPopupOpen());

    // a folder without sub-folders: the support refuses, nothing opens
    QTest::mouseClick(m_bar, Qt::LeftButton, {}, m_bar->chevronRect(2).center());
    EXPECT_EQ(m_fake->m_log.size(), 1u);
}

TEST_F(BreadcrumbTest, TheClickThatClosesAChevronDoesNotReopenIt)
{
    m_fake->m_chevrons[0] = {QStringLiteral("Data (/data)")};
    m_fake->m_chevrons[1] = {QStringLiteral("Projects")};
    int opened = 0;
    auto closeIt = [&](CGalleryPopup& popup) {
        ++opened;
        popup.close(); // as a click outside the popup closes it
    };
    whenPopupOpens(closeIt);
    QTest::mouseClick(m_bar, Qt::LeftButton, {}, m_bar->chevronRect(1).center());
    EXPECT_EQ(opened, 1);
    // the click on the same chevron that closed it: no popup
    QTest::mouseClick(m_bar, Qt::LeftButton, {}, m_bar->chevronRect(1).center());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(CGalleryPopup::current(), nullptr);
    // the next click opens it again
    whenPopupOpens(closeIt);
    QTest::mouseClick(m_bar, Qt::LeftButton, {}, m_bar->chevronRect(1).center());
    EXPECT_EQ(opened, 2);
    // closing one and clicking another chevron opens that one
    whenPopupOpens(closeIt);
    QTest::mouseClick(m_bar, Qt::LeftButton, {}, m_bar->chevronRect(0).center());
    EXPECT_EQ(opened, 3);
}

// Drags the popup's corner grip by delta with real mouse events and waits
// until the popup has taken the size the drag asks for (false when it never does).
static bool dragGrip(CGalleryPopup& popup, const QPoint& delta, const QSize& expected)
{
    QSizeGrip* grip = popup.sizeGrip();
    // the grip moves with the corner, so each step aims at a fixed screen point
    const QPoint start = grip->mapToGlobal(grip->rect().center());
    QTest::mousePress(grip, Qt::LeftButton, {}, grip->mapFromGlobal(start));
    QTest::mouseMove(grip, grip->mapFromGlobal(start + delta / 2));
    QTest::mouseMove(grip, grip->mapFromGlobal(start + delta));
    QTest::mouseRelease(grip, Qt::LeftButton, {}, grip->mapFromGlobal(start + delta));
    return QTest::qWaitFor([&] { return popup.size() == expected; });
}

TEST_F(BreadcrumbTest, ChevronGalleryResizesBothWaysByItsCornerGrip)
{
    for (int i = 0; i < 6; ++i)
        m_fake->m_chevrons[1].push_back(QStringLiteral("Folder %1").arg(i));
    struct Seen {
        QSize gallery, popup, grown, grownGallery, shrunk, shrunkGallery;
        int rowWidth = 0, viewportWidth = 0, shrunkRowWidth = 0, shrunkViewportWidth = 0;
        bool gripVisible = false, gripInCorner = false;
        bool scrollBarBefore = true, scrollBarShrunk = false;
    } seen;
    whenPopupOpens([&](CGalleryPopup& popup) {
        CControlGalleryUpdated* gallery = popup.gallery();
        QSizeGrip* grip = popup.sizeGrip();
        seen.gallery = gallery->size();
        seen.popup = popup.size();
        seen.gripVisible = grip->isVisible();
        const QPoint fromCorner = popup.rect().bottomRight() - grip->geometry().bottomRight();
        seen.gripInCorner = fromCorner.x() >= 0 && fromCorner.x() <= 3 && fromCorner.y() >= 0 && fromCorner.y() <= 3;
        seen.scrollBarBefore = gallery->verticalScrollBar()->isVisible();

        EXPECT_TRUE(dragGrip(popup, QPoint(60, 40), seen.popup + QSize(60, 40)));
        QCoreApplication::sendPostedEvents(); // the list lays its rows out for the new size
        seen.grown = popup.size();
        seen.grownGallery = gallery->size();
        seen.rowWidth = gallery->visualItemRect(gallery->item(0)).width();
        seen.viewportWidth = gallery->viewport()->width();

        // smaller than the rows need: the scroll bar comes back so every row stays reachable
        EXPECT_TRUE(dragGrip(popup, QPoint(-120, -100), seen.grown - QSize(120, 100)));
        QCoreApplication::sendPostedEvents();
        seen.shrunk = popup.size();
        seen.shrunkGallery = gallery->size();
        seen.shrunkRowWidth = gallery->visualItemRect(gallery->item(0)).width();
        seen.shrunkViewportWidth = gallery->viewport()->width();
        seen.scrollBarShrunk = gallery->verticalScrollBar()->isVisible();
        popup.close();
    });
    QTest::mouseClick(m_bar, Qt::LeftButton, {}, m_bar->chevronRect(1).center());

    // opened at the computed size: full width, six rows, no scroll bar, grip in the corner
    EXPECT_EQ(seen.gallery, QSize(260, 6 * 20));
    EXPECT_TRUE(seen.gripVisible);
    EXPECT_TRUE(seen.gripInCorner);
    EXPECT_FALSE(seen.scrollBarBefore);
    // dragged out: popup and list grow by the drag, rows span the wider list
    EXPECT_EQ(seen.grown, seen.popup + QSize(60, 40));
    EXPECT_EQ(seen.grownGallery, QSize(320, 160));
    EXPECT_EQ(seen.rowWidth, seen.viewportWidth);
    EXPECT_EQ(seen.viewportWidth, 320);
    // dragged in: both shrink, rows follow, a scroll bar appears for the rows out of sight
    EXPECT_EQ(seen.shrunk, seen.grown - QSize(120, 100));
    EXPECT_EQ(seen.shrunkGallery, QSize(200, 60));
    EXPECT_TRUE(seen.scrollBarShrunk);
    EXPECT_EQ(seen.shrunkRowWidth, seen.shrunkViewportWidth);
    EXPECT_LT(seen.shrunkViewportWidth, 200); // the scroll bar takes its share
    EXPECT_TRUE(m_fake->m_log.empty()); // resizing picks nothing
}

TEST_F(BreadcrumbTest, FrontChevronListsHiddenSegmentsNearestFirst)
{
    m_fake->m_segments = {QStringLiteral("Computer"), QStringLiteral("Data (/data)"), QStringLiteral("Projects"),
                          QStringLiteral("Reports")};
    m_bar->refresh();
    const auto& all = m_bar->allSegments();
    m_bar->resize(18 + all[3].width + 12, 24); // three hidden
    ASSERT_EQ(m_bar->layoutState().hiddenCount, 3);
    QStringList captions;
    whenPopupOpens([&](CGalleryPopup& popup) {
        CControlGalleryUpdated* gallery = popup.gallery();
        for (int i = 0; i < gallery->count(); ++i)
            captions << gallery->galleryItem(i)->caption();
        gallery->setCurrentRow(1);
        QTest::keyClick(gallery, Qt::Key_Return);
    });
    QTest::mouseClick(m_bar, Qt::LeftButton, {}, m_bar->frontChevronRect().center());
    EXPECT_EQ(captions, (QStringList{"Projects", "Data (/data)", "Computer"}));
    EXPECT_EQ(kvLastLog(m_fake->m_log), "invoke:1");
}

TEST_F(BreadcrumbTest, EmptySpaceSwitchesToEditMode)
{
    QSignalSpy edit(m_bar, &CPathComponent::editModeRequested);
    // beyond the segment area: at once
    QTest::mouseClick(m_bar, Qt::LeftButton, {}, QPoint(590, 12));
    EXPECT_EQ(edit.count(), 1);
    // a double click on empty space: at once as well
    QTest::mouseDClick(m_bar, Qt::LeftButton, {}, QPoint(590, 12));
    EXPECT_GE(edit.count(), 2);
    // a double click on a segment does not
    const int before = static_cast<int>(edit.count());
    QMouseEvent press(QEvent::MouseButtonDblClick, QPointF(m_bar->segmentRect(1).center()),
                      m_bar->mapToGlobal(QPointF(m_bar->segmentRect(1).center())), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(m_bar, &press);
    EXPECT_EQ(edit.count(), before);
}

TEST_F(BreadcrumbTest, LastChevronStyleRemovesTheChevronAfterTheLastSegment)
{
    m_fake->m_hasLastChevron = false;
    m_fake->m_chevrons[3] = {QStringLiteral("Inside")};
    m_bar->refresh();
    EXPECT_FALSE(m_bar->hasLastChevron());
    const auto& all = m_bar->allSegments();
    // the last segment alone with no chevron room fits exactly
    m_bar->resize(18 + all[3].width, 24);
    EXPECT_EQ(m_bar->layoutState().hiddenCount, 3);
    m_bar->resize(600, 24);
    QTest::mouseClick(m_bar, Qt::LeftButton, {}, m_bar->chevronRect(3).center());
    EXPECT_EQ(CGalleryPopup::current(), nullptr);
    EXPECT_TRUE(m_fake->m_log.empty());
}

TEST_F(BreadcrumbTest, ContextMenuOffersEditPathTranslated)
{
    m_fake->m_strings[u"CAPTION_EDIT_PATH"] = QStringLiteral("Pfad bearbeiten");
    QSignalSpy edit(m_bar, &CPathComponent::editModeRequested);
    QString first;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        first = menu->actions().value(0)->text();
        menu->setActiveAction(menu->actions().value(0));
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, m_bar->segmentRect(1).center(),
                            m_bar->mapToGlobal(m_bar->segmentRect(1).center()));
    QCoreApplication::sendEvent(m_bar, &event);
    EXPECT_EQ(first, QStringLiteral("Pfad bearbeiten"));
    EXPECT_EQ(edit.count(), 1);

    // without a translation the menu says it in English, never the key
    m_fake->m_strings.clear();
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        first = menu->actions().value(0)->text();
        menu->close();
    });
    QCoreApplication::sendEvent(m_bar, &event);
    EXPECT_EQ(first, QStringLiteral("Edit path"));
    EXPECT_EQ(edit.count(), 1);
}
