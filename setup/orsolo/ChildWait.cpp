// ChildWait: a QEventLoop ended by the child's pidfd or by the time-out.
#include "ChildWait.h"

#include <Spawn.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

std::optional<int> waitForChildPumping(pid_t pid, int timeoutMs)
{
    const CUniqueFd childFd = openChildFd(pid);
    if (QCoreApplication::instance() && childFd) {
        QEventLoop loop;
        QSocketNotifier ended(childFd.get(), QSocketNotifier::Read);
        QObject::connect(&ended, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        timeout.start(timeoutMs);
        loop.exec(); // a pidfd stays readable once its process ended, so an early end is seen at once
        return waitForChildWithin(pid, 0);
    }
    return waitForChildWithin(pid, timeoutMs);
}
