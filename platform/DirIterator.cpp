// CDirReader: getdents64 over one O_NOFOLLOW directory descriptor, statx per entry.
// The descriptor is owned here and closed on close(), reopen or destruction.
#include "DirIterator.h"

#include "Win32Error.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#ifndef STATX_ATTR_MOUNT_ROOT
// A bit of the kernel interface, for C library headers that lack it. Whether the running kernel
// reports it is asked at run time, in _fill.
#define STATX_ATTR_MOUNT_ROOT 0x00002000
#endif
#ifndef STATX_ATTR_COMPRESSED
#define STATX_ATTR_COMPRESSED 0x00000004
#endif

namespace {

std::uint64_t s_fileTimeFromStatx(const struct statx_timestamp& t)
{
    return fileTimeToU64(fileTimeFromStatx(t));
}

// Layout the kernel writes for getdents64.
struct LinuxDirent64 {
    std::uint64_t d_ino;
    std::int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    // The name runs on past this array to its NUL, within d_reclen bytes, so sizeof says nothing
    // about a record's length.
    char d_name[1];
};

constexpr std::size_t kBufferBytes = 32 * 1024;
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Opens path (no trailing "/", not empty) relative to AT_FDCWD; a path too long
// for one call is opened in pieces below PATH_MAX, each relative to the one
// before (the pieces in between are searched as a whole path would be).
int openLongDirectory(const std::string& path, int flags)
{
    // PATH_MAX counts the terminator, so a path of exactly that size is already too long.
    if (path.size() < PATH_MAX)
        return ::openat(AT_FDCWD, path.c_str(), flags);
    CUniqueFd base;
    std::size_t start = 0;
    if (path.front() == '/') {
        base.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!base)
            return -1;
        // The leading "/" is left out of the first piece: openat ignores its base for an absolute
        // path.
        start = 1;
    }
    while (start < path.size()) {
        // the longest run of whole components that fits in one call
        std::size_t end = path.size();
        if (end - start >= PATH_MAX) {
            // The furthest slash that can end a piece: with PATH_MAX 4096 a piece has at most 4095
            // bytes, which leaves room for the NUL.
            end = path.rfind('/', start + PATH_MAX - 1);
            if (end == std::string::npos || end <= start) {
                errno = ENAMETOOLONG; // one component longer than any call takes
                return -1;
            }
        }
        const std::string piece = path.substr(start, end - start);
        const bool isLast = end >= path.size();
        // Only the last piece gets the caller's flags. The folders in between are opened with
        // O_PATH, which asks no read permission of them, and without O_NOFOLLOW, so links in the
        // middle of a path work as usual.
        const int fd = ::openat(base ? base.get() : AT_FDCWD, piece.c_str(),
                                isLast ? flags : (O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (fd < 0)
            return -1;
        if (isLast)
            return fd;
        base.reset(fd);
        start = end + 1;
        // A piece that began with "/" would be looked up from the root instead of from base.
        while (start < path.size() && path[start] == '/')
            ++start;
    }
    return ::fcntl(base.get(), F_DUPFD_CLOEXEC, 0); // path ended in "/" pieces
}
// What statx is asked for, not what it must deliver: _fill looks in stx_mask before it uses the
// birth time or the link count.
constexpr unsigned kStatxMask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_BLOCKS
                              | STATX_MTIME | STATX_ATIME | STATX_BTIME | STATX_INO | STATX_NLINK;

} // namespace

// State of one open folder: its descriptor, its device and a buffer of raw records, of which
// m_offset..m_used is still unread. The opening calls, next() and statEntry() reset both error
// fields first, so these describe the latest of those calls. That matters for next(), which
// answers false at the end as well as on failure: only the error tells the two apart.
class CDirReader::CImp {
public:
    ~CImp() { close(); }

    // May be called repeatedly. The error fields and m_device keep their values.
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_used = m_offset = 0;
        m_atEnd = false;
    }

    // path: what the failed call used, so ENOENT can tell a missing parent (3).
    void fail(int err, const char* path = nullptr)
    {
        m_errno = err;
        m_error = win32ErrorFromErrno(err, path);
        SetLastError(m_error);
    }

