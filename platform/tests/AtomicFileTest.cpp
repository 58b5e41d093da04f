/*
 * Checks that replacing a file is all or nothing, on a real file system: the write goes to a
 * temporary in the same folder, which then takes the place of the old file. Each test works in its
 * own ScratchFolder and looks at the result of the call, the content and mode of the file, and the
 * entries left in the folder, where a forgotten temporary would show. Refusals are also told apart
 * by GetLastError(), read before another call can change it. Some tests alter state of the whole
 * process (umask, file size limit, a signal handler) and put it back before they check anything,
 * and one forks a writer in order to kill it.
 */
#include <AtomicFile.h>
#include <Win32Error.h>

#include "ScratchFolder.h"
#include "UnprivilegedChild.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <dirent.h>
#include <sys/resource.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// Counts hidden entries too, which matters because the temporaries have names that begin with a
// dot. A folder that cannot be opened gives 0, so an expected count of 1 or more also fails on an
// unreadable folder.
int countEntries(const std::string& folder)
{
    int n = 0;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                ++n;
        ::closedir(d);
    }
    return n;
}

TEST(AtomicFile, NewFilesGetTheModeOfTheirKind)
{
    ScratchFolder dir;
    ASSERT_TRUE(writeFileAtomically(dir / "cfg.xml", "<a/>"));
    EXPECT_EQ(ScratchFolder::readFile(dir / "cfg.xml"), "<a/>");
    EXPECT_EQ(ScratchFolder::modeOf(dir / "cfg.xml"), 0600u);

    // The umask belongs to the process and comes from whoever started the tests. Fixing it makes
    // the result predictable: 0666 without the bits of 022 is 0644.
    const mode_t old = ::umask(022);
    ASSERT_TRUE(writeFileAtomically(dir / "list.txt", "x", AtomicMode::UserFile));
    ::umask(old);
    EXPECT_EQ(ScratchFolder::modeOf(dir / "list.txt"), 0644u);
    EXPECT_EQ(countEntries(dir.path()), 2) << "no temporary file is left behind";
}

TEST(AtomicFile, ExistingFileKeepsItsModeAndGetsNewContent)
{
    ScratchFolder dir;
    const std::string path = dir / "user.txt";
    // Longer than "new" on purpose: writing over the old bytes without cutting the file would
    // leave a tail of the old text.
    ScratchFolder::writeFile(path, "old contents that are longer");
    ::chmod(path.c_str(), 0640);
    // 0640 is neither the 0600 nor the 0644 that new files get, so a mode taken from the requested
    // kind instead of the old file would show in both rounds.
    for (AtomicMode mode : {AtomicMode::DataFile, AtomicMode::UserFile}) {
        ASSERT_TRUE(writeFileAtomically(path, "new", mode));
        EXPECT_EQ(ScratchFolder::readFile(path), "new");
        EXPECT_EQ(ScratchFolder::modeOf(path), 0640u);
    }
    // Empty content is a valid write: it empties the file and is not taken for a missing argument.
    ASSERT_TRUE(writeFileAtomically(path, ""));
    EXPECT_EQ(ScratchFolder::readFile(path), "");
}

