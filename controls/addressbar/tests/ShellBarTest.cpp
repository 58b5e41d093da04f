// The whole bar over the shell support and a fixture volume: segments of the
// host's folder, a click on a segment, a chevron item and a drives-menu entry
// each navigating the host once, typed folders and a refused path; and the
// pictures of the bar (deep path, open chevron gallery, drives menu, edit mode
// with its completion list).
#include "CControlGalleryUpdated.h"
#include "CFolderCompleter.h"
#include "CGalleryImageLabelItem.h"
#include "CGalleryPopup.h"
#include "CAddressEdit.h"
#include "TrelliqShellBarSupport.h"

#include <QAbstractItemView>
#include <QMenu>
#include <QTest>
#include <QTimer>

TEST(ShellBarTest, SegmentsFollowTheHostsFolderAndASegmentClickNavigatesOnce)
{
    CHostedShellBar hosted;
    // makeFolder takes a path relative to the volume and returns the full one, the form that
    // showFolder and the navigation log use.
    const std::string reports = hosted.makeFolder("Projects/Reports");
    hosted.showFolder(reports);
    nspPathComponent::CPathComponent* crumb = hosted.breadcrumb();
    ASSERT_NE(crumb, nullptr);
    QStringList names;
    for (const auto& segment : crumb->allSegments())
        names << segment.name;
    // file-system mode: no desktop; the volume by its display name, then the folders below its root
    ASSERT_EQ(names.size(), 3) << names.join(u'|').toStdString();
    EXPECT_TRUE(names[0].startsWith(QStringLiteral("Data"))) << names[0].toStdString();
    EXPECT_EQ(names[1], QStringLiteral("Projects"));
    EXPECT_EQ(names[2], QStringLiteral("Reports"));

    QTest::mouseClick(crumb, Qt::LeftButton, {}, crumb->segmentRect(1).center());
    // Comparing the whole list proves a single navigation, and also that showFolder above was not
    // recorded as one.
    EXPECT_EQ(hosted.host().m_navigations, std::vector<std::string>{hosted.volumes().data() + "/Projects"});
    // the host told the bar: Projects is now the last segment
    EXPECT_EQ(crumb->allSegments().size(), 2u);
}

TEST(ShellBarTest, ChevronItemAndDrivesMenuEntryEachNavigateOnce)
{
    CHostedShellBar hosted;
    hosted.makeFolder("Projects/Reports");
    hosted.makeFolder("Projects/Archive");
    hosted.makeFolder("Music");
    hosted.showFolder(hosted.volumes().data() + "/Projects");
    nspPathComponent::CPathComponent* crumb = hosted.breadcrumb();

    QStringList captions;
    // The popup is handled from a queued call because mouseClick below returns only after the
    // popup has closed.
    QTimer::singleShot(0, [&] {
        CGalleryPopup* popup = CGalleryPopup::current();
        ASSERT_NE(popup, nullptr);
        CControlGalleryUpdated* gallery = popup->gallery();
        for (int i = 0; i < gallery->count(); ++i)
            captions << gallery->galleryItem(i)->caption();
        // Only "Reports" begins with R, so the type-ahead makes it current and Return picks it.
        QTest::keyClick(gallery, Qt::Key_R); // type-ahead, then Enter
        QTest::keyClick(gallery, Qt::Key_Return);
    });
    // Segment 0 is the volume and segment 1 is Projects, so this chevron lists the sub-folders of
    // Projects; Music, beside it, must not appear.
    QTest::mouseClick(crumb, Qt::LeftButton, {}, crumb->chevronRect(1).center());
    EXPECT_EQ(captions, (QStringList{"Archive", "Reports"}));
    EXPECT_EQ(hosted.host().m_navigations, std::vector<std::string>{hosted.volumes().data() + "/Projects/Reports"});

    // the chevron of the volume marks the folder on the path
    bool isProjectsMarked = false;
    // The pick moved the host to Projects/Reports, so Projects still lies on the path when the
    // volume's own folders are listed.
    QTimer::singleShot(0, [&] {
        CGalleryPopup* popup = CGalleryPopup::current();
        ASSERT_NE(popup, nullptr);
        for (int i = 0; i < popup->gallery()->count(); ++i)
            if (popup->gallery()->galleryItem(i)->caption() == u"Projects")
                isProjectsMarked = popup->gallery()->galleryItem(i)->isLabel();
        popup->close();
    });
    QTest::mouseClick(crumb, Qt::LeftButton, {}, crumb->chevronRect(0).center());
    EXPECT_TRUE(isProjectsMarked);
    // The count is still the 1 from the pick above: opening a gallery and closing it again
    // navigates nowhere.
    EXPECT_EQ(hosted.host().m_navigations.size(), 1u);

    // the drives menu lists the fixture volumes; choosing the stick navigates there
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QAction* stick = nullptr;
        // The entry is found by the volume's path inside its text, so the wording around the path
        // does not matter.
        for (QAction* action : menu->actions())
            if (action->text().contains(QString::fromStdString(hosted.volumes().stick())))
                stick = action;
        ASSERT_NE(stick, nullptr);
        menu->setActiveAction(stick);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::mouseClick(hosted.drivesButton(), Qt::LeftButton);
    // This has to be an ASSERT, since the next line reads element 1 and would run past the end of
    // a shorter list.
    ASSERT_EQ(hosted.host().m_navigations.size(), 2u);
    EXPECT_EQ(hosted.host().m_navigations[1], hosted.volumes().stick() + "/"); // a volume's path ends in "/"
}

