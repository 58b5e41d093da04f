// The Korvane program as another process sees it: started on a folder, it
// offers its window endpoint; command 180 through it, or SIGTERM, closes the
// program and saves "cfg.xml" and the placement; other commands are refused.
#include "AppTestSupport.h"

#include <CFrameEndpoint.h>

#include <csignal>
#include <filesystem>
#include <thread>

namespace {

class ProgramTest : public KorvaneAppTest {
protected:
    pid_t start(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), KV_KORVANE_PROGRAM);
        std::vector<char*> argv;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (::posix_spawn(&pid, KV_KORVANE_PROGRAM, nullptr, nullptr, argv.data(), environ) != 0)
            return -1;
        return pid;
    }

    // Waits for the program's endpoint (the window is up when it exists); empty when the program ended first.
    std::string waitForEndpoint(pid_t pid)
    {
        const std::string path = m_scratch / ("runtime/Korvane/Korvane_MainFrame." + std::to_string(pid));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < deadline) {
            if (std::filesystem::exists(path))
                return path;
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid)
                return {};
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }

    // The program's exit status once it ended (-1 when killed or not ending).
    int waitForExit(pid_t pid)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(pid, &status, WNOHANG) == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
    }

    bool placementStored()
    {
        // the other process wrote the per-user hive: read its file
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_scratch / "Registry"))
            if (entry.is_regular_file() && ScratchFolder::readFile(entry.path()).find("WindowPlacement") != std::string::npos)
                return true;
        return false;
    }

    std::string fixture()
    {
        const std::string folder = m_scratch / "Fixture";
        std::filesystem::create_directories(folder + "/sub");
        ScratchFolder::writeFile(folder + "/sub/a.bin", std::string(1000, 'a'));
        return folder;
    }
};

} // namespace

TEST_F(ProgramTest, CloseCommandFromAnotherProcessClosesAndSaves)
{
    const pid_t pid = start({fixture(), "-no_drives_autostart"});
    ASSERT_GT(pid, 0);
    const std::string endpoint = waitForEndpoint(pid);
    ASSERT_FALSE(endpoint.empty());
    EXPECT_EQ(std::filesystem::status(endpoint).permissions() & std::filesystem::perms::others_all,
              std::filesystem::perms::none);
    EXPECT_FALSE(CFrameEndpoint::sendCommand(endpoint, 181)); // only the close command is accepted
    EXPECT_TRUE(CFrameEndpoint::sendCommand(endpoint, 180));
    EXPECT_EQ(waitForExit(pid), 0);
    EXPECT_TRUE(std::filesystem::exists(cfgPath()));
    EXPECT_TRUE(placementStored());
    EXPECT_FALSE(std::filesystem::exists(endpoint));
}

TEST_F(ProgramTest, TerminationSignalClosesAndSaves)
{
    const pid_t pid = start({fixture(), "-noexplorer", "-no_drives_autostart"});
    ASSERT_GT(pid, 0);
    ASSERT_FALSE(waitForEndpoint(pid).empty());
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(waitForExit(pid), 0);
    EXPECT_TRUE(std::filesystem::exists(cfgPath()));
    EXPECT_TRUE(placementStored());
}
