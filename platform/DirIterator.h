// CDirReader: reads one directory's entries with getdents64 + statx, in the
// order the file system returns them, with Win32-style attribute bits, sizes and
// FILETIME times. No globbing; never follows a symbolic link. Any thread; one
// reader object belongs to one thread at a time.
//
// Interface (final):
//   CDirReader r;  if (!r.open(path)) -> r.lastError() (Win32 code), r.lastErrno()
//   CDirEntry e;   while (r.next(e)) { ... }   then r.lastError(): 0 = end reached
//   r.close();     (the destructor closes too)
//   CDirReader::readAll(path, entries, &win32Error) reads the whole directory and
//   closes its descriptor before returning; readAllAt(parentFd, name, ...) opens
//   it relative to its parent's descriptor and may hand the descriptor on, so a
//   walk goes down by descriptors and no path it builds is ever opened whole.
//
// Choices made here:
// - "." and ".." are never returned.
// - Errors are Win32 codes from the layer's errno table; a failing open/next
//   also sets the thread's last error (GetLastError).
// - path: raw bytes; a trailing "/" is accepted (it is stripped before opening so
//   O_NOFOLLOW stays effective). A path of PATH_MAX bytes or more is opened in
//   pieces, each below PATH_MAX, relative to the descriptor of the piece before,
//   so depth never makes a folder unreadable. A path whose last component is a symbolic link
//   is refused (error 1921, ELOOP), as is one that is no directory (267).
// - An entry that vanishes between getdents64 and statx is skipped. An entry
//   whose statx fails otherwise (e.g. a folder readable but not searchable) is
//   returned with the type from d_type, zero sizes and times, and statError set.
// - attributes: FILE_ATTRIBUTE_DIRECTORY 0x10 (S_ISDIR, or a symbolic link to a
//   directory), READONLY 0x1 (owner has no write bit), HIDDEN 0x2 (name begins
//   with "."), REPARSE_POINT 0x400 (symbolic link, or mount root: the statx
//   attribute STATX_ATTR_MOUNT_ROOT where supported, else a device other than the
//   directory's), COMPRESSED 0x800 (STATX_ATTR_COMPRESSED, or a regular file with
//   fewer allocated bytes than its size, i.e. sparse), NORMAL 0x80 when no other
//   bit is set. Sparse inference is for regular files only: directories on tmpfs
//   have a size and no blocks.
// - A symbolic link (to a directory, to a file, dangling) reports size 0,
//   allocated 0 and its own times; a link to a directory carries 0x10|0x400
//   (its target's type is checked by a following stat, never entered).
// - Times are FILETIME values (100 ns since 1601-01-01 UTC) in 64 bits:
//   write = stx_mtime, creation = stx_btime where the file system has it, else
//   stx_mtime, access = stx_atime. The *FileTime() accessors give them as FILETIME.
// - device + inode name the file, linkCount its number of names: a file with
//   several names (hard links) is one file, so sums count it once.
#pragma once

#include "FileRead.h"
#include "FileTime.h"
#include "KvExport.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Win32 attribute bits as the scanning code tests them.
inline constexpr std::uint32_t kFileAttributeReadOnly = 0x1;
inline constexpr std::uint32_t kFileAttributeHidden = 0x2;
inline constexpr std::uint32_t kFileAttributeDirectory = 0x10;
inline constexpr std::uint32_t kFileAttributeNormal = 0x80;
inline constexpr std::uint32_t kFileAttributeReparsePoint = 0x400;
inline constexpr std::uint32_t kFileAttributeCompressed = 0x800;

