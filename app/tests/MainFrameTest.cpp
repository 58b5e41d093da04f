// The main frame in this process: first start without "cfg.xml" (half of the
// screen at its origin), closing (cfg.xml, placement, layouts; minimised
// keeps the size), the placement restored, command states (and the file-system
// calls of their poll, through the view tests' link seam), screenshots.
#include "AppTestSupport.h"

#include <view/tests/FileSystemCallSeam.h>

#include <CContentsSwitchWindows.h>
#include <CMainFrame.h>
#include <KorvaneIds.h>
#include <KorvaneResources.h>
#include <kit/CXTPControl.h>
#include <kit/CXTPControls.h>
#include <kit/CXTPMenuBar.h>
#include <kit/CXTPToolBar.h>
#include <CToolbarProgress.h>
#include <shell/Trash.h>

#include <QLabel>
#include <QTimer>
#include <QtTest/QTest>

#include <QGuiApplication>
#include <QMenuBar>
#include <QToolButton>
#include <QScreen>
#include <QStatusBar>

#include <filesystem>
#include <fstream>

using namespace korvane;

namespace {

// The frame is not made in SetUp, since some tests first prepare the registry or a cache file and
// one needs two frames in turn. Each test calls makeFrame when its surroundings are ready.
class MainFrameTest : public KorvaneAppTest {
protected:
    void SetUp() override
    {
        KorvaneAppTest::SetUp();
        registerKorvaneResources();
        m_folder = m_scratch / "Fixture";
        std::filesystem::create_directories(m_folder + "/sub");
        ScratchFolder::writeFile(m_folder + "/sub/a.bin", std::string(4096, 'a'));
        ScratchFolder::writeFile(m_folder + "/b.txt", "b");
    }

    std::unique_ptr<CMainFrame> makeFrame()
    {
        auto frame = std::make_unique<CMainFrame>(CMainFrame::CStartOptions{CString((m_folder + "/").c_str()), false, true});
        // EXPECT is used because ASSERT works only in functions that return void; a failed
        // creation is reported but the frame is still returned.
        EXPECT_TRUE(frame->create());
        frame->showMainWindow();
        frame->connectViewProgress();
        return frame;
    }

    // A missing or empty menu bar counts as a failure, so the check cannot pass for want of texts.
    // It looks at the menu titles and their direct items, not at items of nested menus.
    static bool allMenuTextsTranslated(CMainFrame& frame)
    {
        QMenuBar* bar = frame.menuBar();
        if (!bar || bar->actions().isEmpty())
            return false;
        for (QAction* action : bar->actions()) {
            if (action->text().contains(QLatin1String("Korvane.[")) || action->text().startsWith(QLatin1String("ID_")))
                return false;
            if (action->menu())
                for (QAction* item : action->menu()->actions())
                    if (!item->isSeparator() && (item->text().contains(QLatin1String("Korvane.[")) ||
                                                 item->text().startsWith(QLatin1String("ID_"))))
                        return false;
        }
        return true;
    }

    // The start folder's scan has ended and the contents page lists it.
    bool waitForScan(CMainFrame& frame)
    {
        // Without a contents page the result is false at once, with no wait. Otherwise both
        // conditions must hold in the same look, as the page may list the folder later than the
        // scan ends.
        auto* contents = pageIn<CContentsSwitchWindows>(frame.getView()->controlWidget());
        return contents && waitFor([&] { return frame.getView()->canRescanFolder() && contents->isContentsShown(); },
                                   30000);
    }

    std::string m_folder;
};

} // namespace

