// SystemTools: registry templates, defaults, $PATH lookup and posix_spawnp.
#include "SystemTools.h"

#include "RegistryKey.h"
#include "Registry.h"
#include "Spawn.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

constexpr const char* kToolsKey = "SOFTWARE\\Velmora\\Korvane\\Tools";

std::optional<std::string> readToolValue(const char* name) {
    CRegistryKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kToolsKey, 0, KEY_READ, key.out()) != ERROR_SUCCESS)
        return std::nullopt;
    std::optional<std::string> result;
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(key.get(), name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0) {
        std::string data(size, '\0');
        if (RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<LPBYTE>(data.data()), &size) == ERROR_SUCCESS) {
            data.resize(data.find('\0') == std::string::npos ? size : data.find('\0'));
            result = data;
        }
    }
    return result;
}

bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

class CSpawnRunner : public ISystemToolRunner {
public:
    bool run(const std::vector<std::string>& argv) override {
        if (argv.empty() || argv[0].empty())
            return false;
        const std::optional<KvChild> child = spawnProgram(argv);
        if (!child)
            return false;
        reapInBackground(child->pid); // the tool lives on after we return
        return true;
    }
};

} // namespace

ISystemToolRunner& defaultSystemToolRunner() {
    static CSpawnRunner runner; // process-wide, stateless
    return runner;
}

const char* CSystemTools::valueName(SystemTool tool) {
    switch (tool) {
    case SystemTool::DiskCleanup: return "DiskCleanup";
    case SystemTool::Programs: return "Programs";
    case SystemTool::DriveTools: return "DriveTools";
    }
    return "";
}

std::vector<std::string> CSystemTools::splitTemplate(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

bool CSystemTools::isInstalled(const std::string& program) {
    if (program.empty())
        return false;
    if (program.find('/') != std::string::npos)
        return program[0] == '/' && isExecutableFile(program);
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const std::size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        if (!folder.empty() && isExecutableFile(std::string(folder) + "/" + program))
            return true;
        if (colon == std::string_view::npos)
            return false;
        rest.remove_prefix(colon + 1);
    }
}

std::optional<std::vector<std::string>> CSystemTools::commandTemplate(SystemTool tool) {
    if (const std::optional<std::string> configured = readToolValue(valueName(tool))) {
        std::vector<std::string> words = splitTemplate(*configured);
        // a configured command that cannot run disables the tool; no silent fallback
        if (words.empty() || !isInstalled(words[0]))
            return std::nullopt;
        return words;
    }
    std::vector<const char*> defaults;
    switch (tool) {
    case SystemTool::DiskCleanup: defaults = {"bleachbit"}; break;
    case SystemTool::Programs: defaults = {"gnome-software", "plasma-discover"}; break;
    case SystemTool::DriveTools: defaults = {"gnome-disks"}; break;
    }
    for (const char* program : defaults)
        if (isInstalled(program))
            return std::vector<std::string>{program};
    return std::nullopt;
}

std::optional<std::vector<std::string>> CSystemTools::command(SystemTool tool, const std::string& mountPath) {
    std::optional<std::vector<std::string>> words = commandTemplate(tool);
    if (!words)
        return std::nullopt;
    for (std::string& word : *words) {
        std::string out;
        for (std::size_t i = 0; i < word.size(); ++i) {
            if (word[i] == '%' && i + 1 < word.size() && word[i + 1] == 'p') {
                out += mountPath;
                ++i;
            } else {
                out += word[i];
            }
        }
        word = out;
    }
    return words;
}

bool CSystemTools::run(SystemTool tool, const std::string& mountPath, ISystemToolRunner& runner) {
    const std::optional<std::vector<std::string>> argv = command(tool, mountPath);
    return argv && runner.run(*argv);
}
