/*
 * Starts programs with posix_spawnp and collects their exit status. spawnProgram gathers pipe and
 * folder changes as file actions, launches, and hands back the pid with the caller's pipe ends; on
 * an early return the local owners release whatever was already opened. The pid then goes either
 * to one of the waits or to reapInBackground, since the kernel gives out a child's status only
 * once. The timed wait and the reaper hand-over both use openChildFd, and the timed wait falls
 * back to short sleeps when it yields nothing.
 */
#include "Spawn.h"

#include "ChildReaper_p.h"

#include <cerrno>
#include <csignal>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Owns posix_spawn_file_actions_t.
class CFileActions {
public:
    CFileActions() { m_isValid = ::posix_spawn_file_actions_init(&m_actions) == 0; }
    ~CFileActions()
    {
        if (m_isValid)
            ::posix_spawn_file_actions_destroy(&m_actions);
    }
    CFileActions(const CFileActions&) = delete;
    CFileActions& operator=(const CFileActions&) = delete;
    posix_spawn_file_actions_t* get() { return m_isValid ? &m_actions : nullptr; }

private:
    posix_spawn_file_actions_t m_actions;
    bool m_isValid = false;
};

// Owns posix_spawnattr_t, set for a clean signal state in the child.
class CSpawnAttributes {
public:
    CSpawnAttributes()
    {
        m_isValid = ::posix_spawnattr_init(&m_attributes) == 0;
        if (!m_isValid)
            return;
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        // The flags make posix_spawn apply the two sets; without them the child would inherit the
        // caller's blocked and ignored signals. If one step fails, get() gives null and
        // spawnProgram stops with ENOMEM.
        m_isValid = ::posix_spawnattr_setsigmask(&m_attributes, &none) == 0 &&
                    ::posix_spawnattr_setsigdefault(&m_attributes, &all) == 0 &&
                    ::posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    }
    ~CSpawnAttributes() { ::posix_spawnattr_destroy(&m_attributes); }
    CSpawnAttributes(const CSpawnAttributes&) = delete;
    CSpawnAttributes& operator=(const CSpawnAttributes&) = delete;
    posix_spawnattr_t* get() { return m_isValid ? &m_attributes : nullptr; }

private:
    posix_spawnattr_t m_attributes;
    bool m_isValid = false;
};

// One pipe: the child's end goes to its stream, ours stays with the caller.
struct PipeEnds {
    CUniqueFd ours;
    CUniqueFd theirs;
};

bool s_makePipe(bool childReads, PipeEnds& ends)
{
    int fds[2] = {-1, -1};
    // Close-on-exec is set as the pipe is created, so a spawn on another thread cannot slip in
    // between and inherit an end. On failure errno is left for spawnProgram's caller.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    // pipe2 puts the read end in fds[0]. For stdin the child reads, so it gets fds[0] and we keep
    // fds[1]; for stdout and stderr it is the reverse.
    ends.ours.reset(childReads ? fds[1] : fds[0]);
    ends.theirs.reset(childReads ? fds[0] : fds[1]);
    return true;
}

} // namespace

std::optional<KvChild> spawnProgram(const std::vector<std::string>& argv, const KvSpawnOptions& options)
{
    if (argv.empty() || argv[0].empty()) {
        errno = EINVAL;
        return std::nullopt;
    }
    CFileActions actions;
    CSpawnAttributes attributes;
    if (!actions.get() || !attributes.get()) {
        errno = ENOMEM;
        return std::nullopt;
    }
    // The child's ends close here when the function returns; a write end left open in this process
    // would keep a reader of stdout from ever seeing end of file.
    PipeEnds in, out, err;
    const struct {
        bool wanted;
        bool childReads;
        PipeEnds* ends;
        int stream;
    } pipes[] = {{options.pipeStdin, true, &in, STDIN_FILENO},
                 {options.pipeStdout, false, &out, STDOUT_FILENO},
                 {options.pipeStderr, false, &err, STDERR_FILENO}};
    for (const auto& p : pipes) {
        if (!p.wanted)
            continue;
        if (!s_makePipe(p.childReads, *p.ends))
            return std::nullopt;
        // dup2 clears close-on-exec on the child's copy; both originals close at exec
        if (const int rc = ::posix_spawn_file_actions_adddup2(actions.get(), p.ends->theirs.get(), p.stream)) {
            // The posix_spawn family returns its error code instead of setting errno, so it is
            // copied over.
            errno = rc;
            return std::nullopt;
        }
    }
    if (!options.workingFolder.empty()) {
        // The change happens in the child alone, as the working folder of this process is shared
        // by all its threads.
        if (const int rc = ::posix_spawn_file_actions_addchdir_np(actions.get(), options.workingFolder.c_str())) {
            errno = rc;
            return std::nullopt;
        }
    }

    // The pointers borrow argv's strings, and the closing null marks the end of the list.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const char* program = options.program.empty() ? args[0] : options.program.c_str();
    pid_t pid = -1;
    const int result = ::posix_spawnp(&pid, program, actions.get(), attributes.get(), args.data(), environ);
    if (result != 0) {
        errno = result;
        return std::nullopt;
    }
    KvChild child;
    child.pid = pid;
    child.stdinFd = std::move(in.ours);
    child.stdoutFd = std::move(out.ours);
    child.stderrFd = std::move(err.ours);
    return child;
}

int waitForChild(pid_t pid)
{
    int status = 0;
    pid_t result = -1;
    do {
        result = ::waitpid(pid, &status, 0);
    } while (result < 0 && errno == EINTR);
    if (result != pid)
        return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A child killed by SIGKILL (9) gives 137, the same as one that exits with 137 itself.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

std::optional<int> waitForChildWithin(pid_t pid, int timeoutMs)
{
    const CUniqueFd childFd = openChildFd(pid);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        int status = 0;
        // Asked before the clock is checked, so a time-out of 0 still collects a child that has
        // already ended.
        const pid_t result = ::waitpid(pid, &status, WNOHANG);
        if (result == pid) {
            if (WIFEXITED(status))
                return WEXITSTATUS(status);
            return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
        }
        if (result < 0 && errno != EINTR)
            return std::nullopt;
        // Recomputed on each pass, so an interrupted poll does not lengthen the wait; less than a
        // millisecond left rounds down to 0 and ends it.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        // The result of poll is not needed: whether it woke, timed out or was interrupted, waitpid
        // decides on the next pass.
        if (childFd) {
            pollfd entry{childFd.get(), POLLIN, 0};
            ::poll(&entry, 1, int(left.count()));
        } else {
            ::usleep(10000); // no pidfd on this kernel: look again shortly
        }
    }
}

CUniqueFd openChildFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    CUniqueFd fd(int(::syscall(SYS_pidfd_open, pid, 0)));
    if (fd)
        ::fcntl(fd.get(), F_SETFD, FD_CLOEXEC);
    return fd;
#else
    (void)pid;
    return CUniqueFd();
#endif
}

void reapInBackground(pid_t pid, CUniqueFd childFd)
{
    if (pid <= 0)
        return;
    if (!childFd)
        childFd = openChildFd(pid);
    CChildReaper::instance().adopt(pid, childFd.release()); // the reaper closes it
}
