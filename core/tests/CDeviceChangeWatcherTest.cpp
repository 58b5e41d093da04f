// Tests of the device change watcher of the core: a change of the mount table
// (injected: a fixture table and a pipe as event source) refreshes the volume
// table and the shared drive list before the callback runs.
#include "FakeVolumeSource.h"

#include <CDeviceChangeWatcher.h>
#include <CDrivesEnumeration.h>
#include <MountWatcher.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Wraps the read end of a pipe, so that a byte written to the other end counts as a mount event.
// It owns the descriptor and closes it, which leaves only the write end for the test to close.
class CPipeSource : public IMountEventSource {
public:
    explicit CPipeSource(int readFd) : m_fd(readFd) {}
    ~CPipeSource() override { ::close(m_fd); }
    int fd() const override { return m_fd; }
    short events() const override { return POLLIN; }
    void acknowledge() override
    {
        char buffer[64];
        // Reads until the pipe is empty, since a leftover byte would keep POLLIN raised. This
        // relies on a non-blocking descriptor: the last read then fails with -1 instead of
        // waiting.
        while (::read(m_fd, buffer, sizeof buffer) > 0) {
        }
    }

private:
    int m_fd;
};

// The mount table text, changed by the test while the watcher reads it.
class CChangingSource : public CFakeVolumeSource {
public:
    // The copy is made while the lock is held, so a reader never sees a half-replaced text.
    std::optional<std::string> mountInfoText() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_mountInfo;
    }
    void setMountInfo(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_mountInfo = text;
    }

private:
    mutable std::mutex m_mutex;
};

// Lists the roots in the order of the shared drive list, so the tests compare order as well as
// content.
std::vector<std::string> sharedDriveRoots()
{
    CDrivesEnumeration drives;
    CEnumAllDrives().fillDrivesEnumerator(drives);
    std::vector<std::string> roots;
    for (int i = 0; i < drives.getCount(); ++i)
        roots.push_back(drives.getDrive(unsigned(i)).m_letter.str());
    return roots;
}

} // namespace

TEST(CDeviceChangeWatcher, MountChangeRefreshesVolumesAndDriveListThenCalls)
{
    {
        auto source = std::make_shared<CChangingSource>();
        source->setMountInfo("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n");
        source->m_stats["/"] = {1000, 500, 4096, false};
        source->m_stats["/media/stick"] = {2000, 1000, 4096, false};
        CScopedVolumeTable scoped(source);
        // The shared list has to be rebuilt from the fixture first; the check below then proves
        // that the stick is not yet in it.
        CEnumAllDrives().refresh();
        ASSERT_EQ(sharedDriveRoots(), std::vector<std::string>{"/"});

        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
        std::atomic<int> calls{0};
        std::mutex seenMutex;
        std::vector<std::string> seenInCallback;
        CDeviceChangeWatcher watcher;
        // Taking the list inside the callback is what shows that the refresh came first. The
        // captured locals are declared before the watcher and so outlive it.
        watcher.setCallback([&] {
            std::lock_guard<std::mutex> lock(seenMutex);
            seenInCallback = sharedDriveRoots();
            ++calls;
        });
        ASSERT_TRUE(watcher.start(std::make_unique<CPipeSource>(fds[0]), 10));
        EXPECT_TRUE(watcher.isRunning());

        // a stick is mounted
        source->setMountInfo("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                             "2 1 8:17 / /media/stick rw - vfat /dev/sdb1 rw\n");
        // The new text is set before this byte, as the event may be handled at once.
        ASSERT_EQ(::write(fds[1], "x", 1), 1);
        // A missing event ends the wait after five seconds with calls still 0, so the test fails
        // instead of hanging.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (calls == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(calls, 1);
        {
            std::lock_guard<std::mutex> lock(seenMutex);
            EXPECT_EQ(seenInCallback, (std::vector<std::string>{"/", "/media/stick/"}));
        }
        EXPECT_EQ(CVolumeTable::defaultTable()->rootPathOf("/media/stick/a"), "/media/stick/");

        // Stopped before the write end is closed, because that close raises a hang-up on the read
        // end.
        watcher.stop();
        EXPECT_FALSE(watcher.isRunning());
        ::close(fds[1]);
    }
    CEnumAllDrives().refresh(); // the drive list of the real table again
}

TEST(CDeviceChangeWatcher, ChangeWithoutCallbackStillRefreshes)
{
    {
        auto source = std::make_shared<CChangingSource>();
        source->setMountInfo("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n");
        CScopedVolumeTable scoped(source);
        CEnumAllDrives().refresh();
        CDeviceChangeWatcher watcher;
        source->setMountInfo("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                             "2 1 0:50 / /mnt/nas rw - nfs4 nas:/export rw\n");
        // Called directly without start(), so no pipe or waiting is needed and the result can be
        // checked right away.
        watcher.onDeviceChange();
        EXPECT_EQ(sharedDriveRoots(), (std::vector<std::string>{"/", "/mnt/nas/"}));
    }
    CEnumAllDrives().refresh();
}
