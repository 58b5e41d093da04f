// The address bar in the main frame over a fixture mount table: a click on a
// segment, a chevron item and a drives-menu entry each navigate the view once
// and the tree follows; the view's own navigation updates the bar; a path of
// 3,000 bytes shows and navigates; the navigation service's answers; and a
// picture of the frame with tree, address bar and view.
#include "AppTestSupport.h"

#include <CAddressBarPane.h>
#include <CFolderTreePane.h>
#include <CMainFrame.h>
#include <CNavigateSupport.h>
#include <CToolbarProgress.h>
#include <KorvaneIds.h>
#include <KorvaneResources.h>
#include <shared/OmnivellPidl.h>
#include <ShellTestSupport.h>
#include <shell/ShellPaths.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <filesystem>

using namespace korvane;

namespace {

class AddressBarTest : public KorvaneReportsTest {
protected:
    static QWidget* breadcrumb(CMainFrame& frame) { return frame.findChild<QWidget*>(QStringLiteral("TrelliqBreadcrumb")); }
    static QStringList segments(CMainFrame& frame) { return addressSegments(frame); }
    static int hiddenCount(CMainFrame& frame)
    {
        int hidden = 0;
        QMetaObject::invokeMethod(breadcrumb(frame), "hiddenCount", Qt::DirectConnection, Q_RETURN_ARG(int, hidden));
        return hidden;
    }
    // The centre of segment i's text or of the chevron after it (i counts all segments).
    static QPoint centreOf(CMainFrame& frame, const char* which, int segment)
    {
        const int visibleIndex = segment - hiddenCount(frame);
        EXPECT_GE(visibleIndex, 0) << "segment " << segment << " is hidden";
        QRect rect;
        QMetaObject::invokeMethod(breadcrumb(frame), which, Qt::DirectConnection, Q_RETURN_ARG(QRect, rect), Q_ARG(int, visibleIndex));
        return rect.center();
    }
    // Picks the row of the open chevron gallery with that caption.
    static void pickInGallery(const QString& caption, QStringList* captions)
    {
        QTimer::singleShot(0, [caption, captions] {
            QWidget* popup = QApplication::activePopupWidget();
            ASSERT_NE(popup, nullptr);
            auto* list = popup->findChild<QListWidget*>();
            ASSERT_NE(list, nullptr);
            for (int i = 0; i < list->count(); ++i)
                *captions << list->item(i)->text();
            const QList<QListWidgetItem*> found = list->findItems(caption, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.front()).center());
        });
    }
};

} // namespace

TEST_F(AddressBarTest, SegmentChevronAndDrivesMenuEachNavigateTheViewOnceAndTheTreeFollows)
{
    auto frame = makeFrame();
    CKorvaneView_ActiveX* view = frame->getView();
    ASSERT_NE(frame->getAddressBar(), nullptr);
    ASSERT_NE(breadcrumb(*frame), nullptr);
    ASSERT_TRUE(waitFor([&] { return scanDone(*frame) && treeText(*frame) == QStringLiteral("Reports"); }, 30000));
    QStringList names = segments(*frame);
    ASSERT_EQ(names.size(), 2) << names.join(u'|').toStdString();
    EXPECT_EQ(names.back(), QStringLiteral("Reports"));
    const unsigned atStart = view->navigationCount();

    // a chevron item: the sub-folder of Reports
    QStringList captions;
    pickInGallery(QStringLiteral("Drafts"), &captions);
    QTest::mouseClick(breadcrumb(*frame), Qt::LeftButton, {}, centreOf(*frame, "chevronRect", 1));
    EXPECT_EQ(captions, (QStringList{"2026", "Drafts"}));
    EXPECT_EQ(view->navigationCount(), atStart + 1);
    EXPECT_EQ(view->getNavigatedPath().str(), m_folder + "/Drafts");
    EXPECT_EQ(treeText(*frame), QStringLiteral("Drafts"));
    EXPECT_EQ(segments(*frame).back(), QStringLiteral("Drafts"));
    ASSERT_TRUE(waitFor([&] { return scanDone(*frame); }, 30000));
    EXPECT_EQ(view->navigationCount(), atStart + 1);

    // a segment: back to Reports
    QTest::mouseClick(breadcrumb(*frame), Qt::LeftButton, {}, centreOf(*frame, "segmentRect", 1));
    EXPECT_EQ(view->navigationCount(), atStart + 2);
    EXPECT_EQ(view->getNavigatedPath().str(), m_folder);
    EXPECT_EQ(treeText(*frame), QStringLiteral("Reports"));
    EXPECT_EQ(segments(*frame).back(), QStringLiteral("Reports"));
    ASSERT_TRUE(waitFor([&] { return scanDone(*frame); }, 30000));

    // a drives-menu entry: the stick volume
    const QString stick = QString::fromStdString(m_volumes->stick());
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions())
            if (action->text().contains(stick))
                menu->setActiveAction(action);
        ASSERT_NE(menu->activeAction(), nullptr);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QWidget* drives = frame->findChild<QWidget*>(QStringLiteral("TrelliqDrivesButton"));
    ASSERT_NE(drives, nullptr);
    QTest::mouseClick(drives, Qt::LeftButton);
    EXPECT_EQ(view->navigationCount(), atStart + 3);
    EXPECT_TRUE(QString::fromStdString(view->getNavigatedPath().str()).startsWith(stick));
    EXPECT_EQ(segments(*frame).size(), 1);
    ASSERT_TRUE(waitFor([&] { return scanDone(*frame); }, 30000));
    EXPECT_EQ(view->navigationCount(), atStart + 3);
    frame->close();
}

