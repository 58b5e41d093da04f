// CProductFolder: the checks, the manifest walk and the marked tree's removal.
#include "CProductFolder.h"

#include <FileRead.h>
#include <common/TextLines.h>
#include <KnownFolders.h>
#include <PathRules.h>
#include <Win32Error.h>
#include <shared/OmnivellPaths.h>
#include <shell/FileTree.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Deletes a previous installation's folder only as far as the folder itself proves ownership.
// CProductFolder::remove brings the path into canonical form, turns away protected places and
// links, then opens the folder and looks for proof: a manifest leads to parseManifest and
// removeByManifest, and failing that a marker leads to the removal of the whole tree. Manifest
// entries are reached through folder descriptors, one component at a time, so that a link on the
// way cannot lead the deletion elsewhere. This table is matched by whole path, so "/opt" is
// protected but "/opt/Korvane" is not.
constexpr const char* kSystemFolders[] = {
    "/", "/bin", "/boot", "/dev", "/etc", "/home", "/lib", "/lib32", "/lib64", "/libx32", "/media", "/mnt", "/opt",
    "/proc", "/root", "/run", "/sbin", "/srv", "/sys", "/tmp", "/usr", "/usr/bin", "/usr/include", "/usr/lib",
    "/usr/lib32", "/usr/lib64", "/usr/libexec", "/usr/local", "/usr/local/bin", "/usr/local/lib", "/usr/local/share",
    "/usr/sbin", "/usr/share", "/usr/src", "/var", "/var/cache", "/var/lib", "/var/log", "/var/tmp"};

