// CFileSystem: path text, comparisons, roots and the special and product folders.
#include "CFileSystem.h"

#include <KnownFolders.h>
#include <PathRules.h>
#include <TextConv.h>
#include <Volumes.h>
#include <Win32Error.h>
#include <shared/OmnivellDiagnostics.h>
#include <shared/OmnivellPaths.h>

#include <QStandardPaths>

#include <array>
#include <utility>

namespace {

// The position of the extension's dot in path, npos when it has none.
std::size_t extensionDot(const std::string& path)
{
    // The dot counts only when it lies after the last slash, so a dot in a folder name is not
    // mistaken for an extension: in "/a.b/c" the slash is at 4 and the dot at 2, which gives npos.
    // A name that starts with its only dot is all extension: "/x/.conf" gives 3, the position
    // right after the slash.
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string::npos;
    return dot;
}

// Only a is folded to lower case, so b must already be lower case or it can never match. The names
// in kSpecialFolders keep to that rule.
bool asciiEqualNoCase(std::u16string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i];
        if (x >= u'A' && x <= u'Z')
            x = char16_t(x - u'A' + u'a');
        // The cast to unsigned char keeps a byte above 0x7F from being sign-extended when it is
        // widened to char16_t.
        if (x != char16_t(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// The special-folder names scripts use (their spelling is the interface's, "misic" too).
constexpr std::array<std::pair<const char*, int>, 14> kSpecialFolders = {{
    {"user", CSIDL_PROFILE},
    {"windows", CSIDL_WINDOWS},
    {"system", CSIDL_SYSTEM},
    {"startup", CSIDL_STARTUP},
    {"programs", CSIDL_PROGRAMS},
    {"startmenu", CSIDL_STARTMENU},
    {"program files", CSIDL_PROGRAM_FILES},
    {"documents", CSIDL_PERSONAL},
    {"pictures", CSIDL_MYPICTURES},
    {"movies", CSIDL_MYVIDEO},
    {"misic", CSIDL_MYMUSIC},
    {"local data", CSIDL_LOCAL_APPDATA},
    {"desktop", CSIDL_DESKTOPDIRECTORY},
    {"data", CSIDL_APPDATA},
}};

// The three data-folder methods below share this helper and differ only in csidl and defaultUser.
// A null extensionName is passed on as an empty one, so scripts may leave it out.
HRESULT productFolder(int csidl, BSTR extensionName, BSTR* folder, bool defaultUser)
{
    if (!folder)
        return E_POINTER;
    return GetProductDataFolder(csidl, extensionName ? extensionName : u"", folder, defaultUser);
}

// True when path (with or without its trailing "/") is the mount point of its volume.
bool isVolumeRoot(const std::string& path, CVolumeInfo* volume)
{
    // The separator is removed first because the comparison with mountPoint is exact text:
    // "/mnt/disk/" has to become "/mnt/disk" to equal the mount point. A relative path is refused
    // before the volume table is asked.
    std::string folder = path;
    PathRules::removeTrailingSeparator(folder);
    if (folder.empty() || folder.front() != '/')
        return false;
    // volumeOf is asked for the volume that holds the folder, so finding one is not enough. With a
    // volume mounted at "/mnt/disk", the path "/mnt/disk/a" also belongs to it, but its text
    // differs from the mount point and the answer is false.
    const std::optional<CVolumeInfo> info = CVolumeTable::defaultTable()->volumeOf(folder);
    if (!info || info->mountPoint != folder)
        return false;
    // The volume is filled in only when the answer is true, so a caller must test the result
    // before it reads the fields, as PathIsDrive does with its && chain.
    if (volume)
        *volume = *info;
    return true;
}

} // namespace

// The result is cleared before the join, so a refused path leaves null there and not an old
// pointer.
HRESULT CFileSystem::PathAppend(BSTR path, BSTR app, BSTR* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!path || !app || !result)
            return E_POINTER;
        *result = nullptr;
        std::string joined = KvBstrToUtf8(path);
        if (!AppendPath(joined, KvBstrToUtf8(app)))
            return ReportWin32Error(ERROR_FILENAME_EXCED_RANGE); // too long is refused, never cut
        return KvFileSystemCopyOut(joined, result);
    });
}

HRESULT CFileSystem::PathGetFilename(BSTR path, BSTR* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!path || !result)
            return E_POINTER;
        return KvFileSystemCopyOut(PathFileName(KvBstrToUtf8(path)), result);
    });
}

