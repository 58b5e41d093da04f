// OmnivellPaths: path text, folder chains, tree removal and special folders.
#include "OmnivellPaths.h"

#include "OmnivellDiagnostics.h"

#include <AtomicFile.h>
#include <KnownFolders.h>
#include <PathRules.h>
#include <TextConv.h>
#include <Win32Error.h>
#include <shell/FileTree.h>

#include <QStandardPaths>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kMaxPathBytes = PATH_MAX - 1; // the system's limit, terminator excluded

// Takes the error number as a value, so the caller reads errno straight after the failed call and
// no later call can change it before the translation.
HRESULT errnoResult(int err, const std::string& path)
{
    return ReportWin32Error(win32ErrorFromErrno(err, path.c_str()));
}

std::string xdgLocation(QStandardPaths::StandardLocation location)
{
    return fromQString(QStandardPaths::writableLocation(location));
}

} // namespace

bool AppendPath(std::string& path, std::string_view part)
{
    if (!part.empty() && part.front() == '/')
        part.remove_prefix(1);
    // The joined text is built apart and moved in only after the length check, which is how a
    // refused append leaves path as it was.
    std::string joined = PathRules::joinPath(path, part);
    if (joined.size() > kMaxPathBytes) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    path = std::move(joined);
    return true;
}

void AppendSeparator(std::string& path)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
}

// Cuts at the last "/", so "/a/b" gives "/a" and "/a/b/" loses only its separator and gives
// "/a/b". A name without any "/" becomes empty, and "/name" is cut to one character instead of
// none so that it stays absolute.
void StripFileName(std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        path.clear();
        return;
    }
    path.resize(slash == 0 ? 1 : slash);
}

