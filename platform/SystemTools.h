// SystemTools: the system tools the program offers (disk clean-up, adding or
// removing programs, a drive's tools) as commands with an argument vector.
// Not a shell: a command is never parsed by one, and a mount path is always
// one argument. Any thread; starting goes through an injectable runner.
//
// Where the commands come from: the value "DiskCleanup", "Programs" or
// "DriveTools" under HKLM\SOFTWARE\Velmora\Korvane\Tools, an argument
// template split into words ("double quotes" group blanks) in which "%p"
// becomes the mount path after the split; without that value the first
// installed default (bleachbit; gnome-software, plasma-discover; gnome-disks).
// A tool whose program is not found (absolute and executable, or on $PATH)
// is not available. The answers are kept until they can have changed ($PATH
// or $KORVANE_REGISTRY_DIR another, an entry coming, going or changing its
// mode in a folder of $PATH, the machine hive's folder or a configured
// program's folder: CFolderChangeFlag), so asking often costs no look at the
// file system.
#pragma once

#include "KvExport.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class SystemTool { DiskCleanup, Programs, DriveTools };

// Starts a program from its argument vector (argv[0] found on $PATH).
class KV_EXPORT ISystemToolRunner {
public:
    virtual ~ISystemToolRunner() = default;
    // True when the program was started.
    virtual bool run(const std::vector<std::string>& argv) = 0;
};

// The platform's spawn (posix_spawnp); the child is reaped in the background.
KV_EXPORT ISystemToolRunner& defaultSystemToolRunner();

class KV_EXPORT CSystemTools {
public:
    // The registry value name of a tool.
    static const char* valueName(SystemTool tool);
    // Words of a template: blanks separate, double quotes group (and are dropped).
    static std::vector<std::string> splitTemplate(std::string_view text);
    // True when the program of argv[0] can be started.
    static bool isInstalled(const std::string& program);
    // The tool's template words, or nullopt when it is not available.
    static std::optional<std::vector<std::string>> commandTemplate(SystemTool tool);
    static bool isAvailable(SystemTool tool) { return commandTemplate(tool).has_value(); }
    // The template with "%p" replaced by mountPath inside each word.
    static std::optional<std::vector<std::string>> command(SystemTool tool, const std::string& mountPath);
    // Starts the tool through the runner; false when unavailable or the start failed.
    static bool run(SystemTool tool, const std::string& mountPath, ISystemToolRunner& runner);
};