    bool open(const std::string& path)
    {
        // The old folder is closed first, so after a failed open the reader is closed rather than
        // still on the previous folder.
        close();
        m_errno = 0;
        m_error = 0;
        // A NUL inside the path would cut it short at c_str() and open a different folder.
        if (path.empty() || path.find('\0') != std::string::npos) {
            fail(path.empty() ? ENOENT : EINVAL);
            return false;
        }
        // "dir/" would make the kernel follow a final symbolic link despite O_NOFOLLOW.
        std::string target = path;
        // "a//" becomes "a", while "/" stays as it is.
        while (target.size() > 1 && target.back() == '/')
            target.pop_back();
        const int fd = openLongDirectory(target, kDirectoryFlags);
        if (fd < 0) {
            // Saved at once, because the lstat below may overwrite errno.
            int err = errno;
            // O_NOFOLLOW|O_DIRECTORY answers ENOTDIR for a link; say it is a link.
            struct stat st {};
            if (err == ENOTDIR && target.size() < PATH_MAX && ::lstat(target.c_str(), &st) == 0
                && S_ISLNK(st.st_mode))
                err = ELOOP;
            fail(err, target.size() < PATH_MAX ? target.c_str() : nullptr);
            return false;
        }
        return _adopt(fd);
    }

    bool openAt(int parentFd, const std::string& name)
    {
        // The detour through open() adds the removal of trailing slashes and the handling of long
        // paths; with a real parent the name goes to openat as given.
        if (parentFd == AT_FDCWD)
            return open(name);
        close();
        m_errno = 0;
        m_error = 0;
        if (name.empty() || name.find('\0') != std::string::npos) {
            fail(name.empty() ? ENOENT : EINVAL);
            return false;
        }
        const int fd = ::openat(parentFd, name.c_str(), kDirectoryFlags);
        if (fd < 0) {
            int err = errno;
            struct statx st {};
            if (err == ENOTDIR && ::statx(parentFd, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &st) == 0
                && S_ISLNK(st.stx_mode))
                err = ELOOP;
            // No path is passed on, since the name is relative to parentFd and not to the current
            // directory.
            fail(err);
            return false;
        }
        return _adopt(fd);
    }

