// SystemTools: registry templates, defaults, $PATH lookup kept until it can
// have changed (inotify), and posix_spawnp.
#include "SystemTools.h"

#include "FolderChangeFlag.h"
#include "PathRules.h"
#include "RegistryKey.h"
#include "Registry.h"
#include "Spawn.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <mutex>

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

// $PATH, or the usual folders when it is not set.
std::string_view searchPath() {
    const char* path = std::getenv("PATH");
    return path ? path : "/usr/local/bin:/usr/bin:/bin";
}

// The folders of a search path in their order (empty entries left out).
std::vector<std::string> searchFolders(std::string_view path) {
    std::vector<std::string> folders;
    while (true) {
        const std::size_t colon = path.find(':');
        if (const std::string_view folder = path.substr(0, colon); !folder.empty())
            folders.emplace_back(folder);
        if (colon == std::string_view::npos)
            return folders;
        path.remove_prefix(colon + 1);
    }
}

std::optional<std::string> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// The tool's template as the machine hive and the installed programs make it
// now; the folder of a configured program named by its path is watched.
std::optional<std::vector<std::string>> findTemplate(SystemTool tool, CFolderChangeFlag& changes) {
    if (const std::optional<std::string> configured = readToolValue(CSystemTools::valueName(tool))) {
        std::vector<std::string> words = CSystemTools::splitTemplate(*configured);
        if (!words.empty() && words[0].starts_with('/'))
            changes.watch(PathRules::containingFolder(words[0]));
        // a configured command that cannot run disables the tool; no silent fallback
        if (words.empty() || !CSystemTools::isInstalled(words[0]))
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
        if (CSystemTools::isInstalled(program))
            return std::vector<std::string>{program};
    return std::nullopt;
}

// The answers of every tool, kept until they can have changed: the state
// poll of the commands asks for them twice a second, and finding them walks
// every folder of $PATH. They are found again once $PATH or
// $KORVANE_REGISTRY_DIR (which moves the machine hive) is another, or an
// entry came, went or changed its mode in a folder of $PATH, in the machine
// hive's folder (the templates) or in the folder of a configured program.
class CToolAnswers {
public:
    std::optional<std::vector<std::string>> commandTemplate(SystemTool tool) {
        const std::lock_guard lock(m_lock);
        const std::optional<std::string> path = environmentValue("PATH");
        const std::optional<std::string> registryFolder = environmentValue("KORVANE_REGISTRY_DIR");
        if (!m_isKnown || path != m_path || registryFolder != m_registryFolder || m_changes.isRaised()) {
            m_path = path;
            m_registryFolder = registryFolder;
            _renew();
        }
        return m_answers[std::size_t(tool)];
    }

private:
    // Watches first, then looks: a change while looking raises the flag for the next ask.
    void _renew() {
        m_changes.reset();
        for (const std::string& folder : searchFolders(searchPath()))
            m_changes.watch(folder);
        if (const std::string hive = registryMachineHiveFile(); !hive.empty())
            m_changes.watch(PathRules::containingFolder(hive));
        for (const SystemTool tool : {SystemTool::DiskCleanup, SystemTool::Programs, SystemTool::DriveTools})
            m_answers[std::size_t(tool)] = findTemplate(tool, m_changes);
        m_isKnown = true;
    }

    std::mutex m_lock; // callers on any thread
    bool m_isKnown = false;
    std::optional<std::string> m_path;           // $PATH the answers were found with
    std::optional<std::string> m_registryFolder; // $KORVANE_REGISTRY_DIR likewise
    std::array<std::optional<std::vector<std::string>>, 3> m_answers; // by SystemTool
    CFolderChangeFlag m_changes;
};

CToolAnswers& toolAnswers() {
    static CToolAnswers answers; // the process's one set
    return answers;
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
    for (const std::string& folder : searchFolders(searchPath()))
        if (isExecutableFile(folder + "/" + program))
            return true;
    return false;
}

std::optional<std::vector<std::string>> CSystemTools::commandTemplate(SystemTool tool) {
    return toolAnswers().commandTemplate(tool);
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
