/*
 * Checks a reader that returns a file's whole content as an optional string, and a move-only owner
 * of file descriptors. The reading tests put real files in a scratch folder, or use one from
 * /proc, and compare what comes back. A failed read gives an empty optional with the reason in
 * errno, so errno is cleared before the calls whose error is checked.
 */
#include <FileRead.h>
#include <Win32Error.h>

#include "ScratchFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Contents around the reader's buffer size and with bytes a text reader would mangle.
TEST(FileRead, ReturnsTheWholeContentByteForByte)
{
    ScratchFolder dir;
    // This is 131075 bytes: two full blocks of 65536 and a rest of 3, so the last read is a short
    // one.
    std::string large(65536 * 2 + 3, 'x');
    for (std::size_t i = 0; i < large.size(); i += 997)
        large[i] = char(i % 251);
    // The binary case passes its length of 6, because a plain literal would end at the embedded
    // zero byte and test only "a".
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"short", "<a/>"},
        {"binary", std::string("a\0b\r\n\xff", 6)},
        {"one buffer", std::string(65536, 'y')},
        {"several buffers", large},
    };
    for (const auto& c : cases) {
        const std::string path = dir / c.name;
        ScratchFolder::writeFile(path, c.bytes);
        const auto read = readFileBytes(path);
        ASSERT_TRUE(read.has_value()) << c.name;
        EXPECT_EQ(*read, c.bytes) << c.name;
    }
}

TEST(FileRead, FailuresLeaveErrnoAndNotTheLastError)
{
    ScratchFolder dir;
    ScratchFolder::writeFile(dir / "plain", "x");
    const struct {
        std::string path;
        int err;
    } cases[] = {
        {dir / "missing", ENOENT},
        {dir / "plain/below", ENOTDIR},
        {dir.path(), EISDIR},
    };
    for (const auto& c : cases) {
        SetLastError(ERROR_SUCCESS);
        // Cleared for each case, so an errno left by the previous one cannot satisfy the check.
        errno = 0;
        EXPECT_FALSE(readFileBytes(c.path).has_value()) << c.path;
        EXPECT_EQ(errno, c.err) << c.path;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS)) << "callers turn errno into their own codes";
    }
}

// The cap is inclusive: 70000 bytes pass a cap of 70000 and fail one of 69999 with EFBIG.
TEST(FileRead, SizeCapRefusesOnlyWhatIsLarger)
{
    ScratchFolder dir;
    const std::string path = dir / "data";
    ScratchFolder::writeFile(path, std::string(70000, 'z'));
    EXPECT_EQ(readFileBytes(path, 70000).value_or(""), std::string(70000, 'z'));
    errno = 0;
    EXPECT_FALSE(readFileBytes(path, 69999).has_value());
    EXPECT_EQ(errno, EFBIG);
    errno = 0;
    EXPECT_FALSE(readFileBytes(path, 10).has_value()) << "refused within the first buffer as well";
    EXPECT_EQ(errno, EFBIG);
    EXPECT_EQ(readFileBytes(path, 0).has_value(), false);
    ScratchFolder::writeFile(dir / "empty", "");
    // The fallback "x" tells a failed read from the empty content expected here.
    EXPECT_EQ(readFileBytes(dir / "empty", 0).value_or("x"), "") << "an empty file fits any cap";
}

// /proc files report size 0 and must still be read to their end.
TEST(FileRead, ReadsKernelFilesWithoutASize)
{
    const auto status = readFileBytes("/proc/self/status");
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(status->find("Umask:"), std::string::npos);
}

// The identity belongs to the file that was read, even when the name has moved on.
TEST(FileRead, InfoDescribesTheFileRead)
{
    ScratchFolder dir;
    const std::string path = dir / "hive.xml";
    ScratchFolder::writeFile(path, "first");
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    struct stat info {};
    ASSERT_EQ(readFileBytes(path, kNoFileSizeCap, &info).value_or(""), "first");
    EXPECT_EQ(info.st_ino, before.st_ino);
    EXPECT_EQ(info.st_dev, before.st_dev);
    EXPECT_EQ(info.st_size, 5);
    EXPECT_TRUE(S_ISREG(info.st_mode));
}

TEST(FileRead, UniqueFdOwnsItsDescriptorOnce)
{
    ScratchFolder dir;
    ScratchFolder::writeFile(dir / "f", "x");
    // F_GETFD fails on a closed descriptor, which makes it a probe without side effects on the
    // file.
    const auto isOpen = [](int fd) { return ::fcntl(fd, F_GETFD) != -1; };

    int raw = -1;
    {
        CUniqueFd a(::open((dir / "f").c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(a);
        raw = a.get();
        CUniqueFd b(std::move(a));
        // Reading the moved-from owner is deliberate: if it still held the number, both owners
        // would close it.
        EXPECT_FALSE(a.isValid());
        EXPECT_EQ(b.get(), raw);
        CUniqueFd c;
        c = std::move(b);
        EXPECT_EQ(c.get(), raw);
        EXPECT_TRUE(isOpen(raw));
    }
    EXPECT_FALSE(isOpen(raw)) << "closed when its owner goes";

    CUniqueFd d(::open((dir / "f").c_str(), O_RDONLY | O_CLOEXEC));
    raw = d.release();
    EXPECT_FALSE(d);
    EXPECT_TRUE(isOpen(raw)) << "release hands it over unclosed";
    d.reset(raw);
    errno = ENOSPC;
    d.reset();
    // Must come before the isOpen check, whose failing fcntl overwrites errno.
    EXPECT_EQ(errno, ENOSPC) << "closing keeps the error a caller is about to report";
    EXPECT_FALSE(isOpen(raw));
}

} // namespace
