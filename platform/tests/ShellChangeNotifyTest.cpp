// Shell change notifications: inotify on watched (expanded) folders delivered on
// the UI thread, renames paired, the watch cap, the in-process bus, and volumes
// coming and going through the mount watcher.
#include "ShellTestSupport.h"

#include <FileRead.h>
#include <MountWatcher.h>
#include <shell/ChangeNotify.h>
#include <shell/ShellPaths.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Drives the notification code with real folder changes, posted events and a simulated mount
// table, and checks what reaches a receiver. Each test registers a receiver, says which folders to
// watch where that matters, causes a change and runs the Qt event loop until the matching event
// has been recorded. Events are stored as a code with up to two paths and pile up for the whole
// test, so later counts include earlier events. Checks that something did not arrive first wait
// for, or flush, a later event. Receivers must be deregistered before they are destroyed.
struct CEvent {
    LONG event;
    std::string first;
    std::string second;
};

class CRecordingReceiver : public IShellChangeReceiver {
public:
    // Turns the item lists into text at once, so nothing recorded depends on the caller's
    // pointers. A null list becomes an empty string, and an item without a file system path
    // becomes "<virtual>".
    void onShellChange(LONG event, PCIDLIST_ABSOLUTE first, PCIDLIST_ABSOLUTE second) override
    {
        auto pathOf = [](PCIDLIST_ABSOLUTE p) -> std::string {
            if (!p)
                return {};
            if (auto path = KvPathFromPidl(p))
                return *path;
            return "<virtual>";
        };
        m_events.push_back({event, pathOf(first), pathOf(second)});
    }
    void onWatchesExhausted() override { ++m_exhausted; }

    // An empty `second` matches whatever was recorded there, so a rename can be looked up by its
    // old path alone.
    bool has(LONG event, const std::string& first, const std::string& second = {}) const
    {
        for (const CEvent& e : m_events)
            if (e.event == event && e.first == first && (second.empty() || e.second == second))
                return true;
        return false;
    }
    // Looks at both paths and ignores the event code, which suits proving that a folder was not
    // reported in some other form.
    bool mentions(const std::string& path) const
    {
        for (const CEvent& e : m_events)
            if (e.first == path || e.second == path)
                return true;
        return false;
    }
    // Runs the event loop until the event came (the deadline only bounds a failing test).
    bool waitFor(LONG event, const std::string& first, const std::string& second = {})
    {
        QDeadlineTimer deadline(20000);
        // Waits in slices of up to 50 ms so that the deadline is looked at even when no event
        // arrives. The last check outside the loop counts an event that came in the final slice.
        while (!has(event, first, second) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return has(event, first, second);
    }

    std::vector<CEvent> m_events;
    int m_exhausted = 0;
};

CPidl pidlOf(const std::string& path)
{
    LPITEMIDLIST raw = nullptr;
    KvPidlFromPath(path, &raw, false);
    return CPidl(raw);
}

// What the kernel reports for the folder's watch, read from this process's
// inotify descriptors (their fdinfo names the watched inode); nullopt: not watched.
std::optional<std::uint32_t> kernelWatchMask(const std::string& folder)
{
    // The inode and device identify the folder, because the kernel's listing gives no path.
    struct stat info{};
    if (::stat(folder.c_str(), &info) != 0)
        return std::nullopt;
    std::error_code error;
    // The error_code overloads matter: a descriptor, such as the one used for this very listing,
    // can be gone when its link is read. That gives an empty path, which matches nothing.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code linkError;
        if (std::filesystem::read_symlink(entry.path(), linkError).string() != "anon_inode:inotify")
            continue;
        std::ifstream fdinfo("/proc/self/fdinfo/" + entry.path().filename().string());
        std::string line;
        while (std::getline(fdinfo, line)) {
            // For example, sdev:800001 is hexadecimal: shifted right by 20 it gives major 8, and
            // its low 20 bits give minor 1, so it is device 8:1. Lines of another form fill fewer
            // than four fields and are skipped.
            unsigned wd = 0, sdev = 0, mask = 0;
            unsigned long inode = 0;
            // the device is the kernel's own number: major in the bits above 20
            if (std::sscanf(line.c_str(), "inotify wd:%x ino:%lx sdev:%x mask:%x", &wd, &inode, &sdev, &mask) == 4 &&
                inode == info.st_ino && (sdev >> 20) == major(info.st_dev) && (sdev & 0xFFFFF) == minor(info.st_dev))
                return mask;
        }
    }
    return std::nullopt;
}

