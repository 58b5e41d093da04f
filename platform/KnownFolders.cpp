/*
 * Turns a folder kind, a code address or the current user into a path, asking the environment
 * first where a variable applies and then the password database, Qt, /proc or the dynamic loader.
 * The lookups return strings in which empty means not found, and the public ones except homeFolder
 * record a last error on that path. Some kinds are built from others, so an override of a base
 * folder carries through to them. Only runtimeFolder creates anything, and it checks the result
 * before handing it out.
 */
#include "KnownFolders.h"

#include "PathRules.h"
#include "TextConv.h"
#include "Win32Error.h"

#include <QStandardPaths>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// An absolute value of `name`, or nullopt (unset, empty or relative).
std::optional<std::string> _absoluteEnv(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || value[0] != '/')
        return std::nullopt;
    std::string path(value);
    // The size test keeps the root folder: "/data//" becomes "/data", while "/" stays as it is.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string _realPath(const char* path)
{
    struct Free {
        void operator()(char* p) const noexcept { std::free(p); }
    };
    // With a null buffer realpath allocates the result with malloc, so it has to go back through
    // free, not delete.
    const std::unique_ptr<char, Free> real(::realpath(path, nullptr));
    return real ? std::string(real.get()) : std::string();
}

std::string _programFile()
{
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        // readlink neither terminates the text nor reports a cut, so a completely filled buffer
        // may hold a shortened path and is read again at twice the size.
        if (std::size_t(n) < buffer.size())
            return std::string(buffer.data(), std::size_t(n));
        buffer.resize(buffer.size() * 2); // paths are never cut to a fixed length
    }
}

std::string _standardPath(QStandardPaths::StandardLocation location)
{
    return fromQString(QStandardPaths::writableLocation(location));
}

// Passes the path through and touches the last error only when it is empty.
std::string _orSetError(std::string path)
{
    if (path.empty())
        SetLastError(ERROR_PATH_NOT_FOUND);
    return path;
}

} // namespace

std::string homeFolder()
{
    if (auto home = _absoluteEnv("HOME"))
        return *home;
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    // A user without an entry gives result 0 with a null found, hence both tests. pw_dir points
    // into buffer, so it is copied into the returned string before the buffer goes.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

std::string knownFolderPath(KnownFolder folder)
{
    switch (folder) {
    case KnownFolder::LocalAppData:
        if (auto xdg = _absoluteEnv("XDG_DATA_HOME"))
            return *xdg;
        // Without the empty test a missing home would yield "/.local/share" at the file system
        // root.
        return _orSetError(homeFolder().empty() ? std::string() : homeFolder() + "/.local/share");
    case KnownFolder::RoamingAppData:
        if (auto xdg = _absoluteEnv("XDG_CONFIG_HOME"))
            return *xdg;
        return _orSetError(homeFolder().empty() ? std::string() : homeFolder() + "/.config");
    case KnownFolder::CommonAppData:
        if (auto common = _absoluteEnv("KORVANE_COMMON_DATA"))
            return *common;
        return knownFolderPath(KnownFolder::LocalAppData);
    case KnownFolder::Temp:
        if (auto tmp = _absoluteEnv("TMPDIR"))
            return *tmp;
        return "/tmp";
    case KnownFolder::Program:
        return _orSetError(PathRules::containingFolder(_programFile()));
    case KnownFolder::Documents:
        return _orSetError(_standardPath(QStandardPaths::DocumentsLocation));
    case KnownFolder::Pictures:
        return _orSetError(_standardPath(QStandardPaths::PicturesLocation));
    case KnownFolder::Music:
        return _orSetError(_standardPath(QStandardPaths::MusicLocation));
    case KnownFolder::Desktop:
        return _orSetError(_standardPath(QStandardPaths::DesktopLocation));
    case KnownFolder::StartMenuPrograms: {
        const std::string base = knownFolderPath(KnownFolder::LocalAppData);
        // An empty base is returned unchanged; the nested call has already set the last error.
        return base.empty() ? base : base + "/applications";
    }
    case KnownFolder::Startup: {
        const std::string base = knownFolderPath(KnownFolder::RoamingAppData);
        return base.empty() ? base : base + "/autostart";
    }
    }
    // Reached only by a value outside the enumerators, since every case returns.
    SetLastError(ERROR_INVALID_PARAMETER);
    return {};
}

std::string libraryFolderOf(const void* address)
{
    Dl_info info {};
    if (!address || ::dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname) {
        SetLastError(ERROR_NOT_FOUND);
        return {};
    }
    // the main program may appear under the name it was started by; /proc knows its real file
    const std::string real = info.dli_fname[0] == '/' ? _realPath(info.dli_fname) : _realPath(_programFile().c_str());
    return _orSetError(PathRules::containingFolder(real));
}

std::optional<std::string> runtimeFolder()
{
    std::string folder;
    struct stat st {};
    const auto xdg = _absoluteEnv("XDG_RUNTIME_DIR");
    if (xdg && ::stat(xdg->c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        folder = *xdg + "/Korvane";
    else
        folder = "/tmp/korvane-" + std::to_string(::getuid());

    // An existing entry is accepted here so that repeated calls succeed; the checks below decide
    // whether it is usable.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        setLastErrorFromErrno(errno, folder.c_str());
        return std::nullopt;
    }
    // lstat: in a shared /tmp someone else may have put a link or a folder there first
    if (::lstat(folder.c_str(), &st) != 0) {
        setLastErrorFromErrno(errno, folder.c_str());
        return std::nullopt;
    }
    // The mask keeps the group and other bits: 0700 leaves 0 and passes, 0750 leaves 050 and is
    // refused.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return std::nullopt;
    }
    return folder;
}
