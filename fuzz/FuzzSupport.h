// What the fuzz entry points share: one scratch folder per process that HOME,
// the XDG folders, TMPDIR and the registry folder point at, so no input ever
// reaches the user's own files; removed when the process ends normally.
#pragma once

#include <platform/tests/ScratchFolder.h>

#include <cstdlib>
#include <string>

inline const std::string& KvFuzzScratch()
{
    static const ScratchFolder s_folder; // the fuzzing process's one sandbox
    static const bool s_environment = [] {
        const std::string& root = s_folder.path();
        if (root.empty())
            std::abort(); // fuzzing against the real home folder is never wanted
        for (const char* sub : {"home", "config", "data", "cache", "run", "tmp", "registry"})
            std::filesystem::create_directories(root + "/" + sub);
        ::chmod((root + "/run").c_str(), 0700);
        const std::pair<const char*, const char*> kVars[] = {
            {"HOME", "home"}, {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},
            {"XDG_CACHE_HOME", "cache"}, {"XDG_RUNTIME_DIR", "run"}, {"TMPDIR", "tmp"},
            {"KORVANE_REGISTRY_DIR", "registry"},
        };
        for (const auto& [name, sub] : kVars)
            ::setenv(name, (root + "/" + sub).c_str(), 1);
        return true;
    }();
    (void)s_environment;
    return s_folder.path();
}