TEST(AtomicFile, SymbolicLinkSurvivesAndTargetIsReplaced)
{
    ScratchFolder dir;
    ::mkdir((dir / "real").c_str(), 0700);
    ScratchFolder::writeFile(dir / "real/target.xml", "old");
    ::chmod((dir / "real/target.xml").c_str(), 0644);
    // A relative target counts from the folder that holds the link, not from the current
    // directory. The chain is link.xml, then hop2, then real/target.xml.
    ASSERT_EQ(::symlink("real/target.xml", (dir / "hop2").c_str()), 0);  // relative link
    ASSERT_EQ(::symlink((dir / "hop2").c_str(), (dir / "link.xml").c_str()), 0); // absolute link to a link

    ASSERT_TRUE(writeFileAtomically(dir / "link.xml", "new"));
    // lstat() describes the link itself; stat() would follow it, and S_ISLNK could never hold.
    struct stat st {};
    ASSERT_EQ(::lstat((dir / "link.xml").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::lstat((dir / "hop2").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ScratchFolder::readFile(dir / "real/target.xml"), "new");
    EXPECT_EQ(ScratchFolder::modeOf(dir / "real/target.xml"), 0644u);

    // a dangling link: the file it names is created, the link stays
    ASSERT_EQ(::symlink("created.xml", (dir / "dangling").c_str()), 0);
    ASSERT_TRUE(writeFileAtomically(dir / "dangling", "made"));
    EXPECT_EQ(ScratchFolder::readFile(dir / "created.xml"), "made");
    ASSERT_EQ(::lstat((dir / "dangling").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // a loop is refused
    ASSERT_EQ(::symlink("loopB", (dir / "loopA").c_str()), 0);
    // The two links name each other, so following them never reaches a file.
    ASSERT_EQ(::symlink("loopA", (dir / "loopB").c_str()), 0);
    EXPECT_FALSE(writeFileAtomically(dir / "loopA", "x"));
    EXPECT_EQ(GetLastError(), ERROR_CANT_RESOLVE_FILENAME);
}

TEST(AtomicFile, FailedWriteKeepsTheOldFileAndLeavesNoTemporary)
{
    ScratchFolder dir;
    const std::string path = dir / "keep.xml";
    ScratchFolder::writeFile(path, "precious");
    // a file size limit makes the write itself fail after the temporary exists
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Passing the limit raises SIGXFSZ, which ends the process by default. When it is ignored,
    // write() fails with an error instead and the cleanup under test gets to run.
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit drops, so the process may raise it again afterwards. The text has 27
    // bytes: a first write can store 4 and report a short count, and the next one then fails.
    small.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = writeFileAtomically(path, "much longer than four bytes");
    // Saved before the limit and the handler are restored, and nothing is checked until then: test
    // output that goes to a file would run into the same limit.
    const DWORD error = GetLastError();
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_NE(error, ERROR_SUCCESS);
    EXPECT_EQ(ScratchFolder::readFile(path), "precious");
    EXPECT_EQ(countEntries(dir.path()), 1);
}

TEST(AtomicFile, StreamedWriteReplacesOnlyWhenTheWriterFinishes)
{
    ScratchFolder dir;
    const std::string path = dir / "stream.bin";
    ScratchFolder::writeFile(path, "precious");
    // a writer that gives up halfway (a cancel) leaves the old file and no temporary
    const bool abandoned = writeFileAtomicallyWith(path, [](int fd) {
        // The write is evaluated first, so the temporary already holds "half" when the writer
        // reports failure.
        return ::write(fd, "half", 4) == 4 && false;
    });
    EXPECT_FALSE(abandoned);
    EXPECT_EQ(ScratchFolder::readFile(path), "precious");
    EXPECT_EQ(countEntries(dir.path()), 1);
    // one that finishes replaces it with everything it wrote, in pieces
    ASSERT_TRUE(writeFileAtomicallyWith(path, [](int fd) {
        // A short count makes the writer return false, so a partly written piece cannot pass as
        // finished.
        return ::write(fd, "first ", 6) == 6 && ::write(fd, "second", 6) == 6;
    }));
    EXPECT_EQ(ScratchFolder::readFile(path), "first second");
    EXPECT_EQ(countEntries(dir.path()), 1);
}

// Names in folder that a writer of `name` could have made.
std::vector<std::string> temporariesOf(const std::string& folder, const std::string& name)
{
    std::vector<std::string> found;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d)) {
            const std::string entry = e->d_name;
            // The 8 extra characters are two dots and a suffix of six: ".keep.xml.abcdef" has 8 +
            // 8 = 16. What the suffix consists of is not checked, so ".keep.xml.ab-cde" is listed
            // as well. rfind() from position 0 is a prefix test.
            if (entry.size() == name.size() + 8 && entry.rfind("." + name + ".", 0) == 0)
                found.push_back(entry);
        }
        ::closedir(d);
    }
    // readdir() promises no order; sorted lists can be compared with ==.
    std::sort(found.begin(), found.end());
    return found;
}

// A writer killed mid-write leaves its temporary; the next write of that file
// removes it, but never the temporary of a writer that is still alive, nor
// anything that only looks similar.
TEST(AtomicFile, NextWriteRemovesWhatAKilledWriterLeft)
{
    ScratchFolder dir;
    const std::string path = dir / "keep.xml";
    ScratchFolder::writeFile(path, "precious");
    // Through ready the child reports that it is halfway. Nothing is ever sent through gate, so
    // the child's read on it blocks and keeps the temporary open.
    int ready[2], gate[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(gate), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must not return into the test framework, whose state it holds a copy of; it leaves
    // with _exit(), which runs no destructors or exit handlers.
    if (child == 0) {
        ::close(ready[0]);
        ::close(gate[1]);
        writeFileAtomicallyWith(path, [&](int fd) {
            char byte = 0;
            // half written, then held until the parent kills this process
            return ::write(fd, "half", 4) == 4 && ::write(ready[1], "r", 1) == 1 && ::read(gate[0], &byte, 1) == 1;
        });
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(gate[0]);
    char byte = 0;
    // The parent has closed its own write end, so a child that ends early makes this read return 0
    // rather than block for good.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the child never got to write";
    const std::vector<std::string> live = temporariesOf(dir.path(), "keep.xml");
    ASSERT_EQ(live.size(), 1u);

    // while the child is alive its temporary is its own
    EXPECT_TRUE(writeFileAtomically(path, "while it writes"));
    // Equal lists show two things: the child's temporary survived, and the one made by this write
    // is gone.
    EXPECT_EQ(temporariesOf(dir.path(), "keep.xml"), live);

    ::kill(child, SIGKILL);
    int status = 0;
    // Waiting makes sure that the process is really gone before the next write judges its
    // temporary. WIFSIGNALED then rules out that the child got past the gate and ended by itself.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ::close(ready[0]);
    ::close(gate[1]);
    EXPECT_EQ(temporariesOf(dir.path(), "keep.xml"), live) << "killed: the temporary stays behind";

    // look-alikes that are not temporaries of this file, or not ours to remove
    const std::vector<std::string> kDecoys = {".keep.xml.abc", ".keep.xml.ab-cde", ".keep.xml2.abcdef",
                                              "keep.xml.abcdef", ".other.xml.Zz9876"};
    // They differ from a temporary of keep.xml by a suffix of three characters, a hyphen in the
    // suffix, another file name (twice) and a missing leading dot.
    for (const std::string& decoy : kDecoys)
        ScratchFolder::writeFile(dir / decoy, "not a temporary");
    // These two names fit the pattern completely; only the kind of entry, a link and a folder,
    // sets them apart from a temporary.
    ASSERT_EQ(::symlink(path.c_str(), (dir / ".keep.xml.Lnk123").c_str()), 0);
    ASSERT_EQ(::mkdir((dir / ".keep.xml.Dir123").c_str(), 0700), 0);

    ASSERT_TRUE(writeFileAtomically(path, "final"));
    EXPECT_EQ(ScratchFolder::readFile(path), "final");
    // The killed writer's file is gone. The three that remain have the 16 characters
    // temporariesOf() looks for, in byte order: 'D', 'L', then 'a'.
    EXPECT_EQ(temporariesOf(dir.path(), "keep.xml"), (std::vector<std::string>{".keep.xml.Dir123", ".keep.xml.Lnk123", ".keep.xml.ab-cde"}));
    for (const std::string& decoy : kDecoys)
        EXPECT_EQ(ScratchFolder::readFile(dir / decoy), "not a temporary") << decoy;
}

// Writers of one file that clean up while others create their temporaries
// never remove a live one: every write succeeds and nothing is left.
TEST(AtomicFile, ConcurrentWritersNeverRemoveEachOthersTemporaries)
{
    ScratchFolder dir;
    const std::string path = dir / "shared.xml";
    std::atomic<int> failures{0};
    std::vector<std::thread> writers;
    // 6 threads with 25 writes each give 150 replacements of one file. Which thread comes last is
    // open, so only the start of the text is compared.
    for (int t = 0; t < 6; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i)
                if (!writeFileAtomically(path, "writer " + std::to_string(t)))
                    ++failures;
        });
    for (std::thread& w : writers)
        w.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(ScratchFolder::readFile(path).rfind("writer ", 0), 0u);
    EXPECT_EQ(countEntries(dir.path()), 1);
}

TEST(AtomicFile, UnwritableFolderKeepsTheOldFile)
{
    ScratchFolder dir;
    const std::string folder = dir / "locked";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ScratchFolder::writeFile(folder + "/keep.xml", "precious");
    // Root is not held back by a missing write permission, so for root the mode 0500 set below
    // would prove nothing.
    if (::geteuid() == 0) { // the check runs as "nobody": the folder is that user's own
        ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown((folder + "/keep.xml").c_str(), 65534, 65534), 0);
    }
    ::chmod(folder.c_str(), 0500); // no temporary file can be created beside it
    // 0 = refused with access denied, the old file kept; other values name what went wrong
    const int result = runUnprivileged(dir.path(), [](const std::string& root) {
        const std::string file = root + "/locked/keep.xml";
        if (writeFileAtomically(file, "lost?"))
            return 1;
        if (GetLastError() != ERROR_ACCESS_DENIED)
            return 2;
        if (ScratchFolder::readFile(file) != "precious")
            return 3;
        // The owner may still list a folder with mode 0500. If it could not be read, the count
        // would be 0 and the result 4.
        return countEntries(root + "/locked") == 1 ? 0 : 4;
    });
    // The check itself returns 0 to 4, so a negative value can only come from runUnprivileged().
    ASSERT_GE(result, 0) << "running as root and cannot give it up";
    EXPECT_EQ(result, 0);
    ::chmod(folder.c_str(), 0700);
    EXPECT_EQ(ScratchFolder::readFile(folder + "/keep.xml"), "precious");
    EXPECT_EQ(countEntries(folder), 1);
}

