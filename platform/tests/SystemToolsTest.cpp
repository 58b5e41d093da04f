// System tools: templates from the machine hive, the installed defaults, the
// mount path as one argument, and a real start through posix_spawnp.
#include "ScratchFolder.h"

#include <FolderChangeFlag.h>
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

// The answers are kept between asks: each change that can make a tool come or
// go is seen at the next ask, and only such a change (or another $PATH) makes
// them be found again.
TEST_F(SystemToolsTest, AnswersFollowEveryChangeThatCanMakeAToolComeOrGo) {
    namespace fs = std::filesystem;
    const std::string bin = m_dir / "bin";
    using Words = std::optional<std::vector<std::string>>;
    const auto programs = [] { return CSystemTools::commandTemplate(SystemTool::Programs); };
    const Words none;
    const Words discover = std::vector<std::string>{"plasma-discover"};
    const Words software = std::vector<std::string>{"gnome-software"};
    EXPECT_EQ(programs(), none);
    EXPECT_EQ(programs(), none); // asked again: still the same answer
    addProgram("plasma-discover");
    EXPECT_EQ(programs(), discover) << "a program written into a folder of $PATH";
    ::chmod((bin + "/plasma-discover").c_str(), 0644);
    EXPECT_EQ(programs(), none) << "its executable bit taken away";
    ::chmod((bin + "/plasma-discover").c_str(), 0755);
    EXPECT_EQ(programs(), discover) << "and given back";
    const std::string staged = addProgram("gnome-software.new");
    EXPECT_EQ(programs(), discover);
    fs::rename(staged, bin + "/gnome-software"); // as a package manager installs it
    EXPECT_EQ(programs(), software) << "a program renamed into place";
    fs::remove(bin + "/gnome-software");
    EXPECT_EQ(programs(), discover) << "a program removed";

    // a folder of $PATH that does not exist yet, made later with the program in it
    const std::string later = m_dir / "home/.local/bin";
    {
        ScopedEnv path("PATH", later + ":" + bin);
        EXPECT_EQ(programs(), discover);
        fs::create_directories(later);
        std::ofstream(later + "/gnome-software") << "#!/bin/sh\n";
        ::chmod((later + "/gnome-software").c_str(), 0755);
        EXPECT_EQ(programs(), software) << "a missing folder of $PATH made with the program";
    }
    EXPECT_EQ(programs(), discover) << "the earlier $PATH back";

    // templates in the machine hive, and a configured program named by its path outside $PATH
    const std::string tools = m_dir / "opt/My Tools";
    setTool("Programs", "\"" + tools + "/store\" --open");
    EXPECT_EQ(programs(), none) << "a configured program that is not there";
    fs::create_directories(tools);
    std::ofstream(tools + "/store") << "#!/bin/sh\n";
    EXPECT_EQ(programs(), none) << "not executable yet";
    ::chmod((tools + "/store").c_str(), 0755);
    EXPECT_EQ(programs(), (std::vector<std::string>{tools + "/store", "--open"}));
    setTool("Programs", "plasma-discover --mode update");
    EXPECT_EQ(programs(), (std::vector<std::string>{"plasma-discover", "--mode", "update"})) << "a template changed";
}

// The watch of a folder: its events raise the flag, a missing folder is seen
// coming through its parent, and before any watch the flag is up.
TEST_F(SystemToolsTest, AFolderChangeFlagRisesOnlyWhenAWatchedFolderChanged) {
    namespace fs = std::filesystem;
    fs::create_directories(m_dir / "spare");
    std::ofstream(m_dir / "bin/readme") << "x";
    CFolderChangeFlag flag;
    EXPECT_TRUE(flag.isRaised()) << "nothing watched yet";
    ASSERT_TRUE(flag.reset());
    ASSERT_TRUE(flag.watch(m_dir / "bin"));
    ASSERT_TRUE(flag.watch(m_dir / "spare/not/there"));
    EXPECT_FALSE(flag.isRaised());
    std::ofstream(m_dir / "unwatched.txt") << "x"; // a file in the parent of the watched folders
    EXPECT_EQ(ScratchFolder::readFile(m_dir / "bin/readme"), "x"); // reading changes nothing
    EXPECT_FALSE(flag.isRaised());
    fs::create_directories(m_dir / "spare/not");
    EXPECT_TRUE(flag.isRaised()) << "the missing folder's nearest parent got an entry";
    EXPECT_TRUE(flag.isRaised()) << "it stays up until reset";
    ASSERT_TRUE(flag.reset());
    ASSERT_TRUE(flag.watch(m_dir / "bin"));
    EXPECT_FALSE(flag.isRaised());
    std::ofstream(m_dir / "bin/tool") << "x";
    EXPECT_TRUE(flag.isRaised());
    // an entry of $PATH that is a file is watched through its folder: its going is seen
    ASSERT_TRUE(flag.reset());
    ASSERT_TRUE(flag.watch(m_dir / "bin/tool"));
    EXPECT_FALSE(flag.isRaised());
    fs::remove(m_dir / "bin/tool");
    EXPECT_TRUE(flag.isRaised());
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
