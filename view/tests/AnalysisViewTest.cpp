// The analysis view through the control's automation interface, as the main
// program drives it: navigation into scans and cache answers, the events in
// order, the history, changes on disk, the configuration token and the
// destruction while every worker runs.
#include "ViewHostSupport.h"

#include <CCacheUpdater.h>
#include <CDriveChangesNotifier.h>
#include <CKorvaneView.h>

#include <QElapsedTimer>

#include <chrono>
#include <thread>

using namespace viewtest;

namespace {

class AnalysisViewTest : public ViewHostTest {
protected:
    void SetUp() override
    {
        ViewHostTest::SetUp();
        m_root = m_dir.path() + "/tree";
        makeTree(m_root, 6, 20);
        m_idle = m_dir.path() + "/idle";
        std::filesystem::create_directories(m_idle);
    }

    // The host configuration, its updater running on a folder that never changes.
    void useQuietHost()
    {
        useHostConfiguration();
        m_configuration->getCacheUpdater().startOn(&m_configuration->getDiskCache(), {CString(m_idle + "/")});
    }

    // Navigates and waits for the scan's end; false when it did not finish.
    bool navigateAndWait(const std::string& path)
    {
        const int finished = m_sinkObject->count("OnAnalyzeFinished");
        call(u"Navigate", {text(path)});
        return waitForEvent("OnAnalyzeFinished", finished + 1);
    }

    scanfixture::CTempDir m_dir;
    std::string m_root;
    std::string m_idle;
};

// What a view reports, in order, and whether its worker ran at each start report.
class CViewReports : public CKorvaneView::CEvents {
public:
    explicit CViewReports(const CKorvaneView& view) : m_view(view) {}
    void OnAnalyzeInProgress(double) override {}
    void OnAnalyzeStarted() override
    {
        m_log.push_back("started");
        m_workerRanAtStart.push_back(m_view.isAnalyzeInProgress());
    }
    void OnAnalyzeFinished() override { m_log.push_back("finished"); }
    void OnAnalyzeCanceled() override { m_log.push_back("canceled"); }
    void SynchroView(const CString&) override {}
    void OnAnalyzeAllDrivesInProgress(double) override {}
    void OnAnalyzeAllDrivesFinished() override {}
    void OnAnalyzeAllDrivesCanceled() override {}
    int count(const std::string& name) const { return int(std::count(m_log.begin(), m_log.end(), name)); }

    std::vector<std::string> m_log;
    std::vector<bool> m_workerRanAtStart;

private:
    const CKorvaneView& m_view;
};

} // namespace

TEST_F(AnalysisViewTest, NavigateScansTheFolderAndFiresTheEventsInOrder)
{
    useQuietHost();
    // big enough that the scan reports progress (posted at most every 0.1 s)
    const std::string big = m_dir.path() + "/big";
    makeTree(big, 40, 400);

    call(u"Navigate", {text(big)});
    ASSERT_TRUE(waitForEvent("OnAnalyzeFinished"));
    EXPECT_EQ(navigatedPath(), big);

    const std::vector<CFiredEvent>& events = m_sinkObject->m_events;
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().name, "OnAnalyzeStarted");
    EXPECT_EQ(events.back().name, "OnAnalyzeFinished");
    EXPECT_EQ(m_sinkObject->milestones(), (std::vector<std::string>{"OnAnalyzeStarted", "OnAnalyzeFinished"}))
        << "Navigate reports no SynchroView of its own";
    int progress = 0;
    double last = -1.0;
    for (const CFiredEvent& e : events)
        if (e.name == "OnAnalyzeInProgress") {
            ++progress;
            const double value = std::stod(e.args.at(0));
            EXPECT_GE(value, 0.0);
            EXPECT_LE(value, 1.0);
            last = value;
        }
    EXPECT_GE(progress, 1);
    EXPECT_GE(last, 0.0);

    // the pages show the whole result once it finished
    EXPECT_EQ(shownFileCount(), QStringLiteral("16,000"));
    EXPECT_TRUE(shownPath() == big || shownPath() == big + "/") << shownPath();
    EXPECT_FALSE(boolCall(u"IsAnalyzeCurrentDriveInProgress"));
}

