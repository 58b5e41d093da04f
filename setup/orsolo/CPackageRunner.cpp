// CPackageRunner: posix_spawn, then one poll on the child's pidfd and the cancel eventfd.
#include "CPackageRunner.h"

#include <common/InstallLog.h>

#include <Spawn.h>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

// Runs one command on a worker thread and reports how it ended. start hands the command to _run,
// which spawns it and sleeps in poll until the child ends or cancel makes the eventfd readable.
// The eventfd is the one thing the threads share for signalling; nothing reads it back, so a
// cancel stays in force, even one made before start.
CPackageRunner::CPackageRunner() : m_cancelFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CPackageRunner::~CPackageRunner()
{
    // Cancel has to come before join, which would otherwise wait for as long as the package runs.
    cancel();
    join();
}

void CPackageRunner::start(std::vector<std::string> argv, OutcomeHandler onOutcome)
{
    // The worker owns its copies of the command and handler. Assigning over a thread that is still
    // joinable ends the process, so join must come before another start.
    m_worker = std::thread([this, argv = std::move(argv), onOutcome = std::move(onOutcome)]() mutable {
        _run(std::move(argv), std::move(onOutcome));
    });
}

void CPackageRunner::cancel()
{
    const std::uint64_t one = 1;
    if (m_cancelFd)
        [[maybe_unused]] const ssize_t written = ::write(m_cancelFd.get(), &one, sizeof(one));
}

void CPackageRunner::join()
{
    // False before start and after an earlier join, so join may be repeated.
    if (m_worker.joinable())
        m_worker.join();
}

void CPackageRunner::_run(std::vector<std::string> argv, OutcomeHandler onOutcome)
{
    install_log::write("msiRunnerThread started");
    Outcome outcome;
    std::string line;
    // This line is for the log alone; the child gets argv itself, word by word.
    for (const std::string& word : argv)
        line += (line.empty() ? "" : " ") + word;
    install_log::write("Starting the package command '%s'", line.c_str());
    std::optional<KvChild> child;
    if (!argv.empty() && !argv.front().empty() && argv.front().front() == '/')
        child = spawnProgram(argv);
    else
        errno = EINVAL; // only an absolute program path is started
    if (!child) {
        outcome.status = Status::StartFailed;
        // Saved before the log call, which may change errno.
        outcome.startError = errno;
        install_log::write("FAILED: %d: %s", errno, std::strerror(errno));
    } else {
        install_log::write("Calling WaitForMultipleObjects()...");
        const CUniqueFd childFd = openChildFd(child->pid);
        bool isCancelled = false;
        std::optional<int> reaped; // the status when the poll-less path already collected the child
        while (true) {
            pollfd entries[2] = {{childFd.get(), POLLIN, 0}, {m_cancelFd.get(), POLLIN, 0}};
            // Without a pidfd the first entry is -1, which poll ignores, so the loop wakes every
            // 50 ms to ask for the child's status itself.
            const int n = ::poll(entries, 2, childFd ? -1 : 50);
            if (n < 0 && errno != EINTR) {
                install_log::write("FAILED: %d: %s", errno, std::strerror(errno));
                isCancelled = true; // a wait that cannot go on ends the package like a cancel
                break;
            }
            // Tested before the child's entry: if both are ready at once, the outcome is
            // Cancelled.
            if (entries[1].revents & POLLIN) {
                isCancelled = true;
                break;
            }
            if (entries[0].revents & POLLIN)
                break;
            if (!childFd && (reaped = waitForChildWithin(child->pid, 0)))
                break;
        }
        if (isCancelled) {
            install_log::write("Process canceled by user");
            ::kill(child->pid, SIGKILL); // still our unreaped child: the pid cannot be another's
            waitForChild(child->pid);
            outcome.status = Status::Cancelled;
        } else {
            install_log::write("MSI process completed");
            // A child can be collected only once, so a status already taken in the loop is used
            // instead of waiting again.
            outcome.exitCode = reaped ? *reaped : waitForChild(child->pid);
            outcome.status = isSuccessCode(outcome.exitCode) ? Status::Finished : Status::Failed;
            install_log::write("exit code: %d", outcome.exitCode);
        }
    }
    install_log::write("msiRunnerThread finished");
    // Reached once on every path, on the worker thread, so the handler must not join or destroy
    // the runner.
    onOutcome(outcome);
}