TEST(ShellBarTest, TypedFolderNavigatesAndAPathThatNamesNothingIsRefused)
{
    CHostedShellBar hosted;
    const std::string music = hosted.makeFolder("Music");
    hosted.showFolder(hosted.volumes().data());
    // Activating the address edit switches the bar to edit mode, so the Return keys below reach a
    // visible field.
    ASSERT_EQ(hosted.bar().ActivateObject(UIT_ADDRESSEDIT), S_OK);
    nspAddressComponent::CAddressComboBoxEx* combo = hosted.combo();
    ASSERT_NE(combo, nullptr);
    QLineEdit* edit = combo->edit();
    edit->setText(QString::fromStdString(hosted.volumes().data() + "/nothing-here"));
    QTest::keyClick(edit, Qt::Key_Return);
    // The host is not asked to navigate at all for a path that names nothing, so both its log and
    // its current folder stay as they were.
    EXPECT_TRUE(hosted.host().m_navigations.empty());
    EXPECT_EQ(hosted.host().m_current, hosted.volumes().data());
    EXPECT_FALSE(combo->lastRefusal().isEmpty());

    // The same field is used again after the refusal. The quotes are stripped before navigating,
    // and the success has to clear the earlier refusal text.
    edit->setText(QStringLiteral("\"") + QString::fromStdString(music) + QStringLiteral("\""));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(hosted.host().m_navigations, std::vector<std::string>{music});
    EXPECT_TRUE(combo->lastRefusal().isEmpty());
}

TEST(ShellBarTest, PictureOfTheBarOverADeepPath)
{
    // The path below makes seven segments, the volume and six folders, which do not all fit at
    // 460; the leading ones give way to the front chevron.
    CHostedShellBar hosted(460);
    const std::string deep = hosted.makeFolder("Projects/2026/Customers/Northwind Traders/Quarterly Reports/Final");
    hosted.showFolder(deep);
    nspPathComponent::CPathComponent* crumb = hosted.breadcrumb();
    EXPECT_TRUE(crumb->isFrontChevronShown());
    EXPECT_GT(crumb->layoutState().hiddenCount, 0);
    EXPECT_EQ(crumb->toolTip(), QString::fromStdString(deep));
    // chevronRect counts visible segments, so size - 2 is the last but one. Hovering over it puts
    // the hot state into the picture; with fewer than two visible segments the index would be
    // negative.
    QTest::mouseMove(crumb, crumb->chevronRect(static_cast<int>(crumb->visibleSegments().size()) - 2).center());
    // The test checks that the picture was written, not what it looks like.
    EXPECT_TRUE(hosted.frame().grab().save(kvScreenshotPath("trelliq_deep_path.png")));
}

