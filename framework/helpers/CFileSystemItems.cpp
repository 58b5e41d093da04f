// CFileSystem: copies, moves, deletes, attributes, sizes, file and folder
// objects, deferred operations, temporary names and shares.
#include "CFileSystem.h"

#include "CZibFile.h"
#include "CZibFolder.h"
#include "NetShares.h"

#include <AtomicFile.h>
#include <PathRules.h>
#include <Registry.h>
#include <RegistryKey.h>
#include <Volumes.h>
#include <Win32Error.h>
#include <shared/OmnivellDiagnostics.h>
#include <shared/OmnivellPaths.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Carries out the operations on single files and folders by turning the path into UTF-8, examining
// the item with stat or lstat, and then acting on it. System failures are turned into HRESULTs by
// KvFileSystemErrno, or by ReportWin32Error where a fixed code is wanted. CopyFile and the
// cross-volume half of MoveFile share copyRegularFile, which fills the new file through the atomic
// writer. The choice between stat and lstat matters throughout: stat answers for a link's target,
// lstat for the link itself. The deferred operations touch no file and append to one registry
// value instead.
constexpr const char* kSessionManagerKey = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr const char* kPendingValue = "PendingFileRenameOperations";

// Owns a descriptor and closes it on every way out of the scope. A negative value is allowed, so
// the result of open can be wrapped before it is tested. Copying is disabled because two owners
// would close the same number twice.
struct Fd {
    explicit Fd(int value) : fd(value) {}
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int fd;
};

// Copies from the current offset of one descriptor to that of the other until the end of the
// source. Both loops move those shared offsets, so the plain loop carries on where copy_file_range
// stopped. On false the caller takes the reason from errno.
bool copyAll(int from, int to)
{
    // copy_file_range first (reflinks and server-side copies), plain reads where it is not offered
    while (true) {
        // Each call moves at most 1 GiB and may move less, so a file of 2.5 GiB needs at least
        // three calls, and then one returning 0 to mark the end.
        const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
        if (n == 0)
            return true;
        if (n > 0)
            continue;
        if (errno == EINTR)
            continue;
        // These codes mean the call is not possible for this pair of files or this kernel. Others,
        // such as a full disk, would hit the plain loop as well and end the copy.
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return false;
        break;
    }
    char buffer[1 << 16];
    while (true) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write may take only part of the buffer: if 40000 of 65536 bytes are taken, the next
        // one starts at offset 40000 with 25536 left.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buffer + done, std::size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            done += w;
        }
    }
}

// Copies a regular file over destination atomically, keeping its mode and modification time.
HRESULT copyRegularFile(const std::string& source, const std::string& destination, bool overwrite)
{
    const Fd from(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (from.fd < 0)
        return KvFileSystemErrno(errno, source);
    struct stat info {};
    // Asking the open descriptor rather than the path ties the type, mode and times to the very
    // file being read, even if the name is given to another file meanwhile.
    if (::fstat(from.fd, &info) != 0)
        return KvFileSystemErrno(errno, source);
    if (!S_ISREG(info.st_mode))
        return ReportWin32Error(ERROR_ACCESS_DENIED);
    struct stat existing {};
    // lstat makes a link with a missing target count as an existing destination.
    if (!overwrite && ::lstat(destination.c_str(), &existing) == 0)
        return ReportWin32Error(ERROR_FILE_EXISTS);
    // Keeps the reason for a failed copy, since the writer's cleanup may change errno afterwards.
    // Zero after a failure means the writer itself failed, and its reason is in GetLastError.
    int copyErrno = 0;
    const bool isWritten = writeFileAtomicallyWith(
        destination,
        [&](int fd) {
            if (!copyAll(from.fd, fd)) {
                copyErrno = errno;
                return false;
            }
            ::fchmod(fd, info.st_mode & 07777);
            // The times are set after the data, because writing would move the modification time
            // on. The results of fchmod and futimens are not checked, so a file system refusing
            // them does not stop the copy.
            const timespec times[2] = {info.st_atim, info.st_mtim};
            ::futimens(fd, times);
            return true;
        },
        AtomicMode::UserFile);
    if (!isWritten)
        return copyErrno ? KvFileSystemErrno(copyErrno, destination) : ReportWin32Error(GetLastError());
    return S_OK;
}

std::string folderPartOf(const std::string& path) { return PathRules::containingFolder(path); }

} // namespace

// The destination folder is made before the source is opened, so it remains even when the source
// turns out to be missing. Any overwrite value other than VARIANT_FALSE allows replacing, whereas
// MoveFile asks for exactly VARIANT_TRUE.
HRESULT CFileSystem::CopyFile(BSTR source, BSTR destination, VARIANT_BOOL overwrite, LONG* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!source || !destination || !result)
            return E_POINTER;
        const std::string from = KvBstrToUtf8(source), to = KvBstrToUtf8(destination);
        const std::string folder = folderPartOf(to);
        if (!folder.empty()) {
            const HRESULT hr = EnsureDirectoryExists(folder);
            if (FAILED(hr))
                return hr;
        }
        return copyRegularFile(from, to, overwrite != VARIANT_FALSE);
    });
}