TEST_F(AnalysisViewTest, BackForwardUpAndRefreshFollowTheHistory)
{
    useQuietHost();
    const std::string a = m_root + "/d0", b = m_root + "/d1";
    ASSERT_TRUE(navigateAndWait(a));
    EXPECT_FALSE(boolCall(u"CanBack"));
    ASSERT_TRUE(navigateAndWait(b));
    EXPECT_TRUE(boolCall(u"CanBack"));
    EXPECT_FALSE(boolCall(u"CanForward"));
    EXPECT_TRUE(boolCall(u"CanFolderUp"));

    m_sinkObject->m_events.clear();
    call(u"NavigateBack");
    ASSERT_TRUE(waitForEvent("OnAnalyzeFinished"));
    EXPECT_EQ(navigatedPath(), a);
    ASSERT_GE(m_sinkObject->count("SynchroView"), 1);
    EXPECT_EQ(m_sinkObject->m_events.front().name, "SynchroView");
    EXPECT_EQ(m_sinkObject->m_events.front().args, std::vector<std::string>{a});
    EXPECT_TRUE(boolCall(u"CanForward"));

    m_sinkObject->m_events.clear();
    call(u"NavigateForward");
    ASSERT_TRUE(waitForEvent("OnAnalyzeFinished"));
    EXPECT_EQ(navigatedPath(), b);
    EXPECT_FALSE(boolCall(u"CanForward"));

    // folder up: the parent of the analysed path, reported to the host
    m_sinkObject->m_events.clear();
    call(u"NavigateFolderUp");
    ASSERT_TRUE(waitForEvent("OnAnalyzeFinished"));
    EXPECT_EQ(navigatedPath(), m_root);
    EXPECT_EQ(m_sinkObject->m_events.front().args, std::vector<std::string>{m_root});
    EXPECT_TRUE(boolCall(u"CanBack")); // the parent went into the history

    // refresh: the history's current path again, reported, without a new entry
    m_sinkObject->m_events.clear();
    call(u"NavigateRefresh");
    ASSERT_TRUE(waitForEvent("OnAnalyzeFinished"));
    EXPECT_EQ(navigatedPath(), m_root);
    EXPECT_EQ(m_sinkObject->count("SynchroView"), 1);
    call(u"NavigateBack");
    ASSERT_TRUE(waitForEvent("OnAnalyzeFinished", 2));
    EXPECT_EQ(navigatedPath(), b) << "refresh added no history entry";

    // up from a folder of the root volume goes to "/", from "/" to the drives overview
    call(u"Navigate", {text("/tmp")});
    call(u"NavigateFolderUp"); // cancels the running scan first
    EXPECT_EQ(navigatedPath(), "/");
    call(u"NavigateFolderUp");
    EXPECT_EQ(navigatedPath(), "");
    EXPECT_FALSE(boolCall(u"CanFolderUp"));
    ASSERT_TRUE(waitFor([&] { return !boolCall(u"IsAnalyzeCurrentDriveInProgress"); }));
}

TEST_F(AnalysisViewTest, SecondNavigateIsAnsweredFromTheCacheWithoutTheDisk)
{
    useQuietHost();
    ASSERT_TRUE(navigateAndWait(m_root));
    EXPECT_EQ(shownFileCount(), QStringLiteral("120"));
    ASSERT_NE(m_configuration->getDiskCache().findItem(CString(m_root + "/")), nullptr);

    // the tree goes: only the cache can answer now (a scan of a missing folder is cancelled)
    std::filesystem::remove_all(m_root);
    ASSERT_TRUE(navigateAndWait(m_dir.path() + "/idle"));
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(navigateAndWait(m_root));
    const qint64 elapsedMs = clock.elapsed();
    RecordProperty("cached_navigate_ms", std::to_string(elapsedMs));
    std::printf("cached_navigate_ms %lld\n", static_cast<long long>(elapsedMs));
    EXPECT_EQ(m_sinkObject->count("OnAnalyzeCanceled"), 0);
    EXPECT_EQ(shownFileCount(), QStringLiteral("120"));
}

TEST_F(AnalysisViewTest, AChangeOnDiskMakesTheViewScanAgain)
{
    useHostConfiguration();
    // the real watcher on the fixture, watched as a volume of its own
    CCacheUpdater& updater = m_configuration->getCacheUpdater();
    updater.startOn(&m_configuration->getDiskCache(), {CString(m_root + "/")});
    ASSERT_TRUE(updater.isRunning());
    ASSERT_TRUE(navigateAndWait(m_root));
    EXPECT_EQ(shownFileCount(), QStringLiteral("120"));
    const int started = m_sinkObject->count("OnAnalyzeStarted");

    scanfixture::writeFile(m_root + "/d2/new.bin", 5000);
    // the updater applies the change within about a second and tells the view at once
    // (its first notification for a path), which rescans the shown folder
    ASSERT_TRUE(waitForEvent("OnAnalyzeStarted", started + 1, 20000));
    ASSERT_TRUE(waitForEvent("OnAnalyzeFinished", 2, 20000));
    EXPECT_EQ(navigatedPath(), m_root);
    EXPECT_TRUE(waitFor([&] { return shownFileCount() == QStringLiteral("121"); }));
    EXPECT_EQ(m_sinkObject->count("SynchroView"), 0) << "a rescan for a change is not reported as a navigation";
}

