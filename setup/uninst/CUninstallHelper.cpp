// CUninstallHelper: the endpoints, the waits and the tree removal.
#include "CUninstallHelper.h"

#include <KnownFolders.h>
#include <Spawn.h>
#include <Win32Error.h>
#include <WindowEndpoint.h>
#include <shell/FileTree.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <sys/stat.h>
#include <thread>

namespace {

// Rounds up to whole seconds, so 5000 gives "5 seconds" and 1500 gives "2 seconds"; the plural
// starts above 1000 ms.
std::string seconds(int ms) { return std::to_string((ms + 999) / 1000) + (ms > 1000 ? " seconds" : " second"); }

// Whether the process ended within the time-out (pidfd, else a look every 20 ms).
bool waitForProcessEnd(pid_t pid, int timeoutMs)
{
    const CUniqueFd processFd = openChildFd(pid); // any process of ours, not only a child
    if (!processFd)
        return ::kill(pid, 0) != 0 && errno == ESRCH; // gone already, or no way to wait
    // One fixed deadline on the steady clock: a wait resumed after a signal gets only the time
    // left, and setting the system clock does not alter it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd entry{processFd.get(), POLLIN, 0};
        // A negative time-out would make poll wait forever, so a passed deadline becomes 0, which
        // still takes one last look.
        const int n = ::poll(&entry, 1, int(std::max<long long>(left, 0)));
        if (n > 0)
            return true;
        // Only an interrupting signal (EINTR) leads to another round; a time-out or any other
        // error counts as not ended.
        if (n == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

std::string CUninstallHelper::dataFolder()
{
    const std::string local = knownFolderPath(KnownFolder::LocalAppData);
    // An empty base must stay empty, or the result would be "/Korvane", a folder at the root that
    // _removeData would then delete.
    return local.empty() ? std::string() : local + "/Korvane";
}

CUninstallHelper::Report CUninstallHelper::run() const
{
    Report report;
    // Must come before the removal: a single problem recorded here is enough to keep the data.
    _closeInstances(report);
    if (report.isSuccess())
        _removeData(report);
    else
        report.problems.push_back("The per-user data is kept while the program runs.");
    return report;
}

void CUninstallHelper::_closeInstances(Report& report) const
{
    // Endpoints are handled one after another, so the waits add up: with the default options,
    // about 35 seconds for each.
    for (const std::string& endpoint : findWindowEndpoints(kMainWindowClass)) {
        const KvWindowMessage close{kWindowMessageCommand, kCloseCommand, kHelperMark};
        const KvSendOutcome sent = sendWindowMessage(endpoint, close, m_options.replyTimeoutMs);
        const std::string who = "Korvane (" + endpoint + ")";
        switch (sent.status) {
        // These two record no problem, so they do not stop the data from being removed.
        case KvSendStatus::Unreachable:
        case KvSendStatus::OtherUser:
            continue; // a stale endpoint, or none of ours
        case KvSendStatus::Refused:
            report.problems.push_back(who + " refused the close command.");
            continue;
        case KvSendStatus::NoAnswer:
            report.problems.push_back(who + " did not answer the close command within " +
                                      seconds(m_options.replyTimeoutMs) + ": timed out.");
            continue;
        case KvSendStatus::Taken:
            break;
        }
        // Taken only means that the command was accepted; the process may still be writing its
        // data, so it counts as closed only once it has ended.
        if (!waitForProcessEnd(sent.peerPid, m_options.endTimeoutMs)) {
            report.problems.push_back(who + " took the close command but did not end within " +
                                      seconds(m_options.endTimeoutMs) + ": timed out.");
            continue;
        }
        ++report.instancesClosed;
    }
}

void CUninstallHelper::_removeData(Report& report) const
{
    const std::string folder = dataFolder();
    struct stat info {};
    // lstat looks at the entry itself, so a link whose target is gone still counts as present and
    // is removed.
    if (folder.empty() || ::lstat(folder.c_str(), &info) != 0) {
        report.isDataRemoved = true; // nothing to remove
        return;
    }
    const CFileTreeResult removed = KvRemoveTree(folder);
    if (!removed.isOk()) {
        report.problems.push_back("Could not remove " + removed.failedPath + ": " + win32ErrorMessage(removed.error));
        return;
    }
    report.isDataRemoved = true;
}
