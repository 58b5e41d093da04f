// The control's frame as the user meets it: keyboard shortcuts on the pages,
// the progress toolbar during a scan, the low-memory guard, and screenshots of
// the whole control after a folder scan, during a scan and on the drives overview.
#include "ViewHostSupport.h"

#include <CKorvaneView.h>
#include <CAprman.h>
#include <CKorvaneViewModule.h>
#include <CMyFrame.h>
#include <CMyLayoutWnd.h>
#include <MessageBoxService.h>
#include <kit/CXTPControl.h>
#include <kit/CXTPControls.h>
#include <kit/CXTPToolBar.h>

#include <QApplication>
#include <QMainWindow>
#include <QKeyEvent>
#include <QProgressBar>
#include <QTreeView>

using namespace viewtest;

namespace {

class ControlFrameTest : public ViewHostTest {
protected:
    void SetUp() override
    {
        ViewHostTest::SetUp();
        m_root = m_dir.path() + "/tree";
        makeTree(m_root, 5, 8);
        QApplication::setActiveWindow(m_frame.get());
    }
    bool navigateAndWait(const std::string& path)
    {
        const int finished = m_sinkObject->count("OnAnalyzeFinished");
        call(u"Navigate", {text(path)});
        return waitForEvent("OnAnalyzeFinished", finished + 1);
    }
    QWidget* page(int paneId) { return pageOfPane(paneId); }
    // A progress toolbar of the frame's tab groups that shows now.
    bool isProgressShown()
    {
        for (QProgressBar* bar : controlWidget()->findChildren<QProgressBar*>())
            if (bar->isVisible() && bar->window() == m_frame.get())
                return true;
        return false;
    }
    int focusedPane()
    {
        for (int id = 3; id <= 6; ++id)
            if (QWidget* p = page(id); p && (p->hasFocus() || p->isAncestorOf(QApplication::focusWidget())))
                return id; // the page or the list inside it that took the focus
        return 0;
    }
    void key(int paneId, Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = page(paneId);
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, k, modifiers);
    }

    // The list a page shows now (the drives or the contents list), null when none.
    QTreeView* shownList(int paneId)
    {
        QWidget* target = page(paneId);
        if (!target)
            return nullptr;
        for (QTreeView* list : target->findChildren<QTreeView*>())
            if (list->isVisible())
                return list;
        return nullptr;
    }
    // Writes down the keys its object is given (the modifier keys aside).
    class CKeyRecorder : public QObject {
    public:
        std::vector<int> keys;

    protected:
        bool eventFilter(QObject*, QEvent* event) override
        {
            const int key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event)->key() : 0;
            if (key && key != Qt::Key_Control && key != Qt::Key_Shift && key != Qt::Key_Alt)
                keys.push_back(key);
            return false;
        }
    };

    scanfixture::CTempDir m_dir;
    std::string m_root;
};

} // namespace

