// CUnzipper: the archive walk and the extraction of one entry.
//
// Choices for this system (an archive is outside data):
// - An entry whose name is empty, absolute, starts with a drive, holds a ".."
//   component, a backslash or a NUL is refused, and so is an encrypted entry:
//   the extraction fails at it.
// - Folders below the target are entered with O_NOFOLLOW one by one, so a
//   symbolic link there is never followed; a file is created with
//   O_CREAT|O_EXCL|O_NOFOLLOW after an existing non-folder of that name is
//   removed (a link is removed as itself). No link is ever created.
// - A read error, a CRC error, a size other than the stored one, a failed
//   write or close fails the entry and removes its partial file.
// - Sizes are 64-bit (zip64 archives); names are kept with "/" as stored.
// - The default folder strips only the extension of the archive's own name.
#include "CUnzipper.h"

#include <PathRules.h>
#include <shared/OmnivellDiagnostics.h>

#include <unzip.h>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Walks a zip archive through minizip and writes its entries below a target folder. OpenArchive
// sets the handle and the default folder; FirstEntry and NextEntry move the handle's current
// entry, which GetEntryInfo and ExtractEntry then work on, so an entry must be selected before
// either is called. ExtractTo does its own walk from the first entry and stops at the first
// failure. Extraction checks the stored name, descends folder by folder through open descriptors,
// writes the data in chunks and keeps the file only if all checks pass.
constexpr std::size_t kChunkBytes = 20480;

// Owns one descriptor and closes it on every return path; -1 means it holds none. Copying is
// barred because two owners would close the same number twice.
struct FdCloser {
    int fd = -1;
    explicit FdCloser(int f) : fd(f) {}
    ~FdCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;
    int release() { return std::exchange(fd, -1); }
};

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

// A write may take only part of the data, so the loop goes on from where it stopped. A result of 0
// counts as failure, which keeps the loop from spinning forever.
bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= std::size_t(written);
    }
    return true;
}

// The high 16 bits hold the date, the low 16 the time. Time 0x63C5 splits into hour 12, minute 30
// and 5 two-second steps, so 12:30:10. Stored months start at 1 but tm_mon at 0; stored years
// count from 1980 but tm_year from 1900, hence the 80.
struct timespec dosToTimespec(DWORD dosTime)
{
    const DWORD date = dosTime >> 16, time = dosTime & 0xFFFF;
    std::tm parts{};
    parts.tm_sec = int(time & 0x1F) * 2;
    parts.tm_min = int((time >> 5) & 0x3F);
    parts.tm_hour = int((time >> 11) & 0x1F);
    parts.tm_mday = int(date & 0x1F);
    parts.tm_mon = int((date >> 5) & 0x0F) - 1;
    parts.tm_year = int((date >> 9) & 0x7F) + 80;
    parts.tm_isdst = -1; // the stored time is local time
    struct timespec out{};
    out.tv_sec = std::mktime(&parts);
    return out;
}

// Opens (making it when missing) the folder `name` inside dirFd, never through a link.
int enterFolder(int dirFd, const std::string& name)
{
    // An existing name is no error yet: the openat below decides, and fails if it is a file or a
    // link.
    if (::mkdirat(dirFd, name.c_str(), 0777) != 0 && errno != EEXIST)
        return -1;
    return ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

} // namespace

CUnzipper::CUnzipper(const std::string& archive)
{
    // A failed open is not reported here; it leaves m_archive null, and the entry methods then
    // return false.
    if (!archive.empty())
        OpenArchive(archive);
}

CUnzipper::~CUnzipper() { CloseArchive(); }

void CUnzipper::CloseArchive()
{
    if (!m_archive)
        return;
    // The open entry belongs to the archive handle, so it is closed first. Clearing the handle
    // afterwards makes a second call harmless.
    unzCloseCurrentFile(m_archive);
    unzClose(m_archive);
    m_archive = nullptr;
}

// "/a/b.tar.gz" gives "/a/b.tar". A dot in a folder name or at the start of the file name is no
// extension: "/a.d/b" and "/a/.b" come back unchanged. With no slash, slash + 1 wraps to 0, so the
// last test also covers a bare ".b".
std::string CUnzipper::s_defaultFolderOf(const std::string& archive)
{
    const std::size_t slash = archive.rfind('/');
    const std::size_t dot = archive.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
        return archive;
    return archive.substr(0, dot);
}

bool CUnzipper::OpenArchive(const std::string& path)
{
    // The previous archive is closed even when the new path is empty or cannot be opened.
    CloseArchive();
    if (path.empty())
        return false;
    m_archive = unzOpen64(path.c_str());
    if (!m_archive)
        return false;
    m_defaultFolder = s_defaultFolderOf(path);
    return true;
}

