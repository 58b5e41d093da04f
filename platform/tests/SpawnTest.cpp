// Starting programs with an argument vector: pipes to the child's streams
// (close-on-exec on our ends), exit status, working folder, refusals.
#include "ScratchFolder.h"

#include <Spawn.h>

#include <fcntl.h>
#include <gtest/gtest.h>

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
