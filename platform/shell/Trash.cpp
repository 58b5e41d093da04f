// The freedesktop Trash: moving items in with their .trashinfo, counting and emptying.
#include "Trash.h"

#include "ItemIdList.h"
#include "PercentCoding_p.h"
#include "ShellUi.h"

#include <AtomicFile.h>
#include <DirIterator.h>
#include <FileRead.h>
#include <KnownFolders.h>
#include <PathRules.h>
#include <Volumes.h>
#include <Win32Error.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <set>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Items are moved into a trash by reserving a name in info/ and then renaming the item to the same
// name in files/. KvTrashFolderFor picks a trash on the item's own mount, because a rename cannot
// cross volumes. Counting and emptying go the other way: foldersFor picks the trashes and itemsOf
// pairs each readable info entry with its file. Both therefore see the same set of items. No state
// is kept between calls; the folders on disk are the record, and creating files exclusively
// settles races between processes.
constexpr std::string_view kInfoExtension = ".trashinfo";

// "name", then "stem (2).ext", "stem (3).ext", ...
std::string nthName(const std::string& name, int n)
{
    if (n == 1)
        return name;
    const std::size_t dot = name.rfind('.');
    // A leading dot starts a hidden name, not an extension: ".profile" becomes ".profile (2)".
    // Only the last dot splits, so "a.tar.gz" becomes "a.tar (2).gz".
    const bool hasExtension = dot != std::string::npos && dot > 0;
    return (hasExtension ? name.substr(0, dot) : name) + " (" + std::to_string(n) + ")" +
           (hasExtension ? name.substr(dot) : std::string());
}

std::string nowText()
{
    // Local time without a zone; the 19 characters and the terminator fit the buffer.
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &local);
    return buffer;
}