TEST_F(AddressBarTest, TheViewsOwnNavigationUpdatesTheBar)
{
    auto frame = makeFrame();
    ASSERT_TRUE(waitFor([&] { return scanDone(*frame); }, 30000));
    frame->onNavigate(CString((m_folder + "/2026/December").c_str()));
    EXPECT_EQ(segments(*frame).mid(1), (QStringList{"Reports", "2026", "December"}));
    ASSERT_TRUE(waitFor([&] { return scanDone(*frame); }, 30000));
    // back and forward are the view's own: it reports its path, the bar follows
    ASSERT_TRUE(frame->GetCommandBars()->Execute(ID_NAVIGATE_BACK));
    EXPECT_TRUE(waitFor([&] { return segments(*frame).back() == QStringLiteral("Reports"); }));
    ASSERT_TRUE(waitFor([&] { return scanDone(*frame); }, 30000));
    ASSERT_TRUE(frame->GetCommandBars()->Execute(ID_NAVIGATE_FORWARD));
    EXPECT_TRUE(waitFor([&] { return segments(*frame).back() == QStringLiteral("December"); }));
    frame->close();
}

TEST_F(AddressBarTest, APathOfThreeThousandBytesShowsAndNavigates)
{
    std::string deep = m_folder;
    for (int i = 0; deep.size() < 3000; ++i)
        deep += "/" + QStringLiteral("%1-folder-name").arg(i, 3, 10, QChar(u'0')).toStdString();
    // (a folder name of its own per level: the segments can be told apart)
    ASSERT_GE(deep.size(), 3000u);
    std::filesystem::create_directories(deep);
    auto frame = makeFrame();
    frame->resize(1100, 680);
    CKorvaneView_ActiveX* view = frame->getView();
    ASSERT_TRUE(waitFor([&] { return scanDone(*frame); }, 30000));
    const unsigned atStart = view->navigationCount();

    // typed into edit mode, whole
    ASSERT_EQ(frame->getAddressBar()->bar()->ActivateObject(UIT_ADDRESSEDIT), S_OK);
    QLineEdit* addressEdit = nullptr;
    for (QLineEdit* candidate : frame->findChildren<QLineEdit*>())
        if (candidate->isVisible() && candidate->text() == QString::fromStdString(m_folder))
            addressEdit = candidate;
    ASSERT_NE(addressEdit, nullptr);
    addressEdit->setText(QString::fromStdString(deep));
    QTest::keyClick(addressEdit, Qt::Key_Return);
    EXPECT_EQ(view->navigationCount(), atStart + 1);
    EXPECT_EQ(view->getNavigatedPath().str(), deep);
    const QStringList names = segments(*frame);
    EXPECT_EQ(names.back().toStdString(), deep.substr(deep.rfind('/') + 1));
    EXPECT_EQ(breadcrumb(*frame)->toolTip().toStdString(), deep); // the whole path, segments hidden in front
    ASSERT_TRUE(waitFor([&] { return scanDone(*frame); }, 30000));

    // a click on the segment before the last: its parent, whole
    ASSERT_GE(int(names.size()) - hiddenCount(*frame), 2);
    QTest::mouseClick(breadcrumb(*frame), Qt::LeftButton, {}, centreOf(*frame, "segmentRect", int(names.size()) - 2));
    EXPECT_EQ(view->navigationCount(), atStart + 2);
    EXPECT_EQ(view->getNavigatedPath().str(), deep.substr(0, deep.rfind('/')));
    ASSERT_TRUE(waitFor([&] { return scanDone(*frame); }, 30000));
    frame->close();
}

