// CChildProcess: waiting for a started program.
#include "CChildProcess.h"

#include <Spawn.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QThread>

#include <poll.h>

CChildProcess::~CChildProcess()
{
    if (!m_isCollected)
        reapInBackground(m_pid, std::move(m_pidfd));
}

std::optional<int> CChildProcess::waitForExit()
{
    if (m_isCollected)
        return std::nullopt;
    QCoreApplication* app = QCoreApplication::instance();
    if (m_pidfd && app && QThread::currentThread() == app->thread()) {
        // a pidfd turns readable when the process ends: wait for it in a local loop
        QEventLoop loop;
        QSocketNotifier notifier(m_pidfd.get(), QSocketNotifier::Read);
        QObject::connect(&notifier, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
        pollfd probe{m_pidfd.get(), POLLIN, 0};
        if (::poll(&probe, 1, 0) == 0) // not ended yet
            loop.exec();
    }
    const int code = waitForChild(m_pid);
    if (code < 0)
        return std::nullopt;
    m_isCollected = true;
    return code;
}