bool CUnzipper::GetEntryInfo(UnzipEntryInfo& info)
{
    info = UnzipEntryInfo{};
    if (!m_archive)
        return false;
    unz_file_info64 raw{};
    char name[4096] = {};
    char comment[256] = {};
    if (unzGetCurrentFileInfo64(m_archive, &raw, name, sizeof name, nullptr, 0, comment, sizeof comment) != UNZ_OK)
        return false;
    // minizip adds the ending zero only when the name is shorter than the buffer, so a longer one
    // must not be read as a string.
    if (raw.size_filename >= sizeof name)
        return false; // longer than any path this system can make
    info.name.assign(name);
    // assign stops at the first zero byte. A stored name of 3 bytes with a zero in the middle
    // yields 1 character, the sizes differ, and ExtractEntry refuses the entry.
    info.isNameIntact = info.name.size() == raw.size_filename;
    info.comment.assign(comment);
    info.version = DWORD(raw.version);
    info.versionNeeded = DWORD(raw.version_needed);
    info.flags = DWORD(raw.flag);
    info.compressionMethod = DWORD(raw.compression_method);
    info.dosTime = DWORD(raw.dosDate);
    info.crc = DWORD(raw.crc);
    info.compressedSize = raw.compressed_size;
    info.uncompressedSize = raw.uncompressed_size;
    info.internalAttributes = DWORD(raw.internal_fa);
    info.externalAttributes = DWORD(raw.external_fa);
    info.isFolder = !info.name.empty() && info.name.back() == '/';
    return true;
}

// The extension is given without its dot, and ASCII case is ignored: "txt" matches "a/b.TXT". An
// empty extension matches everything; an entry whose information cannot be read does not match a
// given one.
bool CUnzipper::_matches(std::string_view extension)
{
    if (extension.empty())
        return true;
    UnzipEntryInfo info;
    if (!GetEntryInfo(info))
        return false;
    const std::size_t dot = info.name.rfind('.');
    return dot != std::string::npos && equalsNoCase(std::string_view(info.name).substr(dot + 1), extension);
}

bool CUnzipper::FirstEntry(std::string_view extension)
{
    if (!m_archive || unzGoToFirstFile(m_archive) != UNZ_OK)
        return false;
    while (!_matches(extension))
        if (unzGoToNextFile(m_archive) != UNZ_OK)
            return false;
    return true;
}

bool CUnzipper::NextEntry(std::string_view extension)
{
    if (!m_archive)
        return false;
    // Moves before it tests, so the current entry is not found again.
    do {
        if (unzGoToNextFile(m_archive) != UNZ_OK)
            return false;
    } while (!_matches(extension));
    return true;
}

// Splits a name into the path steps to take below the target. "a/./b//c.txt" gives a, b, c.txt;
// "a/../b" is refused, and so is "./", which leaves no component.
std::optional<std::vector<std::string>> CUnzipper::s_safeComponents(std::string_view name)
{
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        return std::nullopt;
    if (name.size() >= 2 && name[1] == ':' && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return std::nullopt; // "C:..." is a drive on the system that made it
    std::vector<std::string> components;
    std::size_t start = 0;
    // When the last part ends at name.size(), start becomes size + 1 and the loop ends. After a
    // trailing slash one empty part is still seen and skipped.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos)
            end = name.size();
        const std::string_view part = name.substr(start, end - start);
        if (part == "..")
            return std::nullopt;
        if (!part.empty() && part != ".")
            components.emplace_back(part);
        start = end + 1;
    }
    if (components.empty())
        return std::nullopt;
    return components;
}

