// Tests of the folder analysis thread: notifications, pause, cancel, publishing
// under the thread's lock, and the start rules.
#include "ScanFixture.h"

#include <CAnalyzeThread.h>
#include <CFilter.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace scanfixture;
using namespace std::chrono_literals;

namespace {

// Records the thread's notifications; optionally pauses the scan at the first progress.
class CThreadRecorder : public CAnalyzeThread::INotify {
public:
    explicit CThreadRecorder(CAnalyzeThread& thread) : m_thread(thread) {}
    void onProgress(float progress) override
    {
        add('P');
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_progressValues.push_back(progress);
        }
        m_lastProgress = progress;
        if (m_pauseAtFirstProgress.exchange(false)) {
            m_thread.pauseAnalyze(true);
            m_paused = true;
        }
    }
    void onFinished() override { add('F'); m_finished = true; }
    void onCanceled() override { add('C'); }
    void onStarted() override { add('S'); m_started = true; }

    std::vector<float> progressValues()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_progressValues;
    }

    std::string events()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }

    std::atomic<bool> m_pauseAtFirstProgress{false};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_finished{false};
    std::atomic<float> m_lastProgress{-1.0f};

private:
    void add(char c)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events += c;
    }
    CAnalyzeThread& m_thread;
    std::mutex m_mutex;
    std::string m_events;
    std::vector<float> m_progressValues;
};

void waitFor(const std::atomic<bool>& flag)
{
    for (int i = 0; i < 20000 && !flag; ++i)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(flag.load());
}

// 20 folders of 60 files, the top folder holding none (the tests pause at its progress).
void buildWideTree(const CTempDir& dir)
{
    for (int f = 0; f < 20; ++f) {
        const std::string folder = dir / ("d" + std::to_string(f));
        makeDir(folder);
        for (int i = 0; i < 60; ++i)
            writeFile(folder + "/f" + std::to_string(i), 10);
    }
}

std::uint32_t fileCountOf(CAnalyzeThread& thread)
{
    thread.lockUnlockProgress(true);
    const std::uint32_t count = thread.getInProgressAnalyzeManager().getAnalyze().m_fileCount;
    thread.lockUnlockProgress(false);
    return count;
}

TEST(CAnalyzeThreadTest, IdleThreadReportsFullProgress)
{
    CAnalyzeThread thread;
    EXPECT_FALSE(thread.isWorking());
    EXPECT_FLOAT_EQ(thread.getProgress(), 1.0f);
    thread.waitForEndWork(); // returns at once
    EXPECT_EQ(&thread.getInProgressAnalyzeManager(), &thread.getAnalyzeManager());
}

TEST(CAnalyzeThreadTest, FinishedScanIsPublishedAndReported)
{
    CTempDir dir;
    buildWideTree(dir);
    CAnalyzeThread thread;
    CThreadRecorder recorder(thread);
    thread.setNotify(&recorder);
    thread.pauseAnalyze(true); // before the start: the start clears it
    thread.startAnalyze(CString(dir.path()));
    thread.waitForEndWork();
    const std::string events = recorder.events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), 'S');
    EXPECT_EQ(events.back(), 'F');
    EXPECT_EQ(events.find('C'), std::string::npos);
    // progress: fractions 0..1 that never go back (the estimate is fixed before the walk)
    const std::vector<float> progress = recorder.progressValues();
    ASSERT_FALSE(progress.empty());
    float previous = 0.0f;
    for (float value : progress) {
        EXPECT_GE(value, previous);
        EXPECT_LE(value, 1.0f);
        previous = value;
    }
    thread.lockUnlock(true);
    thread.lockUnlockAll(true);
    EXPECT_EQ(std::uint32_t(thread.getAnalyzeManager().getAnalyze().m_fileCount), 1200u);
    EXPECT_EQ(std::uint32_t(thread.getAnalyzeManager().getAnalyze().m_folderCount), 20u);
    thread.lockUnlockAll(false);
    thread.lockUnlock(false);
    EXPECT_EQ(thread.getAnalyzePath(), CString(dir.path()));
    EXPECT_EQ(thread.getAnalyzeManager().getAnalyzePath(), CString(dir.path() + "/"));
    EXPECT_FLOAT_EQ(thread.getProgress(), 1.0f);
}

TEST(CAnalyzeThreadTest, PauseHoldsTheWalkAndResumeContinues)
{
    CTempDir dir;
    buildWideTree(dir);
    CAnalyzeThread thread;
    CThreadRecorder recorder(thread);
    recorder.m_pauseAtFirstProgress = true; // first progress comes after the top folder
    thread.setNotify(&recorder);
    thread.startAnalyze(CString(dir.path()));
    waitFor(recorder.m_paused);
    // The pause was set at the progress after the top folder (which holds no
    // files), so the walk holds before its first sub-folder: nothing is counted.
    EXPECT_EQ(fileCountOf(thread), 0u);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(fileCountOf(thread), 0u);
    EXPECT_TRUE(thread.isWorking());
    EXPECT_EQ(thread.getAnalyzeManager().getAnalysedPath(), CString(dir.path() + "/"));
    thread.pauseAnalyze(false);
    thread.waitForEndWork();
    EXPECT_TRUE(recorder.m_finished);
    EXPECT_EQ(fileCountOf(thread), 1200u);
}

