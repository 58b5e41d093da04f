// Tests for CDirReader: attribute bits, sizes, times, links never followed,
// odd names, unreadable folders and large folders, on a fixture built at run time.
#include <DirIterator.h>

#include "UnprivilegedChild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Creates real files, folders and links in a fresh temporary folder, reads them back through
// CDirReader and compares the result with what was created or with what stat and readdir report.
// Every test gets its own folder, which is what lets tests expect exact entry counts. Failures are
// checked as Win32 codes, in places beside the errno behind them. Tests about refused access run
// their reads through runUnprivileged, because root passes permission checks, and are skipped when
// it returns a negative value.
class DirIteratorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset, so the folder then goes under "/tmp".
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kvdirXXXXXX";
        // mkdtemp replaces the X characters in place, so afterwards the pattern itself is the name
        // of the created folder.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
    }

    void TearDown() override
    {
        // chmod back what tests locked, then remove without following links.
        std::string cmd = "chmod -R u+rwx '" + m_root + "' 2>/dev/null; rm -rf '" + m_root + "'";
        // The exit status is ignored on purpose of the cast: a failed cleanup doesn't fail the
        // test.
        [[maybe_unused]] int rc = std::system(cmd.c_str());
    }

    std::string path(const std::string& name) const { return m_root + "/" + name; }

    // Sets the mode a second time with fchmod because open applies the umask: with a umask of 022,
    // a requested 0464 would become 0444. A read-only mode doesn't block the write, since the
    // descriptor was opened for writing when the file was created.
    void makeFile(const std::string& name, const std::string& content = "x", mode_t mode = 0644)
    {
        const int fd = ::open(path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
        ASSERT_GE(fd, 0) << name;
        ASSERT_EQ(::write(fd, content.data(), content.size()), ssize_t(content.size()));
        ::fchmod(fd, mode);
        ::close(fd);
    }

    // Reads a folder that is expected to succeed and indexes the entries by name, so tests don't
    // depend on the listing order. A name that comes back twice fails the test, which a plain map
    // would hide.
    std::map<std::string, CDirEntry> readMap(const std::string& dir)
    {
        std::vector<CDirEntry> entries;
        // Starts as a nonzero value so the check for 0 shows that readAll writes the error on
        // success too.
        std::uint32_t error = 12345;
        EXPECT_TRUE(CDirReader::readAll(dir, entries, &error));
        EXPECT_EQ(error, 0u);
        std::map<std::string, CDirEntry> byName;
        for (auto& e : entries)
            EXPECT_TRUE(byName.emplace(e.name, e).second) << "duplicate " << e.name;
        return byName;
    }

    std::string m_root;
};

// The count includes ".", ".." and the descriptor opendir itself uses, so only the difference
// between two calls means anything. Without /proc both calls give 0.
int s_openDescriptors()
{
    int count = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (::readdir(d))
            ++count;
        ::closedir(d);
    }
    return count;
}

