// CProcessActivatorBase: brings the first visible top-level window of another
// process to the front: looks for it every 50 ms for a bounded time, then
// lets the hook library activate it. Runs on an activator thread of its own
// (CActivationThreadList); the search ends early when its owner asks it to stop.
#pragma once

#include "IActivationBackend.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

// A stop request shared by an owner and the activators it started; waiting
// on it is how an activator sleeps between passes.
class CActivatorStop {
public:
    void request();
    // Sleeps up to ms; true when a stop was requested (before or meanwhile).
    bool waitFor(std::uint32_t ms);
    bool isRequested();

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_isRequested = false;
};

class CProcessActivatorBase {
public:
    static constexpr std::uint32_t kMaxTimeoutMs = 60000;
    static constexpr std::uint32_t kPassMs = 50;

    // A time-out above 60,000 ms (the all-ones value too) becomes 60,000.
    CProcessActivatorBase(std::uint32_t processId, std::uint32_t timeoutMs, std::shared_ptr<IActivationBackend> backend,
                          std::shared_ptr<CActivatorStop> stop);
    virtual ~CProcessActivatorBase() = default;
    CProcessActivatorBase(const CProcessActivatorBase&) = delete;
    CProcessActivatorBase& operator=(const CProcessActivatorBase&) = delete;

    std::uint32_t processId() const { return m_processId; }
    std::uint32_t timeoutMs() const { return m_timeoutMs; }
    // The window to activate (the accepted window's last active pop-up), or 0
    // after timeout / 50 passes, at once without a display, or on a stop.
    std::uint64_t findMainWindow();
    // True when the hook library carried out the activation; false without a
    // foreground window, hook library or display.
    bool activateWindow(std::uint64_t window);
    // The thread's work: find the window, then activate it.
    void run();

private:
    // Accepts the first visible, non-child window of the process (the enumeration callback).
    bool _acceptWindow(const KvForeignWindow& window);

    std::uint32_t m_processId;
    std::uint32_t m_timeoutMs;
    std::uint64_t m_foundWindow = 0; // kept between passes
    std::shared_ptr<IActivationBackend> m_backend;
    std::shared_ptr<CActivatorStop> m_stop;
};