HRESULT CFileSystem::DeleteFile(BSTR path, VARIANT_BOOL forceRO, LONG* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!path)
            return E_POINTER;
        if (result)
            *result = 0;
        const std::string file = KvBstrToUtf8(path);
        if (forceRO == VARIANT_TRUE) {
            const HRESULT hr = put_readOnly(path, VARIANT_FALSE);
            if (FAILED(hr))
                return hr;
        }
        struct stat info {};
        if (::lstat(file.c_str(), &info) != 0)
            return KvFileSystemErrno(errno, file);
        if (S_ISDIR(info.st_mode))
            return ReportWin32Error(ERROR_ACCESS_DENIED); // folders go through DeleteFolder
        // unlink asks for write permission on the folder, not on the file, so without this test a
        // read-only file would be deleted. A link is removed as itself and its target stays.
        if (!S_ISLNK(info.st_mode) && !(info.st_mode & S_IWUSR))
            return ReportWin32Error(ERROR_ACCESS_DENIED); // read-only: only with forceRO
        if (::unlink(file.c_str()) != 0)
            return KvFileSystemErrno(errno, file);
        return S_OK;
    });
}

// Tries a rename first, which moves files, links and folders within one volume without copying
// data. Only EXDEV leads on to copying, and then only for regular files.
HRESULT CFileSystem::MoveFile(BSTR source, BSTR destination, VARIANT_BOOL overwrite, VARIANT_BOOL forceRO,
                              LONG* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!source || !destination || !result)
            return E_POINTER;
        const std::string from = KvBstrToUtf8(source), to = KvBstrToUtf8(destination);
        const std::string folder = folderPartOf(to);
        if (!folder.empty()) {
            const HRESULT hr = EnsureDirectoryExists(folder);
            if (FAILED(hr))
                return hr;
        }
        struct stat target {};
        // The target's state is needed just for forceRO; whether it may be replaced is decided by
        // the rename itself.
        const bool hasTarget = ::lstat(to.c_str(), &target) == 0;
        if (forceRO == VARIANT_TRUE && hasTarget && !S_ISDIR(target.st_mode)) {
            const HRESULT hr = ClearReadOnlyAttribute(to);
            if (FAILED(hr))
                return hr;
        }
        const bool mayReplace = overwrite == VARIANT_TRUE;
        // RENAME_NOREPLACE lets the kernel test for a target and rename in one step, so a file
        // that appears in between is not overwritten.
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), mayReplace ? 0 : RENAME_NOREPLACE) == 0)
            return S_OK;
        if (errno == EEXIST)
            return ReportWin32Error(ERROR_ALREADY_EXISTS);
        if (errno != EXDEV)
            return KvFileSystemErrno(errno, from);
        // another volume: copy the whole file, then remove the source
        struct stat info {};
        // lstat keeps a link from passing as the regular file it points to; it is refused below
        // instead of being replaced by a copy of its target.
        if (::lstat(from.c_str(), &info) != 0)
            return KvFileSystemErrno(errno, from);
        if (!S_ISREG(info.st_mode))
            return ReportWin32Error(ERROR_NOT_SAME_DEVICE); // folders and links are not carried across volumes
        // The source is removed only after the copy is complete, so a failed copy loses nothing.
        // If the unlink fails, both files exist and the error is returned.
        const HRESULT hr = copyRegularFile(from, to, mayReplace);
        if (FAILED(hr))
            return hr;
        if (::unlink(from.c_str()) != 0)
            return KvFileSystemErrno(errno, from);
        return S_OK;
    });
}

// Follows links, so a link to a folder answers true. Every stat failure is reported as
// ERROR_PATH_NOT_FOUND, including one caused by missing permission.
HRESULT CFileSystem::IsDirectory(BSTR path, VARIANT_BOOL* isDirectory) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!path || !isDirectory)
            return E_POINTER;
        *isDirectory = VARIANT_FALSE;
        struct stat info {};
        if (::stat(KvBstrToUtf8(path).c_str(), &info) != 0)
            return ReportWin32Error(ERROR_PATH_NOT_FOUND);
        *isDirectory = S_ISDIR(info.st_mode) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}

// Answers for the link itself, so a link with a missing target exists here although IsDirectory
// fails on it. Any lstat failure reads as "does not exist" with S_OK.
HRESULT CFileSystem::get_itemExists(BSTR path, VARIANT_BOOL* exists) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!path || !exists)
            return E_POINTER;
        struct stat info {};
        *exists = ::lstat(KvBstrToUtf8(path).c_str(), &info) == 0 ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}