TEST(AtomicFile, RefusesFoldersAndMissingParents)
{
    ScratchFolder dir;
    ::mkdir((dir / "afolder").c_str(), 0700);
    // The count of 1 below is the folder itself: no temporary was left beside it.
    EXPECT_FALSE(writeFileAtomically(dir / "afolder", "x"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(countEntries(dir.path()), 1);

    // A missing parent is an error and is not created; makeDataFolder() is the call that creates
    // levels.
    EXPECT_FALSE(writeFileAtomically(dir / "missing/file.xml", "x"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(writeFileAtomically("", "x"));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(AtomicFile, DeviceBehindALinkIsNeverReplaced)
{
    // Without write permission on the device, a refusal would say nothing about how devices are
    // treated.
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP();
    ScratchFolder dir;
    ASSERT_EQ(::symlink("/dev/full", (dir / "full").c_str()), 0);
    EXPECT_FALSE(writeFileAtomically(dir / "full", "x"));
    // A write that reached /dev/full would fail for lack of space, so access denied shows that the
    // refusal came earlier.
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << "a device is never replaced by a file";
    EXPECT_EQ(countEntries(dir.path()), 1);
}

TEST(AtomicFile, MakeDataFolderCreatesMissingLevelsPrivately)
{
    ScratchFolder dir;
    ::mkdir((dir / "existing").c_str(), 0755);
    // Two levels are missing here, and both must come out as 0700, not just the last one.
    const std::string deep = dir / "existing/Korvane/Data";
    ASSERT_TRUE(makeDataFolder(deep));
    EXPECT_EQ(ScratchFolder::modeOf(dir / "existing/Korvane"), 0700u);
    EXPECT_EQ(ScratchFolder::modeOf(deep), 0700u);
    EXPECT_EQ(ScratchFolder::modeOf(dir / "existing"), 0755u) << "existing folders are left alone";
    EXPECT_TRUE(makeDataFolder(deep + "/")) << "a trailing slash and a second call are fine";

    // A plain file in the place of a folder is refused, both as the last level and as a parent.
    ScratchFolder::writeFile(dir / "plain", "x");
    EXPECT_FALSE(makeDataFolder(dir / "plain"));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
    EXPECT_FALSE(makeDataFolder(dir / "plain/sub"));
    EXPECT_FALSE(makeDataFolder(""));
}

} // namespace