// A folder of ours that is no link: made 0700 when missing.
bool ensureOwnFolder(const std::string& path)
{
    // An existing entry is accepted here and judged by the lstat below, which sees a link as a
    // link. mkdir makes one level, so the parent must already exist.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

std::string homeTrash()
{
    const std::string data = knownFolderPath(KnownFolder::LocalAppData);
    // An unknown data folder gives "", which callers take as no home trash; joining would
    // otherwise yield "/Trash" at the root.
    return data.empty() ? std::string() : data + "/Trash";
}

std::string mountOf(const std::string& path)
{
    const auto volume = CVolumeTable::defaultTable()->volumeOf(path);
    // A path no listed volume covers is treated as being on the root file system.
    return volume ? volume->mountPoint : std::string("/");
}

// Every trash folder there may be: the home trash and .Trash-<uid> of each volume.
std::vector<std::string> allTrashFolders()
{
    std::vector<std::string> folders;
    const std::string home = homeTrash();
    if (!home.empty())
        folders.push_back(home);
    // The home volume is left out below because its items go to the home trash. Without a home
    // trash this stays empty, so no volume is skipped.
    const std::string homeMount = home.empty() ? std::string() : mountOf(home);
    const std::string own = ".Trash-" + std::to_string(::geteuid());
    // The folders are listed without checking that they exist; itemsOf returns nothing for a
    // missing one.
    for (const CVolumeInfo& volume : CVolumeTable::defaultTable()->listVolumes())
        if (volume.mountPoint != homeMount)
            folders.push_back(PathRules::joinPath(volume.mountPoint, own));
    return folders;
}

// The two halves of one trashed item. Both must go when it is emptied, the file before the info.
struct CTrashItem {
    std::string infoPath;
    std::string filePath;
};

// A folder of ours that is no link (a trash, or its info folder): one that
// another user made, who can write to a volume's top, is not read.
bool isOwnFolder(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// Items whose .trashinfo reads and whose file is there. An info entry is read
// only when it is a regular file, opened without waiting and without following
// a link: a FIFO or a link planted there never blocks or redirects the reader.
std::vector<CTrashItem> itemsOf(const std::string& trash)
{
    std::vector<CTrashItem> items;
    std::vector<CDirEntry> entries;
    // Both levels are checked, since a genuine trash folder could still hold an info entry that is
    // a link.
    if (!isOwnFolder(trash) || !isOwnFolder(trash + "/info") || !CDirReader::readAll(trash + "/info", entries))
        return items;
    for (const CDirEntry& e : entries) {
        // An entry named just ".trashinfo" is skipped as well. Its stored name would be empty, so
        // its file would be the files/ folder itself, and emptying would remove everything in it.
        if (e.name.size() <= kInfoExtension.size() ||
            e.name.compare(e.name.size() - kInfoExtension.size(), kInfoExtension.size(), kInfoExtension) != 0)
            continue;
        if (e.statError || !S_ISREG(e.mode))
            continue;
        const std::string infoPath = trash + "/info/" + e.name;
        const auto text = readRegularFileBytes(infoPath, 64 * 1024);
        if (!text || !KvParseTrashInfo(*text))
            continue;
        // The pairing is by name alone: info/a.txt.trashinfo belongs to files/a.txt.
        const std::string filePath = trash + "/files/" + e.name.substr(0, e.name.size() - kInfoExtension.size());
        struct stat st {};
        // lstat, so a trashed link still counts when its target is gone.
        if (::lstat(filePath.c_str(), &st) == 0)
            items.push_back({infoPath, filePath});
    }
    return items;
}

// Adds up the bytes under a path, going down into real folders. A path that cannot be examined
// counts as 0, so the total is a best effort and not an error.
std::uint64_t sizeOf(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return 0;
    if (!S_ISDIR(st.st_mode))
        return S_ISREG(st.st_mode) ? std::uint64_t(st.st_size) : 0;
    std::uint64_t total = 0;
    std::vector<CDirEntry> entries;
    CDirReader::readAll(path, entries);
    for (const CDirEntry& e : entries) {
        // Links to folders are not entered, which keeps the walk inside the item and free of link
        // loops.
        if (e.isDirectory() && !e.isReparsePoint())
            total += sizeOf(path + "/" + e.name);
        else
            total += e.sizeBytes;
    }
    return total;
}

std::vector<std::string> foldersFor(LPCSTR rootPath)
{
    // Null and "" both mean all trashes; any other path means the one trash its volume uses.
    if (!rootPath || !*rootPath)
        return allTrashFolders();
    const std::string trash = KvTrashFolderFor(rootPath);
    return trash.empty() ? std::vector<std::string>() : std::vector<std::string>{trash};
}
} // namespace

std::optional<CTrashInfo> KvParseTrashInfo(std::string_view text)
{
    // isInGroup follows the section being read, while sawGroup remembers that the right one
    // appeared at all.
    bool isInGroup = false, sawGroup = false;
    std::optional<CTrashInfo> info;
    CTrashInfo found;
    bool hasPath = false;
    std::size_t at = 0;
    // The last line needs no newline: end becomes the text's size and the next start lies one past
    // it, which ends the loop. Empty text gives one pass over an empty line.
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        at = end + 1;
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            // Keys under any other heading are ignored until this one comes again.
            isInGroup = line == "[Trash Info]";
            sawGroup = sawGroup || isInGroup;
            continue;
        }
        if (!isInGroup)
            continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
        // The first Path decides. If it is malformed the whole text is refused, even when a good
        // one follows. A NUL is refused because C path calls would stop there and name another
        // file.
        if (key == "Path" && !hasPath) {
            auto decoded = KvPercentDecode(value);
            if (!decoded || decoded->empty() || decoded->find('\0') != std::string::npos)
                return std::nullopt;
            found.path = std::move(*decoded);
            hasPath = true;
        } else if (key == "DeletionDate" && found.deletionDate.empty()) {
            // The date is kept as written and not checked; an entry without one is still accepted.
            found.deletionDate = std::string(value);
        }
    }
    if (!sawGroup || !hasPath)
        return std::nullopt;
    return found;
}

std::string KvTrashInfoText(const std::string& path, const std::string& deletionDate)
{
    return "[Trash Info]\nPath=" + KvPercentEncode(path) + "\nDeletionDate=" + deletionDate + "\n";
}

std::string KvTrashFolderFor(const std::string& path)
{
    const std::string home = homeTrash();
    const std::string mount = mountOf(path);
    // Comparing mount points decides whether a rename into the home trash can work.
    if (!home.empty() && mountOf(home) == mount)
        return home;
    return PathRules::joinPath(mount, ".Trash-" + std::to_string(::geteuid()));
}

