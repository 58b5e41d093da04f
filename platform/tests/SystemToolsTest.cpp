// System tools: templates from the machine hive, the installed defaults, the
// mount path as one argument, and a real start through posix_spawnp.
#include "ScratchFolder.h"

#include <Registry.h>
#include <SystemTools.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace {

class CRecordingRunner : public ISystemToolRunner {
public:
    bool run(const std::vector<std::string>& argv) override {
        m_calls.push_back(argv);
        return true;
    }
    std::vector<std::vector<std::string>> m_calls;
};

class SystemToolsTest : public ::testing::Test {
protected:
    SystemToolsTest() { std::filesystem::create_directories(m_dir / "bin"); }

    void setTool(const char* name, const std::string& text) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Velmora\\Korvane\\Tools", 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  0);
        ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD(text.size() + 1)), 0);
        RegCloseKey(key);
    }
    // An executable script in the fake $PATH folder.
    std::string addProgram(const std::string& name, const std::string& body = "exit 0\n") {
        const std::string path = m_dir / ("bin/" + name);
        std::ofstream(path) << "#!/bin/sh\n" << body;
        ::chmod(path.c_str(), 0755);
        return path;
    }

    ScratchFolder m_dir;
    ScopedEnv m_registry{"KORVANE_REGISTRY_DIR", m_dir / "reg"};
    ScopedEnv m_home{"HOME", m_dir / "home"};
    ScopedEnv m_config{"XDG_CONFIG_HOME", m_dir / "config"};
    ScopedEnv m_path{"PATH", m_dir / "bin"};
};

} // namespace

TEST_F(SystemToolsTest, TemplatesSplitIntoWords) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"", {}},
        {"  tool  ", {"tool"}},
        {"tool --root %p", {"tool", "--root", "%p"}},
        {"\"/opt/My Tools/clean\" -x", {"/opt/My Tools/clean", "-x"}},
        {"a\"b c\"d \"\"", {"ab cd", ""}},
        {"tab\tseparated\nwords", {"tab", "separated", "words"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CSystemTools::splitTemplate(c.text), c.words);
    }
}

TEST_F(SystemToolsTest, AConfiguredCommandGetsTheMountPathAsOneArgument) {
    const std::string program = addProgram("cleaner");
    setTool("DiskCleanup", "cleaner --drive %p --label=%p");
    CRecordingRunner runner;
    const std::string mount = "/media/a b\"c$HOME;rm -rf x/";
    ASSERT_TRUE(CSystemTools::run(SystemTool::DiskCleanup, mount, runner));
    ASSERT_EQ(runner.m_calls.size(), 1u);
    EXPECT_EQ(runner.m_calls[0], (std::vector<std::string>{"cleaner", "--drive", mount, "--label=" + mount}));
    setTool("DriveTools", "\"" + program + "\" %p");
    ASSERT_TRUE(CSystemTools::run(SystemTool::DriveTools, "/", runner));
    EXPECT_EQ(runner.m_calls.back(), (std::vector<std::string>{program, "/"}));
}

TEST_F(SystemToolsTest, AToolWhoseProgramIsMissingIsNotAvailable) {
    CRecordingRunner runner;
    setTool("DiskCleanup", "no-such-cleaner %p");
    addProgram("bleachbit"); // a configured command does not fall back to the default
    EXPECT_FALSE(CSystemTools::isAvailable(SystemTool::DiskCleanup));
    EXPECT_FALSE(CSystemTools::run(SystemTool::DiskCleanup, "/", runner));
    setTool("DriveTools", "relative/tool");
    EXPECT_FALSE(CSystemTools::isAvailable(SystemTool::DriveTools));
    setTool("Programs", "   ");
    EXPECT_FALSE(CSystemTools::isAvailable(SystemTool::Programs));
    EXPECT_TRUE(runner.m_calls.empty());
}

TEST_F(SystemToolsTest, DefaultsAreTheFirstInstalledProgram) {
    EXPECT_FALSE(CSystemTools::isAvailable(SystemTool::DiskCleanup));
    EXPECT_FALSE(CSystemTools::isAvailable(SystemTool::Programs));
    EXPECT_FALSE(CSystemTools::isAvailable(SystemTool::DriveTools));
    addProgram("plasma-discover");
    addProgram("gnome-disks");
    std::ofstream(m_dir / "bin/bleachbit") << "not executable";
    EXPECT_FALSE(CSystemTools::isAvailable(SystemTool::DiskCleanup));
    EXPECT_EQ(CSystemTools::commandTemplate(SystemTool::Programs), (std::vector<std::string>{"plasma-discover"}));
    addProgram("gnome-software");
    EXPECT_EQ(CSystemTools::commandTemplate(SystemTool::Programs), (std::vector<std::string>{"gnome-software"}));
    EXPECT_EQ(CSystemTools::command(SystemTool::DriveTools, "/home/"), (std::vector<std::string>{"gnome-disks"}));
}

TEST_F(SystemToolsTest, TheDefaultRunnerStartsTheProgramWithoutAShell) {
    const std::string out = m_dir / "args.txt";
    addProgram("recorder", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + out + ".part\"\n/bin/mv \"" + out +
                               ".part\" \"" + out + "\"\n");
    setTool("DriveTools", "recorder %p");
    ASSERT_TRUE(CSystemTools::run(SystemTool::DriveTools, "/mnt/x y/$(id)", defaultSystemToolRunner()));
    // the script renames its output into place as its last step: wait for that sentinel
    for (int i = 0; i < 2000 && !std::filesystem::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(ScratchFolder::readFile(out), "/mnt/x y/$(id)\n");
    EXPECT_FALSE(defaultSystemToolRunner().run({"definitely-not-a-program-here"}));
    EXPECT_FALSE(defaultSystemToolRunner().run({}));
}