TEST_F(AddressBarTest, NavigationServiceAnswers)
{
    CComObject<CNavigateSupport>* raw = nullptr;
    ASSERT_EQ(CComObject<CNavigateSupport>::CreateInstance(&raw), S_OK);
    CComPtr<INavigateSupport> support(static_cast<INavigateSupport*>(raw));
    struct CRecorder : ITrelliqCallback {
        std::vector<std::string> paths;
        void onNavigate(const CString& path) override { paths.push_back(path.str()); }
    } recorder;

    // before the frame sets its translator
    CComBSTR text;
    EXPECT_EQ(support->GetString(CComBSTR("SHOW_DRIVES_MENU"), &text), E_FAIL);
    raw->setCallbacks(nullptr, &recorder);

    // the location as a byte string, and none for a path that does not parse
    raw->setCurrentLocation(CString(m_folder.c_str()));
    BSTR location = nullptr;
    ASSERT_EQ(support->GetCurrentLocation(&location), S_OK);
    ASSERT_NE(location, nullptr);
    const CPidlHolder list = pidlFromBytes(location);
    EXPECT_EQ(KvPathFromPidl(list.get()).value_or(""), m_folder);
    // it navigates to itself: the callback gets the path
    EXPECT_EQ(support->NavigateToPidl(location), S_OK);
    SysFreeString(location);
    EXPECT_EQ(recorder.paths, std::vector<std::string>{m_folder});
    raw->setCurrentLocation(CString((m_folder + "/missing").c_str()));
    ASSERT_EQ(support->GetCurrentLocation(&location), S_OK);
    EXPECT_EQ(location, nullptr);
    EXPECT_EQ(support->GetCurrentLocation(nullptr), E_POINTER);

    // the computer has no path; bytes that are no list are refused
    const CPidl computer(ILCloneFirst(list.get()));
    BSTR computerBytes = SysAllocStringByteLen(reinterpret_cast<const char*>(computer.get()), ILGetSize(computer.get()));
    EXPECT_EQ(support->NavigateToPidl(computerBytes), E_FAIL);
    SysFreeString(computerBytes);
    CComBSTR empty;
    EXPECT_EQ(support->NavigateToPidl(empty), E_FAIL);
    BSTR junk = SysAllocStringByteLen("\x05\x00\x01", 3);
    EXPECT_EQ(support->NavigateToPidl(junk), E_FAIL);
    SysFreeString(junk);
    EXPECT_EQ(support->NavigateToPath(CComBSTR((m_folder + "/Drafts").c_str())), S_OK);
    EXPECT_EQ(support->NavigateToPath(CComBSTR((m_folder + "/nothing").c_str())), E_FAIL);
    EXPECT_EQ(recorder.paths.size(), 2u);
}

TEST_F(AddressBarTest, PictureOfTheFrameWithTreeAddressBarAndView)
{
    auto frame = makeFrame();
    frame->resize(1100, 680);
    ASSERT_TRUE(waitFor([&] { return scanDone(*frame) && treeText(*frame) == QStringLiteral("Reports"); }, 30000));
    frame->onNavigate(CString((m_folder + "/2026").c_str()));
    ASSERT_TRUE(waitFor([&] { return showsFolder(*frame, m_folder + "/2026"); }, 30000));
    QWidget* crumb = breadcrumb(*frame);
    ASSERT_NE(crumb, nullptr);
    ASSERT_TRUE(waitFor([&] { return crumb->isVisible() && crumb->width() > 100; }));
    EXPECT_EQ(segments(*frame).back(), QStringLiteral("2026"));
    EXPECT_TRUE(saveScreenshot(*frame, QStringLiteral("korvane_tree_addressbar_view")));
    frame->close();
}
