// Names, attributes, type names and icon indexes of the items of our namespace.
#include "ShellItemInfo.h"

#include "ShellItem_p.h"
#include "ShellPaths.h"
#include "SystemImageList.h"

#include <PathRules.h>
#include <TextConv.h>

#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Answers what a shell item is called, what can be done with it, and which type name and icon it
// shows, starting from its absolute id list. The list-based calls first go through kvResolveItem,
// which sorts the list into desktop, virtual folder, volume or entry, and then branch on that
// kind. Nothing is remembered between calls: a volume is looked up in the shared volume table and
// an entry is examined with statx at each question, so an item that has vanished shows up as a
// failure or a fallback. The two calls that take a bare name work without any file behind it.
struct CDirCloser {
    void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};

// True when the folder holds a sub-folder; reads names only, stops at the first.
bool hasSubFolder(const std::string& path)
{
    // open follows a link, so a link to a folder is read through to its target. O_DIRECTORY makes
    // anything else fail, and a folder the user may not read counts as having no sub-folder.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::unique_ptr<DIR, CDirCloser> dir(::fdopendir(fd));
    // fdopendir takes over the descriptor only when it succeeds. On failure it must be closed
    // here; afterwards closedir closes it, and a second close would be wrong.
    if (!dir) {
        ::close(fd);
        return false;
    }
    while (const dirent* e = ::readdir(dir.get())) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        if (e->d_type == DT_DIR)
            return true;
        // Some file systems leave d_type unknown, and for a link it says nothing about the target.
        // fstatat without flags follows the link, so a link to a folder counts, while a dangling
        // link fails and is passed over.
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            struct stat st {};
            if (::fstatat(::dirfd(dir.get()), e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode))
                return true;
        }
    }
    return false;
}

// Expects st to come from a statx call with AT_SYMLINK_NOFOLLOW and STATX_TYPE, so that a link is
// still seen as a link. The second stat then follows it; a dangling link is not a folder.
bool isFolderEntry(const std::string& path, const struct statx& st)
{
    if (S_ISDIR(st.stx_mode))
        return true;
    if (S_ISLNK(st.stx_mode)) {
        struct stat target {};
        return ::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
    }
    return false;
}

const char* driveTypeName(DriveType type)
{
    switch (type) {
    case DriveType::Removable:
        return "Removable Disk";
    case DriveType::Remote:
        return "Network Drive";
    case DriveType::CdRom:
        return "CD Drive";
    case DriveType::RamDisk:
        return "RAM Disk";
    case DriveType::Floppy:
        return "Floppy Disk Drive";
    default:
        return "Local Disk";
    }
}

int driveIconIndex(DriveType type)
{
    switch (type) {
    case DriveType::Removable:
        return kIconIndexRemovable;
    case DriveType::Remote:
        return kIconIndexNetworkDrive;
    case DriveType::CdRom:
        return kIconIndexCdRom;
    case DriveType::RamDisk:
        return kIconIndexRamDisk;
    case DriveType::Floppy:
        return kIconIndexFloppy;
    default:
        return kIconIndexHardDisk;
    }
}

int virtualIconIndex(REFCLSID clsid)
{
    if (clsid == CLSID_MyComputer)
        return kIconIndexComputer;
    if (clsid == CLSID_NetworkPlaces)
        return kIconIndexNetwork;
    if (clsid == CLSID_ControlPanel)
        return kIconIndexControlPanel;
    if (clsid == CLSID_Printers)
        return kIconIndexPrinters;
    return kIconIndexFolder;
}

// A QMimeDatabase is a cheap handle on Qt's one shared database; kept only for the call.
QMimeDatabase mimeDatabase() { return QMimeDatabase(); }

// MatchExtension looks at the name only, so no file is opened and the name need not exist. A name
// that matches no pattern gives the default type, which callers detect with isDefault().
QMimeType mimeTypeOfName(const std::string& name)
{
    return mimeDatabase().mimeTypeForFile(toQString(name), QMimeDatabase::MatchExtension);
}

// The executable flag counts only when the name tells nothing: an executable "run" gets the
// program icon, while an executable "photo.png" keeps the image icon.
int fileIconIndex(const std::string& name, bool isExecutable)
{
    const QMimeType type = mimeTypeOfName(name);
    if (type.isDefault())
        return isExecutable ? kIconIndexProgram : kIconIndexFile;
    QString iconName = type.iconName();
    // Themes often lack an icon for the exact type, so the broader one is used instead:
    // "image-png" gives way to "image-x-generic".
    if (!QIcon::hasThemeIcon(iconName))
        iconName = type.genericIconName();
    return CSystemImageList::instance().indexOf(iconName, ShellIconKind::File);
}

