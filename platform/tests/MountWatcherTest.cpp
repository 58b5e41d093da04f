// Tests of the device change watcher: the debounce rule on a made-up clock, the
// poll loop over an injected source (a pipe), and a real mount in a private
// user and mount namespace (skipped where the system does not allow one).
#include "ScratchFolder.h"
#include "WaitUntil.h"

#include <MountWatcher.h>
#include <Volumes.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A pipe as event source: a byte written is a change.
class CPipeSource : public IMountEventSource {
public:
    CPipeSource()
    {
        if (::pipe2(m_fds, O_CLOEXEC | O_NONBLOCK) != 0)
            m_fds[0] = m_fds[1] = -1;
    }
    ~CPipeSource() override
    {
        for (int fd : m_fds)
            if (fd >= 0)
                ::close(fd);
    }
    int fd() const override { return m_fds[0]; }
    short events() const override { return POLLIN; }
    void acknowledge() override
    {
        char buffer[64];
        while (::read(m_fds[0], buffer, sizeof buffer) > 0) {
        }
        ++m_acknowledged;
    }
    int writer() const { return m_fds[1]; }
    void closeWriter()
    {
        ::close(m_fds[1]);
        m_fds[1] = -1;
    }

    std::atomic<int> m_acknowledged{0};

private:
    int m_fds[2];
};


} // namespace

TEST(ChangeDebounce, ReportsAfterQuietTimeOrLongestDelay)
{
    struct Step {
        const char* what;
        bool isEvent;      // an event at that time, else a check
        std::uint64_t at;  // ms
        std::int64_t wantUntilDue;
        bool wantDue;
    };
    // quiet 250 ms, longest delay 2,000 ms
    const std::vector<std::vector<Step>> cases = {
        {{"nothing pending", false, 0, -1, false}},
        {{"one event", true, 1000, 250, false},
         {"still quiet", false, 1200, 50, false},
         {"quiet time over", false, 1250, 0, true},
         {"taken: nothing pending", false, 1300, -1, false}},
        {{"burst", true, 0, 250, false},
         {"burst", true, 100, 250, false},
         {"burst", true, 300, 250, false},
         {"each event moves the due time", false, 500, 50, false},
         {"due", false, 550, 0, true}},
    };
    for (const auto& steps : cases) {
        CChangeDebounce debounce(250, 2000);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            if (step.isEvent)
                debounce.onEvent(step.at);
            EXPECT_EQ(debounce.msUntilDue(step.at), step.wantUntilDue);
            if (!step.isEvent) {
                EXPECT_EQ(debounce.takeDue(step.at), step.wantDue);
            }
        }
    }
    // a stream with gaps below the quiet time is still reported after 2 s
    CChangeDebounce stream(250, 2000);
    std::uint64_t now = 5000;
    for (; now < 5000 + 2000; now += 200) {
        stream.onEvent(now);
        EXPECT_FALSE(stream.takeDue(now)) << now;
    }
    EXPECT_EQ(stream.msUntilDue(now), 0);
    EXPECT_TRUE(stream.takeDue(now));
}

TEST(MountWatcher, ReportsInjectedChangesOnItsThreadAndStops)
{
    auto source = std::make_unique<CPipeSource>();
    CPipeSource& pipe = *source;
    ASSERT_GE(pipe.fd(), 0);
    std::atomic<int> calls{0};
    std::atomic<bool> isOnOtherThread{false};
    const auto testThread = std::this_thread::get_id();
    CMountWatcher watcher(
        [&] {
            isOnOtherThread = std::this_thread::get_id() != testThread;
            ++calls;
        },
        std::move(source), 20, 500);
    EXPECT_FALSE(watcher.isRunning());
    ASSERT_TRUE(watcher.start());
    EXPECT_TRUE(watcher.isRunning());
    EXPECT_EQ(calls, 0);

    // several events in one wake-up are one change
    ASSERT_EQ(::write(pipe.writer(), "abc", 3), 3);
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    EXPECT_TRUE(isOnOtherThread);
    EXPECT_GE(pipe.m_acknowledged, 1); // consumed, so the loop waits again
    EXPECT_EQ(watcher.notificationCount(), 1u);

    // a later change is reported again
    ASSERT_EQ(::write(pipe.writer(), "d", 1), 1);
    ASSERT_TRUE(waitUntil([&] { return calls == 2; }));

    // a source that goes away leaves the watcher waiting for its stop
    pipe.closeWriter();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(watcher.isRunning());
    watcher.stop();
    EXPECT_FALSE(watcher.isRunning());
    EXPECT_LE(calls, 3);
    watcher.stop(); // twice is harmless
}

TEST(MountWatcher, SourceThatCannotBeOpenedDoesNotStart)
{
    CMountWatcher watcher([] {}, makeMountInfoEventSource("/no/such/kv-mountinfo"));
    EXPECT_FALSE(watcher.start());
    EXPECT_FALSE(watcher.isRunning());
    // the real mount table can be watched
    CMountWatcher real([] {});
    EXPECT_TRUE(real.start());
    real.stop();
}

// In a forked child with its own user and mount namespace: mounting a tmpfs is
// seen through /proc/self/mountinfo, and the refreshed volume table knows it.
TEST(MountWatcher, RealMountInPrivateNamespace)
{
    ScratchFolder scratch;
    const std::string point = scratch.path() + "/mnt";
    ASSERT_EQ(::mkdir(point.c_str(), 0755), 0);
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // no GoogleTest in here: the exit code is the answer (77: not possible here)
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            ::_exit(77);
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(77);
        auto table = std::make_shared<CVolumeTable>(makeSystemVolumeSource());
        if (table->rootPathOf(point + "/x") == point + "/")
            ::_exit(2);
        std::atomic<int> calls{0};
        CMountWatcher watcher([&] {
            table->refresh();
            ++calls;
        });
        if (!watcher.start())
            ::_exit(3);
        if (::mount("kvtest", point.c_str(), "tmpfs", 0, "size=1m") != 0)
            ::_exit(77);
        if (!waitUntil([&] { return calls >= 1; }))
            ::_exit(4);
        if (table->rootPathOf(point + "/x") != point + "/")
            ::_exit(5);
        const int before = calls;
        if (::umount(point.c_str()) != 0)
            ::_exit(6);
        if (!waitUntil([&] { return calls > before; }))
            ::_exit(7);
        watcher.stop();
        ::_exit(table->rootPathOf(point + "/x") == point + "/" ? 8 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no private user and mount namespace here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
