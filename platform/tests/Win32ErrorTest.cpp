/*
 * Checks the Win32 error layer: the last-error value of a thread, the mapping from errno to Win32
 * codes, the message texts and the HRESULT macros. The cases do not depend on each other, but
 * inside a case the order of calls matters, since the last error one call sets is what the next
 * GetLastError or message lookup works from. The not-found case uses real files in a scratch
 * folder, because the code for ENOENT depends on which part of the path exists.
 */
#include <Win32Error.h>

#include "ScratchFolder.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(Win32Error, LastErrorIsPerThread)
{
    SetLastError(ERROR_ACCESS_DENIED);
    // Differs from both codes used here and from zero, so the check below passes only if the
    // thread stored what it read.
    DWORD seenByOther = 12345;
    // The join ends the other thread first, so its ERROR_DISK_FULL is already set when this thread
    // reads its own value back.
    std::thread([&] {
        seenByOther = GetLastError();
        SetLastError(ERROR_DISK_FULL);
    }).join();
    EXPECT_EQ(seenByOther, ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(Win32Error, ErrnoTable)
{
    struct Case {
        int err;
        DWORD code;
    };
    const Case cases[] = {
        {0, 0}, {EACCES, 5}, {EPERM, 5}, {EISDIR, 5}, {EEXIST, 183}, {ENOTDIR, 267}, {ENOTEMPTY, 145},
        {ENOSPC, 112}, {EDQUOT, 112}, {EROFS, 19}, {EXDEV, 17}, {ENAMETOOLONG, 206}, {EBUSY, 32},
        {ELOOP, 1921}, {ENXIO, 21}, {ENOMEDIUM, 21}, {EINVAL, 87}, {ENOMEM, 8}, {EMFILE, 4},
        {EAGAIN, 33}, {EOPNOTSUPP, 50}, {EIO, 1117}, {EPIPE, 31}, {ENOENT, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        EXPECT_EQ(win32ErrorFromErrno(c.err), c.code);
    }
    // The context changes the answer: EEXIST is 183 in the table, but 80 when the failing
    // operation was creating a file.
    EXPECT_EQ(win32ErrorFromErrno(EEXIST, nullptr, ErrnoContext::CreateFile), ERROR_FILE_EXISTS);
}

TEST(Win32Error, NotFoundTellsFileFromPath)
{
    ScratchFolder dir;
    EXPECT_EQ(win32ErrorFromErrno(ENOENT, (dir / "missing.txt").c_str()), ERROR_FILE_NOT_FOUND);
    // Here the parent folder is missing too, which turns code 2 into code 3.
    EXPECT_EQ(win32ErrorFromErrno(ENOENT, (dir / "nofolder/missing.txt").c_str()), ERROR_PATH_NOT_FOUND);
    ScratchFolder::writeFile(dir / "file", "x");
    // a parent that is a file is no folder either
    EXPECT_EQ(win32ErrorFromErrno(ENOENT, (dir / "file/missing").c_str()), ERROR_PATH_NOT_FOUND);
    // A bare name has no folder part that could be missing, so the file code is expected.
    EXPECT_EQ(win32ErrorFromErrno(ENOENT, "relative-name"), ERROR_FILE_NOT_FOUND);
}

TEST(Win32Error, MessagesAndUnmappedErrno)
{
    EXPECT_EQ(win32ErrorMessage(ERROR_FILE_NOT_FOUND), "The system cannot find the file specified.");
    EXPECT_EQ(win32ErrorMessage(DWORD(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED))), "Access is denied.");
    EXPECT_EQ(win32ErrorMessage(DWORD(E_FAIL)), "Unspecified error");

    // EPIPE shares code 31 with the fixed text. Set through errno, the code keeps strerror's
    // words; a plain SetLastError of the same number must drop them again, or the lookup after it
    // would show the old errno text.
    EXPECT_EQ(setLastErrorFromErrno(EPIPE), ERROR_GEN_FAILURE);
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
    EXPECT_EQ(win32ErrorMessage(ERROR_GEN_FAILURE), std::strerror(EPIPE));
    SetLastError(ERROR_GEN_FAILURE); // not from an errno: the fixed text
    EXPECT_EQ(win32ErrorMessage(ERROR_GEN_FAILURE), "A device attached to the system is not functioning.");

    char buffer[128];
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                   ERROR_DIR_NOT_EMPTY, 0, buffer, sizeof buffer, nullptr);
    EXPECT_EQ(std::string(buffer, n), "The directory is not empty.");
    char small[4];
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_DIR_NOT_EMPTY, 0, small, sizeof small, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    char* allocated = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is the address of a pointer, hence
    // the cast, and the caller releases the text with LocalFree.
    const DWORD m = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
                                   ERROR_DISK_FULL, 0, reinterpret_cast<char*>(&allocated), 0, nullptr);
    ASSERT_NE(allocated, nullptr);
    EXPECT_EQ(std::string(allocated, m), "There is not enough space on the disk.");
    LocalFree(allocated);
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 999999, 0, buffer, sizeof buffer, nullptr), 0u);
}

TEST(Win32Error, HresultBasics)
{
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_SUCCESS), S_OK);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), E_ACCESSDENIED);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER), E_INVALIDARG);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_OUTOFMEMORY), E_OUTOFMEMORY);
    EXPECT_EQ(HRESULT_FROM_WIN32(DWORD(E_FAIL)), E_FAIL); // already an HRESULT
    // E_INVALIDARG is 0x80070057: the low word 0x57 is 87, and the facility bits hold 7.
    EXPECT_EQ(HRESULT_CODE(E_INVALIDARG), 87);
    EXPECT_EQ(HRESULT_FACILITY(E_INVALIDARG), FACILITY_WIN32);
    EXPECT_TRUE(FAILED(E_POINTER));
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
    EXPECT_EQ(MAKE_HRESULT(SEVERITY_ERROR, FACILITY_WIN32, 2), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

} // namespace
