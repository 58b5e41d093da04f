// CChildProcess: waiting for a started program.
#include "CChildProcess.h"

#include "CChildReaper.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

CChildProcess::~CChildProcess()
{
    if (!m_isCollected)
        CChildReaper::instance().adopt(m_pid, m_pidfd); // the reaper closes the pidfd
    else if (m_pidfd >= 0)
        ::close(m_pidfd);
}

std::optional<int> CChildProcess::_collect(bool block)
{
    siginfo_t info{};
    while (true) {
        info = siginfo_t{};
        const int rc = ::waitid(P_PID, id_t(m_pid), &info, WEXITED | (block ? 0 : WNOHANG));
        if (rc == 0)
            break;
        if (errno != EINTR)
            return std::nullopt;
    }
    if (info.si_pid == 0)
        return std::nullopt; // still running (WNOHANG)
    m_isCollected = true;
    if (info.si_code == CLD_EXITED)
        return info.si_status;
    return 128 + info.si_status; // killed or dumped: the shell's convention
}

std::optional<int> CChildProcess::waitForExit()
{
    if (m_isCollected)
        return std::nullopt;
    QCoreApplication* app = QCoreApplication::instance();
    if (m_pidfd >= 0 && app && QThread::currentThread() == app->thread()) {
        // a pidfd turns readable when the process ends: wait for it in a local loop
        QEventLoop loop;
        QSocketNotifier notifier(m_pidfd, QSocketNotifier::Read);
        QObject::connect(&notifier, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
        pollfd probe{m_pidfd, POLLIN, 0};
        if (::poll(&probe, 1, 0) == 0) // not ended yet
            loop.exec();
    }
    return _collect(true);
}