class ShellChangeNotifyTest : public ::testing::Test {
protected:
    void SetUp() override { kvEnsureShellTestApplication(); }
    // The receiver is a member of the fixture, so its registration has to end before the fixture
    // does. The watch limit and mount source are global and would otherwise carry over into the
    // next test.
    void TearDown() override
    {
        if (m_id)
            SHChangeNotifyDeregister(m_id);
        KvShellChangeSetWatchLimit(0);
        KvShellChangeSetMountSource(nullptr);
    }
    ULONG registerAll(LONG events = SHCNE_ALLEVENTS)
    {
        // A null list with TRUE stands for the desktop and everything below it. This covers what
        // may be reported, but disk folders are followed just when KvShellChangeWatchFolder is
        // called for them.
        SHChangeNotifyEntry entry{nullptr, TRUE};
        // The id is kept for TearDown, so a test can use this helper for one registration at a
        // time; 0 means failure.
        m_id = SHChangeNotifyRegister(&m_receiver, SHCNRF_InterruptLevel | SHCNRF_ShellLevel, events, 1, &entry);
        return m_id;
    }
    ScratchFolder m_scratch;
    CRecordingReceiver m_receiver;
    ULONG m_id = 0;
};

TEST_F(ShellChangeNotifyTest, WatchedFoldersReportTheirChanges)
{
    const std::string expanded = m_scratch / "expanded";
    const std::string closed = m_scratch / "closed";
    ::mkdir(expanded.c_str(), 0755);
    ::mkdir(closed.c_str(), 0755);
    ASSERT_NE(registerAll(), 0u);
    CPidl watched = pidlOf(expanded);
    ASSERT_TRUE(KvShellChangeWatchFolder(m_id, watched.get()));
    EXPECT_EQ(KvShellChangeWatchCount(), 1u);

    ::mkdir((closed + "/unseen").c_str(), 0755); // a folder nobody expanded: not followed
    ::mkdir((expanded + "/new").c_str(), 0755);
    ASSERT_TRUE(m_receiver.waitFor(SHCNE_MKDIR, expanded + "/new"));
    // "unseen" was made before "new", so by the time "new" has been reported a watch on the closed
    // folder would have had its chance to speak.
    EXPECT_FALSE(m_receiver.mentions(closed + "/unseen"));

    ScratchFolder::writeFile(expanded + "/file", "x");
    ASSERT_TRUE(m_receiver.waitFor(SHCNE_CREATE, expanded + "/file"));
    ASSERT_EQ(::rename((expanded + "/new").c_str(), (expanded + "/renamed").c_str()), 0);
    // The kernel sends a rename as two halves, old name and new name; the receiver must get them
    // as one event.
    ASSERT_TRUE(m_receiver.waitFor(SHCNE_RENAMEFOLDER, expanded + "/new", expanded + "/renamed"));
    ASSERT_EQ(::rmdir((expanded + "/renamed").c_str()), 0);
    ASSERT_TRUE(m_receiver.waitFor(SHCNE_RMDIR, expanded + "/renamed"));
    // a move out of the watched folders is a removal
    ASSERT_EQ(::rename((expanded + "/file").c_str(), (closed + "/file").c_str()), 0);
    ASSERT_TRUE(m_receiver.waitFor(SHCNE_DELETE, expanded + "/file"));

    EXPECT_TRUE(KvShellChangeUnwatchFolder(m_id, watched.get()));
    EXPECT_EQ(KvShellChangeWatchCount(), 0u);
}

TEST_F(ShellChangeNotifyTest, RenamedWatchedFolderKeepsBeingFollowed)
{
    const std::string parent = m_scratch / "parent";
    ::mkdir(parent.c_str(), 0755);
    ::mkdir((parent + "/child").c_str(), 0755);
    ASSERT_NE(registerAll(), 0u);
    CPidl parentPidl = pidlOf(parent), childPidl = pidlOf(parent + "/child");
    ASSERT_TRUE(KvShellChangeWatchFolder(m_id, parentPidl.get()));
    // The parent's watch reports the rename, while the child's own watch stays on the same inode
    // and must learn its new path.
    ASSERT_TRUE(KvShellChangeWatchFolder(m_id, childPidl.get()));
    ASSERT_EQ(::rename((parent + "/child").c_str(), (parent + "/moved").c_str()), 0);
    ASSERT_TRUE(m_receiver.waitFor(SHCNE_RENAMEFOLDER, parent + "/child", parent + "/moved"));
    // the child's watch follows it under its new name
    ::mkdir((parent + "/moved/inside").c_str(), 0755);
    // With a stale path this would be reported as child/inside, and the wait would time out.
    ASSERT_TRUE(m_receiver.waitFor(SHCNE_MKDIR, parent + "/moved/inside"));
}