// An existing folder, or a link to one, is already success, so callers need not test first.
// Anything else under that name gives ERROR_DIRECTORY. _writeFileContent calls this with a null
// result.
HRESULT CFileSystem::CreateFolder(BSTR path, LONG* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!path)
            return E_INVALIDARG;
        if (result)
            *result = 0;
        const std::string folder = KvBstrToUtf8(path);
        struct stat info {};
        if (::stat(folder.c_str(), &info) == 0)
            return S_ISDIR(info.st_mode) ? S_OK : ReportWin32Error(ERROR_DIRECTORY);
        return EnsureDirectoryExists(folder);
    });
}

HRESULT CFileSystem::DeleteFolder(BSTR path, VARIANT_BOOL force, LONG* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!path)
            return E_POINTER;
        if (result)
            *result = 0;
        const std::string folder = KvBstrToUtf8(path);
        struct stat info {};
        // With lstat a path that names a link to a folder is refused with ERROR_DIRECTORY, and the
        // tree behind it is not deleted.
        if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return ReportWin32Error(ERROR_DIRECTORY);
        return DeleteDirectoryTree(folder, force == VARIANT_TRUE);
    });
}

HRESULT CFileSystem::CopyFolder(BSTR, BSTR, VARIANT_BOOL, LONG*) noexcept { return E_NOTIMPL; }

// Read-only means that the owner's write bit is missing, whatever the group and others may do:
// 0644 answers false, 0444 and 0464 answer true. A link answers for its target.
HRESULT CFileSystem::get_readOnly(BSTR path, VARIANT_BOOL* value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!path || !value)
            return E_POINTER;
        *value = VARIANT_FALSE;
        const std::string item = KvBstrToUtf8(path);
        struct stat info {};
        if (::stat(item.c_str(), &info) != 0)
            return KvFileSystemErrno(errno, item);
        *value = (info.st_mode & S_IWUSR) ? VARIANT_FALSE : VARIANT_TRUE;
        return S_OK;
    });
}

HRESULT CFileSystem::put_readOnly(BSTR path, VARIANT_BOOL value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!path)
            return E_POINTER;
        const std::string item = KvBstrToUtf8(path);
        struct stat info {};
        if (::stat(item.c_str(), &info) != 0)
            return ReportWin32Error(ERROR_FILE_NOT_FOUND);
        if (value != VARIANT_TRUE && value != VARIANT_FALSE)
            return S_OK; // neither true nor false: nothing changes
        // Only the owner's write bit changes: 0664 becomes 0464 when set and 0664 again when
        // cleared, while clearing 0444 gives 0644.
        const mode_t mode = value == VARIANT_TRUE ? (info.st_mode & ~mode_t(S_IWUSR)) : (info.st_mode | S_IWUSR);
        if (::chmod(item.c_str(), mode & 07777) != 0)
            return KvFileSystemErrno(errno, item);
        return S_OK;
    });
}

HRESULT CFileSystem::GetFreeDiskSpace(BSTR path, VARIANT* bytes) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!path || !bytes)
            return E_POINTER;
        // VariantInit does not release an earlier value, so the caller must pass a variant that
        // owns nothing. It stays VT_EMPTY if a later step fails.
        VariantInit(bytes);
        const std::string item = KvBstrToUtf8(path);
        struct stat info {};
        if (::stat(item.c_str(), &info) != 0)
            return KvFileSystemErrno(errno, item);
        const std::optional<CDiskSpace> space = CVolumeTable::defaultTable()->diskSpace(item);
        if (!space)
            return ReportWin32Error(ERROR_PATH_NOT_FOUND);
        bytes->vt = VT_R8;
        // A double holds whole numbers exactly up to 2^53, far beyond the range of a LONG.
        bytes->dblVal = double(space->freeBytes);
        return S_OK;
    });
}

HRESULT CFileSystem::GetFile(BSTR path, IXFile** file) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!path || !file)
            return E_POINTER;
        *file = nullptr;
        struct stat info {};
        // A folder is reported as a file not found; other kinds of item, such as devices, pass
        // this test.
        if (::stat(KvBstrToUtf8(path).c_str(), &info) != 0 || S_ISDIR(info.st_mode))
            return ReportWin32Error(ERROR_FILE_NOT_FOUND);
        return FAILED(CZibFile::create(path, file)) ? E_FAIL : S_OK;
    });
}

