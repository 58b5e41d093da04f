// CPreviousVersion: the product key's values, the old uninstaller's run and
// the clean-up of a broken installation.
#include "CPreviousVersion.h"

#include "CProductFolder.h"
#include "ChildWait.h"

#include <RegistryKey.h>
#include <common/InstallLog.h>

#include <MessageBoxService.h>
#include <Registry.h>
#include <Spawn.h>

#include <cerrno>
#include <optional>
#include <sys/stat.h>

namespace {

// A string value of the product key; nullopt when it cannot be read.
std::optional<std::string> readString(HKEY key, const char* name, LONG* rc = nullptr)
{
    DWORD type = 0, size = 0;
    LONG answer = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
    std::string value;
    if (answer == ERROR_SUCCESS) {
        // The buffer gets the size from the first query; the second one reports how many bytes it
        // really wrote, and the string is cut to that.
        value.resize(size);
        answer = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(value.data()), &size);
        value.resize(std::min<std::size_t>(size, value.size()));
        // Registry strings normally count their closing NUL: "/opt/k" may arrive as 7 bytes and
        // leaves here as 6. A NUL left in place would end up in the middle of the path when ".bak"
        // is added.
        while (!value.empty() && value.back() == '\0')
            value.pop_back();
    }
    if (rc)
        *rc = answer;
    // Other value types count as unreadable. REG_EXPAND_SZ text is returned as stored, without
    // expanding its variables.
    if (answer != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::nullopt;
    return value;
}

bool isFolder(const std::string& path)
{
    struct stat info {};
    // lstat makes a symbolic link to a folder count as no folder, so removal is not tried on a
    // link.
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void warnBox(const char* caption, const char* text) { KvMessageBox(text, caption, MB_OK | MB_ICONWARNING); }

} // namespace

// True means the way is free for the new version. That holds when the product key cannot be
// opened, when it has no "Uninstaller" value, or when patchPreviousUninstaller has dealt with the
// old version; otherwise the user is told to uninstall by hand and the caller stops.
bool CPreviousVersion::removePrevious()
{
    install_log::write("Checking HKLM\\SOFTWARE\\...");
    CRegistryKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_READ, key.out()) != ERROR_SUCCESS)
        return true;
    install_log::write("Checking Uninstaller key...");
    DWORD type = 0, size = 0;
    // Only "not found" counts as absent; a different error is treated as a version that is still
    // there.
    if (RegQueryValueExA(key.get(), "Uninstaller", nullptr, &type, nullptr, &size) == ERROR_FILE_NOT_FOUND)
        return true;
    install_log::write("Previuous version is still installed -- exiting.");
    if (patchPreviousUninstaller())
        return true;
    warnBox("Korvane",
            "You must uninstall previous version of Korvane before installing the new one.\n\nTo uninstall the "
            "previous version go to Start Menu -> Programs -> Korvane and click \"Korvane Uninstaller\".\n\nAfter "
            "this you may install the new version by running this setup program again.");
    return false;
}

// Tries the old uninstaller first and cleans up by itself only if that program's file is missing
// or the value cannot be read as a string. An uninstaller that exists but cannot be started gives
// false, and nothing is removed.
bool CPreviousVersion::patchPreviousUninstaller()
{
    install_log::write("Check uninstaller bug to patch...");
    install_log::write("Get Uninstaller key value...");
    std::optional<std::string> uninstaller;
    {
        CRegistryKey key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_READ, key.out()) == ERROR_SUCCESS)
            uninstaller = readString(key.get(), "Uninstaller");
    }
    if (uninstaller) {
        install_log::write("Check uninstaller path valid: \"%s\"...", uninstaller->c_str());
        switch (runPreviousUninstaller(*uninstaller)) {
        case RunOutcome::Ran: {
            // gone only when the old uninstaller removed its own value
            CRegistryKey key;
            // The registry decides, not the program's exit status: a missing key or a missing
            // value means the old version is gone.
            if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_READ, key.out()) != ERROR_SUCCESS)
                return true;
            return !readString(key.get(), "Uninstaller").has_value();
        }
        case RunOutcome::CouldNotStart:
            return false;
        case RunOutcome::FileMissing:
            break;
        }
    }
    install_log::write("Gotcha. Uninstaller key is invalid -- do invoke patch.");
    install_log::write("look for .bak file...");
    struct stat info {};
    if (uninstaller && ::lstat((*uninstaller + ".bak").c_str(), &info) == 0)
        install_log::write("Found uninstaller file .bak: it is not run (its origin is unknown)");

    std::optional<std::string> directory;
    {
        CRegistryKey key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_READ, key.out()) == ERROR_SUCCESS)
            directory = readString(key.get(), "Directory");
    }
    // An unreadable "Directory" or one that is not a real folder skips the removal, but the
    // registry values below are still deleted.
    if (directory && isFolder(*directory)) {
        install_log::write("silent remove directory path: \"%s\"...", directory->c_str());
        // CProductFolder may refuse the path; the refusal is logged and the clean-up goes on.
        const CProductFolder::Result result = CProductFolder::remove(*directory);
        if (result.outcome == CProductFolder::Outcome::Refused)
            install_log::write("refused: %s", result.reason.c_str());
        else
            install_log::write("result: 0x%08x", unsigned(result.error));
    }
    install_log::write("silent remove registry keys: Uninstaller, Directory...");
    CRegistryKey key;
    // Write access is needed to delete the values. With "Uninstaller" gone, the next run of setup
    // finds no previous version.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_READ | KEY_WRITE, key.out()) == ERROR_SUCCESS) {
        install_log::write("Delete Uninstaller: 0x%08x", unsigned(RegDeleteValueA(key.get(), "Uninstaller")));
        install_log::write("Delete Directory: 0x%08x", unsigned(RegDeleteValueA(key.get(), "Directory")));
    }
    return true;
}

CPreviousVersion::RunOutcome CPreviousVersion::runPreviousUninstaller(const std::string& path)
{
    struct stat info {};
    // The whole value is taken as one file name, so "/opt/k/uninst -s" is looked up with its " -s"
    // and normally counts as missing. Unlike the lstat checks, stat follows links, so a link to
    // nothing is missing too.
    if (path.empty() || ::stat(path.c_str(), &info) != 0) {
        install_log::write("File not exist(%d): %s", errno, path.c_str());
        return RunOutcome::FileMissing;
    }
    // an absolute path as the whole argument vector: never a shell, never a search of PATH
    std::optional<KvChild> child;
    // The empty path was turned away above, so front() is valid here. A relative path ends as
    // CouldNotStart with EINVAL.
    if (path.front() == '/')
        child = spawnProgram({path});
    else
        errno = EINVAL;
    if (!child) {
        install_log::write("Failed to start uninstaller process(%d): %s", errno, path.c_str());
        warnBox("Free Korvane", "Failed to run Free Korvane uninstaller.");
        return RunOutcome::CouldNotStart;
    }
    // A timeout is also answered with Ran: the box gives the user time to finish the
    // uninstallation, and the caller then looks at the registry to see whether it worked. The old
    // uninstaller is not killed, since it may still be at work.
    if (!waitForChildPumping(child->pid, kUninstallerTimeoutMs)) {
        install_log::write("Failed to wait uninstaller process(%d)", int(ETIMEDOUT));
        warnBox("Free Korvane", "Uninstallation timeout.\nPlease uninstall previous version of Free Korvane and press OK.");
        reapInBackground(child->pid); // it is not waited on again
    }
    return RunOutcome::Ran;
}
