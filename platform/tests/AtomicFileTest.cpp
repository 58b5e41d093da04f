#include <AtomicFile.h>
#include <Win32Error.h>

#include "ScratchFolder.h"

#include <csignal>
#include <dirent.h>
#include <sys/resource.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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
    ScratchFolder::writeFile(path, "old contents that are longer");
    ::chmod(path.c_str(), 0640);
    for (AtomicMode mode : {AtomicMode::DataFile, AtomicMode::UserFile}) {
        ASSERT_TRUE(writeFileAtomically(path, "new", mode));
        EXPECT_EQ(ScratchFolder::readFile(path), "new");
        EXPECT_EQ(ScratchFolder::modeOf(path), 0640u);
    }
    ASSERT_TRUE(writeFileAtomically(path, ""));
    EXPECT_EQ(ScratchFolder::readFile(path), "");
}

TEST(AtomicFile, SymbolicLinkSurvivesAndTargetIsReplaced)
{
    ScratchFolder dir;
    ::mkdir((dir / "real").c_str(), 0700);
    ScratchFolder::writeFile(dir / "real/target.xml", "old");
    ::chmod((dir / "real/target.xml").c_str(), 0644);
    ASSERT_EQ(::symlink("real/target.xml", (dir / "hop2").c_str()), 0);  // relative link
    ASSERT_EQ(::symlink((dir / "hop2").c_str(), (dir / "link.xml").c_str()), 0); // absolute link to a link

    ASSERT_TRUE(writeFileAtomically(dir / "link.xml", "new"));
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
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = writeFileAtomically(path, "much longer than four bytes");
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
        return ::write(fd, "half", 4) == 4 && false;
    });
    EXPECT_FALSE(abandoned);
    EXPECT_EQ(ScratchFolder::readFile(path), "precious");
    EXPECT_EQ(countEntries(dir.path()), 1);
    // one that finishes replaces it with everything it wrote, in pieces
    ASSERT_TRUE(writeFileAtomicallyWith(path, [](int fd) {
        return ::write(fd, "first ", 6) == 6 && ::write(fd, "second", 6) == 6;
    }));
    EXPECT_EQ(ScratchFolder::readFile(path), "first second");
    EXPECT_EQ(countEntries(dir.path()), 1);
}

TEST(AtomicFile, UnwritableFolderKeepsTheOldFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root ignores folder permissions";
    ScratchFolder dir;
    const std::string folder = dir / "locked";
    ::mkdir(folder.c_str(), 0700);
    ScratchFolder::writeFile(folder + "/keep.xml", "precious");
    ::chmod(folder.c_str(), 0500); // no temporary file can be created beside it
    EXPECT_FALSE(writeFileAtomically(folder + "/keep.xml", "lost?"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    ::chmod(folder.c_str(), 0700);
    EXPECT_EQ(ScratchFolder::readFile(folder + "/keep.xml"), "precious");
    EXPECT_EQ(countEntries(folder), 1);
}

TEST(AtomicFile, RefusesFoldersAndMissingParents)
{
    ScratchFolder dir;
    ::mkdir((dir / "afolder").c_str(), 0700);
    EXPECT_FALSE(writeFileAtomically(dir / "afolder", "x"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(countEntries(dir.path()), 1);

    EXPECT_FALSE(writeFileAtomically(dir / "missing/file.xml", "x"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(writeFileAtomically("", "x"));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(AtomicFile, DeviceBehindALinkIsNeverReplaced)
{
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP();
    ScratchFolder dir;
    ASSERT_EQ(::symlink("/dev/full", (dir / "full").c_str()), 0);
    EXPECT_FALSE(writeFileAtomically(dir / "full", "x"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << "a device is never replaced by a file";
    EXPECT_EQ(countEntries(dir.path()), 1);
}

TEST(AtomicFile, MakeDataFolderCreatesMissingLevelsPrivately)
{
    ScratchFolder dir;
    ::mkdir((dir / "existing").c_str(), 0755);
    const std::string deep = dir / "existing/Korvane/Data";
    ASSERT_TRUE(makeDataFolder(deep));
    EXPECT_EQ(ScratchFolder::modeOf(dir / "existing/Korvane"), 0700u);
    EXPECT_EQ(ScratchFolder::modeOf(deep), 0700u);
    EXPECT_EQ(ScratchFolder::modeOf(dir / "existing"), 0755u) << "existing folders are left alone";
    EXPECT_TRUE(makeDataFolder(deep + "/")) << "a trailing slash and a second call are fine";

    ScratchFolder::writeFile(dir / "plain", "x");
    EXPECT_FALSE(makeDataFolder(dir / "plain"));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
    EXPECT_FALSE(makeDataFolder(dir / "plain/sub"));
    EXPECT_FALSE(makeDataFolder(""));
}

} // namespace
