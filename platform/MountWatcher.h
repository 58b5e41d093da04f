// CMountWatcher: the device change notification of this platform. A thread polls
// /proc/self/mountinfo for POLLPRI (the kernel raises it whenever this process's
// mount table changes: a stick plugged in and mounted, a share unmounted) and calls
// its callback on that thread once the changes have settled.
//
// Rules:
// - Debounced: a change is reported when no further change came for the quiet time
//   (250 ms), and at the latest the longest delay (2 s) after the first one, so a
//   burst of mounts (a disk with many partitions) is one notification and a steady
//   stream of them still reports.
// - The event source is injectable (tests use a pipe); it names the descriptor, the
//   poll events and how an event is consumed (mountinfo: read it to its end again).
// - The callback runs on the watcher thread; a window hands it on to its own thread.
#pragma once

#include "KvExport.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Where change events come from.
class KV_EXPORT IMountEventSource {
public:
    virtual ~IMountEventSource() = default;
    // The descriptor to poll; below 0 when the source could not be opened.
    virtual int fd() const = 0;
    virtual short events() const = 0;
    // Consumes the pending event, so the next poll waits for a new one.
    virtual void acknowledge() = 0;
};

// The source over a mountinfo file ("/proc/self/mountinfo" in use), polled for POLLPRI.
KV_EXPORT std::unique_ptr<IMountEventSource> makeMountInfoEventSource(const std::string& path = "/proc/self/mountinfo");

// The debounce rule on a millisecond clock, kept apart so it can be checked alone.
class KV_EXPORT CChangeDebounce {
public:
    CChangeDebounce(std::uint64_t quietMs, std::uint64_t longestDelayMs)
        : m_quietMs(quietMs), m_longestDelayMs(longestDelayMs)
    {
    }
    void onEvent(std::uint64_t nowMs);
    bool isPending() const { return m_isPending; }
    // Milliseconds until the pending change is due (0: due now); -1 when none is pending.
    std::int64_t msUntilDue(std::uint64_t nowMs) const;
    // True when a pending change is due; it is then no longer pending.
    bool takeDue(std::uint64_t nowMs);

private:
    std::uint64_t m_quietMs;
    std::uint64_t m_longestDelayMs;
    bool m_isPending = false;
    std::uint64_t m_firstMs = 0;
    std::uint64_t m_lastMs = 0;
};

class KV_EXPORT CMountWatcher {
public:
    using CCallback = std::function<void()>;
    static constexpr std::uint64_t kQuietMs = 250;
    static constexpr std::uint64_t kLongestDelayMs = 2000;

    // A null source means /proc/self/mountinfo.
    CMountWatcher(CCallback onChange, std::unique_ptr<IMountEventSource> source = nullptr,
                  std::uint64_t quietMs = kQuietMs, std::uint64_t longestDelayMs = kLongestDelayMs);
    ~CMountWatcher();
    CMountWatcher(const CMountWatcher&) = delete; // owns a thread and descriptors
    CMountWatcher& operator=(const CMountWatcher&) = delete;

    // False when the source cannot be polled or no thread can be made.
    bool start();
    // Wakes the thread and waits until it has left. Safe when not started.
    void stop();
    bool isRunning() const;
    // Notifications given since construction.
    std::uint64_t notificationCount() const;

    class CImp;

private:
    std::unique_ptr<CImp> m_imp;
};
