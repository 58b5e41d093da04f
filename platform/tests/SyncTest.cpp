// Tests for the sync objects: re-entrancy, time-outs, cross-thread release,
// auto-reset wake-ups, and the named mutex within a process and across fork.
#include <Sync.h>
#include <Win32Error.h>

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Runs f on another thread and returns its result.
template<class F>
auto s_onOtherThread(F f)
{
    decltype(f()) result{};
    std::thread t([&] { result = f(); });
    t.join();
    return result;
}

// Runs f in a forked child; returns its exit code (f's result), or -1.
template<class F>
int s_inChild(F f)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0)
        ::_exit(f());
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

void s_waitUntil(const std::atomic<int>& value, int want)
{
    while (value.load() < want)
        std::this_thread::yield();
}

TEST(SyncTest, CriticalSectionAndMutexAreReentrant)
{
    CCriticalSection section;
    CMutex mutex;
    for (CSyncObject* lock : {static_cast<CSyncObject*>(&section), static_cast<CSyncObject*>(&mutex)}) {
        ASSERT_TRUE(lock->Lock());
        ASSERT_TRUE(lock->Lock(0));   // same thread again: no deadlock
        EXPECT_FALSE(s_onOtherThread([&] { return lock->Lock(0); }));
        EXPECT_FALSE(s_onOtherThread([&] { return lock->Lock(20); }));
        lock->Unlock();
        EXPECT_FALSE(s_onOtherThread([&] { return lock->Lock(0); }));   // still held once
        lock->Unlock();
        EXPECT_TRUE(s_onOtherThread([&] {
            const bool got = lock->Lock(0);
            if (got)
                lock->Unlock();
            return got;
        }));
    }
}

TEST(SyncTest, SemaphoreIsBinaryNotReentrantAndReleasableAnywhere)
{
    CSemaphore semaphore;
    ASSERT_TRUE(semaphore.Lock());
    EXPECT_FALSE(semaphore.Lock(0));    // not re-entrant
    EXPECT_FALSE(semaphore.Lock(20));   // time-out
    EXPECT_TRUE(s_onOtherThread([&] { return semaphore.Unlock(); }));   // released by another thread
    EXPECT_TRUE(semaphore.Lock(0));

    // A waiter blocked without time-out is let through by a release elsewhere.
    std::atomic<int> passed{0};
    std::thread waiter([&] {
        if (semaphore.Lock())
            ++passed;
    });
    EXPECT_TRUE(s_onOtherThread([&] { return semaphore.Unlock(); }));
    waiter.join();
    EXPECT_EQ(passed.load(), 1);

    // Extra releases are ignored: the count never exceeds one.
    EXPECT_TRUE(semaphore.Unlock());
    EXPECT_FALSE(semaphore.Unlock());
    EXPECT_FALSE(semaphore.Unlock());
    EXPECT_TRUE(semaphore.Lock(0));
    EXPECT_FALSE(semaphore.Lock(0));

    CSemaphore taken(false);
    EXPECT_FALSE(taken.Lock(0));
}

TEST(SyncTest, AutoResetEventWakesOneWaiterPerSet)
{
    CEvent event;   // auto reset, not signalled
    EXPECT_FALSE(event.Lock(0));
    EXPECT_FALSE(event.Lock(20));

    const int kWaiters = 3;
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i)
        waiters.emplace_back([&] {
            if (event.Lock())
                ++woken;
        });
    for (int round = 1; round <= kWaiters; ++round) {
        event.SetEvent();
        s_waitUntil(woken, round);
        // The passing waiter reset the event, so nobody else can pass on this signal.
        EXPECT_FALSE(event.isSignalled());
        EXPECT_EQ(woken.load(), round);
    }
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(woken.load(), kWaiters);

    // A signal set before anyone waits is kept for the next single wait.
    event.SetEvent();
    event.SetEvent();
    EXPECT_TRUE(event.Lock(0));
    EXPECT_FALSE(event.Lock(0));
}

