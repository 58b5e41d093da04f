#include "AtomicFile.h"

#include "FileRead.h"
#include "PathRules.h"
#include "Win32Error.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kMaxLinkHops = 40; // as the kernel's own limit for a path lookup

std::string _folderOf(const std::string& path)
{
    std::string folder = PathRules::containingFolder(path);
    return folder.empty() ? std::string(".") : folder;
}

// Follows symbolic links at the last component; sets errno and returns false on a loop.
bool _resolveLinks(std::string& path)
{
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true; // absent (to be created) or not a link
        std::vector<char> target(std::size_t(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0)
            return false;
        if (std::size_t(n) >= target.size()) {
            errno = ENAMETOOLONG; // the link changed under us; refuse rather than cut it
            return false;
        }
        std::string next(target.data(), std::size_t(n));
        if (next.empty()) {
            errno = ENOENT;
            return false;
        }
        if (next.front() != '/')
            next = _folderOf(path) + "/" + next;
        path = std::move(next);
    }
    errno = ELOOP;
    return false;
}

bool _writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

// Whether entry is a temporary name the writer of `name` makes: "." name "." and
// the six letters or digits mkostemp puts in place of "XXXXXX".
bool _isTemporaryOf(std::string_view entry, std::string_view name)
{
    constexpr std::size_t kSuffix = 6;
    if (entry.size() != name.size() + 2 + kSuffix || entry.front() != '.' || entry.substr(1, name.size()) != name
        || entry[name.size() + 1] != '.')
        return false;
    for (const char c : entry.substr(name.size() + 2))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

bool _isSameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

struct DirClose {
    void operator()(DIR* d) const noexcept
    {
        if (d)
            ::closedir(d);
    }
};

// Removes the temporaries of `name` in `folder` that killed writers left: those
// nobody holds locked (see the header). Best effort: what cannot be examined stays.
void _removeLeftoverTemporaries(const std::string& folder, const std::string& name)
{
    const std::unique_ptr<DIR, DirClose> dir(::opendir(folder.c_str()));
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir.get());
    const uid_t self = ::geteuid();
    while (const dirent* entry = ::readdir(dir.get())) {
        if (!_isTemporaryOf(entry->d_name, name))
            continue;
        // O_NONBLOCK: a fifo of that name must not hang the write
        const CUniqueFd candidate(::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat held {};
        if (!candidate || ::fstat(candidate.get(), &held) != 0 || !S_ISREG(held.st_mode) || held.st_uid != self
            || held.st_nlink != 1)
            continue;
        if (::flock(candidate.get(), LOCK_EX | LOCK_NB) != 0)
            continue; // a live writer's
        struct stat named {};
        if (::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && _isSameFile(named, held))
            ::unlinkat(dirFd, entry->d_name, 0);
    } // each candidate's lock ends with its close
}

mode_t _currentUmask()
{
    // Read, not set-and-restore: umask() is process-wide and other threads create files.
    if (const std::optional<std::string> status = readFileBytes("/proc/self/status")) {
        if (const char* line = std::strstr(status->c_str(), "Umask:"))
            return mode_t(std::strtoul(line + 6, nullptr, 8));
    }
    return 022;
}

} // namespace

std::optional<std::string> resolveFileLinks(const std::string& path)
{
    std::string target = path;
    if (!_resolveLinks(target)) {
        setLastErrorFromErrno(errno, target.c_str());
        return std::nullopt;
    }
    return target;
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, AtomicMode mode)
{
    return writeFileAtomicallyWith(path, [bytes](int fd) { return _writeAll(fd, bytes); }, mode);
}

bool writeFileAtomicallyWith(const std::string& path, const AtomicWriter& writer, AtomicMode mode)
{
    if (path.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const std::optional<std::string> resolved = resolveFileLinks(path);
    if (!resolved)
        return false;
    const std::string& target = *resolved;

    mode_t fileMode = mode == AtomicMode::DataFile ? 0600 : (0666 & ~_currentUmask());
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) {
        if (!S_ISREG(old.st_mode)) {
            SetLastError(ERROR_ACCESS_DENIED); // never replace a folder or device by a file
            return false;
        }
        // permission bits only: a plain write would clear set-user-id and set-group-id as well
        fileMode = old.st_mode & 0777;
    }

    const auto slash = target.find_last_of('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    _removeLeftoverTemporaries(_folderOf(target), name);
    std::string temp;
    CUniqueFd file;
    // A few rounds at most: each lost one means another writer of the same file
    // cleaned up in the moment between our create and our lock.
    for (int round = 0; !file; ++round) {
        temp = _folderOf(target) + "/." + name + ".XXXXXX";
        file.reset(::mkostemp(temp.data(), O_CLOEXEC));
        int locked = -1;
        while (file && (locked = ::flock(file.get(), LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (!file || locked != 0) {
            const int err = errno;
            if (file)
                ::unlink(temp.c_str());
            setLastErrorFromErrno(err, target.c_str());
            return false;
        }
        struct stat mine {}, named {};
        if (::fstat(file.get(), &mine) == 0 && mine.st_nlink > 0 && ::lstat(temp.c_str(), &named) == 0
            && _isSameFile(mine, named))
            break;
        file.reset();
        if (round >= 8) {
            setLastErrorFromErrno(EAGAIN, target.c_str());
            return false;
        }
    }
    // carries the lock past the close below, which must come before the rename
    const CUniqueFd lockHolder(::fcntl(file.get(), F_DUPFD_CLOEXEC, 0));

    const auto fail = [&](int err) {
        ::unlink(temp.c_str());
        setLastErrorFromErrno(err, target.c_str());
        return false;
    };
    if (!lockHolder)
        return fail(errno);
    if (::fchmod(file.get(), fileMode) != 0)
        return fail(errno);
    errno = 0;
    if (!writer(file.get()))
        return fail(errno != 0 ? errno : EIO); // a writer that gave up without an errno
    if (::fsync(file.get()) != 0)
        return fail(errno);
    if (::close(file.release()) != 0) // a network file system may report a write error only here
        return fail(errno);
    if (::rename(temp.c_str(), target.c_str()) != 0)
        return fail(errno);

    // Make the rename itself durable; the data is already safe either way.
    const CUniqueFd folder(::open(_folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder)
        ::fsync(folder.get());
    SetLastError(ERROR_SUCCESS);
    return true;
}

bool makeDataFolder(const std::string& path, mode_t mode)
{
    if (path.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // Walk down from the top, creating each missing component.
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        const std::string part = path.substr(0, pos);
        if (part.empty() || part.back() == '/')
            continue;
        if (::mkdir(part.c_str(), mode) == 0)
            continue;
        if (errno != EEXIST) {
            setLastErrorFromErrno(errno, part.c_str());
            return false;
        }
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        setLastErrorFromErrno(errno, path.c_str());
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return false;
    }
    SetLastError(ERROR_SUCCESS);
    return true;
}