std::string PathFileName(std::string_view path)
{
    if (path.empty())
        return {};
    // The final character is left out of the search so that a closing separator is not taken for
    // the start of the name. For "/" alone nothing is left to search, and the whole path, "/", is
    // returned.
    const std::size_t slash = path.substr(0, path.size() - 1).rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool IsPathPrefix(std::string_view prefix, std::string_view path)
{
    // An empty prefix counts as a folder above nothing; it is settled here and does not reach
    // isSubPath.
    if (prefix.empty())
        return false;
    return PathRules::isSubPath(prefix, path);
}

bool IsRegularFile(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Splits at "/" and keeps the surviving parts as a stack: "/a/./b//../c/" pushes a and b, pops b
// at "..", pushes c and gives "/a/c/". The disk is not consulted, so ".." after a symbolic link
// drops the link's name and does not go to the parent of the link's target.
std::string CanonicalizePath(std::string_view path)
{
    const bool isAbsolute = !path.empty() && path.front() == '/';
    const bool hasTrailing = path.size() > 1 && path.back() == '/';
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (part == "..") {
            // A ".." removes a real name only, never another kept "..": "../../x" stays as it is,
            // while "/../x" becomes "/x" because nothing lies above the root.
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!isAbsolute)
                parts.push_back(part); // a relative path keeps what climbs above it
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string result = isAbsolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            result += '/';
        result += parts[i];
    }
    // With no parts left a separator would be wrong: "a/../" must give the empty string and not
    // "/", which would turn a relative path into the root, and "/" already ends in one.
    if (hasTrailing && !parts.empty())
        result += '/';
    return result;
}

// Per-user folders are created when missing, the fixed system folders are only looked up. An
// unmapped csidl leaves path empty, while a failed lookup or creation leaves the full folder name
// in it.
HRESULT GetShellFolderPath(int csidl, std::string& path, bool /*defaultUser*/)
{
    path.clear();
    bool isSystemFolder = false; // exists or not: never made here
    switch (csidl) {
    case CSIDL_PROGRAMS:
    case CSIDL_STARTMENU: path = knownFolderPath(KnownFolder::StartMenuPrograms); break;
    case CSIDL_PERSONAL: path = knownFolderPath(KnownFolder::Documents); break;
    case CSIDL_STARTUP: path = knownFolderPath(KnownFolder::Startup); break;
    case CSIDL_MYMUSIC: path = knownFolderPath(KnownFolder::Music); break;
    case CSIDL_MYVIDEO: path = xdgLocation(QStandardPaths::MoviesLocation); break;
    case CSIDL_DESKTOPDIRECTORY: path = knownFolderPath(KnownFolder::Desktop); break;
    case CSIDL_COMMON_STARTMENU:
    case CSIDL_COMMON_PROGRAMS: path = "/usr/local/share/applications"; isSystemFolder = true; break;
    case CSIDL_COMMON_STARTUP: path = "/etc/xdg/autostart"; isSystemFolder = true; break;
    case CSIDL_APPDATA: path = knownFolderPath(KnownFolder::RoamingAppData); break;
    case CSIDL_LOCAL_APPDATA: path = knownFolderPath(KnownFolder::LocalAppData); break;
    case CSIDL_COMMON_APPDATA: path = knownFolderPath(KnownFolder::CommonAppData); break;
    case CSIDL_WINDOWS: path = "/usr"; isSystemFolder = true; break;
    case CSIDL_SYSTEM: path = "/usr/bin"; isSystemFolder = true; break;
    case CSIDL_PROGRAM_FILES: path = "/opt"; isSystemFolder = true; break;
    case CSIDL_MYPICTURES: path = knownFolderPath(KnownFolder::Pictures); break;
    case CSIDL_PROFILE: path = homeFolder(); break;
    default: return E_INVALIDARG;
    }
    if (path.empty())
        return ReportWin32Error(ERROR_PATH_NOT_FOUND);
    if (isSystemFolder) {
        struct stat info {};
        // Only existence is checked, so a system without /etc/xdg/autostart, for example, gets the
        // error of stat and no new folder.
        if (::stat(path.c_str(), &info) != 0)
            return errnoResult(errno, path);
        return S_OK;
    }
    // CreateDirectoryTree cuts its argument at the part that failed; the copy keeps the caller's
    // path whole.
    std::string made = path;
    return CreateDirectoryTree(made);
}

// Once out has passed its check it is set to null before any work, so it holds either a new
// string, which the caller frees, or null.
HRESULT GetShellFolderBstr(int csidl, BSTR* out, bool defaultUser)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    std::string path;
    const HRESULT hr = GetShellFolderPath(csidl, path, defaultUser);
    if (FAILED(hr))
        return hr;
    *out = KvBstrFromUtf8(path);
    return *out ? S_OK : E_OUTOFMEMORY;
}

namespace {

// The special folder + "/" + product (+ "/" + subFolder), each level made.
HRESULT s_dataFolderOf(const char* product, int csidl, const OLECHAR* subFolder, BSTR* out, bool defaultUser)
{
    // A null subFolder is refused, and *out is then not touched; an empty one is valid and asks
    // for the product folder itself.
    if (!subFolder || !out)
        return E_POINTER;
    *out = nullptr;
    std::string path;
    HRESULT hr = GetShellFolderPath(csidl, path, defaultUser);
    if (FAILED(hr))
        return hr;
    if (!AppendPath(path, product))
        return ReportWin32Error(ERROR_FILENAME_EXCED_RANGE);
    // The last error is read at once, before another call can replace it.
    if (!makeDataFolder(path))
        return ReportWin32Error(GetLastError());
    const std::string sub = KvBstrToUtf8(const_cast<BSTR>(subFolder));
    if (!sub.empty()) {
        // The sub-folder may have several levels and one leading "/": "a/b" and "/a/b" both end up
        // as a and then b below the product folder.
        if (!AppendPath(path, sub))
            return ReportWin32Error(ERROR_FILENAME_EXCED_RANGE);
        std::string chain = path;
        hr = CreateDirectoryTree(chain);
        if (FAILED(hr))
            return hr;
    }
    *out = KvBstrFromUtf8(path);
    return *out ? S_OK : E_OUTOFMEMORY;
}

} // namespace