// Renaming or deleting an entry writes to its containing folder, so that folder's permissions
// decide, not the entry's own. st must have been filled with STATX_UID for the owner test.
bool canChangeEntry(const std::string& path, const struct statx& st)
{
    const std::string folder = PathRules::containingFolder(path);
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return false;
    struct stat parent {};
    if (::stat(folder.c_str(), &parent) != 0)
        return false;
    // Example: in /tmp, owned by root with mode 1777, user 1000 may not change an entry of user
    // 1001 but may change their own.
    const uid_t me = ::geteuid();
    // a sticky folder (/tmp) lets only the owners of the entry or the folder remove it
    if ((parent.st_mode & S_ISVTX) && me != 0 && st.stx_uid != me && parent.st_uid != me)
        return false;
    return true;
}
} // namespace

// Accepts four shapes: the empty list, one virtual folder, Computer plus a volume, and Computer
// plus a volume plus entries. With Computer, volume "/", "home", "docs" the result is an Entry
// with mount "/" and name "docs". No stat is made here, so callers check for themselves that the
// entry or mount is still there.
std::optional<CResolvedItem> kvResolveItem(PCIDLIST_ABSOLUTE pidl)
{
    if (!pidl)
        return std::nullopt;
    CResolvedItem item;
    auto first = KvReadItem(pidl);
    if (!first) {
        // KvReadItem gives nothing both for an empty list and for an item it can't read. Only the
        // empty list means the desktop; the other must fail.
        if (!ILIsEmpty(pidl))
            return std::nullopt;
        item.kind = CResolvedItem::Kind::Desktop;
        return item;
    }
    const auto clsid = KvItemClsid(*first);
    if (!clsid)
        return std::nullopt;
    PCUIDLIST_RELATIVE next = ILGetNext(pidl);
    if (ILIsEmpty(next)) {
        item.kind = CResolvedItem::Kind::Virtual;
        item.clsid = *clsid;
        return item;
    }
    // Computer is the only virtual folder with children, so a longer list under another one is
    // refused.
    if (*clsid != CLSID_MyComputer)
        return std::nullopt;
    auto volume = KvReadItem(next);
    if (!volume || volume->kind != ShellItemKind::Volume)
        return std::nullopt;
    auto path = KvPathFromPidl(pidl);
    if (!path)
        return std::nullopt;
    item.mount = std::string(volume->payload);
    item.path = *path;
    if (ILIsEmpty(ILGetNext(next))) {
        item.kind = CResolvedItem::Kind::Volume;
        return item;
    }
    item.kind = CResolvedItem::Kind::Entry;
    item.name = std::string(KvReadItem(ILFindLastID(pidl))->payload);
    return item;
}

// volumeOf finds the volume a path lies on, which after an unmount is the one beneath. If
// "/media/usb" is gone it may answer "/", so the mount points are compared to avoid describing the
// wrong volume.
std::optional<CVolumeInfo> kvMountedVolume(const std::string& mount)
{
    auto volume = CVolumeTable::defaultTable()->volumeOf(mount);
    if (!volume || volume->mountPoint != mount)
        return std::nullopt;
    return volume;
}

// An id that matches none of the four yields "Desktop"; KvDisplayNameOf relies on this when it
// passes the desktop's own id.
std::string kvVirtualFolderName(REFCLSID clsid)
{
    if (clsid == CLSID_MyComputer)
        return "Computer";
    if (clsid == CLSID_NetworkPlaces)
        return "Network";
    if (clsid == CLSID_ControlPanel)
        return "Control Panel";
    if (clsid == CLSID_Printers)
        return "Printers";
    return "Desktop";
}