TEST_F(AnalysisViewTest, SetConfigurationTakesOnlyATokenOfAConfiguration)
{
    HRESULT hr = S_OK;
    call(u"SetConfiguration", {CComVariant(LONG(0x7ABCDEF))}, &hr);
    EXPECT_EQ(hr, E_INVALIDARG);
    int other = 5;
    const std::uint32_t wrongType = CHandleTable::instance().registerObject(&other);
    call(u"SetConfiguration", {CComVariant(LONG(wrongType))}, &hr);
    EXPECT_EQ(hr, E_INVALIDARG);
    CHandleTable::instance().release(wrongType);

    // refused calls changed nothing: standalone the layout still follows the drives overview
    CComVariant before;
    {
        CComVariant layout;
        layout.vt = VT_BSTR | VT_BYREF;
        BSTR out = nullptr;
        layout.pbstrVal = &out;
        std::vector<VARIANT> args{layout};
        DISPPARAMS params{args.data(), nullptr, 1, 0};
        ASSERT_EQ(m_dispatch->Invoke(32, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
        ASSERT_NE(out, nullptr);
        SysFreeString(out);
    }
    call(u"SetConfiguration", {CComVariant(LONG(0))}, &hr);
    EXPECT_EQ(hr, S_OK) << "0 only switches host mode on";
    useHostConfiguration();
    EXPECT_NE(m_token, 0u);
}

TEST_F(AnalysisViewTest, DestroyingWhileTheUpdaterAndBothWorkersRunIsClean)
{
    useHostConfiguration();
    CCacheUpdater& updater = m_configuration->getCacheUpdater();
    updater.startOn(&m_configuration->getDiskCache(), {CString(m_root + "/")});
    ASSERT_TRUE(navigateAndWait(m_root)); // the view is now the updater's receiver
    const std::string big = m_dir.path() + "/big";
    makeTree(big, 20, 300);

    call(u"StartAnalyzeAllDrives");
    call(u"Navigate", {text(big)});
    ASSERT_TRUE(waitForEvent("OnAnalyzeStarted", 2));
    EXPECT_TRUE(boolCall(u"IsAnalyzeCurrentDriveInProgress"));
    scanfixture::writeFile(m_root + "/d0/late.bin", 10); // a change on its way to the view
    destroyControl();
    EXPECT_EQ(controlWidget(), nullptr);

    // the updater outlives the control and no longer reaches it
    const std::uint64_t batches = updater.batchCount();
    scanfixture::writeFile(m_root + "/d1/later.bin", 10);
    EXPECT_TRUE(waitFor([&] { return updater.batchCount() >= batches + 2; }, 10000));
    QCoreApplication::processEvents();
}

TEST_F(AnalysisViewTest, AnOlderScansQueuedEndNeitherWaitsForTheNewScanNorHidesItsStart)
{
    // the frame alone in this process, its view reporting to the test
    const std::string big = m_dir.path() + "/big";
    makeTree(big, 20, 300);
    CMyFrame frame;
    CKorvaneView& view = *frame.getView();
    CViewReports reports(view);
    view.setEvents(&reports);

    // a scan whose worker has left while its start and end reports are still queued
    ASSERT_TRUE(view.navigate(CString(m_root), true, false));
    while (view.isAnalyzeInProgress())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // the next navigation starts the worker again and holds it: it cannot end while paused
    ASSERT_TRUE(view.navigate(CString(big), true, false));
    CPauseRelease hold(view.analyzeThread());

    ASSERT_TRUE(waitFor([&] { return reports.count("started") == 2; }, 30000));
    EXPECT_EQ(reports.m_log, (std::vector<std::string>{"started", "finished", "started"}))
        << "the older scan's reports come first and whole, the new scan is not reported finished";
    EXPECT_EQ(reports.m_workerRanAtStart.back(), true)
        << "the new scan's start is reported while it runs, not after the older end waited for it";
    EXPECT_TRUE(view.isAnalyzeInProgress());

    hold.release();
    ASSERT_TRUE(waitFor([&] { return reports.count("finished") == 2; }, 30000));
    EXPECT_EQ(reports.m_log, (std::vector<std::string>{"started", "finished", "started", "finished"}));
    view.setEvents(nullptr);
}
