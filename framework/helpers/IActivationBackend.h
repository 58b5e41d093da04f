// IActivationBackend: what the process activator needs of the window system:
// the top-level windows with their process ids, a window's last active pop-up,
// and the activation itself through the hook library. The X11 backend serves
// programs; tests give a fake one. Used from activator threads: every call
// must be safe on any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct KvForeignWindow {
    std::uint64_t window = 0; // the window system's id
    std::uint32_t processId = 0;
    bool isVisible = false;
    bool isChild = false;
};

class IActivationBackend {
public:
    virtual ~IActivationBackend() = default;
    // False when no window can ever be found (no display): the search ends at once.
    virtual bool isAvailable() = 0;
    virtual std::vector<KvForeignWindow> topLevelWindows() = 0;
    // The window's last active pop-up, the window itself when it has none; 0 when unknown.
    virtual std::uint64_t lastActivePopup(std::uint64_t window) = 0;
    virtual bool isWindow(std::uint64_t window) = 0;
    // The window that has the focus now; 0 when none.
    virtual std::uint64_t foregroundWindow() = 0;
    // Hands the activation of target to the hook library, as seen from the
    // foreground window; true when the hook carried it out.
    virtual bool activateThroughHook(std::uint64_t foreground, std::uint64_t target) = 0;
};

// The backend of this system: X11 when a display is present, else one that
// finds nothing. A new one per call (each owns its own display connection).
std::shared_ptr<IActivationBackend> KvCreateDefaultActivationBackend();