// Makes missing parents first by calling itself on the path up to the last slash: "/x/y/z" asks
// for "/x/y", then "/x". A bare name or a child of the root ends the recursion.
bool CUnzipper::CreateFolderChain(const std::string& folder)
{
    if (folder.empty())
        return false;
    struct stat st{};
    if (::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    std::string parent = folder;
    PathRules::removeTrailingSeparator(parent);
    const std::size_t slash = parent.rfind('/');
    if (slash != std::string::npos && slash > 0 && !CreateFolderChain(parent.substr(0, slash)))
        return false;
    // Something else may have made the folder since the first check, so EEXIST is accepted if a
    // folder is there now.
    return ::mkdir(folder.c_str(), 0777) == 0 || (errno == EEXIST && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

bool CUnzipper::CreateParentFolders(const std::string& filePath)
{
    const std::size_t slash = filePath.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return true;
    return CreateFolderChain(filePath.substr(0, slash));
}

// For a symbolic link, the time of the link itself is set, not that of its target.
bool CUnzipper::SetFileTimeFromDos(const std::string& path, DWORD dosTime)
{
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT; // the last access stays
    times[1] = dosToTimespec(dosTime);
    return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// Extracts the current entry without moving on to another. An empty folder argument means the
// default folder. A folder entry succeeds without creating anything, so an empty folder in the
// archive does not appear on disk, but its name must still pass the check.
bool CUnzipper::ExtractEntry(const std::string& folderArgument, bool flat)
{
    if (!m_archive)
        return false;
    const std::string folder = folderArgument.empty() ? m_defaultFolder : folderArgument;
    if (!CreateFolderChain(folder))
        return false;
    UnzipEntryInfo info;
    if (!GetEntryInfo(info))
        return false;
    std::optional<std::vector<std::string>> components =
        info.isNameIntact ? s_safeComponents(info.name) : std::nullopt;
    if (!components) {
        LogMessage("Unzipper: entry refused, its name leaves the target folder: %s", info.name.c_str());
        return false;
    }
    if (info.isFolder)
        return true; // folders come with the files inside them
    if (info.flags & 1) {
        LogMessage("Unzipper: encrypted entry refused: %s", info.name.c_str());
        return false;
    }
    // Only the file name stays, so "a/x.txt" and "b/x.txt" both go to "x.txt" and the later one
    // replaces the earlier.
    if (flat)
        components->erase(components->begin(), components->end() - 1);

    // No O_NOFOLLOW here: the target itself may be a link to a folder; only the steps below it may
    // not.
    FdCloser dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd < 0)
        return false;
    // Stops before the last component, which is the file. Each folder is opened relative to the
    // one before, so the old descriptor is closed only after the next is open.
    for (std::size_t i = 0; i + 1 < components->size(); ++i) {
        const int next = enterFolder(dir.fd, (*components)[i]);
        if (next < 0) {
            LogMessage("Unzipper: cannot enter folder %s of %s", (*components)[i].c_str(), info.name.c_str());
            return false;
        }
        ::close(dir.release());
        dir.fd = next;
    }
    const std::string& leaf = components->back();
    struct stat st{};
    // The old name has to go because O_EXCL below fails on an existing one. An older file is
    // therefore gone even if the extraction then fails.
    if (::fstatat(dir.fd, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(st.st_mode) || ::unlinkat(dir.fd, leaf.c_str(), 0) != 0)
            return false;
    }
    FdCloser target(::openat(dir.fd, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (target.fd < 0)
        return false;
    // From here on failures only clear ok instead of returning, so that the cleanup at the end
    // removes the file just created.
    bool ok = unzOpenCurrentFile(m_archive) == UNZ_OK;
    ULONGLONG total = 0;
    if (ok) {
        const std::unique_ptr<char[]> buffer(new char[kChunkBytes]);
        for (;;) {
            const int read = unzReadCurrentFile(m_archive, buffer.get(), unsigned(kChunkBytes));
            if (read < 0) {
                ok = false; // a damaged entry
                break;
            }
            if (read == 0)
                break;
            if (!writeAll(target.fd, buffer.get(), std::size_t(read))) {
                ok = false;
                break;
            }
            total += ULONGLONG(read);
        }
        // closing checks the CRC once all data was read
        if (unzCloseCurrentFile(m_archive) != UNZ_OK)
            ok = false;
    }
    // A clean end of data is not enough: if 100 bytes are declared and 60 arrive, the entry fails.
    ok = ok && total == info.uncompressedSize;
    // Set after the last write, since a write would move the modification time again. Failing to
    // set it does not fail the entry.
    if (ok) {
        struct timespec times[2];
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;
        times[1] = dosToTimespec(info.dosTime);
        ::futimens(target.fd, times);
    }
    // Some write errors show up only at close, so the result counts. release keeps the destructor
    // from closing the descriptor again.
    if (::close(target.release()) != 0)
        ok = false;
    if (!ok) {
        LogMessage("Unzipper: extraction of %s failed; its partial file is removed", info.name.c_str());
        ::unlinkat(dir.fd, leaf.c_str(), 0);
    }
    return ok;
}

// Unlike ExtractEntry, an empty folder is refused rather than replaced by the default. An archive
// without entries also returns false. Files extracted before a failing entry stay on disk.
bool CUnzipper::ExtractTo(const std::string& folder, bool flat)
{
    if (!m_archive || folder.empty() || !CreateFolderChain(folder))
        return false;
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(m_archive, &global) != UNZ_OK || global.number_entry == 0)
        return false;
    if (unzGoToFirstFile(m_archive) != UNZ_OK)
        return false;
    for (;;) {
        if (!ExtractEntry(folder, flat))
            return false;
        const int next = unzGoToNextFile(m_archive);
        // Reaching the end of the list is the only way to succeed; any other error while moving on
        // fails the whole run.
        if (next == UNZ_END_OF_LIST_OF_FILE)
            return true;
        if (next != UNZ_OK)
            return false;
    }
}

bool CUnzipper::ExtractAll(const std::string& archive, const std::string& folder, bool flat)
{
    // The archive stays open afterwards, until CloseArchive, another open or the destructor.
    return OpenArchive(archive) && ExtractTo(folder, flat);
}
