// CMountWatcher: the poll loop over the mount table, with its debounce.
#include "MountWatcher.h"

#include "FileRead.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// The steady clock does not jump when the system time is set, so the debounce delays stay true.
std::uint64_t nowMs()
{
    return std::uint64_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// The mountinfo file: POLLPRI (with POLLERR) after every change of the mount
// table; reading it again from the start consumes the event.
class CMountInfoSource : public IMountEventSource {
public:
    // A failed open is not reported here; it shows as a descriptor below 0, which start() refuses.
    explicit CMountInfoSource(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        acknowledge();
    }

    int fd() const override { return m_fd.get(); }
    short events() const override { return POLLPRI; }
    void acknowledge() override
    {
        // The last read left the offset at the end of the file, so without the seek the next read
        // would return nothing.
        if (!m_fd || ::lseek(m_fd.get(), 0, SEEK_SET) < 0)
            return;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(m_fd.get(), buffer, sizeof buffer);
            // The content is thrown away. Only the end of the file or an error other than EINTR
            // leaves the loop.
            if (n > 0 || (n < 0 && errno == EINTR))
                continue;
            break;
        }
    }

private:
    CUniqueFd m_fd;
};

} // namespace

std::unique_ptr<IMountEventSource> makeMountInfoEventSource(const std::string& path)
{
    return std::make_unique<CMountInfoSource>(path);
}

// ---------------------------------------------------------------- CChangeDebounce

void CChangeDebounce::onEvent(std::uint64_t nowMs)
{
    // Only the first event of a burst sets m_firstMs; later ones move m_lastMs alone, which keeps
    // the longest delay anchored.
    if (!m_isPending) {
        m_isPending = true;
        m_firstMs = nowMs;
    }
    m_lastMs = nowMs;
}

std::int64_t CChangeDebounce::msUntilDue(std::uint64_t nowMs) const
{
    if (!m_isPending)
        return -1;
    // With 250 and 2000 ms, events at 1000 and 1200 are due at min(1450, 3000) = 1450. If they go
    // on until 2900, min(3150, 3000) makes it 3000.
    const std::uint64_t due = std::min(m_lastMs + m_quietMs, m_firstMs + m_longestDelayMs);
    return due > nowMs ? std::int64_t(due - nowMs) : 0;
}

bool CChangeDebounce::takeDue(std::uint64_t nowMs)
{
    // Both -1 (nothing pending) and a positive wait mean not due.
    if (msUntilDue(nowMs) != 0)
        return false;
    m_isPending = false;
    return true;
}

// ---------------------------------------------------------------- CMountWatcher

class CMountWatcher::CImp {
public:
    CImp(CCallback onChange, std::unique_ptr<IMountEventSource> source, std::uint64_t quietMs,
         std::uint64_t longestDelayMs)
        : m_onChange(std::move(onChange))
        , m_source(source ? std::move(source) : makeMountInfoEventSource())
        , m_quietMs(quietMs)
        , m_longestDelayMs(longestDelayMs)
    {
    }
    // Destroying a std::thread that is still joinable ends the process, so the thread is joined
    // first.
    ~CImp() { stop(); }

    bool start();
    void stop();
    void run();

    CCallback m_onChange;
    std::unique_ptr<IMountEventSource> m_source;
    const std::uint64_t m_quietMs;
    const std::uint64_t m_longestDelayMs;
    std::thread m_thread;
    CUniqueFd m_wakeFd; // eventfd: written by stop()
    std::atomic<bool> m_isRunning{false};
    std::atomic<std::uint64_t> m_notifications{0};
};

bool CMountWatcher::CImp::start()
{
    // Makes a second start() a restart; assigning over a joinable std::thread would end the
    // process.
    stop();
    if (!m_source || m_source->fd() < 0)
        return false;
    m_wakeFd.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!m_wakeFd)
        return false;
    // Set before the thread exists, so that it cannot overwrite the false that run() stores on
    // leaving.
    m_isRunning = true;
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        m_isRunning = false;
        m_wakeFd.reset();
        return false;
    }
    return true;
}

void CMountWatcher::CImp::stop()
{
    if (m_thread.joinable()) {
        const std::uint64_t one = 1;
        if (::write(m_wakeFd.get(), &one, sizeof one) < 0)
            qWarning("mount watcher: could not wake its thread");
        // Waits for a callback in progress too, so stop() must be called from a thread other than
        // the watcher's.
        m_thread.join();
    }
    // Closed only after the join, because run() polls this descriptor until it leaves.
    m_wakeFd.reset();
    m_isRunning = false;
}

void CMountWatcher::CImp::run()
{
    CChangeDebounce debounce(m_quietMs, m_longestDelayMs);
    bool isSourceOpen = true;
    for (;;) {
        // poll() ignores a negative descriptor, so a closed source no longer wakes the loop while
        // the stop still does.
        pollfd fds[2] = {{m_wakeFd.get(), POLLIN, 0}, {isSourceOpen ? m_source->fd() : -1, m_source->events(), 0}};
        const std::int64_t wait = debounce.msUntilDue(nowMs());
        // A negative timeout blocks until an event. The cap of 60000 keeps the value within int;
        // waking early does no harm, as takeDue() checks the clock again.
        const int ready = ::poll(fds, 2, wait < 0 ? -1 : int(std::min<std::int64_t>(wait, 60000)));
        if (ready < 0 && errno != EINTR) {
            qWarning("mount watcher: poll failed (%d); device changes are no longer seen", errno);
            break;
        }
        // Looked at before the source, so a stop drops a change that is still pending.
        if (fds[0].revents & POLLIN)
            break;
        // Tested before the hang-up, so an event that arrives together with POLLHUP is still
        // consumed and counted.
        if (fds[1].revents & m_source->events()) {
            m_source->acknowledge();
            debounce.onEvent(nowMs());
        } else if (fds[1].revents & (POLLHUP | POLLNVAL)) {
            // the source is gone: report what is pending, then only wait for the stop
            isSourceOpen = false;
        }
        if (debounce.takeDue(nowMs())) {
            ++m_notifications;
            if (m_onChange)
                m_onChange();
        }
    }
    // Also reached after a failed poll: isRunning() is then false although the thread still waits
    // to be joined by stop().
    m_isRunning = false;
}

CMountWatcher::CMountWatcher(CCallback onChange, std::unique_ptr<IMountEventSource> source, std::uint64_t quietMs,
                             std::uint64_t longestDelayMs)
    : m_imp(std::make_unique<CImp>(std::move(onChange), std::move(source), quietMs, longestDelayMs))
{
}

// Defined here because unique_ptr needs the complete CImp to delete it; that destructor stops the
// thread.
CMountWatcher::~CMountWatcher() = default;

bool CMountWatcher::start()
{
    return m_imp->start();
}

void CMountWatcher::stop()
{
    m_imp->stop();
}

bool CMountWatcher::isRunning() const
{
    return m_imp->m_isRunning;
}

std::uint64_t CMountWatcher::notificationCount() const
{
    return m_imp->m_notifications;
}