TEST_F(MainFrameTest, FirstStartTakesHalfTheScreenAndClosingSavesConfigurationPlacementAndLayouts)
{
    // The half-screen size applies only when no configuration exists, so a leftover file would
    // make the test check something else.
    ASSERT_FALSE(std::filesystem::exists(cfgPath()));
    auto frame = makeFrame();
    EXPECT_EQ(frame->objectName(), QStringLiteral("Korvane_MainFrame"));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Both halves are rounded down by integer division: an available area of 1367 by 768 gives 683
    // by 384.
    EXPECT_EQ(frame->geometry().size(), QSize(screen.width() / 2, screen.height() / 2));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Korvane"));
    EXPECT_TRUE(allMenuTextsTranslated(*frame));
    EXPECT_TRUE(frame->getView()->hasControl());
    EXPECT_TRUE(waitFor([&] { return frame->getView()->controlWidget() && frame->getView()->controlWidget()->isVisible(); }));
    EXPECT_TRUE(waitForScan(*frame));

    // The files are checked straight after this call, so close() has to save before it returns.
    // The frame object itself stays alive in its unique_ptr, and its geometry is still read below.
    frame->close();
    EXPECT_TRUE(std::filesystem::exists(cfgPath()));
    EXPECT_FALSE(binaryValue(HKEY_CURRENT_USER, CMainFrame::placementKey(), CMainFrame::placementValue()).empty());
    // A fresh configuration object is loaded from disk, so the checks see what was really stored
    // and not what the frame holds in memory.
    CConfiguration stored;
    ASSERT_TRUE(stored.serialize(false));
    EXPECT_EQ(stored.getCommandBarsCfg().str().rfind("<Application_Command_Bars_Settings>", 0), 0u);
    CRect rect;
    // Starts as true so that the later EXPECT_FALSE can pass only if getAppWindowSize has written
    // to it.
    bool maximized = true;
    stored.getAppWindowSize(rect, maximized);
    // The stored rectangle is the outer one, window border included, hence frameGeometry() here
    // and not the geometry() compared above.
    EXPECT_EQ(rect.Width(), frame->frameGeometry().width());
    EXPECT_FALSE(maximized);
}

TEST_F(MainFrameTest, SecondStartRestoresThePlacementAndMinimisedClosingKeepsTheSize)
{
    {
        auto frame = makeFrame();
        // Half of the screen would give this size only on an available area of 1400 by 1000, so
        // elsewhere the second start cannot reach it by the first-start rule.
        frame->setGeometry(40, 50, 700, 500);
        frame->close();
    }
    CRect before;
    bool maximized = false;
    {
        // Read between the two runs, because closing the second frame stores the configuration
        // again.
        CConfiguration stored;
        ASSERT_TRUE(stored.serialize(false));
        stored.getAppWindowSize(before, maximized);
    }
    {
        auto frame = makeFrame();
        EXPECT_EQ(frame->geometry().size(), QSize(700, 500));
        frame->showMinimized();
        // The window system may change the state later, so the test waits; closing too early would
        // save an ordinary window and prove nothing about a minimised one.
        ASSERT_TRUE(waitFor([&] { return frame->isMinimized(); }));
        frame->close();
    }
    CConfiguration stored;
    ASSERT_TRUE(stored.serialize(false));
    CRect after;
    stored.getAppWindowSize(after, maximized);
    // The values come from the same stored field in both runs, so a minimised close that saved the
    // small or hidden window's size would show up as a difference.
    EXPECT_EQ(after.Width(), before.Width());
    EXPECT_EQ(after.Height(), before.Height());
    EXPECT_FALSE(binaryValue(HKEY_CURRENT_USER, CMainFrame::placementKey(), CMainFrame::placementValue()).empty());
}

