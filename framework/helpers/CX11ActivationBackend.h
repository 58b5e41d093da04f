// CX11ActivationBackend: the activator's window system on X11 (through xcb,
// whose errors come back as replies instead of ending the process): the
// window manager's client list with _NET_WM_PID, transient pop-ups, the
// _NET_ACTIVE_WINDOW, and the hook library Tolmarek from the program folder.
// One connection per object; used by one activator thread.
//
// Choices for this system:
// - "Visible" is a viewable (mapped) client; the window manager's clients
//   are the top-level windows, so none of them is a child window.
// - A window's last active pop-up is its topmost viewable transient window
//   (WM_TRANSIENT_FOR) in the stacking order, else the window itself.
// - The hook library is loaded only from the program folder (the folder of
//   the running program), never from a path a registry value names.
#pragma once

#include "IActivationBackend.h"

#include <string>

struct xcb_connection_t;

class CX11ActivationBackend final : public IActivationBackend {
public:
    // Connects to $DISPLAY; without one (or when it refuses) nothing is available.
    CX11ActivationBackend();
    ~CX11ActivationBackend() override;
    CX11ActivationBackend(const CX11ActivationBackend&) = delete;
    CX11ActivationBackend& operator=(const CX11ActivationBackend&) = delete;

    bool isAvailable() override;
    std::vector<KvForeignWindow> topLevelWindows() override;
    std::uint64_t lastActivePopup(std::uint64_t window) override;
    bool isWindow(std::uint64_t window) override;
    std::uint64_t foregroundWindow() override;
    bool activateThroughHook(std::uint64_t foreground, std::uint64_t target) override;

    // The hook library's path: the program folder + "/Tolmarek.so"; empty when unknown.
    static std::string activationHookPath();

private:
    std::uint32_t _atom(const char* name);
    std::vector<std::uint32_t> _windowList(std::uint32_t window, std::uint32_t property, std::uint32_t type);
    bool _isViewable(std::uint32_t window);

    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_root = 0;
};
