// CProcessActivatorBase: the window search and the hand-over to the hook.
#include "CProcessActivator.h"

#include <shared/OmnivellDiagnostics.h>

// Waits for a window of another process to appear, then has the backend bring it forward. The run
// method calls findMainWindow, which polls the top-level windows and remembers an accepted one in
// m_foundWindow, and hands the resulting handle to activateWindow. The pause between passes is a
// wait on the shared stop object, so a request from another thread cuts it short.
void CActivatorStop::request()
{
    {
        std::lock_guard guard(m_lock);
        m_isRequested = true;
    }
    m_changed.notify_all();
}

bool CActivatorStop::waitFor(std::uint32_t ms)
{
    std::unique_lock guard(m_lock);
    // The flag is tested under the lock before sleeping, so an earlier request returns true at
    // once and a spurious wake-up does not end the wait.
    return m_changed.wait_for(guard, std::chrono::milliseconds(ms), [this] { return m_isRequested; });
}

bool CActivatorStop::isRequested()
{
    std::lock_guard guard(m_lock);
    return m_isRequested;
}

CProcessActivatorBase::CProcessActivatorBase(std::uint32_t processId, std::uint32_t timeoutMs,
                                             std::shared_ptr<IActivationBackend> backend,
                                             std::shared_ptr<CActivatorStop> stop)
    : m_processId(processId), m_timeoutMs(timeoutMs > kMaxTimeoutMs ? kMaxTimeoutMs : timeoutMs),
      m_backend(std::move(backend)), m_stop(stop ? std::move(stop) : std::make_shared<CActivatorStop>())
{
}

bool CProcessActivatorBase::_acceptWindow(const KvForeignWindow& window)
{
    if (window.processId != m_processId || window.isChild || !window.isVisible)
        return false;
    m_foundWindow = window.window;
    DebugLog("ProcessActivator: found visible window from process %u: %#llx", m_processId,
             static_cast<unsigned long long>(window.window));
    return true;
}

std::uint64_t CProcessActivatorBase::findMainWindow()
{
    if (!m_backend || !m_backend->isAvailable())
        return 0; // no display: no window of the process can ever show up
    // Only whole passes count: 120 ms gives 2, and less than 50 ms gives none, so the search
    // returns 0 without looking.
    const std::uint32_t passes = m_timeoutMs / kPassMs;
    for (std::uint32_t pass = 0; pass < passes; ++pass) {
        if (m_stop->waitFor(kPassMs))
            return 0;
        for (const KvForeignWindow& window : m_backend->topLevelWindows())
            if (_acceptWindow(window))
                break;
        // A window accepted in an earlier pass still counts here, so its pop-up is asked for again
        // even when this pass accepts nothing.
        if (m_foundWindow == 0)
            continue;
        const std::uint64_t popup = m_backend->lastActivePopup(m_foundWindow);
        if (popup != 0 && m_backend->isWindow(popup)) {
            DebugLog("ProcessActivator: found process main window: %#llx", static_cast<unsigned long long>(popup));
            return popup;
        }
    }
    return 0;
}

bool CProcessActivatorBase::activateWindow(std::uint64_t window)
{
    DebugLog("ProcessActivator: activateWindow(%#llx)", static_cast<unsigned long long>(window));
    if (!m_backend)
        return false;
    const std::uint64_t foreground = m_backend->foregroundWindow();
    DebugLog("ProcessActivator: activateWindow: foreWnd: %#llx", static_cast<unsigned long long>(foreground));
    if (foreground == 0)
        return false;
    return m_backend->activateThroughHook(foreground, window);
}

void CProcessActivatorBase::run()
{
    const std::uint64_t window = findMainWindow();
    if (window != 0)
        activateWindow(window);
}