HRESULT GetProductDataFolder(int csidl, const OLECHAR* subFolder, BSTR* out, bool defaultUser)
{
    return s_dataFolderOf("Korvane", csidl, subFolder, out, defaultUser);
}

HRESULT GetFrameworkDataFolder(int csidl, const OLECHAR* subFolder, BSTR* out, bool defaultUser)
{
    return s_dataFolderOf("Omnivell", csidl, subFolder, out, defaultUser);
}

// Looks at the owner's write bit alone: mode 0444 becomes 0644, and a file that already has the
// bit is left without a chmod. Both calls follow links, so for a symbolic link the target is
// changed.
HRESULT ClearReadOnlyAttribute(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return errnoResult(errno, path);
    if (info.st_mode & S_IWUSR)
        return S_OK;
    if (::chmod(path.c_str(), info.st_mode | S_IWUSR) != 0)
        return errnoResult(errno, path);
    return S_OK;
}

// Makes the prefixes from the top down: "/a/b" tries "/a", then "/a/b". Empty parts from "//" or a
// trailing "/" are skipped, and an empty path succeeds without making anything. Folders made
// before a failure stay. An over-long path is refused before the first mkdir and is not cut.
HRESULT CreateDirectoryTree(std::string& path)
{
    if (path.size() > kMaxPathBytes)
        return ReportWin32Error(ERROR_FILENAME_EXCED_RANGE);
    std::size_t position = path.empty() || path.front() != '/' ? 0 : 1;
    while (position <= path.size()) {
        std::size_t end = path.find('/', position);
        if (end == std::string::npos)
            end = path.size();
        if (end > position) {
            const std::string prefix = path.substr(0, end);
            // The folder is made first and examined only on EEXIST, so another process creating it
            // at the same moment does no harm.
            int err = ::mkdir(prefix.c_str(), 0777) == 0 ? 0 : errno;
            if (err == EEXIST) {
                struct stat info {};
                // Something of that name is there already. stat follows links, so a link to a
                // folder serves as a level of the chain, while a file in the way becomes ENOTDIR.
                err = ::stat(prefix.c_str(), &info) != 0 ? errno : S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
            }
            if (err != 0) {
                const HRESULT hr = err == ENOTDIR ? ReportWin32Error(ERROR_DIRECTORY) : errnoResult(err, prefix);
                path = prefix; // the caller sees where it stopped
                DebugLog("DBG: FAILED to create directory: %s: %s", path.c_str(),
                         GetSystemErrorText(DWORD(hr)).GetString());
                return hr;
            }
        }
        position = end + 1;
    }
    return S_OK;
}

// For callers that need no answer about where the creation stopped: the cut falls on the copy.
HRESULT EnsureDirectoryExists(const std::string& path)
{
    std::string copy = path;
    return CreateDirectoryTree(copy);
}

HRESULT DeleteDirectoryTree(const std::string& path, bool clearReadOnly)
{
    // Must come before the test of the first character below, since an empty string has none.
    if (path.empty())
        return ReportWin32Error(ERROR_PATH_NOT_FOUND);
    std::string folder = path;
    PathRules::removeTrailingSeparator(folder);
    if (folder.front() != '/') {
        std::error_code failure;
        // The walk is given an absolute path, so "x/y" with "/home" as current folder becomes
        // "/home/x/y". The error_code form reports a current folder that cannot be read as a
        // result instead of throwing.
        const std::string here = std::filesystem::current_path(failure).string();
        if (failure)
            return errnoResult(failure.value(), folder);
        folder = PathRules::joinPath(here, folder);
    }
    // the shell's walk, stopping where this contract stops
    KvRemoveTreeRules rules;
    rules.isStoppedByFailure = true;
    rules.isFolderOnly = true;
    // The sense is reversed: a caller who does not ask for clearing wants read-only entries kept.
    rules.keepsReadOnly = !clearReadOnly;
    rules.mountRootError = ERROR_NOT_SAME_DEVICE;
    const CFileTreeResult result = KvRemoveTree(folder, rules);
    return result.isOk() ? S_OK : ReportWin32Error(result.error);
}