TEST_F(ControlFrameTest, CtrlTabWalksThePanesAndWraps)
{
    page(3)->setFocus();
    ASSERT_TRUE(waitFor([&] { return focusedPane() == 3; }));
    // the panes in the order the pages made them: summary, contents, largest files, largest folders
    key(3, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(focusedPane(), 4);
    key(4, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(focusedPane(), 6);
    key(6, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(focusedPane(), 5) << "a tab behind another in its group comes forward";
    key(5, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(focusedPane(), 3) << "wraps from the last pane to the first";
    key(3, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(focusedPane(), 5) << "Ctrl+Shift+Tab walks backwards";
}

TEST_F(ControlFrameTest, NavigationKeysReachTheView)
{
    const std::string a = m_root + "/d0", b = m_root + "/d1";
    ASSERT_TRUE(navigateAndWait(a));
    ASSERT_TRUE(navigateAndWait(b));
    page(4)->setFocus();

    const int finished = m_sinkObject->count("OnAnalyzeFinished");
    key(4, Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(waitForEvent("OnAnalyzeFinished", finished + 1));
    EXPECT_EQ(navigatedPath(), a);
    key(4, Qt::Key_Right, Qt::AltModifier);
    ASSERT_TRUE(waitForEvent("OnAnalyzeFinished", finished + 2));
    EXPECT_EQ(navigatedPath(), b);
    key(4, Qt::Key_Up, Qt::AltModifier);
    ASSERT_TRUE(waitForEvent("OnAnalyzeFinished", finished + 3));
    EXPECT_EQ(navigatedPath(), m_root);
    key(4, Qt::Key_Backspace);
    ASSERT_TRUE(waitForEvent("OnAnalyzeFinished", finished + 4));
    EXPECT_EQ(navigatedPath(), b);

    // F5 and Ctrl+R analyse the folder again, reported as the shown path
    const int synchro = m_sinkObject->count("SynchroView");
    key(4, Qt::Key_F5);
    ASSERT_TRUE(waitForEvent("OnAnalyzeFinished", finished + 5));
    key(4, Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(waitForEvent("OnAnalyzeFinished", finished + 6));
    EXPECT_EQ(m_sinkObject->count("SynchroView"), synchro + 2);
    EXPECT_EQ(m_sinkObject->m_events.back().name, "OnAnalyzeFinished");
    EXPECT_EQ(navigatedPath(), b);

    // arrows without Alt stay with the page
    const std::size_t events = m_sinkObject->m_events.size();
    key(4, Qt::Key_Left);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_sinkObject->m_events.size(), events);
}

TEST_F(ControlFrameTest, LowMemoryCancelsTheScanAndTellsTheUserOnceAnEpisode)
{
    // the frame alone, in this process, with a memory source of the test's
    const std::string big = m_dir.path() + "/big";
    makeTree(big, 20, 300);
    int boxes = 0;
    int reads = 0;
    std::uint64_t available = 100u << 20;
    CMyFrame frame;
    frame.setMemorySource([&]() -> std::optional<std::uint64_t> {
        ++reads;
        return available;
    });
    KvSetMessageBoxHandler([&](const KvMessageBoxRequest&) {
        ++boxes;
        frame.checkMemory(); // a tick while the box is open does nothing
        return 1;
    });
    CKorvaneView* view = frame.getView();
    // idle: the memory is neither watched nor read
    EXPECT_FALSE(frame.isWatchingMemory());
    frame.checkMemory();
    EXPECT_EQ(reads, 0);

    view->navigate(CString(big), true, false);
    ASSERT_TRUE(view->isAnalyzeInProgress());
    EXPECT_TRUE(waitFor([&] { return frame.isWatchingMemory(); })) << "the scan's start wakes the watch";
    frame.checkMemory();
    EXPECT_TRUE(view->isAnalyzeInProgress()) << "enough memory";
    EXPECT_GE(reads, 1);
    available = CMyFrame::kLowMemoryBytes - 1;
    frame.checkMemory();
    EXPECT_FALSE(view->isAnalyzeInProgress());
    EXPECT_EQ(boxes, 1);
    // the memory stays low, but nothing runs: no box again, nothing read, the timer goes
    const int readsAfterBox = reads;
    for (int tick = 0; tick < 5; ++tick)
        frame.checkMemory();
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(reads, readsAfterBox);
    EXPECT_TRUE(waitFor([&] { return !frame.isWatchingMemory(); }));

    // a new episode: the memory recovered, a scan runs, the memory drops again
    available = 100u << 20;
    view->navigate(CString(big), true, false);
    ASSERT_TRUE(view->isAnalyzeInProgress());
    frame.checkMemory();
    EXPECT_EQ(boxes, 1);
    available = CMyFrame::kLowMemoryBytes - 1;
    frame.checkMemory();
    EXPECT_EQ(boxes, 2);
    EXPECT_FALSE(view->isAnalyzeInProgress());
    KvSetMessageBoxHandler({});
}

TEST_F(ControlFrameTest, KeysReachTheFocusedListFirst)
{
    // the drives overview: F5 in the drives list refreshes the list, it starts no all-drives scan
    ASSERT_TRUE(navigateAndWait(""));
    ASSERT_TRUE(pageInControl<CMyFrame>()->activatePane(4)); // tabbed behind the summary there
    QTreeView* drives = shownList(4);
    ASSERT_NE(drives, nullptr);
    drives->setFocus();
    ASSERT_TRUE(waitFor([&] { return drives->hasFocus(); }));
    CKeyRecorder recorder;
    drives->installEventFilter(&recorder);
    const int synchro = m_sinkObject->count("SynchroView");
    QTest::keyClick(drives, Qt::Key_F5);
    EXPECT_EQ(recorder.keys, (std::vector<int>{Qt::Key_F5}));
    EXPECT_EQ(m_sinkObject->count("SynchroView"), synchro + 1) << "the list's own refresh";
    EXPECT_FALSE(boolCall(u"IsAnalyzeAllDrivesInProgress"));
    ASSERT_TRUE(waitFor([&] { return !boolCall(u"IsAnalyzeCurrentDriveInProgress"); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_sinkObject->count("OnAnalyzeAllDrivesInProgress"), 0);

    // Ctrl+Tab in a list reaches the list, which moves on by one page (not two)
    ASSERT_TRUE(navigateAndWait(m_root));
    ASSERT_TRUE(pageInControl<CMyFrame>()->activatePane(4));
    QTreeView* contents = shownList(4);
    ASSERT_NE(contents, nullptr);
    contents->setFocus();
    ASSERT_TRUE(waitFor([&] { return focusedPane() == 4; }));
    recorder.keys.clear();
    contents->installEventFilter(&recorder);
    QTest::keyClick(contents, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(recorder.keys, (std::vector<int>{Qt::Key_Tab}));
    EXPECT_EQ(focusedPane(), 6);
}

TEST_F(ControlFrameTest, ForwardAndFolderUpCommandsAreRouted)
{
    auto* frame = pageInControl<CMyFrame>();
    ASSERT_NE(frame, nullptr);
    CXTPCommandBars* bars = frame->GetCommandBars();
    const std::string inner = m_root + "/d0";
    ASSERT_TRUE(navigateAndWait(m_root));
    ASSERT_TRUE(navigateAndWait(inner));
    EXPECT_FALSE(bars->QueryState(205).IsEnabled()) << "nothing to go forward to";
    EXPECT_TRUE(bars->QueryState(206).IsEnabled());

    const int finished = m_sinkObject->count("OnAnalyzeFinished");
    ASSERT_TRUE(bars->Execute(204));
    ASSERT_TRUE(waitForEvent("OnAnalyzeFinished", finished + 1));
    EXPECT_EQ(navigatedPath(), m_root);
    EXPECT_TRUE(bars->QueryState(205).IsEnabled());
    ASSERT_TRUE(bars->Execute(205));
    ASSERT_TRUE(waitForEvent("OnAnalyzeFinished", finished + 2));
    EXPECT_EQ(navigatedPath(), inner);
    ASSERT_TRUE(bars->Execute(206));
    ASSERT_TRUE(waitForEvent("OnAnalyzeFinished", finished + 3));
    EXPECT_EQ(navigatedPath(), m_root);
}

TEST_F(ControlFrameTest, Screenshots)
{
    const std::string big = m_dir.path() + "/big";
    makeTree(big, 30, 400);
    bool grabbedDuringScan = false;
    bool toolbarShown = false;
    m_sinkObject->m_onEvent = [&](const CFiredEvent& event) {
        if (event.name != "OnAnalyzeInProgress" || grabbedDuringScan)
            return;
        toolbarShown = isProgressShown();
        grabbedDuringScan = saveScreenshot(*m_frame, QStringLiteral("control_during_scan"));
    };
    ASSERT_TRUE(navigateAndWait(big));
    EXPECT_TRUE(grabbedDuringScan);
    EXPECT_TRUE(toolbarShown) << "standalone, the progress toolbar shows while a scan runs";
    m_sinkObject->m_onEvent = nullptr;
    EXPECT_FALSE(isProgressShown()) << "and goes when it finished";
    // the layout applied at creation keeps its even shares as the control grows to the host's size
    for (int id : {3, 4, 5}) {
        ASSERT_NE(page(id), nullptr);
        EXPECT_GE(page(id)->height(), 150) << "pane " << id;
        EXPECT_GE(page(id)->width(), 300) << "pane " << id;
    }
    EXPECT_TRUE(saveScreenshot(*m_frame, QStringLiteral("control_after_folder_scan")));

    ASSERT_TRUE(navigateAndWait(""));
    // the drives overview's layout tabs the contents page (the drive list) behind the summary: bring it forward
    ASSERT_TRUE(pageInControl<CMyFrame>()->activatePane(4));
    EXPECT_TRUE(saveScreenshot(*m_frame, QStringLiteral("control_drives_overview")));
}

TEST_F(ControlFrameTest, ToolbarWithTheLayoutMenuIsMadeButNeverShown)
{
    auto* frame = pageInControl<CMyFrame>();
    ASSERT_NE(frame, nullptr);
    CXTPToolBar* bar = frame->getViewToolbar();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->GetToolBar()->isVisible());
    EXPECT_EQ(bar->GetBarID(), 112u);

    // the layout button drops the layout menu, in the program's words
    CXTPControl* layout = bar->GetControls()->FindControl(144);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->GetType(), xtpControlButtonPopup);
    ASSERT_NE(layout->GetCommandBar(), nullptr);
    std::vector<std::pair<UINT, std::string>> items;
    CXTPControls* menu = layout->GetCommandBar()->GetControls();
    for (int i = 0; i < menu->GetCount(); ++i)
        items.emplace_back(menu->GetAt(i)->GetID(), menu->GetAt(i)->GetCaption().str());
    EXPECT_EQ(items, (std::vector<std::pair<UINT, std::string>>{{32779, "Standard Layout"},
                                                                 {32780, "Compact Layout"},
                                                                 {32781, "Chart Layout"},
                                                                 {32782, "Load Layout from File..."},
                                                                 {32783, "Save Layout to File..."}}));
    CXTPControl* zoom = bar->GetControls()->FindControl(242);
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->GetType(), xtpControlLabel);
    EXPECT_EQ(zoom->GetCaption().str(), "Zoom:");
    EXPECT_TRUE(zoom->GetFlags() & xtpFlagRightAlign);

    // commands with a handler of the frame are enabled, the chart and layout-menu commands are not
    CXTPCommandBars* bars = frame->GetCommandBars();
    for (UINT id : {144u, 147u, 203u, 204u})
        EXPECT_TRUE(bars->QueryState(id).IsEnabled()) << id;
    for (UINT id : {101u, 111u, 118u, 143u, 235u, 32779u, 32783u})
        EXPECT_FALSE(bars->QueryState(id).IsEnabled()) << id;
}

TEST_F(ControlFrameTest, F1ShowsTheAnalysisViewsTopicAndAListItsOwn)
{
    // the frame in this process, with a module whose help opens nothing but records
    static int s_anchor = 0;
    CKorvaneViewModule module(&s_anchor);
    module.getHelp().setHelpFile(CString(m_dir.path()));
    std::vector<std::string> opened;
    module.getHelp().setOpener([&](const CString& url) {
        opened.push_back(url.str());
        return true;
    });
    CMyFrame frame;
    frame.resize(800, 500);
    frame.show();
    auto* summaryFrame = dynamic_cast<CMyLayoutWnd*>(frame.pane(3)->GetChild());
    ASSERT_NE(summaryFrame, nullptr);
    QWidget* overview = summaryFrame->getSummary()->getShownChild();
    ASSERT_NE(overview, nullptr);
    QTest::keyClick(overview, Qt::Key_F1); // the overview page has no topic of its own
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened.back().ends_with("Html/ChartView.htm")) << opened.back();

    QWidget* largestFiles = frame.pane(6)->GetChild();
    ASSERT_NE(largestFiles, nullptr);
    QWidget* list = largestFiles->focusProxy() ? largestFiles->focusProxy() : largestFiles;
    for (QWidget* child : largestFiles->findChildren<QWidget*>())
        if (child->focusPolicy() != Qt::NoFocus) {
            list = child;
            break;
        }
    QTest::keyClick(list, Qt::Key_F1);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_FALSE(opened.back().ends_with("Html/ChartView.htm")) << "the list has a topic of its own";
}

TEST_F(ControlFrameTest, DestroyedDuringScansTheControlLeavesNoRunningProgressBehind)
{
    // the control in this process, with a module whose progress registry outlives it
    static int s_anchor = 0;
    CKorvaneViewModule module(&s_anchor);
    const CAprman& displays = module.getProgressDisplays();
    const std::string big = m_dir.path() + "/big";
    makeTree(big, 20, 300);
    auto container = std::make_unique<QWidget>();
    CComObject<CKorvaneViewCtrl>* raw = nullptr;
    ASSERT_EQ(CComObject<CKorvaneViewCtrl>::CreateInstance(&raw), S_OK);
    CComPtr<IQtControl> control;
    ASSERT_EQ(raw->QueryInterface(IID_IQtControl, reinterpret_cast<void**>(&control)), S_OK);
    HWND window = 0;
    ASSERT_EQ(control->CreateControlWindow(CHandleTable::instance().windowHandle(container.get()), &window), S_OK);
    CKorvaneView* view = raw->frame()->getView();
    ASSERT_NE(view, nullptr);

    // the all-drives scan's first report opens the drives overview (no folder is
    // shown yet), whose reports may still be queued when the folder scan starts
    const bool drivesStarted = view->startAnalyzeAllDrives();
    if (drivesStarted) {
        ASSERT_TRUE(waitFor([&] { return displays.getDrivesProgress() >= 0.0; }, 30000));
    }
    // held, so that it still runs when the control goes: a paused scan cannot end
    view->navigate(CString(big), true, false);
    CPauseRelease hold(view->analyzeThread());
    ASSERT_TRUE(waitFor([&] { return displays.getFolderProgress() >= 0.0; }, 30000)) << "the scan's start was shown";
    ASSERT_TRUE(view->isAnalyzeInProgress());
    hold.forget(); // the control cancels the paused scan
    EXPECT_EQ(control->DestroyControlWindow(), S_OK);
    EXPECT_EQ(displays.getFolderProgress(), -1.0);
    EXPECT_EQ(displays.getDrivesProgress(), -1.0);
    QCoreApplication::processEvents();
    EXPECT_EQ(displays.getFolderProgress(), -1.0);
}