// The size check keeps the root as "/", which the table of system folders must still match;
// "/opt/x//" becomes "/opt/x".
std::string withoutTrailingSeparator(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

constexpr std::size_t kManifestCap = 4u << 20; // a manifest of ours is far smaller

// A link with the right name does not count, and a name that cannot be examined counts as absent.
bool isRegularFileNoFollow(int dirFd, const char* name)
{
    struct stat info {};
    return ::fstatat(dirFd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
}

// For "a/b" the first round cuts "a" at 1, the second finds no slash and cuts "b" at the size 3,
// and start 4 ends the loop. Empty text yields one empty part, so the result is never empty and
// back() is valid; "a//b" keeps its empty middle part, which parseManifest relies on to refuse it.
std::vector<std::string> splitComponents(const std::string& relative)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= relative.size()) {
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        parts.push_back(relative.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Opens the folders of an entry below base one by one without following a link; -1 when one is not a plain folder.
CUniqueFd openEntryFolder(int baseFd, const std::vector<std::string>& parts)
{
    // Starting from a duplicate lets the result be closed without closing the caller's descriptor,
    // also when the entry has no folder part. O_NOFOLLOW guards just the last component of a path,
    // hence one openat for each folder.
    CUniqueFd current(::fcntl(baseFd, F_DUPFD_CLOEXEC, 0));
    for (std::size_t i = 0; i + 1 < parts.size() && current; ++i)
        current = CUniqueFd(::openat(current.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    return current;
}

CProductFolder::Result failed(DWORD code, std::string reason)
{
    return CProductFolder::Result{CProductFolder::Outcome::Failed, std::move(reason), code};
}

CProductFolder::Result refused(std::string reason)
{
    return CProductFolder::Result{CProductFolder::Outcome::Refused, std::move(reason), 0};
}

// Goes on after a failure and reports the first error at the end, so one stubborn file does not
// keep the others in place.
CProductFolder::Result removeByManifest(int folderFd, const std::string& folder, const std::vector<std::string>& entries)
{
    DWORD firstError = 0;
    std::set<std::string> parents; // folders the entries leave behind, emptied deepest first
    for (const std::string& entry : entries) {
        const std::vector<std::string> parts = splitComponents(entry);
        const CUniqueFd parent = openEntryFolder(folderFd, parts);
        if (!parent) {
            // A missing folder means the entry is already gone and is no error; a link or a file
            // in the folder's place is recorded.
            if (errno != ENOENT && !firstError)
                firstError = win32ErrorFromErrno(errno);
            continue;
        }
        struct stat info {};
        const char* name = parts.back().c_str();
        if (::fstatat(parent.get(), name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // already gone
        if (S_ISDIR(info.st_mode))
            continue; // the manifest names files; a folder goes only when it is left empty
        if (::unlinkat(parent.get(), name, 0) != 0 && !firstError)
            firstError = win32ErrorFromErrno(errno);
        // Collects each folder above the entry: "bin/x64/a.dll" adds "bin/x64" and then "bin". The
        // product folder itself is not among them and is handled last.
        std::string above = entry;
        for (std::size_t slash = above.rfind('/'); slash != std::string::npos; slash = above.rfind('/')) {
            above.resize(slash);
            parents.insert(above);
        }
    }
    // longer paths first: a folder's sub-folders go before it
    std::vector<std::string> ordered(parents.begin(), parents.end());
    // A sub-folder's path is longer than its parent's, so "bin/x64" goes before "bin"; paths of
    // equal length cannot contain one another.
    std::sort(ordered.begin(), ordered.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() > b.size() : a > b;
    });
    for (const std::string& sub : ordered) {
        const std::vector<std::string> parts = splitComponents(sub);
        const CUniqueFd parent = openEntryFolder(folderFd, parts);
        if (parent)
            ::unlinkat(parent.get(), parts.back().c_str(), AT_REMOVEDIR); // kept when something else is inside
    }
    ::unlinkat(folderFd, CProductFolder::kManifestName, 0);
    ::unlinkat(folderFd, CProductFolder::kMarkerName, 0);
    // A folder that still holds other files is the expected end here, not a failure; POSIX allows
    // either ENOTEMPTY or EEXIST for it.
    if (::rmdir(folder.c_str()) != 0 && errno != ENOTEMPTY && errno != EEXIST && !firstError)
        firstError = win32ErrorFromErrno(errno);
    if (firstError)
        return failed(firstError, "a file of the manifest could not be removed");
    return CProductFolder::Result{CProductFolder::Outcome::Removed, "the files of its manifest", 0};
}

} // namespace

// One bad line rejects the whole manifest, and remove deletes nothing until parsing has succeeded.
// A header with no entries is valid and gives an empty list, which differs from nullopt.
std::optional<std::vector<std::string>> CProductFolder::parseManifest(std::string_view bytes)
{
    std::vector<std::string> entries;
    bool isHeaderSeen = false;
    for (const std::string_view line : splitTextLines(bytes)) {
        if (!isHeaderSeen) {
            if (line != kManifestHeader)
                return std::nullopt;
            isHeaderSeen = true;
            continue;
        }
        if (line.empty())
            continue;
        // The system calls take C strings, so a NUL would cut the name short and another file than
        // the one checked would be deleted.
        if (line.front() == '/' || line.find('\0') != std::string_view::npos)
            return std::nullopt;
        const std::string text(line);
        // Checked by component, so "bin/../x" is refused while a name such as "a..b" passes.
        for (const std::string& part : splitComponents(text))
            if (part.empty() || part == "." || part == "..")
                return std::nullopt;
        entries.push_back(text);
    }
    if (!isHeaderSeen)
        return std::nullopt;
    return entries;
}

bool CProductFolder::isProtected(const std::string& folder)
{
    if (folder.empty() || folder.front() != '/')
        return true;
    for (const char* system : kSystemFolders)
        if (folder == system)
            return true;
    for (const std::string& personal : {homeFolder(), knownFolderPath(KnownFolder::LocalAppData),
                                        knownFolderPath(KnownFolder::RoamingAppData)}) {
        // Brought into the same form as the folder, since the comparison is by path text. With the
        // home folder "/home/u", both "/home" and "/home/u" are protected, but "/home/u/Korvane"
        // is not.
        const std::string own = withoutTrailingSeparator(CanonicalizePath(personal));
        if (!own.empty() && IsPathPrefix(folder, own))
            return true; // the folder itself or one above it
    }
    return false;
}

CProductFolder::Result CProductFolder::remove(const std::string& given)
{
    if (given.empty() || given.front() != '/')
        return refused("not an absolute path");
    const std::string folder = withoutTrailingSeparator(CanonicalizePath(given));
    if (isProtected(folder))
        return refused("a system, home or data folder");
    struct stat info {};
    // lstat describes a link itself, not its target, which the link check below needs.
    if (::lstat(folder.c_str(), &info) != 0)
        return failed(win32ErrorFromErrno(errno), "the folder cannot be read");
    if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode))
        return refused("not a folder (a link is not followed)");
    // O_NOFOLLOW repeats the link check at the moment of opening, in case the path changed after
    // lstat.
    const CUniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folderFd)
        return failed(win32ErrorFromErrno(errno), "the folder cannot be opened");
    // The manifest comes before the marker: a folder with both loses just the listed files, and a
    // manifest that is unreadable or refused ends the call instead of falling back to removing the
    // whole tree.
    if (isRegularFileNoFollow(folderFd.get(), kManifestName)) {
        const CUniqueFd manifest(::openat(folderFd.get(), kManifestName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        const std::optional<std::string> bytes =
            manifest ? readDescriptorBytes(manifest.get(), kManifestCap) : std::nullopt;
        if (!bytes)
            return failed(win32ErrorFromErrno(errno), "the manifest cannot be read");
        const std::optional<std::vector<std::string>> entries = parseManifest(*bytes);
        if (!entries)
            return refused("its manifest is not one of ours");
        return removeByManifest(folderFd.get(), folder, *entries);
    }
    if (isRegularFileNoFollow(folderFd.get(), kMarkerName)) {
        const CFileTreeResult result = KvRemoveTree(folder);
        if (!result.isOk())
            return failed(result.error, "could not remove " + result.failedPath);
        return Result{Outcome::Removed, "the marked folder", 0};
    }
    return refused("neither the product's manifest nor its marker is there");
}
