// The program started twice on the same folder through its own start-up (the
// command line, the frame, the view): the first start scans the folder and
// stores the scan cache at exit; the second, after the folder's files are
// gone from disk, shows the folder from that cache. The drives overview.
// The screenshots of the main window come from here: the program's own start.
#include "AppTestSupport.h"

#include <CCacheUpdater.h>
#include <CContentsSwitchWindows.h>
#include <CDriveChangesNotifier.h>
#include <CDiskReportView.h>
#include <CKVDiskCache.h>
#include <CKorvaneApp.h>
#include <CMainFrame.h>
#include <CToolbarProgress.h>
#include <TreeWatcher.h>

#include <QtGlobal>

#include <filesystem>

namespace {

class StartFromCacheTest : public KorvaneAppTest {
protected:
    void SetUp() override
    {
        KorvaneAppTest::SetUp();
        m_folder = m_scratch / "Fixture";
        std::filesystem::create_directories(m_folder + "/sub");
        ScratchFolder::writeFile(m_folder + "/sub/a.bin", std::string(8192, 'a'));
        ScratchFolder::writeFile(m_folder + "/b.txt", std::string(3000, 'b'));
        ScratchFolder::writeFile(m_folder + "/c.txt", "c");
    }

    // The number of entries the contents page lists for the start folder,
    // waited for while the view is idle; -1 when it never lists that many.
    static int waitForListed(CMainFrame& frame, int expected)
    {
        CKorvaneView_ActiveX* view = frame.getView();
        auto* contents = pageIn<CContentsSwitchWindows>(view->controlWidget());
        if (!contents)
            return -1;
        int listed = -1;
        waitFor(
            [&] {
                CDiskReportView* list = contents->getContentsList();
                listed = list && list->GetReportCtrl() ? list->GetReportCtrl()->GetRows()->GetCount() : -1;
                return view->canRescanFolder() && contents->isContentsShown() && listed == expected;
            },
            30000);
        return listed;
    }

    std::string m_folder;
};

} // namespace

TEST_F(StartFromCacheTest, SecondStartOfTheSameFolderIsAnsweredFromTheCacheTheFirstStoredAtExit)
{
    // without the tree pane, whose folder watches would share the updater's inotify budget
    const std::vector<std::string> arguments{m_folder, "-no_drives_autostart", "-noexplorer"};
    {
        CKorvaneApp app;
        ASSERT_TRUE(app.InitInstance(arguments));
        ASSERT_NE(app.getMainFrame(), nullptr);
        CMainFrame& frame = *app.getMainFrame();
        EXPECT_EQ(waitForListed(frame, 3), 3); // sub, b.txt, c.txt
        frame.resize(1000, 650);
        QApplication::processEvents();
        EXPECT_TRUE(saveScreenshot(frame, QStringLiteral("korvane_main_window")));
        // the all-drives scan's progress as the control reports it: the bar in the address toolbar
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_R8;
        value.dblVal = 0.4;
        frame.getView()->onControlEvent(6, &value, 1);
        EXPECT_TRUE(waitFor([&] { return frame.getToolbarProgress()->getDrivesBar()->isVisible(); }));
        EXPECT_TRUE(saveScreenshot(frame, QStringLiteral("korvane_main_window_during_scan")));
        frame.getView()->onControlEvent(8, nullptr, 0);
        app.ExitInstance();
    }
    ASSERT_TRUE(std::filesystem::exists(CConfiguration().getCacheFilename(true).str()));

    // the folder is emptied: a scan of the disk would list nothing
    std::filesystem::remove_all(m_folder + "/sub");
    std::filesystem::remove(m_folder + "/b.txt");
    std::filesystem::remove(m_folder + "/c.txt");
    ASSERT_TRUE(std::filesystem::is_empty(m_folder));

    CKorvaneApp app;
    ASSERT_TRUE(app.InitInstance(arguments));
    CMainFrame* frame = app.getMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getStartFolder().str(), m_folder + "/");
    const int listed = waitForListed(*frame, 3);
    app.ExitInstance();
    EXPECT_EQ(listed, 3); // the stored tree answered
}

TEST_F(StartFromCacheTest, WithoutAFolderTheDrivesOverviewIsShown)
{
    CKorvaneApp app;
    ASSERT_TRUE(app.InitInstance({"-no_drives_autostart"}));
    CMainFrame* frame = app.getMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->getStartFolder().IsEmpty());
    frame->resize(1100, 700);
    CKorvaneView_ActiveX* view = frame->getView();
    auto* contents = pageIn<CContentsSwitchWindows>(view->controlWidget());
    ASSERT_NE(contents, nullptr);
    // the drives list of the contents page, filled with the machine's volumes
    ASSERT_TRUE(waitFor([&] { return view->canRescanFolder() && contents->isDrivesShown(); }, 30000));
    EXPECT_TRUE(view->getNavigatedPath().IsEmpty());
    QApplication::processEvents();
    EXPECT_TRUE(saveScreenshot(*frame, QStringLiteral("korvane_drives_overview")));
    app.ExitInstance();
}

// With a cache of many folders on a watched volume, the main window shows the
// cached folder while the watches are still being set (the seed walk is held
// here): the user-interface thread never waits for the seeding.
TEST_F(StartFromCacheTest, TheMainWindowShowsBeforeTheSeedingEnds)
{
    for (int i = 0; i < 1500; ++i)
        std::filesystem::create_directories(m_folder + "/many/d" + std::to_string(i));
    // the fixture folder stands for the fixed volume, so its cached tree is watched
    CDriveChangesNotifier::setFixedDrivesForTest(std::list<CString>{CString(m_folder + "/")});
    const std::vector<std::string> arguments{m_folder, "-no_drives_autostart", "-noexplorer"};
    {
        CKorvaneApp app;
        ASSERT_TRUE(app.InitInstance(arguments));
        ASSERT_NE(app.getMainFrame(), nullptr);
        EXPECT_EQ(waitForListed(*app.getMainFrame(), 4), 4); // many, sub, b.txt, c.txt
        app.ExitInstance(); // stores the cache
    }

    struct CReleaseSeeding {
        ~CReleaseSeeding() { CTreeWatcher::holdSeedingForTest(false); }
    } releaseAtEnd;
    CTreeWatcher::holdSeedingForTest(true);
    CKorvaneApp app;
    ASSERT_TRUE(app.InitInstance(arguments));
    CMainFrame* frame = app.getMainFrame();
    ASSERT_NE(frame, nullptr);
    CCacheUpdater& updater = frame->getConfiguration().getCacheUpdater();
    EXPECT_EQ(waitForListed(*frame, 4), 4); // answered from the loaded cache
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(waitFor([] { return CTreeWatcher::s_heldSeedsForTest() == 1; }, 30000));
    EXPECT_TRUE(updater.isSeeding());
    QApplication::processEvents(); // the window goes on handling events meanwhile
    EXPECT_GT(frame->getConfiguration().getDiskCache().getItemCount(), 0u);

    CTreeWatcher::holdSeedingForTest(false);
    EXPECT_TRUE(waitFor([&] { return !updater.isSeeding(); }, 30000));
    EXPECT_TRUE(updater.watchers().isWatching(CString(m_folder + "/")));
    app.ExitInstance();
}
