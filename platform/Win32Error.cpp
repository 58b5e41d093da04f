/*
 * Emulates the Win32 last-error calls on top of errno by translating a failed call's errno into a
 * Win32 code, storing it per thread and turning codes back into English text. A caller hands errno
 * to setLastErrorFromErrno, which maps it through win32ErrorFromErrno and stores the result with
 * SetLastError. When the mapping has no entry, the raw errno is kept beside the code, and
 * win32ErrorMessage later uses it in place of the generic text. FormatMessageA wraps that lookup
 * in the Windows buffer conventions. Because the state is thread-local, a failure has to be
 * reported and read on the same thread.
 */
#include "Win32Error.h"

#include "PathRules.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <sys/stat.h>

namespace {

// Per-thread state: the code, and the errno behind a 31 so its text can be given.
thread_local DWORD s_lastError = ERROR_SUCCESS;
// Zero means nothing is remembered. It is nonzero only after setLastErrorFromErrno met an errno
// outside the table, and the next SetLastError clears it.
thread_local int s_unmappedErrno = 0;

// Tells a missing file from a missing folder after ENOENT. For "a/b/c.txt" it looks at "a/b": if
// that is missing the caller reports 3, otherwise 2.
bool _parentFolderExists(const char* path)
{
    const std::string parent = PathRules::containingFolder(path);
    if (parent.empty())
        return true; // relative to the current folder, which exists
    struct stat st {};
    // stat follows symbolic links, so a link to a folder counts as a folder. A parent that cannot
    // be examined, or that is not a directory, counts as missing. The call may overwrite errno, so
    // code that still needs the old value has to save it first.
    return ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

struct Message {
    DWORD code;
    const char* text;
};

// Searched from the top by plain equality, so order matters only if a code were listed twice.
// HRESULT values are cast to DWORD because they are negative as signed numbers. Those that merely
// wrap a Win32 code, such as E_ACCESSDENIED, need no entry of their own: win32ErrorMessage unwraps
// them.
constexpr Message kMessages[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, "Incorrect function."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command."},
    {ERROR_INVALID_DATA, "The data is invalid."},
    {ERROR_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
    {ERROR_NOT_SAME_DEVICE, "The system cannot move the file to a different disk drive."},
    {ERROR_NO_MORE_FILES, "There are no more files."},
    {ERROR_WRITE_PROTECT, "The media is write protected."},
    {ERROR_NOT_READY, "The device is not ready."},
    {ERROR_GEN_FAILURE, "A device attached to the system is not functioning."},
    {ERROR_SHARING_VIOLATION, "The process cannot access the file because it is being used by another process."},
    {ERROR_LOCK_VIOLATION, "The process cannot access the file because another process has locked a portion of the file."},
    {ERROR_HANDLE_EOF, "Reached the end of the file."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_BROKEN_PIPE, "The pipe has been ended."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
    {ERROR_BAD_PATHNAME, "The specified path is invalid."},
    {ERROR_BUSY, "The requested resource is in use."},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
    {ERROR_MORE_DATA, "More data is available."},
    {WAIT_TIMEOUT, "The wait operation timed out."},
    {ERROR_NO_MORE_ITEMS, "No more data is available."},
    {ERROR_DIRECTORY, "The directory name is invalid."},
    {ERROR_INVALID_FLAGS, "Invalid flags."},
    {ERROR_BADDB, "The configuration registry database is corrupt."},
    {ERROR_BADKEY, "The configuration registry key is invalid."},
    {ERROR_CANTOPEN, "The configuration registry key could not be opened."},
    {ERROR_CANTREAD, "The configuration registry key could not be read."},
    {ERROR_CANTWRITE, "The configuration registry key could not be written."},
    {ERROR_KEY_DELETED, "Illegal operation attempted on a registry key that has been marked for deletion."},
    {ERROR_NO_UNICODE_TRANSLATION, "No mapping for the Unicode character exists in the target multi-byte code page."},
    {ERROR_IO_DEVICE, "The request could not be performed because of an I/O device error."},
    {ERROR_NOT_FOUND, "Element not found."},
    {ERROR_CANT_RESOLVE_FILENAME, "The name of the file cannot be resolved by the system."},
    {ERROR_CANCELLED, "The operation was canceled by the user."},
    {ERROR_TIMEOUT, "This operation returned because the timeout period expired."},
    {DWORD(E_NOTIMPL), "Not implemented"},
    {DWORD(E_NOINTERFACE), "No such interface supported"},
    {DWORD(E_POINTER), "Invalid pointer"},
    {DWORD(E_ABORT), "Operation aborted"},
    {DWORD(E_FAIL), "Unspecified error"},
    {DWORD(E_UNEXPECTED), "Catastrophic failure"},
};

// Null means the code is not listed, which lets win32ErrorMessage go on to try the code inside an
// HRESULT.
const char* _findMessage(DWORD code)
{
    for (const Message& m : kMessages)
        if (m.code == code)
            return m.text;
    return nullptr;
}

} // namespace

DWORD GetLastError() { return s_lastError; }

void SetLastError(DWORD code)
{
    s_lastError = code;
    // A code set directly has no errno behind it. Without this reset, an explicit 31 would show
    // the text of some earlier, unrelated failure.
    s_unmappedErrno = 0;
}

// Takes the errno as a value and leaves the last error alone, so it can be used purely for
// translation. The path matters only for ENOENT, where it may cost an extra stat, and the context
// only for EEXIST.
DWORD win32ErrorFromErrno(int err, const char* path, ErrnoContext context)
{
    switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return (path && !_parentFolderExists(path)) ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return context == ErrnoContext::CreateFile ? ERROR_FILE_EXISTS : ERROR_ALREADY_EXISTS;
    case ENOTDIR: return ERROR_DIRECTORY;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EBUSY: return ERROR_SHARING_VIOLATION;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    case ENXIO:
    case ENOMEDIUM: return ERROR_NOT_READY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    // Non-blocking lock calls report a lock held by someone else as EAGAIN, hence the lock code
    // here.
    case EAGAIN: return ERROR_LOCK_VIOLATION;
    case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    case EIO: return ERROR_IO_DEVICE;
    // setLastErrorFromErrno recognises this value as "not in the table", so no case above may
    // return it without changing that test too.
    default: return ERROR_GEN_FAILURE;
    }
}

DWORD setLastErrorFromErrno(int err, const char* path, ErrnoContext context)
{
    const DWORD code = win32ErrorFromErrno(err, path, context);
    // Must come before the errno is remembered, because SetLastError clears s_unmappedErrno. For
    // EPIPE, which has no case above, this stores 31 and the next step keeps EPIPE, so the message
    // becomes the strerror text for it.
    SetLastError(code);
    if (code == ERROR_GEN_FAILURE)
        s_unmappedErrno = err;
    return code;
}

// Tries three sources in turn: the remembered errno, the table, then the code wrapped in an
// HRESULT. A code found in none of them gives an empty string, which FormatMessageA treats as a
// failure.
std::string win32ErrorMessage(DWORD code)
{
    // The remembered errno describes this thread's current failure only, so it is used just when
    // the last error is still 31. In other cases 31 gets its ordinary table text.
    if (code == ERROR_GEN_FAILURE && s_unmappedErrno != 0 && s_lastError == ERROR_GEN_FAILURE)
        return ::strerror(s_unmappedErrno);
    if (const char* text = _findMessage(code))
        return text;
    // An HRESULT wrapping a Win32 code reads as that code.
    const HRESULT hr = HRESULT(code);
    // For example 0x80070005 is negative, has facility 7 and low word 5, so it gives "Access is
    // denied."
    if (FAILED(hr) && HRESULT_FACILITY(hr) == FACILITY_WIN32)
        if (const char* text = _findMessage(DWORD(HRESULT_CODE(hr))))
            return text;
    return {};
}

DWORD FormatMessageA(DWORD flags, const void* /*source*/, DWORD messageId, DWORD /*languageId*/,
                     char* buffer, DWORD size, va_list* /*arguments*/)
{
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Fetched before any SetLastError below, since that call would erase the errno the text may
    // depend on.
    const std::string text = win32ErrorMessage(messageId);
    if (text.empty()) {
        SetLastError(ERROR_NOT_FOUND);
        return 0;
    }
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        // Here `buffer` is really the address of a char*, and `size` is not consulted. The block
        // comes from malloc because LocalFree releases it with free.
        char* copy = static_cast<char*>(std::malloc(text.size() + 1));
        if (!copy) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        std::memcpy(copy, text.c_str(), text.size() + 1);
        *reinterpret_cast<char**>(buffer) = copy;
        return DWORD(text.size());
    }
    // The size has to cover the terminator as well: a 17-character text needs at least 18. A short
    // buffer is left untouched rather than filled with a cut text.
    if (size <= text.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return DWORD(text.size());
}

// Pairs with the malloc in FormatMessageA. Null is accepted, as free ignores it, and the result is
// null, which is how LocalFree signals success.
void* LocalFree(void* memory)
{
    std::free(memory);
    return nullptr;
}