TEST_F(ShellChangeNotifyTest, FinishedWritesAndAttributeChangesAreAskedForOnlyByThoseWhoTakeThem)
{
    const std::string folder = m_scratch / "shown";
    ::mkdir(folder.c_str(), 0755);
    const std::string file = folder + "/file";
    ScratchFolder::writeFile(file, "x");
    constexpr std::uint32_t kItemEvents = IN_CLOSE_WRITE | IN_ATTRIB;
    // folders only: writes and attribute changes of files in the folder never wake the process
    ASSERT_NE(registerAll(SHCNE_MKDIR | SHCNE_RMDIR | SHCNE_RENAMEFOLDER | SHCNE_UPDATEDIR), 0u);
    CPidl watched = pidlOf(folder);
    ASSERT_TRUE(KvShellChangeWatchFolder(m_id, watched.get()));
    std::optional<std::uint32_t> mask = kernelWatchMask(folder);
    ASSERT_TRUE(mask.has_value());
    // Checked in the kernel's mask and not just by the events received, since unwanted events
    // filtered out later would still wake the process.
    EXPECT_EQ(*mask & kItemEvents, 0u);
    EXPECT_EQ(*mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO), IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO);
    for (int i = 0; i < 10; ++i) {
        ScratchFolder::writeFile(file, std::to_string(i));
        // The mode alternates between 0600 and 0644, so each pass makes a real attribute change
        // after its finished write.
        ASSERT_EQ(::chmod(file.c_str(), i % 2 ? 0644 : 0600), 0);
    }
    ::mkdir((folder + "/sentinel").c_str(), 0755);
    ASSERT_TRUE(m_receiver.waitFor(SHCNE_MKDIR, folder + "/sentinel"));
    // The sentinel folder was made after ten writes and ten mode changes. One inotify queue keeps
    // its order, so their events would have come before it and raised this count.
    EXPECT_EQ(m_receiver.m_events.size(), 1u);

    // a caller that takes them gets them, for the same folder, beside the first
    CRecordingReceiver items;
    const SHChangeNotifyEntry entry{watched.get(), FALSE};
    // This registration names the folder itself and needs no separate watch call. TearDown knows
    // just m_id, so this id is dropped in the test, before the local receiver goes.
    const ULONG itemsId =
        SHChangeNotifyRegister(&items, SHCNRF_InterruptLevel, SHCNE_UPDATEITEM | SHCNE_ATTRIBUTES, 1, &entry);
    ASSERT_NE(itemsId, 0u);
    EXPECT_EQ(KvShellChangeWatchCount(), 1u); // one watch serves both
    mask = kernelWatchMask(folder);
    ASSERT_TRUE(mask.has_value());
    // The shared watch now asks for the union of what both receivers take.
    EXPECT_EQ(*mask & kItemEvents, kItemEvents);
    ScratchFolder::writeFile(file, "written");
    EXPECT_TRUE(items.waitFor(SHCNE_UPDATEITEM, file));
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    EXPECT_TRUE(items.waitFor(SHCNE_ATTRIBUTES, file));
    ::mkdir((folder + "/second").c_str(), 0755);
    ASSERT_TRUE(m_receiver.waitFor(SHCNE_MKDIR, folder + "/second"));
    EXPECT_EQ(m_receiver.m_events.size(), 2u) << "the folders-only caller still gets only folders";

    // once it has gone, the watch asks for less again
    EXPECT_TRUE(SHChangeNotifyDeregister(itemsId));
    mask = kernelWatchMask(folder);
    ASSERT_TRUE(mask.has_value());
    EXPECT_EQ(*mask & kItemEvents, 0u);
}

TEST_F(ShellChangeNotifyTest, ExhaustedWatchesAreReportedOnce)
{
    // With a limit of one, "a" takes the only place and "b" and "c" are refused. Two refusals must
    // still give a single onWatchesExhausted.
    KvShellChangeSetWatchLimit(1);
    for (const char* name : {"a", "b", "c"})
        ::mkdir((m_scratch / name).c_str(), 0755);
    ASSERT_NE(registerAll(), 0u);
    CPidl a = pidlOf(m_scratch / "a"), b = pidlOf(m_scratch / "b"), c = pidlOf(m_scratch / "c");
    EXPECT_TRUE(KvShellChangeWatchFolder(m_id, a.get()));
    EXPECT_FALSE(KvShellChangeWatchFolder(m_id, b.get()));
    EXPECT_FALSE(KvShellChangeWatchFolder(m_id, c.get()));
    EXPECT_EQ(m_receiver.m_exhausted, 1);
}

