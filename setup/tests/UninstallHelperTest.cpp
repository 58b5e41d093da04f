// KVUninst on a temporary home: running main windows (fake endpoints in child
// processes) get command 180 with lParam 4745 and are waited for; the
// per-user data goes, read-only entries included, while a link to an outside
// folder is removed as itself and the folder survives; an instance that
// never answers is reported as timed out and the data is kept.
#include "SetupTestSupport.h"

#include <WindowEndpoint.h>

#include <uninst/CUninstallHelper.h>

#include <csignal>
#include <sys/socket.h>
#include <sys/un.h>

namespace {

class UninstallHelperTest : public SetupTest {
protected:
    void TearDown() override
    {
        for (pid_t pid : m_frames) {
            ::kill(pid, SIGKILL);
            waitForChild(pid);
        }
        SetupTest::TearDown();
    }

    // A fake main window in a child process; its endpoint is up when this returns.
    pid_t startFrame(const char* mode)
    {
        const std::optional<KvChild> child = spawnProgram({KV_FAKE_FRAME, recordFile(), mode});
        EXPECT_TRUE(child.has_value());
        if (!child)
            return -1;
        m_frames.push_back(child->pid);
        const std::string endpoint = windowEndpointPath("Korvane_MainFrame", child->pid);
        struct stat info {};
        while (::lstat(endpoint.c_str(), &info) != 0) {
            EXPECT_FALSE(waitForChildWithin(child->pid, 5).has_value()) << "the fake frame ended early";
        }
        return child->pid;
    }

    // The per-user data folder with a read-only file and folder and a link to an outside folder.
    void makeUserData()
    {
        const std::string data = m_scratch / "data/Korvane";
        std::filesystem::create_directories(data + "/Data/locked");
        ScratchFolder::writeFile(data + "/Data/cfg.xml", "<cfg/>");
        ScratchFolder::writeFile(data + "/Data/readonly.bin", "x");
        ::chmod((data + "/Data/readonly.bin").c_str(), 0400);
        ScratchFolder::writeFile(data + "/Data/locked/inner.txt", "x");
        ::chmod((data + "/Data/locked").c_str(), 0500);
        std::filesystem::create_directories(m_scratch / "outside");
        ScratchFolder::writeFile(m_scratch / "outside/keep.txt", "kept");
        std::filesystem::create_directory_symlink(m_scratch / "outside", data + "/Data/outside");
    }
    bool dataExists() const { return std::filesystem::exists(std::filesystem::symlink_status(m_scratch / "data/Korvane")); }

    std::vector<pid_t> m_frames;
};

} // namespace

TEST_F(UninstallHelperTest, ClosesEveryInstanceThenRemovesTheData)
{
    makeUserData();
    const pid_t first = startFrame("answer");
    const pid_t second = startFrame("answer");
    const CProgramRun run = runProgram({KV_UNINST});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(record(), "273 180 4745\n273 180 4745\n"); // WM_COMMAND, the close command, the helper's mark
    EXPECT_TRUE(waitForChildWithin(first, 0).has_value()); // both had ended before the data went
    EXPECT_TRUE(waitForChildWithin(second, 0).has_value());
    EXPECT_FALSE(dataExists());
    EXPECT_EQ(ScratchFolder::readFile(m_scratch / "outside/keep.txt"), "kept");
}

TEST_F(UninstallHelperTest, NothingRunningAndNoDataIsASuccess)
{
    EXPECT_EQ(runProgram({KV_UNINST}).exitCode, 0);
    makeUserData();
    // a stale endpoint of an instance that died: skipped and removed
    const std::string stale = windowEndpointPath("Korvane_MainFrame", 999999);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, stale.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd); // bound, never listening: refuses connections
    const CProgramRun run = runProgram({KV_UNINST});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_FALSE(dataExists());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(stale)));
    EXPECT_EQ(record(), "");
}

TEST_F(UninstallHelperTest, InstanceThatNeverAnswersTimesOutAndKeepsTheData)
{
    makeUserData();
    startFrame("silent");
    const CProgramRun run = runProgram({KV_UNINST});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find("did not answer the close command within 5 seconds: timed out."), std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find("The per-user data is kept while the program runs."), std::string::npos);
    EXPECT_EQ(record(), "273 180 4745\n");
    EXPECT_TRUE(dataExists());
}

TEST_F(UninstallHelperTest, InstanceThatTakesTheCommandButStaysIsNotWaitedForever)
{
    makeUserData();
    // a frame that answers and keeps running: this process's own endpoint
    const std::string own = windowEndpointPath("Korvane_MainFrame", ::getpid());
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, own.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(server, 4), 0);
    std::thread frame([server] {
        const int client = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
        unsigned char frameBytes[kWindowMessageBytes];
        std::size_t got = 0;
        while (got < sizeof(frameBytes)) {
            const ssize_t n = ::read(client, frameBytes + got, sizeof(frameBytes) - got);
            if (n <= 0)
                break;
            got += std::size_t(n);
        }
        unsigned char reply[4];
        encodeReplyWord(1, reply);
        ::send(client, reply, sizeof(reply), MSG_NOSIGNAL);
        ::close(client);
    });
    CUninstallHelper::Options options;
    options.endTimeoutMs = 200;
    const CUninstallHelper::Report report = CUninstallHelper(options).run();
    frame.join();
    ::close(server);
    ::unlink(own.c_str());
    ASSERT_EQ(report.problems.size(), 2u);
    EXPECT_NE(report.problems[0].find("took the close command but did not end within 1 second: timed out."),
              std::string::npos)
        << report.problems[0];
    EXPECT_TRUE(dataExists());
}