HRESULT CFileSystem::GetFileSize(BSTR path, VARIANT* bytes) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!path || !bytes)
            return E_POINTER;
        VariantInit(bytes);
        const std::string item = KvBstrToUtf8(path);
        // Opening the file means the caller needs permission to read it, which stat alone would
        // not ask for. O_NONBLOCK keeps the open from waiting for a writer when the path names a
        // pipe.
        const Fd file(::open(item.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        if (file.fd < 0)
            return KvFileSystemErrno(errno, item);
        struct stat info {};
        if (::fstat(file.fd, &info) != 0)
            return KvFileSystemErrno(errno, item);
        bytes->vt = VT_R8;
        bytes->dblVal = double(info.st_size);
        return S_OK;
    });
}

// A missing path and an item that is not a folder both give a plain E_FAIL, without the error
// information that GetFile reports.
HRESULT CFileSystem::GetFolder(BSTR path, IXFolder** folder) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!path || !folder)
            return E_POINTER;
        *folder = nullptr;
        struct stat info {};
        if (::stat(KvBstrToUtf8(path).c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return E_FAIL;
        return CZibFolder::create(path, folder);
    });
}

// Appends one source and destination pair to the stored list and writes the whole list back.
// Deleting /a is stored as "/a", an empty string and the list's end, 5 bytes in all. Adding a move
// from /b to /c drops that end, leaving 4 bytes, and appends "/b", "!/c" and a new end, making 12.
HRESULT CFileSystem::_recordPendingOperation(const std::string& source, const std::string& destination)
{
    CRegistryKey key;
    LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_READ | KEY_WRITE, nullptr, key.out(), nullptr);
    if (rc != ERROR_SUCCESS)
        return ReportWin32Error(DWORD(rc));
    std::string list;
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key.get(), kPendingValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_MULTI_SZ &&
        size > 1) {
        list.resize(size);
        if (RegQueryValueExA(key.get(), kPendingValue, nullptr, &type, reinterpret_cast<LPBYTE>(list.data()), &size) !=
            ERROR_SUCCESS)
            list.clear();
        list.resize(size);
        // drop only the list's own end: an empty destination (a delete) is a string of its own
        if (!list.empty() && list.back() == '\0')
            list.pop_back();
        // Restores the end of the last string if the stored value came without the list's closing
        // null, so the new source does not run into it.
        if (!list.empty() && list.back() != '\0')
            list += '\0';
    }
    list += source;
    list += '\0';
    // Written even when empty, because entries are told apart only by their place in pairs;
    // leaving one out would shift all that follow.
    list += destination;
    list += '\0';
    list += '\0';
    rc = RegSetValueExA(key.get(), kPendingValue, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(list.data()), DWORD(list.size()));
    return rc == ERROR_SUCCESS ? S_OK : ReportWin32Error(DWORD(rc));
}

HRESULT CFileSystem::DeferDeleteFile(BSTR path) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!path)
            return E_POINTER;
        // The empty destination marks a deletion. The path is recorded without checking that it
        // exists.
        return _recordPendingOperation(KvBstrToUtf8(path), "");
    });
}

HRESULT CFileSystem::DeferMoveFile(BSTR source, BSTR destination) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!source || !destination)
            return E_POINTER;
        // The "!" is added to each move, so a deferred move may replace an existing destination.
        return _recordPendingOperation(KvBstrToUtf8(source), "!" + KvBstrToUtf8(destination));
    });
}

HRESULT CFileSystem::MakeTempFileName(BSTR baseName, BSTR* name) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!baseName || !name)
            return E_POINTER;
        *name = nullptr;
        const std::string base = KvBstrToUtf8(baseName);
        // An embedded null would end the C string before the X characters that mkostemp needs at
        // its end.
        if (base.find('/') != std::string::npos || base.find('\0') != std::string::npos)
            return E_INVALIDARG; // a prefix, not a path elsewhere
        std::string pattern = m_tempFolder + "/" + base + "XXXXXX";
        // Fills in the X characters within pattern itself and creates the file, which reserves the
        // name: with base "kv" and folder /tmp the result is /tmp/kv and six characters. The empty
        // file stays after the close and is the caller's to remove.
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0)
            return E_FAIL;
        ::close(fd);
        return KvFileSystemCopyOut(pattern, name);
    });
}

HRESULT CFileSystem::PathMakeSystemFolder(BSTR path) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!path)
            return E_POINTER;
        const std::string folder = KvBstrToUtf8(path);
        struct stat info {};
        // A missing path gets its own error; error 50 is kept for items that exist.
        if (::stat(folder.c_str(), &info) != 0)
            return KvFileSystemErrno(errno, folder);
        return ReportWin32Error(ERROR_NOT_SUPPORTED);
    });
}

HRESULT CFileSystem::GetNetSharesInfo(BSTR computer, IDispatch** shares) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!computer || !shares)
            return E_POINTER;
        const std::unique_ptr<INetShareSource> source = makeSystemNetShareSource();
        // The leading :: is needed because the member of the same name hides the free function.
        // The share source lives only until this call returns.
        return ::GetNetSharesInfo(m_loader, computer, shares, *source);
    });
}