// For the entry "/home/docs", SHGDN_FORPARSING alone gives the full path; adding SHGDN_INFOLDER,
// or leaving out parsing, gives "docs". For the desktop and virtual folders, SHGDN_FORADDRESSBAR
// turns the "::" id form back into the readable name.
std::optional<std::string> KvDisplayNameOf(PCIDLIST_ABSOLUTE pidl, SHGDNF flags)
{
    const auto item = kvResolveItem(pidl);
    if (!item)
        return std::nullopt;
    const bool forParsing = (flags & SHGDN_FORPARSING) != 0;
    const bool inFolder = (flags & SHGDN_INFOLDER) != 0;
    switch (item->kind) {
    case CResolvedItem::Kind::Desktop:
        if (forParsing && !(flags & SHGDN_FORADDRESSBAR))
            return "::" + KvGuidToString(CLSID_ShellDesktop);
        return kvVirtualFolderName(CLSID_ShellDesktop);
    case CResolvedItem::Kind::Virtual:
        if (forParsing && !(flags & SHGDN_FORADDRESSBAR))
            return "::" + KvGuidToString(item->clsid);
        return kvVirtualFolderName(item->clsid);
    case CResolvedItem::Kind::Volume:
        if (forParsing)
            return inFolder ? item->mount : item->path;
        // A volume that is no longer mounted has no display name to look up, so its mount point
        // stands in.
        if (auto volume = kvMountedVolume(item->mount))
            return volume->displayName;
        return item->mount;
    case CResolvedItem::Kind::Entry:
        if (forParsing && !inFolder)
            return item->path;
        return item->name;
    }
    return std::nullopt;
}