TEST_F(MainFrameTest, CommandStatesFollowTheirRules)
{
    // no disk clean-up tool: the registry names one that is not installed
    setString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Velmora\\Korvane\\Tools", "DiskCleanup", "/nonexistent/cleanup %p");
    auto frame = makeFrame();
    CXTPCommandBars* bars = frame->GetCommandBars();
    ASSERT_NE(bars, nullptr);
    EXPECT_TRUE(bars->QueryState(ID_APP_EXIT).IsEnabled());
    EXPECT_TRUE(bars->QueryState(ID_APP_ABOUT).IsEnabled());
    EXPECT_FALSE(bars->QueryState(ID_DISK_CLEANUP).IsEnabled());
    // delete: only while the pages' selection is an existing file; its status text says what it does
    CXTPControl* deleteButton = nullptr;
    // The button may be in any of the bars, so they are searched in turn; the loop ends at the
    // first bar that has it.
    for (int i = 0; i < bars->GetCount() && !deleteButton; ++i)
        deleteButton = bars->GetAt(i)->GetControls()->FindControl(ID_DELETE_SELECTION);
    ASSERT_NE(deleteButton, nullptr);
    EXPECT_EQ(deleteButton->GetDescription().str(), "Deletes the selected file for good, after asking");
    ASSERT_TRUE(waitForScan(*frame));
    const CString selection = frame->getView()->getPathSelection();
    // Whether the pages select a file or a folder is not fixed, so the expected state is worked
    // out from the selection itself. The check for an empty path comes first.
    const bool selectsFile = !selection.IsEmpty() && std::filesystem::is_regular_file(selection.str());
    EXPECT_EQ(bars->QueryState(ID_DELETE_SELECTION).IsEnabled(), selectsFile) << selection.str();
    if (selectsFile) {
        // The file is removed behind the frame's back and nothing is refreshed, so the next query
        // has to look at the disk again.
        std::filesystem::remove(selection.str());
        EXPECT_FALSE(bars->QueryState(ID_DELETE_SELECTION).IsEnabled()); // the file is gone
    }
    EXPECT_TRUE(bars->QueryState(ID_OPTIONS).IsEnabled());           // the options dialog
    EXPECT_TRUE(bars->QueryState(ID_TREE_PANE_SWITCH).IsEnabled());
    EXPECT_TRUE(bars->QueryState(ID_TREE_PANE_SWITCH).IsChecked()); // the drives pane is open
    EXPECT_FALSE(bars->QueryState(ID_EMPTY_TRASH).IsEnabled());      // the scratch trash is empty
    const CXTPCmdUI status = bars->QueryState(ID_STATUS_BAR_SWITCH);
    EXPECT_EQ(status.IsChecked(), frame->statusBar()->isVisible());

    // the tools toolbar switch twice restores its visibility
    const bool toolsVisible = bars->QueryState(ID_TOOLS_TOOLBAR_SWITCH).IsChecked();
    EXPECT_TRUE(bars->Execute(ID_TOOLS_TOOLBAR_SWITCH));
    EXPECT_NE(bars->QueryState(ID_TOOLS_TOOLBAR_SWITCH).IsChecked(), toolsVisible);
    EXPECT_TRUE(bars->Execute(ID_TOOLS_TOOLBAR_SWITCH));
    EXPECT_EQ(bars->QueryState(ID_TOOLS_TOOLBAR_SWITCH).IsChecked(), toolsVisible);

    // the accelerators run the same commands in the active window
    frame->activateWindow();
    // Shortcuts of a window are matched only while it is active; a key sent before the activation
    // has arrived could be lost.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    QTest::keyClick(frame.get(), Qt::Key_T, Qt::ControlModifier);
    // Two switches have brought the toolbar back to its starting state, so a single Ctrl+T must
    // make it differ.
    EXPECT_NE(bars->QueryState(ID_TOOLS_TOOLBAR_SWITCH).IsChecked(), toolsVisible);
    const bool statusVisible = frame->statusBar()->isVisible();
    QTest::keyClick(frame.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_NE(frame->statusBar()->isVisible(), statusVisible);

    // a file in the trash enables emptying it at a later state poll
    const std::string trashed = m_scratch / "home/trash-me.txt";
    ScratchFolder::writeFile(trashed, "x");
    // The move is asserted because the wait below would otherwise run to its time limit for a file
    // that never reached the trash.
    ASSERT_TRUE(KvMoveToTrash(trashed).isOk());
    EXPECT_TRUE(waitFor([&] { return bars->QueryState(ID_EMPTY_TRASH).IsEnabled(); }, 10000));
    frame->close();
}

// The state poll of the commands (twice a second while the window is
// active) asks whether the software centre is installed: the answer comes
// from what was found before, with no look at a folder of $PATH, until one
// of them has changed.
TEST_F(MainFrameTest, TheCommandStatePollLooksForTheSoftwareCentreOnlyAfterAChange)
{
    auto frame = makeFrame();
    CXTPCommandBars* bars = frame->GetCommandBars();
    ASSERT_NE(bars, nullptr);
    // a search path of several folders, as a desktop session has, none with a software centre
    std::string path;
    // The folders are created in the scratch area and replace the machine's own search path, so a
    // software centre installed there cannot affect the result.
    for (const char* folder : {"usr/local/bin", "usr/bin", "bin", "snap/bin", "home/.local/bin"}) {
        std::filesystem::create_directories(m_scratch / folder);
        // The colon goes only between entries: a leading one would make an empty entry, which in
        // PATH means the current folder.
        path += (path.empty() ? "" : ":") + (m_scratch / folder);
    }
    setEnv("PATH", path);
    // This query comes after PATH has changed and may look through the folders; it is left out of
    // the count below.
    EXPECT_FALSE(bars->QueryState(ID_PROGRAMS).IsEnabled());
    // Returns the file-system calls made during ten queries together, so even one look in ten
    // polls would show as a number above zero.
    const auto pollCalls = [&] {
        FileSystemCallSeam::CCountingScope counting;
        for (int poll = 0; poll < 10; ++poll)
            bars->QueryState(ID_PROGRAMS);
        return counting.calls();
    };
    EXPECT_EQ(pollCalls(), 0) << "last call: " << FileSystemCallSeam::lastCall();

    // installed meanwhile (written beside, then renamed into place): the next poll enables the command
    const std::string staged = m_scratch / "usr/bin/.gnome-software.new";
    // The file is written and made executable under another name, then renamed within the same
    // folder. The rename is a single step, so no query can find the program half written or not
    // yet executable.
    ScratchFolder::writeFile(staged, "#!/bin/sh\n");
    std::filesystem::permissions(staged, std::filesystem::perms::owner_all);
    std::filesystem::rename(staged, m_scratch / "usr/bin/gnome-software");
    EXPECT_TRUE(bars->QueryState(ID_PROGRAMS).IsEnabled());
    // The query just before has taken in the change; the ten after it must again manage without a
    // look.
    EXPECT_EQ(pollCalls(), 0) << "last call: " << FileSystemCallSeam::lastCall();
    std::filesystem::remove(m_scratch / "usr/bin/gnome-software");
    // Removal has to be noticed like installation: the remembered answer may not outlive the file.
    EXPECT_FALSE(bars->QueryState(ID_PROGRAMS).IsEnabled());
    frame->close();
}

TEST_F(MainFrameTest, ProgressShowsInTheToolbarAndTheStatusBar)
{
    auto frame = makeFrame();
    CToolbarProgress* progress = frame->getToolbarProgress();
    ASSERT_NE(progress, nullptr);
    ASSERT_TRUE(progress->isCreated());
    ASSERT_TRUE(waitForScan(*frame));
    // the control's progress events reach the frame through the view (here: the all-drives scan's)
    VARIANT value;
    // VariantInit leaves the variant empty; the type tag set next must match the member that is
    // filled, here a double.
    VariantInit(&value);
    value.vt = VT_R8;
    value.dblVal = 0.4;
    // The event is handed to the view directly, so the test needs no real scan of all drives.
    // Event 6 with its value brings the progress up, and event 8 further down takes it away.
    frame->getView()->onControlEvent(6, &value, 1);
    EXPECT_TRUE(progress->isDrivesProgressShown());
    // The progress may count as shown before its bar is visible; the wider window gives the
    // toolbar room for it.
    frame->resize(1000, 650);
    ASSERT_TRUE(waitFor([&] { return progress->getDrivesBar() && progress->getDrivesBar()->isVisible(); }));
    EXPECT_EQ(frame->statusBar()->findChild<QLabel*>()->text(), QStringLiteral("Analysis in progress..."));
    frame->getView()->onControlEvent(8, nullptr, 0);
    EXPECT_FALSE(progress->isDrivesProgressShown());
    EXPECT_TRUE(frame->statusBar()->findChild<QLabel*>()->text().isEmpty());
    frame->close();
}

TEST_F(MainFrameTest, DamagedCacheIsRenamedAsideAndANewOneIsStoredAtExit)
{
    const std::string cacheFile = CConfiguration().getCacheFilename(true).str();
    ASSERT_FALSE(cacheFile.empty());
    // No frame has run yet in this test, so the cache's folder may not exist.
    std::filesystem::create_directories(std::filesystem::path(cacheFile).parent_path());
    const std::string garbage = "this is not a scan cache\n";
    ScratchFolder::writeFile(cacheFile, garbage);
    // The older file has other contents than the garbage, so the check after the start can tell
    // which of the two now has this name.
    ScratchFolder::writeFile(cacheFile + ".damaged", "an older damaged file");

    auto frame = makeFrame();
    // There is no wait, so the damaged file must have been moved aside by the time makeFrame
    // returns.
    EXPECT_EQ(ScratchFolder::readFile(cacheFile + ".damaged"), garbage); // replaced the older one
    EXPECT_FALSE(std::filesystem::exists(cacheFile));
    frame->close();
    // Asserted first, because the comparison with the garbage would also succeed for a file that
    // could not be read.
    ASSERT_TRUE(std::filesystem::exists(cacheFile)); // caching goes on
    EXPECT_NE(ScratchFolder::readFile(cacheFile), garbage);
}

TEST_F(MainFrameTest, AboutCommandShowsTheFrameworksAboutBox)
{
    auto frame = makeFrame();
    bool seen = false;
    // The command blocks while the about box is open, so a timer inside its event loop does the
    // checking, up to 501 times at 10 ms intervals.
    std::function<void(int)> whenUp = [&](int triesLeft) {
        QTimer::singleShot(10, [&, triesLeft] {
            QWidget* box = QApplication::activeModalWidget();
            // The name is compared so that another modal window is not taken for the about box;
            // such a window is closed when the tries run out.
            if (box && box->isVisible() && box->objectName() == QStringLiteral("OmnivellAboutBox")) {
                seen = true;
                EXPECT_TRUE(box->property("titleLine").toString().startsWith(QStringLiteral("Korvane")));
                EXPECT_FALSE(box->property("noticeLine").toString().startsWith(QStringLiteral("ABOUTDLG_")));
                EXPECT_TRUE(box->property("hasIcon").toBool());
                // The picture is taken while the box is still open, before close() ends its event
                // loop and lets Execute return.
                EXPECT_TRUE(saveScreenshot(*box, QStringLiteral("korvane_about_box")));
                box->close();
                return;
            }
            if (triesLeft > 0)
                whenUp(triesLeft - 1);
            else if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
    };
    whenUp(500);
    EXPECT_TRUE(frame->GetCommandBars()->Execute(ID_APP_ABOUT));
    EXPECT_TRUE(seen);
    frame->close();
}

TEST_F(MainFrameTest, AHoveredButtonsDescriptionGivesWayToTheIdleTextWhenThePointerLeaves)
{
    auto frame = makeFrame();
    ASSERT_TRUE(waitForScan(*frame));
    frame->resize(1000, 650);
    // a running all-drives scan: the idle text is the analysis-in-progress text
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_R8;
    value.dblVal = 0.4;
    // The injected progress gives the idle label a text of its own, so its return can be told
    // apart from a status bar that is merely empty.
    frame->getView()->onControlEvent(6, &value, 1);
    QStatusBar* bar = frame->statusBar();
    QLabel* idle = bar->findChild<QLabel*>();
    ASSERT_NE(idle, nullptr);
    ASSERT_EQ(idle->text(), QStringLiteral("Analysis in progress..."));

    // Hidden buttons are passed over because the pointer cannot enter them.
    QToolButton* back = nullptr;
    for (QToolButton* button : frame->findChildren<QToolButton*>())
        if (button->isVisible() && button->defaultAction() &&
            button->defaultAction()->statusTip() == QStringLiteral("Goes back to the previous folder"))
            back = button;
    ASSERT_NE(back, nullptr);
    QTest::mouseMove(back);
    ASSERT_TRUE(waitFor([&] { return bar->currentMessage() == QStringLiteral("Goes back to the previous folder"); }));
    // A temporary message hides the ordinary widgets of a status bar, so the label disappears
    // without losing its text.
    EXPECT_FALSE(idle->isVisible()) << "the description stands in the idle text's place";
    // Moving to the middle of the central widget makes the pointer leave the button, which is what
    // has to clear the message.
    QTest::mouseMove(frame->centralWidget(), frame->centralWidget()->rect().center());
    EXPECT_TRUE(waitFor([&] { return bar->currentMessage().isEmpty() && idle->isVisible(); }));
    EXPECT_EQ(idle->text(), QStringLiteral("Analysis in progress..."));
    // Takes back the injected progress before the frame closes.
    frame->getView()->onControlEvent(8, nullptr, 0);
    frame->close();
}