struct KV_EXPORT CDirEntry {
    std::string name;                  // raw name bytes, never converted
    std::uint32_t attributes = 0;      // kFileAttribute* bits
    std::uint64_t sizeBytes = 0;       // stx_size (0 for links)
    std::uint64_t allocatedBytes = 0;  // stx_blocks * 512 (GetCompressedFileSize)
    std::uint64_t writeTime = 0;       // FILETIME ticks
    std::uint64_t creationTime = 0;    // FILETIME ticks
    std::uint64_t accessTime = 0;      // FILETIME ticks
    std::uint64_t device = 0;          // makedev(stx_dev_major, stx_dev_minor) of the entry itself
    std::uint32_t mode = 0;            // stx_mode of the entry itself (not of a link's target)
    std::uint64_t inode = 0;           // stx_ino: with device, the file's identity across its names
    std::uint32_t linkCount = 0;       // stx_nlink: names of the file (hard links); 0 when unknown
    std::uint32_t statError = 0;       // Win32 code when statx failed; then sizes and times are 0

    bool isDirectory() const { return (attributes & kFileAttributeDirectory) != 0; }
    bool isReparsePoint() const { return (attributes & kFileAttributeReparsePoint) != 0; }
    bool isHidden() const { return (attributes & kFileAttributeHidden) != 0; }
    bool isReadOnly() const { return (attributes & kFileAttributeReadOnly) != 0; }
    bool isCompressed() const { return (attributes & kFileAttributeCompressed) != 0; }
    FILETIME writeFileTime() const { return fileTimeFromU64(writeTime); }
    FILETIME creationFileTime() const { return fileTimeFromU64(creationTime); }
    FILETIME accessFileTime() const { return fileTimeFromU64(accessTime); }
};

class KV_EXPORT CDirReader {
public:
    CDirReader();
    ~CDirReader();
    // One open descriptor per reader: copying would share or double-close it.
    CDirReader(const CDirReader&) = delete;
    CDirReader& operator=(const CDirReader&) = delete;
    CDirReader(CDirReader&&) noexcept;
    CDirReader& operator=(CDirReader&&) noexcept;

    // Opens the directory (closing one opened before). False on failure; see lastError().
    bool open(const std::string& path);
    // Opens the directory name (one component) of the directory parentFd
    // (AT_FDCWD: name is a path, as open()).
    bool openAt(int parentFd, const std::string& name);
    // The open directory's descriptor (-1 when closed); the reader still owns it.
    int fd() const;
    // Hands the descriptor over (the reader is closed afterwards).
    CUniqueFd releaseFd();
    // The entry name (one component) of the open directory, as next() would
    // return it; false when it is missing or cannot be examined (lastError()).
    bool statEntry(const std::string& name, CDirEntry& entry);
    // Fills the next entry; false at the end (lastError() == 0) or on a read error.
    bool next(CDirEntry& entry);
    void close();
    bool isOpen() const;

    // Win32 code of the last failure of open/next (0 = none / end of directory).
    std::uint32_t lastError() const;
    // errno of the same failure (0 = none).
    int lastErrno() const;
    // Device of the opened directory itself.
    std::uint64_t device() const;

    // Reads every entry of path into entries (cleared first) in the system's
    // order and closes the directory before returning. On failure returns
    // false, entries holds what was read, and *win32Error (if given) the code.
    static bool readAll(const std::string& path, std::vector<CDirEntry>& entries,
                        std::uint32_t* win32Error = nullptr);
    // readAll of the directory name inside parentFd; when keepFd is given and the
    // read succeeded, it receives the directory's descriptor for the walk below.
    static bool readAllAt(int parentFd, const std::string& name, std::vector<CDirEntry>& entries,
                          std::uint32_t* win32Error = nullptr, CUniqueFd* keepFd = nullptr);
    // The entry of one path (its folder opened as open() does, so any length).
    static bool statPath(const std::string& path, CDirEntry& entry, std::uint32_t* win32Error = nullptr);
    // A directory descriptor (O_RDONLY, O_DIRECTORY, last component not
    // followed) of a path of any length; invalid on failure, with *err = errno.
    static CUniqueFd s_openDirectory(const std::string& path, int* err = nullptr);

private:
    class CImp;
    std::unique_ptr<CImp> m_imp;
};
