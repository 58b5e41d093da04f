// CChildReaper: the reaping thread.
#include "ChildReaper_p.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Children without a pidfd are looked at this often.
constexpr int kPlainPidPollMs = 1000;

} // namespace

CChildReaper& CChildReaper::instance()
{
    static CChildReaper s_reaper; // owned by the platform library
    return s_reaper;
}

CChildReaper::CChildReaper() : m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CChildReaper::~CChildReaper()
{
    {
        // The thread tests the flag under the same lock before it polls, so it either sees the
        // flag or is woken by the write that follows. The descriptors are closed only after the
        // join, when nobody polls them.
        std::lock_guard guard(m_lock);
        m_isStopping = true;
    }
    _wake();
    if (m_thread.joinable())
        m_thread.join();
    for (const Child& child : m_children)
        if (child.pidfd >= 0)
            ::close(child.pidfd);
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void CChildReaper::_wake()
{
    if (m_wakeFd < 0)
        return;
    const std::uint64_t one = 1;
    // The eventfd keeps its count until it is read, so a wake sent between the thread's unlock and
    // its poll is not lost.
    [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
}

void CChildReaper::adopt(pid_t pid, int pidfd)
{
    std::lock_guard guard(m_lock);
    m_children.push_back({pid, pidfd});
    if (!m_thread.joinable()) {
        try {
            m_thread = std::thread([this] { _run(); });
        } catch (...) {
            // no thread: the child stays adopted and is looked at on the next adoption
        }
    }
    // The thread may be sleeping on a list built before this child was added; waking it makes it
    // build a new one.
    _wake();
}

void CChildReaper::_run()
{
    std::vector<pollfd> fds;
    while (true) {
        bool hasPlainPids = false;
        {
            std::lock_guard guard(m_lock);
            if (m_isStopping)
                return;
            // collect whoever has ended
            for (std::size_t i = 0; i < m_children.size();) {
                siginfo_t info{};
                // With WNOHANG a child still running also gives 0, but leaves si_pid at 0, hence
                // the zeroed info. ECHILD means there is nothing left to collect.
                const int rc = ::waitid(P_PID, id_t(m_children[i].pid), &info, WEXITED | WNOHANG);
                const bool isGone = (rc == 0 && info.si_pid != 0) || (rc != 0 && errno == ECHILD);
                if (isGone) {
                    if (m_children[i].pidfd >= 0)
                        ::close(m_children[i].pidfd);
                    m_children.erase(m_children.begin() + std::ptrdiff_t(i));
                    // The next child has moved into slot i, so i stays.
                    continue;
                }
                ++i;
            }
            fds.clear();
            fds.push_back({m_wakeFd, POLLIN, 0});
            for (const Child& child : m_children) {
                if (child.pidfd >= 0)
                    fds.push_back({child.pidfd, POLLIN, 0});
                else
                    hasPlainPids = true;
            }
        }
        // Polls without the lock, so adopt() is not held up. Plain pids give no event, and poll
        // ignores a negative m_wakeFd, so both cases need the timeout.
        const int rc = ::poll(fds.data(), nfds_t(fds.size()), hasPlainPids || m_wakeFd < 0 ? kPlainPidPollMs : -1);
        if (rc > 0 && (fds[0].revents & POLLIN)) {
            std::uint64_t count = 0;
            // Resets the count to 0; otherwise every later poll would return at once.
            [[maybe_unused]] const ssize_t n = ::read(m_wakeFd, &count, sizeof count);
        }
    }
}