TEST_F(ShellChangeNotifyTest, BusDeliversOurOwnChanges)
{
    ASSERT_NE(registerAll(SHCNE_MKDIR | SHCNE_RENAMEFOLDER), 0u);
    const std::string made = m_scratch / "made";
    ::mkdir(made.c_str(), 0755);
    SHChangeNotify(SHCNE_MKDIR, SHCNF_PATHA | SHCNF_FLUSH, made.c_str(), nullptr);
    EXPECT_TRUE(m_receiver.has(SHCNE_MKDIR, made)) << "a flush on the UI thread delivers at once";
    // without a flush it comes through the event loop, never inside the call
    const std::u16string wide = u"/x/queued";
    // The path need not exist: a posted event is passed on without a look at the disk.
    SHChangeNotify(SHCNE_MKDIR, SHCNF_PATHW, wide.c_str(), nullptr);
    EXPECT_FALSE(m_receiver.has(SHCNE_MKDIR, "/x/queued"));
    EXPECT_TRUE(m_receiver.waitFor(SHCNE_MKDIR, "/x/queued"));
    // events the receiver did not ask for do not reach it
    SHChangeNotify(SHCNE_DELETE, SHCNF_PATHA | SHCNF_FLUSH, made.c_str(), nullptr);
    // The flush would have delivered the event within the call, so its absence here is conclusive
    // without waiting.
    EXPECT_FALSE(m_receiver.has(SHCNE_DELETE, made));
}

// A pipe standing in for /proc/self/mountinfo's POLLPRI.
class CPipeMountSource : public IMountEventSource {
public:
    CPipeMountSource()
    {
        int fds[2];
        // Non-blocking, because acknowledge reads until the pipe is empty and would otherwise hang
        // on the last read.
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
            m_read.reset(fds[0]);
            // Static because the watcher owns the source object, and the test needs the write end
            // without having a pointer to it.
            s_write = fds[1];
        }
    }
    int fd() const override { return m_read.get(); }
    short events() const override { return POLLIN; }
    void acknowledge() override
    {
        char buffer[64];
        // Drains the pipe completely; a byte left behind would keep poll reporting it as ready.
        while (::read(m_read.get(), buffer, sizeof buffer) > 0) {
        }
    }
    static inline int s_write = -1; // the test's end, closed by the test

private:
    CUniqueFd m_read;
};

TEST_F(ShellChangeNotifyTest, VolumesComingAndGoing)
{
    auto source = std::make_shared<CShellFixtureVolumeSource>();
    source->m_mountInfo = "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n";
    source->m_devices["/dev/sda1"] = {"sda1", "sda", false, false};
    source->m_devices["/dev/sdb1"] = {"sdb1", "sdb", true, true};
    // The volume table is global, so the previous one is kept and put back at the end.
    auto previous = CVolumeTable::setDefaultTable(std::make_shared<CVolumeTable>(source));
    // Set before registering, so that the watcher started for the drive events gets the pipe.
    KvShellChangeSetMountSource([]() -> std::unique_ptr<IMountEventSource> { return std::make_unique<CPipeMountSource>(); });
    ASSERT_NE(registerAll(SHCNE_DRIVEADD | SHCNE_DRIVEREMOVED), 0u);

    // The table changes before the byte is written, since the wake-up leads to a fresh look at the
    // mounts. The mount point /media/stick is reported as a root, with a trailing slash.
    source->m_mountInfo += "2 1 8:17 / /media/stick rw - vfat /dev/sdb1 rw\n";
    ASSERT_EQ(::write(CPipeMountSource::s_write, "x", 1), 1);
    EXPECT_TRUE(m_receiver.waitFor(SHCNE_DRIVEADD, "/media/stick/"));
    source->m_mountInfo = "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n";
    ASSERT_EQ(::write(CPipeMountSource::s_write, "x", 1), 1);
    EXPECT_TRUE(m_receiver.waitFor(SHCNE_DRIVEREMOVED, "/media/stick/"));

    SHChangeNotifyDeregister(m_id); // stops the mount watcher before its source's pipe goes
    // Keeps TearDown from deregistering the same id again.
    m_id = 0;
    ::close(CPipeMountSource::s_write);
    CPipeMountSource::s_write = -1;
    CVolumeTable::setDefaultTable(previous);
}

} // namespace