// On input *inOut holds the attributes asked for; on success it keeps those of them that the item
// has. Asking for SFGAO_FOLDER and SFGAO_STREAM on a plain file leaves SFGAO_STREAM. On failure
// *inOut is left as it was.
HRESULT KvAttributesOf(PCIDLIST_ABSOLUTE pidl, SFGAOF* inOut)
{
    if (!inOut)
        return E_POINTER;
    const auto item = kvResolveItem(pidl);
    if (!item)
        return E_INVALIDARG;
    const SFGAOF asked = *inOut;
    SFGAOF has = 0;
    switch (item->kind) {
    case CResolvedItem::Kind::Desktop:
        has = SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_FILESYSANCESTOR | SFGAO_STORAGEANCESTOR;
        break;
    case CResolvedItem::Kind::Virtual:
        has = SFGAO_FOLDER;
        if (item->clsid == CLSID_MyComputer)
            has |= SFGAO_HASSUBFOLDER | SFGAO_FILESYSANCESTOR | SFGAO_STORAGEANCESTOR | SFGAO_HASPROPSHEET;
        break;
    case CResolvedItem::Kind::Volume: {
        const auto volume = kvMountedVolume(item->mount);
        if (!volume)
            return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
        // SFGAO_HASSUBFOLDER is claimed without reading the volume, so this answer costs no
        // directory scan.
        has = SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR | SFGAO_STORAGEANCESTOR |
              SFGAO_HASSUBFOLDER | SFGAO_CANLINK | SFGAO_HASPROPSHEET | SFGAO_CANCOPY;
        const DriveType type = volume->driveType;
        if (type == DriveType::Removable || type == DriveType::CdRom || type == DriveType::Floppy)
            has |= SFGAO_REMOVABLE;
        if (CVolumeTable::defaultTable()->isWriteProtected(item->path))
            has |= SFGAO_READONLY;
        else if (::access(item->path.c_str(), W_OK | X_OK) == 0)
            has |= SFGAO_DROPTARGET;
        break;
    }
    case CResolvedItem::Kind::Entry: {
        struct statx st {};
        // AT_SYMLINK_NOFOLLOW describes the link itself, which the link and owner tests below
        // need. AT_STATX_DONT_SYNC accepts cached attributes, sparing a round trip on network file
        // systems.
        if (::statx(AT_FDCWD, item->path.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC,
                    STATX_TYPE | STATX_MODE | STATX_UID, &st) != 0) {
            // errno is saved first because later calls may overwrite it.
            const int err = errno;
            return HRESULT_FROM_WIN32(win32ErrorFromErrno(err, item->path.c_str()));
        }
        const bool isFolder = isFolderEntry(item->path, st);
        const bool isReadOnlyVolume = CVolumeTable::defaultTable()->isWriteProtected(item->path);
        // The mask says whether the attribute is reported at all; without it a clear bit would
        // mean "unknown". A mount root can't be renamed or deleted while mounted, so it loses the
        // move, rename and delete attributes.
        const bool isMountRoot = (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
                                 (st.stx_attributes & STATX_ATTR_MOUNT_ROOT);
        has = SFGAO_FILESYSTEM | SFGAO_CANCOPY | SFGAO_CANLINK | SFGAO_HASPROPSHEET;
        has |= isFolder ? (SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_STORAGEANCESTOR) : SFGAO_STREAM;
        if (!isReadOnlyVolume && !isMountRoot && canChangeEntry(item->path, st))
            has |= SFGAO_CANMOVE | SFGAO_CANRENAME | SFGAO_CANDELETE;
        // This tests the owner's write bit, not the caller's rights: mode 0444 is read-only, while
        // 0644 owned by someone else is not.
        if (isReadOnlyVolume || !(st.stx_mode & S_IWUSR))
            has |= SFGAO_READONLY;
        // access follows links, so a link to a writable folder is a drop target too.
        if (isFolder && !isReadOnlyVolume && ::access(item->path.c_str(), W_OK | X_OK) == 0)
            has |= SFGAO_DROPTARGET;
        if (item->name.front() == '.')
            has |= SFGAO_HIDDEN;
        if (S_ISLNK(st.stx_mode))
            has |= SFGAO_LINK;
        if ((st.stx_attributes_mask & STATX_ATTR_COMPRESSED) && (st.stx_attributes & STATX_ATTR_COMPRESSED))
            has |= SFGAO_COMPRESSED;
        // Finding a sub-folder may read the whole directory, so it is done only on request. On a
        // network volume the answer is yes without looking, which avoids a slow scan.
        if (isFolder && (asked & SFGAO_HASSUBFOLDER)) {
            const auto volume = CVolumeTable::defaultTable()->volumeOf(item->path);
            if ((volume && volume->isNetwork) || hasSubFolder(item->path))
                has |= SFGAO_HASSUBFOLDER;
        }
        break;
    }
    }
    *inOut = asked & has;
    return S_OK;
}

// A folder's name is ignored. For a file, an empty result means the extension is unknown, and the
// caller has to choose its own wording.
std::string KvTypeNameOfName(const std::string& name, bool isFolder)
{
    if (isFolder)
        return fromQString(mimeDatabase().mimeTypeForName(QStringLiteral("inode/directory")).comment());
    const QMimeType type = mimeTypeOfName(name);
    if (type.isDefault())
        return {};
    return fromQString(type.comment());
}

int KvIconIndexOfName(const std::string& name, bool isFolder, bool open)
{
    if (isFolder)
        return open ? kIconIndexFolderOpen : kIconIndexFolder;
    // With only a name there is no mode to check, so a name of unknown type gets the plain file
    // icon, never the program one.
    return fileIconIndex(name, false);
}

std::string KvTypeNameOf(PCIDLIST_ABSOLUTE pidl)
{
    const auto item = kvResolveItem(pidl);
    if (!item)
        return {};
    switch (item->kind) {
    case CResolvedItem::Kind::Desktop:
    case CResolvedItem::Kind::Virtual:
        return "System Folder";
    case CResolvedItem::Kind::Volume: {
        const auto volume = kvMountedVolume(item->mount);
        // An unmounted volume is described as a fixed drive, "Local Disk", whereas KvIconIndexOf
        // answers -1 for it.
        return driveTypeName(volume ? volume->driveType : DriveType::Fixed);
    }
    case CResolvedItem::Kind::Entry: {
        struct statx st {};
        if (::statx(AT_FDCWD, item->path.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, STATX_TYPE, &st) != 0)
            return {};
        return KvTypeNameOfName(item->name, isFolderEntry(item->path, st));
    }
    }
    return {};
}

int KvIconIndexOf(PCIDLIST_ABSOLUTE pidl, bool open)
{
    const auto item = kvResolveItem(pidl);
    if (!item)
        return -1;
    switch (item->kind) {
    case CResolvedItem::Kind::Desktop:
        return kIconIndexDesktop;
    case CResolvedItem::Kind::Virtual:
        return virtualIconIndex(item->clsid);
    case CResolvedItem::Kind::Volume: {
        const auto volume = kvMountedVolume(item->mount);
        return volume ? driveIconIndex(volume->driveType) : -1;
    }
    case CResolvedItem::Kind::Entry: {
        struct statx st {};
        if (::statx(AT_FDCWD, item->path.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, STATX_TYPE | STATX_MODE,
                    &st) != 0)
            return -1;
        // The folder test must precede the link test: a link to a folder gets the folder icon, and
        // links to files as well as dangling ones get the link icon.
        if (isFolderEntry(item->path, st))
            return open ? kIconIndexFolderOpen : kIconIndexFolder;
        if (S_ISLNK(st.stx_mode))
            return kIconIndexLink;
        // The execute bit is considered for regular files only, since on other kinds of entry it
        // doesn't mark a program.
        return fileIconIndex(item->name, S_ISREG(st.stx_mode) && (st.stx_mode & S_IXUSR));
    }
    }
    return -1;
}