TEST(CAnalyzeThreadTest, CancelEndsWithOnCanceledAndPublishesNothing)
{
    CTempDir dir;
    buildWideTree(dir);
    CAnalyzeThread thread;
    CThreadRecorder recorder(thread);
    recorder.m_pauseAtFirstProgress = true;
    thread.setNotify(&recorder);
    thread.startAnalyze(CString(dir.path()));
    waitFor(recorder.m_paused);
    thread.cancelAnalyze(); // returns once the worker has left run()
    EXPECT_FALSE(thread.isWorking());
    const std::string events = recorder.events();
    EXPECT_EQ(events.front(), 'S');
    EXPECT_EQ(events.back(), 'C');
    EXPECT_EQ(events.find('F'), std::string::npos);
    EXPECT_LT(fileCountOf(thread), 1200u);
    // the cancel path leaves the manager idle: no stale current path
    EXPECT_EQ(thread.getAnalyzeManager().getAnalysedPath(), CString());
    EXPECT_EQ(thread.getAnalyzeManager().getTemporaryCache(), nullptr);
    EXPECT_FALSE(thread.isStopRequested());

    // a new start after the cancel runs the new scan to its end
    CTempDir other;
    writeFile(other / "one", 5);
    thread.pauseAnalyze(true);
    thread.startAnalyze(CString(other.path()));
    thread.waitForEndWork();
    EXPECT_EQ(recorder.events().back(), 'F');
    EXPECT_EQ(fileCountOf(thread), 1u);
}

TEST(CAnalyzeThreadTest, StartWhileWorkingIsIgnoredButClearsThePause)
{
    CTempDir dir;
    buildWideTree(dir);
    CTempDir other;
    writeFile(other / "one", 5);
    CAnalyzeThread thread;
    CThreadRecorder recorder(thread);
    recorder.m_pauseAtFirstProgress = true;
    thread.setNotify(&recorder);
    thread.startAnalyze(CString(dir.path()));
    waitFor(recorder.m_paused);
    thread.startAnalyze(CString(other.path())); // dropped; the pause is cleared
    EXPECT_EQ(thread.getAnalyzePath(), CString(dir.path()));
    thread.waitForEndWork();
    EXPECT_EQ(fileCountOf(thread), 1200u);
    EXPECT_EQ(thread.getAnalyzeManager().getAnalyzePath(), CString(dir.path() + "/"));
}

TEST(CAnalyzeThreadTest, ResultIsPublishedUnderTheThreadLock)
{
    CTempDir dir;
    writeFile(dir / "f", 5);
    CAnalyzeThread thread;
    CThreadRecorder recorder(thread);
    thread.setNotify(&recorder);
    thread.lockUnlock(true); // the reader holds the analysis lock
    thread.startAnalyze(CString(dir.path()));
    waitFor(recorder.m_started);
    // the walk ends (the manager goes idle), then the worker waits for the lock to publish
    while (thread.getAnalyzeManager().getAnalysedPath() != CString())
        std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(recorder.m_finished); // onFinished only after publishing
    EXPECT_TRUE(thread.isWorking());
    thread.lockUnlock(false);
    thread.waitForEndWork();
    EXPECT_TRUE(recorder.m_finished);
}

TEST(CAnalyzeThreadTest, RefusedPathEndsQuietly)
{
    CTempDir dir;
    makeDir(dir / "real");
    ASSERT_EQ(::symlink((dir / "real").c_str(), (dir / "link").c_str()), 0);
    CAnalyzeThread thread;
    CThreadRecorder recorder(thread);
    thread.setNotify(&recorder);
    thread.startAnalyze(CString(dir / "link"));
    thread.waitForEndWork();
    EXPECT_EQ(recorder.events(), "SC");
}

TEST(CAnalyzeThreadTest, FilterIsAppliedToEveryRun)
{
    CTempDir dir;
    writeFile(dir / "a.mp3", 100);
    writeFile(dir / "b.txt", 200);
    CFilter filter;
    filter.addFilter(".mp3");
    CAnalyzeThread thread;
    thread.setFilters(filter);
    for (int run = 0; run < 2; ++run) {
        thread.startAnalyze(CString(dir.path()));
        thread.waitForEndWork();
        EXPECT_EQ(std::uint64_t(thread.getAnalyzeManager().getAnalyze().m_size), 100u);
    }
}

} // namespace