TEST(SyncTest, ManualResetEventReleasesAllUntilReset)
{
    CEvent event(false, true);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            if (event.Wait())
                ++woken;
        });
    event.SetEvent();
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(woken.load(), 4);
    EXPECT_TRUE(event.Lock(0));   // stays signalled
    EXPECT_TRUE(event.Lock(0));
    event.ResetEvent();
    EXPECT_FALSE(event.Lock(0));
    EXPECT_FALSE(s_onOtherThread([&] { return event.Lock(20); }));

    CEvent initially(true, true);
    EXPECT_TRUE(initially.Lock(0));
}

TEST(SyncTest, SingleLockUnlocksOnScopeExit)
{
    CSemaphore semaphore;   // not re-entrant, so a double take would show
    {
        CSingleLock guard(&semaphore, true);
        EXPECT_TRUE(guard.IsLocked());
        EXPECT_TRUE(guard.Lock(0));   // already held through this guard
        EXPECT_FALSE(semaphore.Lock(0));
    }
    EXPECT_TRUE(semaphore.Lock(0));
    {
        CSingleLock guard(&semaphore);
        EXPECT_FALSE(guard.Lock(0));   // time-out: not locked, nothing to undo
        EXPECT_FALSE(guard.IsLocked());
    }
    EXPECT_TRUE(semaphore.Unlock());   // the failed guard did not release it
    CSingleLock guard(&semaphore, true);
    EXPECT_TRUE(guard.Unlock());
    EXPECT_FALSE(guard.Unlock());
}

// Every named object of a test lives in a fresh runtime folder.
class NamedMutexTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(m_runtime.empty()); }

    ScratchFolder m_runtimeFolder;
    const std::string m_runtime = m_runtimeFolder.path();
    ScopedEnv m_runtimeEnv{"XDG_RUNTIME_DIR", m_runtime}; // restored before the folder goes
};

TEST_F(NamedMutexTest, ReentrantWithinThreadExclusiveAcrossThreads)
{
    CNamedMutex mutex("Korvane_test_reentrant");
    CNamedMutex sameName("Korvane_test_reentrant");
    ASSERT_TRUE(mutex.isValid());
    ASSERT_TRUE(sameName.isValid());

    ASSERT_TRUE(mutex.Lock());
    ASSERT_TRUE(sameName.Lock(0));   // the same kernel object: the owner may take it again
    EXPECT_FALSE(s_onOtherThread([&] { return sameName.Lock(20); }));
    EXPECT_FALSE(s_onOtherThread([&] {
        const bool got = mutex.Lock(0);
        return got || GetLastError() != WAIT_TIMEOUT;
    }));
    EXPECT_FALSE(s_onOtherThread([&] { return mutex.Unlock(); }));   // not the owner
    EXPECT_TRUE(mutex.Unlock());
    EXPECT_FALSE(s_onOtherThread([&] { return mutex.Lock(0); }));    // held once more
    EXPECT_TRUE(mutex.Unlock());
    EXPECT_FALSE(mutex.Unlock());
    EXPECT_EQ(GetLastError(), 288u);

    // A waiter without time-out gets it when the owner lets go.
    ASSERT_TRUE(mutex.Lock());
    std::atomic<int> state{0};
    std::thread waiter([&] {
        state = 1;
        if (sameName.Lock()) {
            state = 2;
            sameName.Unlock();
        }
    });
    s_waitUntil(state, 1);
    EXPECT_NE(state.load(), 2);
    mutex.Unlock();
    waiter.join();
    EXPECT_EQ(state.load(), 2);
}