// Checks the path, prepares the trash folders, then tries names until both the info file and the
// rename succeed. The item stays in place until the rename, so a failure before it loses nothing.
CFileTreeResult KvMoveToTrash(const std::string& pathIn)
{
    CFileTreeResult result;
    std::string path = pathIn;
    // Without this, "/a/b/" would have no last component to store under. A lone "/" is kept.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const std::string name = PathRules::lastComponent(path);
    if (path.empty() || path.front() != '/' || !KvIsSingleNameComponent(name)) {
        result.fail(ERROR_INVALID_NAME, pathIn);
        return result;
    }
    const std::string trash = KvTrashFolderFor(path);
    if (trash.empty() || PathRules::isSubPath(trash, path)) {
        result.fail(ERROR_ACCESS_DENIED, path); // the trash itself is not put in the trash
        return result;
    }
    const bool isHome = trash == homeTrash();
    // ensureOwnFolder makes a single level, so the folders above the home trash have to exist
    // first.
    if (isHome)
        makeDataFolder(PathRules::containingFolder(trash)); // $XDG_DATA_HOME and the folders above it
    if (!ensureOwnFolder(trash) || !ensureOwnFolder(trash + "/files") || !ensureOwnFolder(trash + "/info")) {
        result.fail(ERROR_ACCESS_DENIED, trash);
        return result;
    }
    // the original path: absolute for the home trash, relative to the volume for .Trash-<uid>
    std::string recorded = path;
    if (!isHome) {
        const std::string mount = mountOf(path);
        // For the mount "/mnt/usb", "/mnt/usb/docs/a.txt" is recorded as "docs/a.txt": 8
        // characters and the slash are dropped. The root mount is itself the slash, so one
        // character goes.
        recorded = mount == "/" ? path.substr(1) : path.substr(mount.size() + 1);
    }
    // Built once, before the numbering: the record keeps the original name even when the item is
    // stored as "a (2).txt".
    const std::string text = KvTrashInfoText(recorded, nowText());
    for (int n = 1; n < 100000; ++n) {
        const std::string stored = nthName(name, n);
        const std::string infoPath = trash + "/info/" + stored + std::string(kInfoExtension);
        // O_EXCL makes creation the reservation: of two processes trying the same name, one gets
        // EEXIST and moves to the next.
        CUniqueFd info(::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!info) {
            if (errno == EEXIST)
                continue; // another item of that name is in the trash: try the next name
            result.fail(win32ErrorFromErrno(errno, infoPath.c_str()), path);
            return result;
        }
        // A short write counts as failure. The record is flushed before the item moves, so the
        // item does not leave its place while its origin is still unwritten.
        const bool isWritten = ::write(info.get(), text.data(), text.size()) == ssize_t(text.size()) &&
                               ::fsync(info.get()) == 0;
        info.reset();
        if (!isWritten) {
            ::unlink(infoPath.c_str());
            result.fail(ERROR_GEN_FAILURE, path);
            return result;
        }
        const std::string target = trash + "/files/" + stored;
        // files/ may hold an item whose info is missing, so a reserved info name does not prove
        // the target free. RENAME_NOREPLACE refuses instead of overwriting it; the reservation is
        // then dropped and the next number tried.
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
            // Saved first, because the unlink may change errno.
            const int err = errno;
            ::unlink(infoPath.c_str());
            if (err == EEXIST)
                continue;
            result.fail(win32ErrorFromErrno(err, path.c_str()), path);
            return result;
        }
        return result;
    }
    // Reached when all 99999 names were taken.
    result.fail(ERROR_ALREADY_EXISTS, path);
    return result;
}

HRESULT SHQueryRecycleBinA(LPCSTR rootPath, SHQUERYRBINFO* info)
{
    if (!info)
        return E_POINTER;
    info->i64Size = 0;
    info->i64NumItems = 0;
    // Exceptions must not leave a function that answers by HRESULT. Any of them is reported as
    // E_OUTOFMEMORY, and the totals may then be partial.
    try {
        for (const std::string& trash : foldersFor(rootPath))
            for (const CTrashItem& item : itemsOf(trash)) {
                ++info->i64NumItems;
                info->i64Size += LONGLONG(sizeOf(item.filePath));
            }
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT KvCountRecycleBinItems(LPCSTR rootPath, LONGLONG* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    try {
        // Uses the same itemsOf as the full query, so the two agree on what an item is.
        for (const std::string& trash : foldersFor(rootPath))
            *count += LONGLONG(itemsOf(trash).size());
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT SHEmptyRecycleBinA(HWND owner, LPCSTR rootPath, DWORD flags)
{
    try {
        std::vector<std::string> folders = foldersFor(rootPath);
        // Gathered in full before asking, so the items removed are the ones the user was asked
        // about; anything trashed meanwhile stays.
        std::vector<CTrashItem> items;
        for (const std::string& trash : folders)
            for (CTrashItem& item : itemsOf(trash))
                items.push_back(std::move(item));
        if (items.empty())
            return S_OK;
        if (!(flags & SHERB_NOCONFIRMATION)) {
            std::vector<std::string> paths;
            for (const CTrashItem& item : items)
                paths.push_back(item.filePath);
            if (!KvConfirmPermanentDelete(paths, owner))
                return HRESULT_FROM_WIN32(ERROR_CANCELLED);
        }
        CFileTreeResult result;
        for (const CTrashItem& item : items) {
            // The file goes before its info. If removal fails the info remains, so the item is
            // still counted and can be emptied later.
            const CFileTreeResult one = KvRemoveTree(item.filePath);
            if (!one.isOk()) {
                result.fail(one.error, one.failedPath);
                // One item that cannot be removed does not stop the others; the failure is
                // reported at the end.
                continue;
            }
            ::unlink(item.infoPath.c_str());
        }
        return result.isOk() ? S_OK : HRESULT_FROM_WIN32(result.error);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}