    // Owns fd from the call on, also on failure, when it is closed here. The folder's device is
    // kept so that _fill can recognise an entry on another file system.
    bool _adopt(int fd)
    {
        struct statx self {};
        if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_TYPE, &self) != 0) {
            const int err = errno;
            ::close(fd);
            fail(err);
            return false;
        }
        m_fd = fd;
        m_device = makedev(self.stx_dev_major, self.stx_dev_minor);
        return true;
    }

    bool next(CDirEntry& entry)
    {
        m_errno = 0;
        m_error = 0;
        if (m_fd < 0) {
            m_errno = EBADF;
            m_error = ERROR_INVALID_HANDLE;
            SetLastError(m_error);
            return false;
        }
        for (;;) {
            if (m_offset >= m_used) {
                // The end is remembered, so further calls answer false with no error and without
                // asking the kernel again.
                if (m_atEnd)
                    return false;
                const long got = ::syscall(SYS_getdents64, m_fd, m_buffer, kBufferBytes);
                if (got < 0) {
                    // A signal interrupted the call before anything was read, so it is repeated.
                    if (errno == EINTR)
                        continue;
                    fail(errno);
                    return false;
                }
                if (got == 0) {
                    m_atEnd = true;
                    return false;
                }
                m_used = std::size_t(got);
                m_offset = 0;
            }
            const auto* raw = reinterpret_cast<const LinuxDirent64*>(m_buffer + m_offset);
            // Moved on before the entry is looked at, so skipped and vanished entries cannot be
            // met again in this buffer.
            m_offset += raw->d_reclen;
            const char* name = raw->d_name;
            // Skips exactly "." and ".."; names such as ".a" or "..b" go through.
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            if (_fill(name, raw->d_type, entry))
                return true;
        }
    }

    // False when the entry vanished before it could be examined.
    bool _fill(const char* name, unsigned char dType, CDirEntry& entry)
    {
        // Every field reset, but the name keeps its buffer: a reused entry
        // (readAll fills the vector in place) allocates only for longer names.
        std::string nameBuffer = std::move(entry.name);
        entry = CDirEntry{};
        entry.name = std::move(nameBuffer);
        entry.name.assign(name);
        struct statx sx {};
        // Looked up relative to the descriptor, so renaming the folder during the listing does no
        // harm. AT_STATX_DONT_SYNC lets a network file system answer from its cache.
        if (::statx(m_fd, name, AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, kStatxMask, &sx) != 0) {
            const int err = errno;
            if (err == ENOENT)
                return false;
            // The entry is still reported, with its name, statError and the little that the
            // directory record tells, so one unreadable entry does not end a listing. The reader's
            // own error stays 0.
            entry.statError = win32ErrorFromErrno(err);
            entry.attributes = dType == DT_DIR ? kFileAttributeDirectory : 0;
            if (dType == DT_LNK)
                entry.attributes |= kFileAttributeReparsePoint;
            if (entry.name[0] == '.')
                entry.attributes |= kFileAttributeHidden;
            if (entry.attributes == 0)
                entry.attributes = kFileAttributeNormal;
            return true;
        }

        std::uint32_t attributes = 0;
        const mode_t mode = sx.stx_mode;
        entry.mode = mode;
        entry.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
        entry.inode = sx.stx_ino;
        entry.linkCount = (sx.stx_mask & STATX_NLINK) ? sx.stx_nlink : 0;
        entry.writeTime = s_fileTimeFromStatx(sx.stx_mtime);
        // Not every file system records a birth time; the write time then stands in for it.
        entry.creationTime = (sx.stx_mask & STATX_BTIME) ? s_fileTimeFromStatx(sx.stx_btime)
                                                         : entry.writeTime;
        entry.accessTime = s_fileTimeFromStatx(sx.stx_atime);

        if (S_ISLNK(mode)) {
            // A link is reported, never followed: only its target's type is looked at.
            attributes |= kFileAttributeReparsePoint;
            struct statx target {};
            // A dangling link fails here and simply does not count as a directory. Size and
            // allocation keep their defaults for links.
            if (::statx(m_fd, name, AT_STATX_DONT_SYNC, STATX_TYPE, &target) == 0
                && S_ISDIR(target.stx_mode))
                attributes |= kFileAttributeDirectory;
        } else {
            entry.sizeBytes = sx.stx_size;
            // stx_blocks counts units of 512 bytes whatever the file system's block size: 8 blocks
            // are 4096 bytes.
            entry.allocatedBytes = std::uint64_t(sx.stx_blocks) * 512;
            if (S_ISDIR(mode))
                attributes |= kFileAttributeDirectory;
            // When the kernel does not report mount roots, a device other than the folder's
            // decides. That cannot show a bind mount from the same file system.
            const bool mountRoot = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
                                       ? (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0
                                       : entry.device != m_device;
            if (mountRoot)
                attributes |= kFileAttributeReparsePoint;
            // A sparse file counts as compressed too: 1 MiB in size with 4096 bytes allocated sets
            // the flag.
            if ((sx.stx_attributes & STATX_ATTR_COMPRESSED)
                || (S_ISREG(mode) && entry.allocatedBytes < entry.sizeBytes))
                attributes |= kFileAttributeCompressed;
        }
        // Looks at the owner's write bit alone, not at whether this process may write.
        if (!(mode & S_IWUSR))
            attributes |= kFileAttributeReadOnly;
        if (entry.name[0] == '.')
            attributes |= kFileAttributeHidden;
        // The normal attribute stands only by itself, never beside another.
        if (attributes == 0)
            attributes = kFileAttributeNormal;
        entry.attributes = attributes;
        return true;
    }

    // Examines one name in the open folder without moving the position of next(). Where next()
    // skips a vanished entry and passes on one it cannot examine, both are failures here.
    bool statEntry(const std::string& name, CDirEntry& entry)
    {
        m_errno = 0;
        m_error = 0;
        if (m_fd < 0) {
            fail(EBADF);
            return false;
        }
        // A slash would lead the lookup out of this folder.
        if (name.empty() || name.find('/') != std::string::npos) {
            fail(EINVAL);
            return false;
        }
        if (!_fill(name.c_str(), DT_UNKNOWN, entry)) {
            fail(ENOENT);
            return false;
        }
        if (entry.statError) {
            m_error = entry.statError;
            SetLastError(m_error);
            return false;
        }
        return true;
    }

    int m_fd = -1;
    std::uint64_t m_device = 0;
    std::uint32_t m_error = 0;
    int m_errno = 0;
    bool m_atEnd = false;
    std::size_t m_used = 0;
    std::size_t m_offset = 0;
    // Aligned for the 64-bit fields that next() reads in place; the kernel pads each record so
    // that the following one is aligned as well.
    alignas(8) char m_buffer[kBufferBytes];
};

// `new CImp` default-initialises: the 32 KiB entry buffer is not zeroed for every
// directory opened (make_unique would value-initialise it); it is only ever read
// up to what getdents64 wrote.
CDirReader::CDirReader() : m_imp(new CImp) {}
CDirReader::~CDirReader() = default;
CDirReader::CDirReader(CDirReader&&) noexcept = default;
CDirReader& CDirReader::operator=(CDirReader&&) noexcept = default;

