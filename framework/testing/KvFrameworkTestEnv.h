// KvFrameworkTestEnv: what every framework test needs: a scratch folder holding
// the registry, home and XDG folders of the test (so registrations and logs
// stay there), COM initialised on the test's thread, and kvregsvr run with an
// argument vector. Test code only.
#pragma once

#include <platform/tests/ScratchFolder.h>

#include <Registry.h>
#include <com/Com.h>

#include <gtest/gtest.h>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

class KvFrameworkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_scratch.path().empty());
        for (const char* name : {"Registry", "home", "data", "config", "runtime", "tmp"})
            std::filesystem::create_directory(m_scratch / name);
        setEnv("KORVANE_REGISTRY_DIR", m_scratch / "Registry");
        setEnv("HOME", m_scratch / "home");
        setEnv("XDG_DATA_HOME", dataFolder());
        setEnv("XDG_CONFIG_HOME", m_scratch / "config");
        setEnv("XDG_RUNTIME_DIR", m_scratch / "runtime");
        setEnv("TMPDIR", m_scratch / "tmp");
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
    }
    void TearDown() override { CoUninitialize(); }

    // The local application-data folder of the test (a framework module keeps
    // its log path for life, so tests of a module's log share one folder).
    virtual std::string dataFolder() { return m_scratch / "data"; }

    void setEnv(const char* name, const std::string& value)
    {
        m_env.emplace_back(std::make_unique<ScopedEnv>(name, value));
    }

    // kvregsvr's exit status (-1 when it could not be run).
    static int runRegsvr(const char* regsvr, std::vector<std::string> args)
    {
        args.insert(args.begin(), regsvr);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (::posix_spawn(&pid, regsvr, nullptr, nullptr, argv.data(), environ) != 0)
            return -1;
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid)
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static bool classesKeyExists(const std::string& subKey)
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, subKey.c_str(), 0, KEY_READ, &key) != 0)
            return false;
        RegCloseKey(key);
        return true;
    }

    // The program folder of the build tree.
    static std::string binFolder() { return KV_TEST_BIN_DIR; }

    ScratchFolder m_scratch;
    std::vector<std::unique_ptr<ScopedEnv>> m_env;
};