// StripFileName edits its argument in place, so it works on a local UTF-8 copy and the caller's
// BSTR stays as it was.
HRESULT CFileSystem::PathRemoveFileSpec(BSTR path, BSTR* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!path || !result)
            return E_POINTER;
        std::string folder = KvBstrToUtf8(path);
        StripFileName(folder);
        return KvFileSystemCopyOut(folder, result);
    });
}

// The extension is returned with its dot, "/a/b.txt" giving ".txt", and a path without one gives
// an empty text and not an error. Together with PathRemoveExtension it splits a path at the same
// dot, so the two results joined give the path again.
HRESULT CFileSystem::PathGetExtension(BSTR path, BSTR* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!path || !result)
            return E_POINTER;
        const std::string text = KvBstrToUtf8(path);
        const std::size_t dot = extensionDot(text);
        return KvFileSystemCopyOut(dot == std::string::npos ? std::string() : text.substr(dot), result);
    });
}

HRESULT CFileSystem::PathRemoveExtension(BSTR path, BSTR* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!path || !result)
            return E_POINTER;
        const std::string text = KvBstrToUtf8(path);
        const std::size_t dot = extensionDot(text);
        return KvFileSystemCopyOut(dot == std::string::npos ? text : text.substr(0, dot), result);
    });
}

// The question concerns mount points, so a folder such as "/mnt/disk" can be a root as well. A
// path that is no root is a normal VARIANT_FALSE with S_OK.
HRESULT CFileSystem::PathIsRoot(BSTR path, VARIANT_BOOL* isRoot) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!path || !isRoot)
            return E_POINTER;
        *isRoot = isVolumeRoot(KvBstrToUtf8(path), nullptr) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}

// This is stricter than PathIsRoot: the path must be a mount point and its volume must also have a
// known drive type.
HRESULT CFileSystem::PathIsDrive(BSTR path, VARIANT_BOOL* isDrive) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!path || !isDrive)
            return E_POINTER;
        CVolumeInfo volume;
        const bool isDriveRoot = isVolumeRoot(KvBstrToUtf8(path), &volume) && volume.driveType != DriveType::Unknown &&
                                 volume.driveType != DriveType::NoRootDir;
        *isDrive = isDriveRoot ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}

HRESULT CFileSystem::PathIsPrefix(BSTR left, BSTR right, VARIANT_BOOL* isPrefix) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!left || !right || !isPrefix)
            return E_POINTER;
        *isPrefix = IsPathPrefix(KvBstrToUtf8(left), KvBstrToUtf8(right)) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}

// The order is -1, 0 or 1. Both sides pass through CanonicalizePath and lose a trailing separator,
// so "/a/" and "/a" compare as 0. A folder comes before what it contains: "/a" against "/a/b"
// gives -1 and the reverse gives 1. Unrelated paths are ordered by their UTF-8 bytes, not by the
// rules of a language.
HRESULT CFileSystem::PathCompare(BSTR left, BSTR right, LONG* order) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!left || !right || !order)
            return E_POINTER;
        const std::string a = CanonicalizePath(KvBstrToUtf8(left)), b = CanonicalizePath(KvBstrToUtf8(right));
        std::string x = a, y = b;
        PathRules::removeTrailingSeparator(x);
        PathRules::removeTrailingSeparator(y);
        if (x == y)
            *order = 0;
        else if (IsPathPrefix(x, y))
            *order = -1;
        else if (IsPathPrefix(y, x))
            *order = 1;
        else
            *order = x.compare(y) < 0 ? -1 : 1;
        return S_OK;
    });
}

// The text returned is the canonical form that PathCompare works on, so it can serve as a key for
// a path. No new name is made up and no file is created.
HRESULT CFileSystem::MakeUniqPath(BSTR path, BSTR* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!path || !result)
            return E_POINTER;
        return KvFileSystemCopyOut(CanonicalizePath(KvBstrToUtf8(path)), result);
    });
}

HRESULT CFileSystem::GetDataFolder(BSTR extensionName, BSTR* folder) noexcept
{
    return KvComCall([&]() -> HRESULT {
        return productFolder(CSIDL_LOCAL_APPDATA, extensionName, folder, false);
    });
}

HRESULT CFileSystem::GetCommonDataFolder(BSTR extensionName, BSTR* folder) noexcept
{
    return KvComCall([&]() -> HRESULT {
        return productFolder(CSIDL_COMMON_APPDATA, extensionName, folder, false);
    });
}

