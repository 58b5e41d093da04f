// Tests of the worker thread base: start, stop, wait, the forced end, priorities.
#include <CExtThread.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// A worker that counts its runs and leaves when asked to stop (or, when told to
// ignore the flag, when the test releases it).
class CCountingThread : public CExtThread {
public:
    explicit CCountingThread(int priority = 0) : CExtThread(priority) {}
    ~CCountingThread() override { stop(); }

    void run() override
    {
        m_workerId = std::this_thread::get_id();
        ++m_runs;
        errno = 0;
        const pid_t tid = pid_t(::syscall(SYS_gettid));
        m_nice = ::getpriority(PRIO_PROCESS, id_t(tid));
        m_ioprio = int(::syscall(SYS_ioprio_get, 1, tid));
        // only now: a test that saw m_inRun reads the priorities recorded above
        m_inRun = true;
        while (m_ignoreStop ? !m_release.load() : !isStopRequested())
            std::this_thread::sleep_for(1ms);
        m_inRun = false;
        m_left = true;
    }
    void onExit() override
    {
        m_exitOnWorker = std::this_thread::get_id() == m_workerId;
        m_exitSawRunLeft = !m_inRun;
        ++m_exits;
    }

    std::atomic<int> m_runs{0};
    std::atomic<int> m_exits{0};
    std::atomic<bool> m_inRun{false};
    std::atomic<bool> m_left{false};
    std::atomic<bool> m_ignoreStop{false};
    std::atomic<bool> m_release{false};
    std::atomic<bool> m_exitOnWorker{false};
    std::atomic<bool> m_exitSawRunLeft{false};
    std::atomic<int> m_nice{0};
    std::atomic<int> m_ioprio{-1};
    std::thread::id m_workerId;
};

// A worker that finishes by itself.
class CShortThread : public CExtThread {
public:
    CShortThread() : CExtThread(0) {}
    ~CShortThread() override { stop(); }
    void run() override { ++m_runs; }
    std::atomic<int> m_runs{0};
};

void waitUntil(const std::atomic<bool>& flag)
{
    while (!flag)
        std::this_thread::sleep_for(1ms);
}

TEST(CExtThreadTest, IdleObjectStopsAndWaitsAtOnce)
{
    CCountingThread thread;
    EXPECT_FALSE(thread.isRunning());
    thread.stop(); // never started: returns at once
    EXPECT_TRUE(thread.wait(0));
    EXPECT_FALSE(thread.isStopRequested()); // stop clears the flag again
    EXPECT_EQ(thread.m_runs, 0);
}

TEST(CExtThreadTest, StopWaitsUntilRunAndOnExitAreDone)
{
    CCountingThread thread;
    thread.start();
    EXPECT_TRUE(thread.isRunning());
    waitUntil(thread.m_inRun);
    EXPECT_FALSE(thread.wait(0)); // still inside run
    thread.stop();
    EXPECT_FALSE(thread.isRunning());
    EXPECT_TRUE(thread.m_left);
    EXPECT_EQ(thread.m_exits, 1);
    EXPECT_TRUE(thread.m_exitOnWorker);
    EXPECT_TRUE(thread.m_exitSawRunLeft);
    EXPECT_FALSE(thread.isStopRequested());
}

TEST(CExtThreadTest, StartWhileRunningEndsThePreviousRunFirst)
{
    CCountingThread thread;
    thread.start();
    waitUntil(thread.m_inRun);
    thread.start(); // stops the first run (it polls the flag), then starts again
    EXPECT_EQ(thread.m_exits, 1);
    EXPECT_TRUE(thread.isRunning());
    EXPECT_FALSE(thread.isStopRequested()); // the new run starts with a clear flag
    while (thread.m_runs < 2)
        std::this_thread::sleep_for(1ms);
    thread.stop();
    EXPECT_EQ(thread.m_exits, 2);
}

TEST(CExtThreadTest, RunThatEndsByItselfBecomesIdle)
{
    CShortThread thread;
    thread.start();
    EXPECT_TRUE(thread.wait(10000));
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(thread.m_runs, 1);
    thread.start(); // restartable
    EXPECT_TRUE(thread.wait(10000));
    EXPECT_EQ(thread.m_runs, 2);
}