TEST_F(DirIteratorTest, LinksAreReparseEntriesAndNeverFollowed)
{
    ASSERT_EQ(::mkdir(path("realdir").c_str(), 0755), 0);
    makeFile("realdir/inside", std::string(5000, 'a'));
    makeFile("realfile", std::string(3000, 'b'));
    ASSERT_EQ(::symlink("realdir", path("linkdir").c_str()), 0);
    ASSERT_EQ(::symlink("realfile", path("linkfile").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", path("dangling").c_str()), 0);

    auto entries = readMap(m_root);
    // The five are two real entries and three links; "inside" isn't among them because readAll
    // doesn't descend into folders.
    ASSERT_EQ(entries.size(), 5u);

    const CDirEntry& dir = entries.at("realdir");
    EXPECT_EQ(dir.attributes, kFileAttributeDirectory);

    // The directory bit of a link tells what its target is, while size and mode describe the link
    // itself. That is why "linkdir" carries both bits, and "dangling", which has no target,
    // carries just the reparse bit and still no error.
    struct Case { const char* name; std::uint32_t attributes; };
    const Case cases[] = {
        {"linkdir", kFileAttributeDirectory | kFileAttributeReparsePoint},
        {"linkfile", kFileAttributeReparsePoint},
        {"dangling", kFileAttributeReparsePoint},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CDirEntry& e = entries.at(c.name);
        EXPECT_EQ(e.attributes, c.attributes);
        EXPECT_EQ(e.sizeBytes, 0u);          // never the target's size
        EXPECT_EQ(e.allocatedBytes, 0u);
        EXPECT_TRUE(S_ISLNK(e.mode));        // the link itself was examined
        EXPECT_EQ(e.statError, 0u);
    }
    EXPECT_EQ(entries.at("realfile").sizeBytes, 3000u);

    // Opening a link as a folder is refused, with or without a trailing "/".
    for (const std::string& p : {path("linkdir"), path("linkdir/")}) {
        // The trailing "/" matters because path lookup normally follows a link written that way,
        // so the refusal must hold for this form as well.
        SCOPED_TRACE(p);
        CDirReader reader;
        EXPECT_FALSE(reader.open(p));
        EXPECT_EQ(reader.lastError(), 1921u);
        EXPECT_FALSE(reader.isOpen());
    }
}

TEST_F(DirIteratorTest, SparseFileSizesAndCompressedBit)
{
    const std::uint64_t bigSize = 64ull << 20;
    {
        const int fd = ::open(path("sparse").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        // Extends the file to 64 MiB (67,108,864 bytes) without writing data. The 4096 bytes
        // written next at offset 0 are then all that needs storage.
        ASSERT_EQ(::ftruncate(fd, off_t(bigSize)), 0);
        const std::string block(4096, 'z');
        ASSERT_EQ(::pwrite(fd, block.data(), block.size(), 0), ssize_t(block.size()));
        ::fsync(fd);
        ::close(fd);
    }
    makeFile("dense", std::string(8192, 'd'));

    auto entries = readMap(m_root);
    struct stat st {};
    ASSERT_EQ(::stat(path("sparse").c_str(), &st), 0);
    // st_blocks counts units of 512 bytes, so 131,072 or more of them mean the whole 64 MiB was
    // allocated and there is no sparse file to test.
    if (std::uint64_t(st.st_blocks) * 512 >= bigSize)
        GTEST_SKIP() << "file system does not keep sparse files";

    const CDirEntry& sparse = entries.at("sparse");
    EXPECT_EQ(sparse.sizeBytes, bigSize);
    EXPECT_EQ(sparse.allocatedBytes, std::uint64_t(st.st_blocks) * 512);
    EXPECT_GE(sparse.allocatedBytes, 4096u);
    EXPECT_LT(sparse.allocatedBytes, bigSize);
    // Exact equality: the bit comes from having less allocated than the size, and it replaces the
    // normal attribute instead of joining it.
    EXPECT_EQ(sparse.attributes, kFileAttributeCompressed);

    ASSERT_EQ(::stat(path("dense").c_str(), &st), 0);
    const CDirEntry& dense = entries.at("dense");
    EXPECT_EQ(dense.sizeBytes, 8192u);
    EXPECT_EQ(dense.allocatedBytes, std::uint64_t(st.st_blocks) * 512);
    // A file system may store even this file in fewer than 8192 bytes, for example by compressing
    // it, and then the normal attribute can't be expected.
    if (dense.allocatedBytes >= dense.sizeBytes) {
        EXPECT_EQ(dense.attributes, kFileAttributeNormal);
    }
}

TEST_F(DirIteratorTest, HiddenReadOnlyAndNormalBits)
{
    makeFile(".hidden");
    makeFile("readonly", "r", 0444);
    makeFile(".hiddenReadonly", "r", 0400);
    makeFile("plain", "p", 0644);
    makeFile("groupOnlyWrite", "g", 0464);   // owner cannot write: read-only despite group
    ASSERT_EQ(::mkdir(path(".hiddendir").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(path("rodir").c_str(), 0555), 0);

    auto entries = readMap(m_root);
    EXPECT_EQ(entries.count("."), 0u);
    EXPECT_EQ(entries.count(".."), 0u);

    // Expected values are complete masks, not single bits: the normal attribute stands alone and
    // is absent as soon as another bit applies. Hidden comes from the leading dot, read-only from
    // the owner's missing write permission.
    struct Case { const char* name; std::uint32_t attributes; };
    const Case cases[] = {
        {".hidden", kFileAttributeHidden},
        {"readonly", kFileAttributeReadOnly},
        {".hiddenReadonly", kFileAttributeHidden | kFileAttributeReadOnly},
        {"plain", kFileAttributeNormal},
        {"groupOnlyWrite", kFileAttributeReadOnly},
        {".hiddendir", kFileAttributeHidden | kFileAttributeDirectory},
        {"rodir", kFileAttributeReadOnly | kFileAttributeDirectory},
    };
    // Checked before the loop, so an extra or lost entry is reported here; entries.at would throw
    // for a missing name.
    ASSERT_EQ(entries.size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(entries.at(c.name).attributes, c.attributes);
    }
}

TEST_F(DirIteratorTest, OddNameBytesArePassedThroughUnchanged)
{
    // Linux forbids only "/" and the zero byte in a name. The list has bytes that aren't valid
    // UTF-8, a line break, wildcards, outer spaces, a backslash and names of several dots, which
    // must not be taken for "." or "..".
    const std::vector<std::string> names = {
        "\xff", "a\nb", "*", "?", "a*b?c", " lead", "trail ", "\xc3\x28", "back\\slash",
        "a:)", "..dots", "...", "\x01\x7f",
    };
    for (const auto& n : names)
        makeFile(n);
    auto entries = readMap(m_root);
    std::set<std::string> got;
    for (const auto& [name, e] : entries)
        got.insert(name);
    EXPECT_EQ(got, std::set<std::string>(names.begin(), names.end()));
    EXPECT_TRUE(entries.at("..dots").isHidden());
    EXPECT_TRUE(entries.at("...").isHidden());
    EXPECT_FALSE(entries.at("*").isHidden());
}

TEST_F(DirIteratorTest, TimesAreFileTimes)
{
    makeFile("timed");
    // 2001-09-09 01:46:40.1234567 UTC and 2009-02-13 23:31:30 UTC
    const struct timespec times[2] = {{1234567890, 0}, {1000000000, 123456789}};
    // utimensat takes the access time first and the write time second, so the 2001 value with the
    // fraction is the write time.
    ASSERT_EQ(::utimensat(AT_FDCWD, path("timed").c_str(), times, 0), 0);
    auto entries = readMap(m_root);
    const CDirEntry& e = entries.at("timed");
    // File times count 100 ns ticks from 1601, and 11644473600 is the number of seconds from there
    // to 1970. The 123456789 ns become 1234567 ticks, dropping the last 89 ns, so the whole value
    // is 126444736001234567.
    EXPECT_EQ(e.writeTime, (1000000000ull + 11644473600ull) * 10000000ull + 1234567ull);
    EXPECT_EQ(e.accessTime, (1234567890ull + 11644473600ull) * 10000000ull);
    EXPECT_EQ(fileTimeToU64(e.writeFileTime()), e.writeTime);
    EXPECT_EQ(fileTimeToTimeT(e.accessFileTime()), 1234567890);
    // Creation is the birth time where the file system keeps one, else the write time;
    // either way it is set and not after now.
    EXPECT_NE(e.creationTime, 0u);
    // The extra 60 seconds leave room for small differences between the file system's clock and
    // this one.
    const std::uint64_t nowTicks = (std::uint64_t(::time(nullptr)) + 11644473600ull + 60) * 10000000ull;
    EXPECT_LT(e.creationTime, nowTicks);
}

TEST_F(DirIteratorTest, OpenErrorsAreWin32Codes)
{
    makeFile("file");
    // Pairs the Win32 code with the errno. The code says more in one case: ENOENT becomes 2 when
    // only the last part of the path is missing, but 3 when its parent is missing too.
    struct Case { std::string path; std::uint32_t error; int err; };
    const Case cases[] = {
        {path("missing"), 2u, ENOENT},
        {path("missingParent/child"), 3u, ENOENT},
        {path("file"), 267u, ENOTDIR},
        {"", 2u, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CDirReader reader;
        EXPECT_FALSE(reader.open(c.path));
        EXPECT_EQ(reader.lastError(), c.error);
        EXPECT_EQ(reader.lastErrno(), c.err);
        CDirEntry e;
        EXPECT_FALSE(reader.next(e));
        EXPECT_NE(reader.lastError(), 0u);   // reading an unopened reader is an error, not an end

        std::vector<CDirEntry> entries;
        // Starts at 0, which none of the cases expects, so a match means readAll stored the code.
        std::uint32_t error = 0;
        EXPECT_FALSE(CDirReader::readAll(c.path, entries, &error));
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(DirIteratorTest, UnreadableFolderIsAccessDenied)
{
    ASSERT_EQ(::mkdir(path("locked").c_str(), 0755), 0);
    makeFile("locked/secret");
    // Locked only after the file is inside, since without permissions an ordinary user could no
    // longer create it. TearDown gives the permissions back before deleting.
    ASSERT_EQ(::chmod(path("locked").c_str(), 0), 0);
    // 0 = refused with access denied; other values name what went wrong.
    const int result = runUnprivileged(m_root, [](const std::string& root) {
        // Each failed step returns its own number instead of using a test macro, so the caller
        // learns from one int which step went wrong.
        CDirReader reader;
        if (reader.open(root + "/locked"))
            return 1;
        if (reader.lastError() != 5u || reader.lastErrno() != EACCES)
            return 2;
        std::vector<CDirEntry> entries;
        std::uint32_t error = 0;
        if (CDirReader::readAll(root + "/locked", entries, &error) || error != 5u)
            return 3;
        return 0;
    });
    if (result < 0)
        GTEST_SKIP() << "running as root and cannot give it up";
    EXPECT_EQ(result, 0);
}

TEST_F(DirIteratorTest, ListableButUnsearchableFolderStillListsNames)
{
    // A folder that can be listed but not searched: names come back, statx fails.
    ASSERT_EQ(::mkdir(path("listonly").c_str(), 0755), 0);
    makeFile("listonly/one", "12345");
    ASSERT_EQ(::mkdir(path("listonly/sub").c_str(), 0755), 0);
    // 0444 keeps read permission, which allows listing the names, but drops execute permission,
    // which is needed to look up anything inside.
    ASSERT_EQ(::chmod(path("listonly").c_str(), 0444), 0);
    const int result = runUnprivileged(m_root, [](const std::string& root) {
        std::vector<CDirEntry> entries;
        if (!CDirReader::readAll(root + "/listonly", entries))
            return 1;
        if (entries.size() != 2)
            return 2;
        for (const CDirEntry& e : entries) {
            // Code 5 is kept on the entry and doesn't fail the whole read. "one" holds 5 bytes, so
            // a size of 0 shows that unknown values are left at zero.
            if (e.statError != 5u || e.sizeBytes != 0 || e.writeTime != 0)
                return 3;
            const bool wantDir = e.name == "sub";
            if (e.isDirectory() != wantDir)   // the type still comes from the listing
                return 4;
        }
        return 0;
    });
    if (result < 0)
        GTEST_SKIP() << "running as root and cannot give it up";
    EXPECT_EQ(result, 0);
}

TEST_F(DirIteratorTest, ThousandsOfEntriesReadCompletelyInSystemOrder)
{
    const int kCount = 5000;
    std::set<std::string> want;
    for (int i = 0; i < kCount; ++i) {
        // Adds 0 to 39 letters so the names differ in length: 41 gives "entry-41q", 79 gives
        // "entry-79" and 39 letters.
        const std::string name = "entry-" + std::to_string(i) + std::string(i % 40, 'q');
        makeFile(name, "");
        want.insert(name);
    }
    // Taken after the files are made, so a difference can come only from readAll.
    const int before = s_openDescriptors();
    std::vector<CDirEntry> entries;
    ASSERT_TRUE(CDirReader::readAll(m_root + "/", entries));
    EXPECT_EQ(s_openDescriptors(), before);   // closed before returning

    // With the count at exactly 5000, equal sets below also rule out duplicates, which a set alone
    // would swallow.
    ASSERT_EQ(entries.size(), std::size_t(kCount));
    std::set<std::string> got;
    for (const auto& e : entries)
        got.insert(e.name);
    EXPECT_EQ(got, want);

    // Same order as the C library's readdir: the reader does not sort.
    std::vector<std::string> systemOrder;
    // Nothing changes the folder between the two listings, so both should see the same order.
    DIR* d = ::opendir(m_root.c_str());
    ASSERT_NE(d, nullptr);
    while (const dirent* de = ::readdir(d)) {
        const std::string n = de->d_name;
        if (n != "." && n != "..")
            systemOrder.push_back(n);
    }
    ::closedir(d);
    ASSERT_EQ(systemOrder.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        ASSERT_EQ(entries[i].name, systemOrder[i]) << i;

    // The iterator gives the same, and reports a clean end.
    CDirReader reader;
    ASSERT_TRUE(reader.open(m_root));
    CDirEntry e;
    std::size_t n = 0;
    while (reader.next(e))
        ++n;
    EXPECT_EQ(n, entries.size());
    // next returns false both at the end and on failure; lastError tells them apart, 0 meaning the
    // end. Calling it again after the end must keep that answer.
    EXPECT_EQ(reader.lastError(), 0u);
    EXPECT_FALSE(reader.next(e));
    EXPECT_EQ(reader.lastError(), 0u);
}

TEST_F(DirIteratorTest, EntryDeviceAndMountRoots)
{
    makeFile("f");
    CDirReader reader;
    ASSERT_TRUE(reader.open(m_root));
    struct stat st {};
    ASSERT_EQ(::stat(m_root.c_str(), &st), 0);
    // The device is already known after open, before the first entry is read.
    EXPECT_EQ(reader.device(), std::uint64_t(st.st_dev));
    CDirEntry e;
    ASSERT_TRUE(reader.next(e));
    EXPECT_EQ(e.device, std::uint64_t(st.st_dev));

    // /proc is a mount of its own in any Linux process: "/" lists it as a reparse point.
    struct stat rootSt {}, procSt {};
    // A device number different from that of "/" shows that /proc is a separate mount; without one
    // there is nothing to check.
    if (::stat("/", &rootSt) != 0 || ::lstat("/proc", &procSt) != 0 || rootSt.st_dev == procSt.st_dev)
        GTEST_SKIP() << "no separate /proc mount";
    auto entries = readMap("/");
    ASSERT_EQ(entries.count("proc"), 1u);
    const std::uint32_t want = kFileAttributeDirectory | kFileAttributeReparsePoint;
    // The read-only bit is masked out because it depends on the permissions /proc happens to have,
    // which this test isn't about.
    EXPECT_EQ(entries.at("proc").attributes & ~kFileAttributeReadOnly, want);
    // The entry carries the device of the file system mounted there, not that of the folder
    // listing it.
    EXPECT_EQ(entries.at("proc").device, std::uint64_t(procSt.st_dev));
}

} // namespace