TEST_F(NamedMutexTest, ExclusiveAcrossProcesses)
{
    CNamedMutex mutex("Korvane_F9FF6447-9D39-4c23-96A7-97A95AC43204_mutex");
    ASSERT_TRUE(mutex.isValid());
    ASSERT_TRUE(mutex.Lock());

    // While we hold it, a child cannot take it: neither through the inherited
    // object nor through one it opens itself.
    EXPECT_EQ(s_inChild([&] { return mutex.Lock(50) ? 1 : 0; }), 0);
    EXPECT_EQ(s_inChild([&] {
        CNamedMutex own("Korvane_F9FF6447-9D39-4c23-96A7-97A95AC43204_mutex");
        if (!own.isValid())
            return 2;
        return own.Lock(0) ? 1 : (GetLastError() == WAIT_TIMEOUT ? 0 : 3);
    }), 0);

    mutex.Unlock();
    EXPECT_EQ(s_inChild([&] { return mutex.Lock(10000) ? 0 : 1; }), 0);

    // A child holds it; we wait until the child is gone, which releases it.
    int toChild[2];
    int fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        char c = mutex.Lock(10000) ? 'L' : 'F';
        [[maybe_unused]] auto w = ::write(fromChild[1], &c, 1);
        [[maybe_unused]] auto r = ::read(toChild[0], &c, 1);   // hold until told
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(fromChild[0], &c, 1), 1);
    ASSERT_EQ(c, 'L');
    EXPECT_FALSE(mutex.Lock(0));
    EXPECT_FALSE(mutex.Lock(30));
    ASSERT_EQ(::write(toChild[1], "x", 1), 1);
    EXPECT_TRUE(mutex.Lock(30000));
    int status = 0;
    ::waitpid(pid, &status, 0);
    mutex.Unlock();
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
        ::close(fd);
}

TEST_F(NamedMutexTest, LockFileNamesCannotLeaveTheFolder)
{
    struct Case { std::string name; std::string want; };
    const Case cases[] = {
        {"Korvane_F9FF6447-9D39-4c23-96A7-97A95AC43204_mutex",
         "Korvane_F9FF6447-9D39-4c23-96A7-97A95AC43204_mutex.lock"},
        {"..", "%2E%2E.lock"},
        {"../evil", "%2E%2E%2Fevil.lock"},
        {"a/b\\c", "a%2Fb%5Cc.lock"},
        {"100%", "100%25.lock"},
        {std::string("nul\0byte", 8), "nul%00byte.lock"},
        {"\xff\n", "%FF%0A.lock"},
        {"", ""},
        {std::string(300, 'x'), ""},
        {std::string(100, '/'), ""},   // 300 bytes once encoded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(CNamedMutex::lockFileName(c.name), c.want);
    }

    CNamedMutex evil("../evil");
    ASSERT_TRUE(evil.isValid());
    struct stat st {};
    EXPECT_EQ(::stat((m_runtime + "/Korvane/%2E%2E%2Fevil.lock").c_str(), &st), 0);
    EXPECT_NE(::stat((m_runtime + "/evil.lock").c_str(), &st), 0);
    EXPECT_NE(::stat((m_runtime + "/evil").c_str(), &st), 0);
    ASSERT_EQ(::stat((m_runtime + "/Korvane").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    CNamedMutex empty("");
    EXPECT_FALSE(empty.isValid());
    EXPECT_EQ(empty.error(), ERROR_INVALID_NAME);
    EXPECT_FALSE(empty.Lock(0));
    CNamedMutex tooLong(std::string(300, 'x'));
    EXPECT_FALSE(tooLong.isValid());
    EXPECT_EQ(tooLong.error(), ERROR_FILENAME_EXCED_RANGE);
}

TEST_F(NamedMutexTest, PlantedRuntimeFolderIsRefused)
{
    const std::string elsewhere = m_runtime + "/elsewhere";
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(elsewhere.c_str(), (m_runtime + "/Korvane").c_str()), 0);
    CNamedMutex mutex("planted");
    EXPECT_FALSE(mutex.isValid());
    EXPECT_EQ(mutex.error(), ERROR_ACCESS_DENIED);
    struct stat st {};
    EXPECT_NE(::stat((elsewhere + "/planted.lock").c_str(), &st), 0);
}

TEST_F(NamedMutexTest, RuntimeFolderOpenToOthersIsRefused)
{
    ASSERT_EQ(::mkdir((m_runtime + "/Korvane").c_str(), 0700), 0);
    ASSERT_EQ(::chmod((m_runtime + "/Korvane").c_str(), 0777), 0);
    CNamedMutex mutex("loose");
    EXPECT_FALSE(mutex.isValid());
    EXPECT_EQ(mutex.error(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(mutex.Lock(0));
    struct stat st {};
    EXPECT_NE(::stat((m_runtime + "/Korvane/loose.lock").c_str(), &st), 0);
}

} // namespace
