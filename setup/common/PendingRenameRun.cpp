// PendingRenameRun: reading the value, one pair at a time on the file system
// through folder descriptors opened without links, and the value rewritten.
#include "PendingRenameRun.h"

#include <RegistryKey.h>
#include "InstallLog.h"
#include "PendingRenameValue.h"

#include <FileRead.h>
#include <PathRules.h>
#include <Win32Error.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pending_renames {

namespace {

// Why a pair failed: an errno, or a refusal that has only a reason.
struct CFailure {
    // Counts when reason is null; logFailure then translates it to a Win32 code.
    int err = 0;
    const char* reason = nullptr;
};

void logFailure(const CFailure& failure)
{
    if (failure.reason)
        install_log::write("FAILED: %s", failure.reason);
    else
        install_log::writeFailure(win32ErrorFromErrno(failure.err));
}

// One path of a pair: the folder it lies in, opened without following any
// link, and its last component.
struct CEntry {
    // The open descriptor pins the folder: the later calls act in this very folder, even if its
    // path is renamed or replaced in between.
    CUniqueFd folder;
    std::string name;
};

// Splits a path for the *at calls: "/a/b/c.txt" becomes a descriptor of "/a/b" and the name
// "c.txt". The last component is not opened, so it may be missing or be a link itself.
std::optional<CEntry> openEntry(std::string_view text, CFailure& failure)
{
    std::optional<std::string> path = PathRules::lexicallyNormal(normalise(text));
    if (!path) {
        failure.reason = "not an absolute path";
        return std::nullopt;
    }
    PathRules::removeTrailingSeparator(*path);
    if (*path == "/") {
        failure.reason = "the root is no entry";
        return std::nullopt;
    }
    const std::string folder = PathRules::containingFolder(*path);
    // Must start zeroed, because openat2 rejects a nonzero mode when no file is created. O_PATH is
    // enough for a base folder and needs no read permission on it.
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    // Covers every component of the path, where O_NOFOLLOW would guard the last one alone. A link
    // met on the way gives ELOOP.
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    CUniqueFd fd(int(::syscall(SYS_openat2, AT_FDCWD, folder.c_str(), &how, sizeof(how))));
    if (!fd) {
        if (errno == ELOOP)
            failure.reason = "a symbolic link among its folders";
        else
            failure.err = errno;
        return std::nullopt;
    }
    return CEntry{std::move(fd), PathRules::lastComponent(*path)};
}

// The source goes: a file or link is unlinked, a folder removed only when empty.
bool deleteEntry(const CEntry& source, CFailure& failure)
{
    // Looks at the entry itself, so a link to a folder is unlinked as a link and its target stays.
    struct stat info {};
    if (::fstatat(source.folder.get(), source.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return true; // already gone: what the delete asks for holds
        failure.err = errno;
        return false;
    }
    // unlinkat needs AT_REMOVEDIR for folders and refuses it for anything else. An entry that
    // vanishes after the fstatat counts as deleted too.
    if (::unlinkat(source.folder.get(), source.name.c_str(), S_ISDIR(info.st_mode) ? AT_REMOVEDIR : 0) == 0 ||
        errno == ENOENT)
        return true;
    // POSIX lets a system answer either code for a folder with contents.
    if (errno == ENOTEMPTY || errno == EEXIST)
        failure.reason = "the folder is not empty";
    else
        failure.err = errno;
    return false;
}

// RENAME_NOREPLACE has the kernel test for the target and rename in one step, so a target that
// appears at the last moment is not overwritten. Nothing is copied: across file systems the call
// fails with EXDEV and the pair is kept.
bool renameEntry(const CEntry& source, const CEntry& target, bool mayReplace, CFailure& failure)
{
    if (::renameat2(source.folder.get(), source.name.c_str(), target.folder.get(), target.name.c_str(),
                    mayReplace ? 0 : RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST && !mayReplace)
        failure.reason = "the target exists";
    else
        failure.err = errno;
    return false;
}

bool carryOutOne(const Operation& operation)
{
    CFailure failure;
    bool isDone = false;
    // An empty target marks a delete; otherwise the pair is a rename.
    if (operation.target.empty()) {
        install_log::write("Deleting \"%.*s\"...", int(operation.source.size()), operation.source.data());
        const std::optional<CEntry> source = openEntry(operation.source, failure);
        isDone = source && deleteEntry(*source, failure);
    } else {
        install_log::write("Renaming \"%.*s\" to \"%.*s\"...", int(operation.source.size()), operation.source.data(),
                           int(operation.target.size()), operation.target.data());
        const std::optional<CEntry> source = openEntry(operation.source, failure);
        // Opened after the source has succeeded, so failure describes the first problem met.
        const std::optional<CEntry> target = source ? openEntry(operation.target, failure) : std::nullopt;
        isDone = target && renameEntry(*source, *target, isReplaceAllowed(operation.target), failure);
    }
    if (isDone)
        install_log::write("OK");
    else
        logFailure(failure);
    return isDone;
}

// The value's bytes; nullopt when there is none or it cannot be read (logged then).
std::optional<std::string> readValue(HKEY key)
{
    DWORD type = 0, size = 0;
    // This call fetches the size and type; a missing value returns before anything is logged.
    LONG rc = RegQueryValueExA(key, kValueName, nullptr, &type, nullptr, &size);
    if (rc == ERROR_FILE_NOT_FOUND)
        return std::nullopt; // nothing pending
    install_log::write("Carrying out pending file operations");
    install_log::write("Reading PendingFileRenameOperations...");
    std::string value(size, '\0');
    if (rc == ERROR_SUCCESS)
        rc = RegQueryValueExA(key, kValueName, nullptr, &type, reinterpret_cast<LPBYTE>(value.data()), &size);
    if (rc != ERROR_SUCCESS) {
        install_log::writeFailure(DWORD(rc));
        return std::nullopt;
    }
    // Returning nullopt makes carryOut stop before rewriteValue, so the foreign value is not
    // touched.
    if (type != REG_MULTI_SZ) {
        install_log::write("FAILED: the value is not a REG_MULTI_SZ (type %u): left alone", unsigned(type));
        return std::nullopt;
    }
    // The second read may report fewer bytes than the first; the excess zeros are cut off, and the
    // minimum keeps the string from growing.
    value.resize(std::min<std::size_t>(size, value.size()));
    install_log::write("OK: %d", int(value.size()));
    return value;
}

void rewriteValue(HKEY key, const std::vector<Operation>& kept)
{
    LONG rc = ERROR_SUCCESS;
    if (kept.empty()) {
        install_log::write("Deleting PendingFileRenameOperations...");
        rc = RegDeleteValueA(key, kValueName);
    } else {
        install_log::write("Writing the %d kept PendingFileRenameOperations...", int(kept.size()));
        const std::string value = valueOf(kept);
        rc = RegSetValueExA(key, kValueName, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(value.data()),
                            DWORD(value.size()));
    }
    if (rc == ERROR_SUCCESS)
        install_log::write("OK");
    else
        install_log::writeFailure(DWORD(rc));
}

} // namespace

// Tries each pair in stored order and goes on after a failure, then writes back those that failed.
// With three pairs of which the second fails, the report says 2 done and 1 kept, and the value is
// rewritten with that one pair.
RunReport carryOut()
{
    RunReport report;
    CRegistryKey key;
    // Write access is asked for before any file is touched; otherwise pairs could be carried out
    // and then stay listed for the next run.
    const LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0, KEY_READ | KEY_SET_VALUE, key.out());
    if (rc == ERROR_FILE_NOT_FOUND)
        return report; // nothing pending
    if (rc != ERROR_SUCCESS) {
        install_log::write("Carrying out pending file operations");
        install_log::write("Opening HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager for writing...");
        install_log::writeFailure(DWORD(rc));
        return report;
    }
    const std::optional<std::string> value = readValue(key.get());
    if (!value)
        return report;
    const std::vector<Operation> all = operations(*value);
    std::vector<Operation> kept;
    for (const Operation& operation : all) {
        if (carryOutOne(operation)) {
            ++report.done;
        } else {
            ++report.kept;
            kept.push_back(operation);
        }
    }
    install_log::write("Pending file operations: %d done, %d kept", report.done, report.kept);
    // The second condition also covers a value that held no pairs: nothing was done, and
    // rewriteValue deletes it.
    if (report.done > 0 || kept.empty()) // a value whose pairs all failed stays as it is
        rewriteValue(key.get(), kept);
    return report;
}

} // namespace pending_renames