TEST(CExtThreadTest, StartAndWaitWithCooperativeRunSucceeds)
{
    CCountingThread thread;
    EXPECT_TRUE(thread.startAndWait(10000));
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(thread.m_exits, 1);
}

TEST(CExtThreadTest, StartAndWaitPastTheTimeOutTerminates)
{
    CCountingThread thread;
    thread.m_ignoreStop = true;
    EXPECT_FALSE(thread.startAndWait(20));
    EXPECT_FALSE(thread.isRunning()); // marked not running although run goes on
    EXPECT_TRUE(thread.wait(0));
    thread.stop(); // detached: nothing to wait for
    EXPECT_FALSE(thread.m_left);
    thread.m_release = true;
    waitUntil(thread.m_left);
    // the terminated run never gets its onExit
    std::this_thread::sleep_for(5ms);
    EXPECT_EQ(thread.m_exits, 0);
    // the object can run again once the detached run has left
    thread.m_ignoreStop = false;
    thread.start();
    waitUntil(thread.m_inRun);
    thread.stop();
    EXPECT_EQ(thread.m_exits, 1);
}

TEST(CExtThreadTest, LowestPriorityLowersNiceAndIoPriority)
{
    errno = 0;
    const int ownNice = ::getpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)));
    ASSERT_EQ(errno, 0);

    struct Case { int priority; int niceOffset; bool lowered; };
    const Case kCases[] = {{0, 0, false}, {-1, 5, true}, {-2, 10, true}, {-15, 19, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.priority);
        CCountingThread thread(c.priority);
        thread.start();
        waitUntil(thread.m_inRun);
        const int wantNice = c.priority <= -15 ? 19 : std::min(19, ownNice + c.niceOffset);
        EXPECT_EQ(thread.m_nice, c.lowered ? wantNice : ownNice);
        if (c.lowered) {
            EXPECT_EQ(thread.m_ioprio, (2 << 13) | 7); // best effort, level 7
        }
        thread.stop();
    }
    // the creating thread keeps its own priority
    EXPECT_EQ(::getpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid))), ownNice);
}

// A worker whose member records, when it is destroyed, whether run() had left.
class CMemberThread : public CExtThread {
public:
    struct CSentinel {
        std::atomic<bool>& runLeft;
        std::atomic<bool>& leftBeforeMembersDied;
        ~CSentinel() { leftBeforeMembersDied = runLeft.load(); }
    };
    CMemberThread(std::atomic<bool>& runLeft, std::atomic<bool>& result)
        : CExtThread(0), m_sentinel{runLeft, result} {}
    ~CMemberThread() override { stop(); }
    void run() override
    {
        m_inRun = true;
        while (!isStopRequested())
            std::this_thread::sleep_for(1ms);
        m_sentinel.runLeft = true;
    }
    std::atomic<bool> m_inRun{false};
    CSentinel m_sentinel;
};

TEST(CExtThreadTest, DerivedDestructorStopsBeforeItsMembersDie)
{
    std::atomic<bool> runLeft{false};
    std::atomic<bool> leftBeforeMembersDied{false};
    {
        CMemberThread thread(runLeft, leftBeforeMembersDied);
        thread.start();
        waitUntil(thread.m_inRun);
    }
    EXPECT_TRUE(leftBeforeMembersDied);
}

// Base-only destruction path: the derived class forgot to stop. The base still
// stops (so no joinable std::thread is destroyed); the run here touches no member.
class CForgetfulThread : public CExtThread {
public:
    explicit CForgetfulThread(std::atomic<int>& runs) : CExtThread(0), m_runs(runs) {}
    void run() override { ++m_runs; }
    std::atomic<int>& m_runs;
};

TEST(CExtThreadTest, BaseDestructorIsASafetyNet)
{
    std::atomic<int> runs{0};
    {
        CForgetfulThread thread(runs);
        thread.start();
        thread.wait(10000);
    }
    EXPECT_EQ(runs, 1);
}

} // namespace