TEST(ShellBarTest, PictureOfAnOpenChevronGallery)
{
    CHostedShellBar hosted;
    for (const char* name : {"Archive", "Budget", "Clients", "Design", "Marketing", "Projects", "Research", "Templates"})
        hosted.makeFolder(std::string("Work/") + name);
    hosted.makeFolder("Work/Projects/Atlas");
    hosted.showFolder(hosted.volumes().data() + "/Work/Projects/Atlas");
    nspPathComponent::CPathComponent* crumb = hosted.breadcrumb();
    bool isSaved = false;
    QTimer::singleShot(0, [&] {
        CGalleryPopup* popup = CGalleryPopup::current();
        ASSERT_NE(popup, nullptr);
        // Only "Marketing" begins with M, so the key highlights it for the picture without picking
        // it.
        QTest::keyClick(popup->gallery(), Qt::Key_M);
        // The picture has to be taken in here, while the popup is open; isSaved carries the result
        // out to the check after the click.
        isSaved = kvBarWithPopup(hosted.frame(), popup).save(kvScreenshotPath("trelliq_chevron_gallery.png"));
        popup->close();
    });
    // The segments are the volume, Work, Projects and Atlas, so chevron 1 lists the eight folders
    // in Work. The index holds only while no leading segment is hidden.
    QTest::mouseClick(crumb, Qt::LeftButton, {}, crumb->chevronRect(1).center());
    EXPECT_TRUE(isSaved);
}

TEST(ShellBarTest, PictureOfTheDrivesMenu)
{
    CHostedShellBar hosted;
    hosted.showFolder(hosted.makeFolder("Projects"));
    bool isSaved = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        const QList<QAction*> actions = menu->actions();
        // value(1) gives a null pointer instead of failing when there is just one entry, so the
        // guard only has to rule out an empty menu.
        if (!actions.isEmpty())
            menu->setActiveAction(actions.value(1));
        isSaved = kvBarWithPopup(hosted.frame(), menu).save(kvScreenshotPath("trelliq_drives_menu.png"));
        menu->close();
    });
    QTest::mouseClick(hosted.drivesButton(), Qt::LeftButton);
    EXPECT_TRUE(isSaved);
}

TEST(ShellBarTest, PictureOfEditModeWithItsCompletionList)
{
    CHostedShellBar hosted;
    for (const char* name : {"Photos", "Podcasts", "Presentations", "Projects", "Music"})
        hosted.makeFolder(name);
    hosted.showFolder(hosted.volumes().data());
    hosted.bar().ActivateObject(UIT_ADDRESSEDIT);
    QLineEdit* edit = hosted.combo()->edit();
    edit->clear();
    // The path is typed key by key because a QLineEdit brings up its completer for typing, not for
    // setText.
    QTest::keyClicks(edit, QString::fromStdString(hosted.volumes().data()) + QStringLiteral("/P"));
    QWidget* list = hosted.combo()->folderCompleter()->popup();
    ASSERT_TRUE(list->isVisible());
    // Photos, Podcasts, Presentations and Projects match "P"; Music is there to be filtered out.
    EXPECT_EQ(hosted.combo()->folderCompleter()->completionCount(), 4);
    // The completion list does not block as the menu and the gallery do, so it can be captured
    // here without a queued call.
    EXPECT_TRUE(kvBarWithPopup(hosted.frame(), list).save(kvScreenshotPath("trelliq_edit_completion.png")));
}
