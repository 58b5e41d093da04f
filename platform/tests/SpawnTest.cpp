// Starting programs with an argument vector: pipes to the child's streams
// (close-on-exec on our ends), exit status, working folder, refusals, a clean
// signal state in the child, waits with a time-out, and reaping of children nobody waits for.
#include "ScratchFolder.h"

#include <Spawn.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <thread>

namespace {

std::string s_readAll(int fd)
{
    std::string text;
    char buffer[256];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, std::size_t(n));
    return text;
}

} // namespace

TEST(Spawn, PipesCarryTheStreamsAndTheStatusComesBack)
{
    KvSpawnOptions options;
    options.pipeStdin = options.pipeStdout = options.pipeStderr = true;
    std::optional<KvChild> child = spawnProgram({"/bin/sh", "-c", "cat; printf 'to err' >&2; exit 3"}, options);
    ASSERT_TRUE(child);
    for (const CUniqueFd* fd : {&child->stdinFd, &child->stdoutFd, &child->stderrFd}) {
        ASSERT_TRUE(fd->isValid());
        EXPECT_TRUE(::fcntl(fd->get(), F_GETFD) & FD_CLOEXEC);
    }
    const std::string input = "one argument's \"$worth\"\n";
    ASSERT_EQ(::write(child->stdinFd.get(), input.data(), input.size()), ssize_t(input.size()));
    child->stdinFd.reset();
    EXPECT_EQ(s_readAll(child->stdoutFd.get()), input);
    EXPECT_EQ(s_readAll(child->stderrFd.get()), "to err");
    EXPECT_EQ(waitForChild(child->pid), 3);
}

TEST(Spawn, WaitWithATimeOutLeavesARunningChildRunning)
{
    KvSpawnOptions options;
    options.pipeStdin = true;
    std::optional<KvChild> child = spawnProgram({"/bin/sh", "-c", "read line; exit 4"}, options);
    ASSERT_TRUE(child);
    EXPECT_FALSE(waitForChildWithin(child->pid, 50).has_value()); // still reading
    EXPECT_EQ(::kill(child->pid, 0), 0);
    child->stdinFd.reset(); // the read ends, so does the child
    EXPECT_EQ(waitForChildWithin(child->pid, 60000), 4);
    EXPECT_FALSE(waitForChildWithin(child->pid, 0).has_value()); // collected: no child any more
}

TEST(Spawn, WorkingFolderAndRefusals)
{
    ScratchFolder scratch;
    KvSpawnOptions options;
    options.workingFolder = scratch.path();
    options.pipeStdout = true;
    std::optional<KvChild> child = spawnProgram({"pwd", "-P"}, options);
    ASSERT_TRUE(child);
    EXPECT_EQ(s_readAll(child->stdoutFd.get()), std::filesystem::canonical(scratch.path()).string() + "\n");
    EXPECT_EQ(waitForChild(child->pid), 0);

    errno = 0;
    EXPECT_FALSE(spawnProgram({scratch / "no-such-program"}));
    EXPECT_EQ(errno, ENOENT);
    options.workingFolder = scratch / "missing";
    EXPECT_FALSE(spawnProgram({"pwd"}, options));
    EXPECT_FALSE(spawnProgram({}));
}

TEST(Spawn, ChildStartsWithNoSignalBlockedOrIgnored)
{
    // what a starting thread blocks or ignores must not reach the program
    sigset_t block, before;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR1);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &block, &before), 0);
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGUSR2, &ignore, &previous), 0);
    KvSpawnOptions options;
    options.pipeStdout = true;
    std::optional<KvChild> child = spawnProgram({"grep", "-E", "^Sig(Blk|Ign):", "/proc/self/status"}, options);
    ::sigaction(SIGUSR2, &previous, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ASSERT_TRUE(child);
    const std::string status = s_readAll(child->stdoutFd.get());
    EXPECT_EQ(waitForChild(child->pid), 0);
    // the masks as hex words, signal n at bit n-1; the C library's own signals
    // above 31 are not the program's to set and stay out of the comparison
    const auto mask = [&status](const char* field) {
        const std::size_t at = status.find(field);
        return at == std::string::npos ? ~0ull : std::stoull(status.substr(at + std::strlen(field)), nullptr, 16);
    };
    constexpr unsigned long long kClassicSignals = 0x7FFFFFFFull;
    EXPECT_EQ(mask("SigBlk:\t") & kClassicSignals, 0u) << status;
    EXPECT_EQ(mask("SigIgn:\t") & kClassicSignals, 0u) << status;
}

TEST(Spawn, OtherProgramAndChildNobodyWaitsForIsReaped)
{
    // argv[0] is the name given; what runs is the program option
    KvSpawnOptions options;
    options.program = "/bin/sh";
    options.pipeStdout = true;
    std::optional<KvChild> child = spawnProgram({"given-name", "-c", "printf %s \"$0\""}, options);
    ASSERT_TRUE(child);
    EXPECT_EQ(s_readAll(child->stdoutFd.get()), "given-name");
    const pid_t pid = child->pid;
    reapInBackground(pid);
    siginfo_t info{};
    // looking without collecting (WNOWAIT) until the reaper has collected it
    while (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0)
        std::this_thread::yield();
    EXPECT_EQ(errno, ECHILD); // no zombie left
}
