// Item-id lists of paths and special folders over the volume table and the XDG folders.
#include "ShellPaths.h"

#include <KnownFolders.h>
#include <PathRules.h>
#include <TextConv.h>
#include <Volumes.h>
#include <Win32Error.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Turns absolute paths into item-id lists and back, and maps CSIDL_ numbers to either form.
// KvPidlFromPath normalises a path, splits off its mount point and appends one item per remaining
// component; KvPathFromPidl walks such a list and joins the payloads again. The special-folder
// calls sit on top: the A path call asks for a list first and then converts that list, so
// existence checks and shape rules apply in one place. The volume table is consulted only when a
// list is built, while reading a list back uses nothing but its own bytes.
std::vector<std::string_view> splitComponents(std::string_view rest)
{
    // The parts are views into the caller's text, so that text must outlive them.
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    while (at < rest.size()) {
        const std::size_t slash = rest.find('/', at);
        const std::size_t end = slash == std::string_view::npos ? rest.size() : slash;
        // Empty stretches between slashes are skipped: "/u//a.txt" gives "u" and "a.txt". After
        // the last part, at is size + 1, which also ends the loop.
        if (end > at)
            parts.push_back(rest.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

// The mount point of the volume holding a path: the longest mount-point prefix.
std::string mountPointOf(const std::string& path)
{
    if (auto volume = CVolumeTable::defaultTable()->volumeOf(path))
        return volume->mountPoint;
    return "/"; // every absolute path lies below the root mount
}

// Strictly less, because the terminating NUL needs a place too: with a capacity of 260 the longest
// accepted path has 259 bytes.
bool pathFits(const std::string& path, std::size_t capacity) { return path.size() < capacity; }
} // namespace

// Builds the list front to back. With "/home" a mount point, "/home/u/a.txt" becomes Computer,
// volume "/home", "u", "a.txt". The output is nulled before any other work, so each later failure
// leaves it null; on success the caller owns the list.
HRESULT KvPidlFromPath(std::string_view path, LPITEMIDLIST* pidl, bool mustExist)
{
    if (!pidl)
        return E_POINTER;
    *pidl = nullptr;
    const auto normal = PathRules::lexicallyNormal(path);
    if (!normal)
        return E_INVALIDARG;
    std::string full = *normal;
    // The final slash goes before the lstat, since "link/" would make the system follow the link.
    // The root "/" keeps its only character.
    if (full.size() > 1 && full.back() == '/')
        full.pop_back();
    if (mustExist) {
        struct stat st {};
        if (::lstat(full.c_str(), &st) != 0) {
            // errno is saved at once, before another call can overwrite it.
            const int err = errno;
            return HRESULT_FROM_WIN32(win32ErrorFromErrno(err, full.c_str()));
        }
    }
    const std::string mount = mountPointOf(full);
    CPidl list(KvMakeVirtualFolderItem(CLSID_MyComputer));
    CPidl volume(KvMakeVolumeItem(mount));
    if (!list || !volume)
        return E_OUTOFMEMORY;
    // ILCombine makes a new list and leaves its inputs alone, so reset frees the shorter one only
    // after the longer one is built. A null result is caught by the next check of list, in the
    // loop or after it.
    list.reset(ILCombine(list.get(), volume.get()));
    // For mount "/home" the rest is "/u/a.txt"; splitComponents drops the leading slash. A path
    // that is the mount point itself leaves an empty rest, and the list ends at the volume.
    const std::string_view rest = std::string_view(full).substr(mount == "/" ? 1 : mount.size());
    for (std::string_view name : splitComponents(rest)) {
        CPidl item(KvMakeFileSystemItem(name));
        if (!item || !list)
            return E_OUTOFMEMORY;
        list.reset(ILCombine(list.get(), item.get()));
    }
    if (!list)
        return E_OUTOFMEMORY;
    *pidl = list.release();
    return S_OK;
}

// Accepts only Computer, then a volume, then file-system items up to the terminator; another kind
// anywhere gives nullopt rather than a partial path. An empty list, the desktop, fails at the
// first read.
std::optional<std::string> KvPathFromPidl(PCIDLIST_ABSOLUTE pidl)
{
    auto first = KvReadItem(pidl);
    if (!first || KvItemClsid(*first) != CLSID_MyComputer)
        return std::nullopt;
    PCUIDLIST_RELATIVE at = ILGetNext(pidl);
    auto volume = KvReadItem(at);
    if (!volume || volume->kind != ShellItemKind::Volume)
        return std::nullopt;
    std::string path(volume->payload);
    PathRules::addTrailingSeparator(path);
    // The volume part already ends in "/", so the first entry is added without one: "/home/" +
    // "u", then "/" + "a.txt".
    bool isFirst = true;
    // The loop stops at the terminator and also at an item that cannot be read; the ILIsEmpty test
    // below tells the two apart.
    for (at = ILGetNext(at); auto item = KvReadItem(at); at = ILGetNext(at)) {
        if (item->kind != ShellItemKind::FileSystem)
            return std::nullopt;
        if (!isFirst)
            path += '/';
        path += item->payload;
        isFirst = false;
    }
    if (!ILIsEmpty(at))
        return std::nullopt; // an item we cannot read
    return path;
}

// Looks at the first two items only, so the list of a deep entry gives its volume as well. The
// mount path is returned as stored, with no separator added: "/home", where KvPathFromPidl gives
// "/home/".
std::optional<std::string> KvVolumeMountOfPidl(PCIDLIST_ABSOLUTE pidl)
{
    auto first = KvReadItem(pidl);
    if (!first || KvItemClsid(*first) != CLSID_MyComputer)
        return std::nullopt;
    auto volume = KvReadItem(ILGetNext(pidl));
    if (!volume || volume->kind != ShellItemKind::Volume)
        return std::nullopt;
    return std::string(volume->payload);
}

// The buffer must hold MAX_PATH bytes. It is emptied first, so after a failure the caller reads an
// empty string and not old content.
BOOL SHGetPathFromIDListA(PCIDLIST_ABSOLUTE pidl, char* path)
{
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    path[0] = 0;
    const auto text = KvPathFromPidl(pidl);
    if (!text) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!pathFits(*text, MAX_PATH)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE); // never a cut path: it would name another file
        return FALSE;
    }
    std::memcpy(path, text->c_str(), text->size() + 1);
    return TRUE;
}

BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, char16_t* path)
{
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    path[0] = 0;
    const auto text = KvPathFromPidl(pidl);
    if (!text) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The limit counts UTF-16 units after conversion, not bytes: a path of 200 two-byte letters is
    // 400 bytes in UTF-8, yet fits here while the A form refuses it.
    const std::u16string wide = utf8ToUtf16(*text);
    if (wide.size() >= std::size_t(MAX_PATH)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return FALSE;
    }
    std::memcpy(path, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    return TRUE;
}

// Ignores CSIDL_FLAG_CREATE and creates nothing; SHGetSpecialFolderLocation does the creating.
std::optional<std::string> KvSpecialFolderPath(int csidl)
{
    // An unknown folder arrives as an empty string; turning it into nullopt keeps callers from
    // treating "" as a path.
    auto known = [](KnownFolder f) -> std::optional<std::string> {
        std::string p = knownFolderPath(f);
        if (p.empty())
            return std::nullopt;
        return p;
    };
    switch (csidl & ~CSIDL_FLAG_CREATE) {
    case CSIDL_PERSONAL:
    case CSIDL_MYDOCUMENTS:
        return known(KnownFolder::Documents);
    case CSIDL_MYPICTURES:
        return known(KnownFolder::Pictures);
    case CSIDL_MYMUSIC:
        return known(KnownFolder::Music);
    case CSIDL_DESKTOPDIRECTORY:
        return known(KnownFolder::Desktop);
    case CSIDL_APPDATA:
        return known(KnownFolder::RoamingAppData);
    case CSIDL_LOCAL_APPDATA:
        return known(KnownFolder::LocalAppData);
    case CSIDL_COMMON_APPDATA:
        return known(KnownFolder::CommonAppData);
    case CSIDL_STARTMENU:
    case CSIDL_PROGRAMS:
        return known(KnownFolder::StartMenuPrograms);
    case CSIDL_STARTUP:
        return known(KnownFolder::Startup);
    case CSIDL_PROFILE: {
        std::string home = homeFolder();
        if (home.empty())
            return std::nullopt;
        return home;
    }
    default:
        return std::nullopt;
    }
}

HRESULT SHGetSpecialFolderLocation(HWND, int csidl, LPITEMIDLIST* pidl)
{
    if (!pidl)
        return E_POINTER;
    *pidl = nullptr;
    // The create flag must be off before the comparison: 0x8011 would otherwise miss CSIDL_DRIVES
    // (0x0011).
    const int folder = csidl & ~CSIDL_FLAG_CREATE;
    const CLSID* virtualFolder = nullptr;
    switch (folder) {
    // The desktop is the root of the namespace, so its list has no items: just the two zero bytes
    // of the terminator, cloned so that the caller can free it like the others.
    case CSIDL_DESKTOP:
        *pidl = ILClone(reinterpret_cast<PCUIDLIST_RELATIVE>("\0\0"));
        return *pidl ? S_OK : E_OUTOFMEMORY;
    case CSIDL_DRIVES:
        virtualFolder = &CLSID_MyComputer;
        break;
    case CSIDL_NETWORK:
        virtualFolder = &CLSID_NetworkPlaces;
        break;
    case CSIDL_CONTROLS:
        virtualFolder = &CLSID_ControlPanel;
        break;
    case CSIDL_PRINTERS:
        virtualFolder = &CLSID_Printers;
        break;
    default:
        break;
    }
    if (virtualFolder) {
        *pidl = KvMakeVirtualFolderItem(*virtualFolder);
        return *pidl ? S_OK : E_OUTOFMEMORY;
    }
    const auto path = KvSpecialFolderPath(folder);
    if (!path)
        return E_INVALIDARG;
    // mkdir makes one level only. If the parent is missing it fails, and the existence check in
    // KvPidlFromPath then returns the error.
    if (csidl & CSIDL_FLAG_CREATE)
        ::mkdir(path->c_str(), 0700); // an existing folder is fine; parsing below tells the rest
    return KvPidlFromPath(*path, pidl, true);
}

BOOL SHGetSpecialFolderPathA(HWND owner, char* path, int csidl, BOOL create)
{
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    path[0] = 0;
    LPITEMIDLIST pidl = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(owner, csidl | (create ? CSIDL_FLAG_CREATE : 0), &pidl)))
        return FALSE;
    // Takes over the list, so it is freed on return whether or not the path fits.
    CPidl owned(pidl);
    return SHGetPathFromIDListA(owned.get(), path);
}