// The base folder is the same as in GetDataFolder; only the last argument changes, which asks for
// the default user's folder.
HRESULT CFileSystem::GetDefaultDataFolder(BSTR extensionName, BSTR* folder) noexcept
{
    return KvComCall([&]() -> HRESULT {
        return productFolder(CSIDL_LOCAL_APPDATA, extensionName, folder, true);
    });
}

// The text comes from a member of this object, so the call does not look the folder up again.
HRESULT CFileSystem::get_tempFolder(BSTR* folder) noexcept
{
    return KvComCall([&] { return KvFileSystemCopyOut(m_tempFolder, folder); });
}

HRESULT CFileSystem::get_documentsFolder(BSTR* folder) noexcept
{
    return KvComCall([&] { return GetShellFolderBstr(CSIDL_PERSONAL, folder, false); });
}

HRESULT CFileSystem::get_systemFolder(BSTR* folder) noexcept
{
    return KvComCall([&] { return KvFileSystemCopyOut(m_systemFolder, folder); });
}

// Both flags count as set only when they equal VARIANT_TRUE, which is -1. A caller that passes 1
// gets the answer for false. The same holds for the two methods that follow.
HRESULT CFileSystem::GetStartMenuPath(VARIANT_BOOL defUser, VARIANT_BOOL allUsers, BSTR* folder) noexcept
{
    return KvComCall([&]() -> HRESULT {
        return GetShellFolderBstr(allUsers == VARIANT_TRUE ? CSIDL_COMMON_STARTMENU : CSIDL_STARTMENU, folder,
                                  defUser == VARIANT_TRUE);
    });
}

HRESULT CFileSystem::GetStartMenuProgramsPath(VARIANT_BOOL defUser, VARIANT_BOOL allUsers, BSTR* folder) noexcept
{
    return KvComCall([&]() -> HRESULT {
        return GetShellFolderBstr(allUsers == VARIANT_TRUE ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS, folder,
                                  defUser == VARIANT_TRUE);
    });
}

HRESULT CFileSystem::GetStartupProgramsPath(VARIANT_BOOL defUser, VARIANT_BOOL allUsers, BSTR* folder) noexcept
{
    return KvComCall([&]() -> HRESULT {
        return GetShellFolderBstr(allUsers == VARIANT_TRUE ? CSIDL_COMMON_STARTUP : CSIDL_STARTUP, folder,
                                  defUser == VARIANT_TRUE);
    });
}

// The whole name must match, without regard to ASCII case, so "Local Data" finds "local data" but
// "local" finds nothing. The lookup stops at the first match, so a name added twice to the table
// would use its first entry.
HRESULT CFileSystem::GetSpecialFolder(BSTR folderName, BSTR* folder) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!folder)
            return E_POINTER;
        *folder = nullptr;
        // A null name and an empty one are both refused here, before the name is read in the loop.
        if (!folderName || !*folderName)
            return E_INVALIDARG;
        for (const auto& [name, csidl] : kSpecialFolders)
            if (asciiEqualNoCase(KvBstrView(folderName), name))
                return GetShellFolderBstr(csidl, folder, false);
        // An unknown name is an error, and the folder stays null as set above.
        return E_INVALIDARG;
    });
}

// The folder of all profiles is taken to be the parent of the current home folder: "/home/user/"
// loses its separator and gives "/home". When no parent comes out, "/home" is the answer.
HRESULT CFileSystem::GetProfilesDirectory(BSTR* folder) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!folder)
            return E_POINTER;
        std::string home = homeFolder();
        PathRules::removeTrailingSeparator(home);
        std::string profiles = PathRules::containingFolder(home);
        return KvFileSystemCopyOut(profiles.empty() ? "/home" : profiles, folder);
    });
}

HRESULT CFileSystem::GetPublicFolder(BSTR* folder) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!folder)
            return E_POINTER;
        // The location is asked from Qt once and then kept, so a later change of the user's folder
        // settings is not seen by this object. An empty answer is kept as well, because the test
        // is whether a value was stored and not whether it has text.
        if (!m_publicFolder)
            m_publicFolder = fromQString(QStandardPaths::writableLocation(QStandardPaths::PublicShareLocation));
        return KvFileSystemCopyOut(*m_publicFolder, folder);
    });
}