bool CDirReader::open(const std::string& path)
{
    // m_imp is null only after the reader was moved from; opening makes it usable again.
    if (!m_imp)
        m_imp.reset(new CImp);
    return m_imp->open(path);
}

bool CDirReader::openAt(int parentFd, const std::string& name)
{
    if (!m_imp)
        m_imp.reset(new CImp);
    return m_imp->openAt(parentFd, name);
}

// The descriptor is lent, not given: it remains the reader's and ends with close() or a reopen.
int CDirReader::fd() const
{
    return m_imp ? m_imp->m_fd : -1;
}

CUniqueFd CDirReader::releaseFd()
{
    if (!m_imp || m_imp->m_fd < 0)
        return CUniqueFd();
    CUniqueFd fd(m_imp->m_fd);
    // Cleared before close(), which then resets the buffer state but leaves the descriptor open.
    // Its directory position stays where reading stopped, so a new owner has to rewind before
    // listing again.
    m_imp->m_fd = -1;
    m_imp->close();
    return fd;
}

bool CDirReader::statEntry(const std::string& name, CDirEntry& entry)
{
    // A moved-from reader gets a fresh, closed state here, so the call fails with EBADF instead of
    // using a null pointer.
    if (!m_imp)
        m_imp.reset(new CImp);
    return m_imp->statEntry(name, entry);
}

bool CDirReader::next(CDirEntry& entry)
{
    if (!m_imp)
        return false;
    return m_imp->next(entry);
}

void CDirReader::close()
{
    if (m_imp)
        m_imp->close();
}

bool CDirReader::isOpen() const { return m_imp && m_imp->m_fd >= 0; }
std::uint32_t CDirReader::lastError() const { return m_imp ? m_imp->m_error : ERROR_INVALID_HANDLE; }
int CDirReader::lastErrno() const { return m_imp ? m_imp->m_errno : EBADF; }
std::uint64_t CDirReader::device() const { return m_imp ? m_imp->m_device : 0; }

bool CDirReader::readAll(const std::string& path, std::vector<CDirEntry>& entries,
                         std::uint32_t* win32Error)
{
    return readAllAt(AT_FDCWD, path, entries, win32Error, nullptr);
}

bool CDirReader::statPath(const std::string& path, CDirEntry& entry, std::uint32_t* win32Error)
{
    std::string target = path;
    while (target.size() > 1 && target.back() == '/')
        target.pop_back();
    // "/a/b" splits into "/a" and "b", "/a" into "/" and "a", and a bare "a" into "." and "a". "/"
    // leaves an empty name, which statEntry refuses.
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
                             : slash == 0                 ? std::string("/")
                                                          : target.substr(0, slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    CDirReader reader;
    // Going through the parent folder gives _fill a device to compare with, so a mount point is
    // recognised just as in a listing.
    const bool ok = reader.open(folder) && reader.statEntry(name, entry);
    if (win32Error)
        *win32Error = ok ? 0 : reader.lastError();
    return ok;
}

CUniqueFd CDirReader::s_openDirectory(const std::string& path, int* err)
{
    std::string target = path;
    while (target.size() > 1 && target.back() == '/')
        target.pop_back();
    CUniqueFd fd(target.empty() ? -1 : openLongDirectory(target, kDirectoryFlags));
    // Unlike open(), this does not single out links: a link as the last component is reported as
    // ENOTDIR.
    if (err)
        *err = fd ? 0 : (target.empty() ? ENOENT : errno);
    return fd;
}

bool CDirReader::readAllAt(int parentFd, const std::string& name, std::vector<CDirEntry>& entries,
                           std::uint32_t* win32Error, CUniqueFd* keepFd)
{
    // Cleared first, so a folder that cannot be opened leaves an empty list and not the previous
    // one.
    entries.clear();
    CDirReader reader;
    bool ok = reader.openAt(parentFd, name);
    if (ok) {
        // Filled in place: no temporary entry moved in for each name; the slot
        // left over after the last entry is dropped.
        entries.emplace_back();
        // back() is taken anew in each round, because emplace_back may move the vector's storage.
        while (reader.next(entries.back()))
            entries.emplace_back();
        entries.pop_back();
        // next() has stopped either at the end or on an error. After an error the entries read so
        // far stay in the list, but the answer is false.
        ok = reader.lastError() == 0;
    }
    const std::uint32_t error = reader.lastError();
    // The descriptor is handed over only after a complete listing; otherwise *keepFd is not
    // touched.
    if (ok && keepFd)
        *keepFd = reader.releaseFd();
    reader.close();
    if (win32Error)
        *win32Error = error;
    return ok;
}
