// CX11ActivationBackend: window queries over xcb and the call into Tolmarek.
#include "CX11ActivationBackend.h"

#include <KnownFolders.h>
#include <shared/ActivationHookContract.h>
#include <shared/OmnivellDiagnostics.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <xcb/xcb.h>
#include <xcb/xproto.h>

namespace {

// Asks the X server about windows over the xcb connection that the constructor opens and the
// destructor closes. A null m_connection means no usable display: the public window queries test
// it and answer with nothing, while the private helpers _atom, _windowList and _isViewable use it
// unchecked and so must run after that test. Most answers come from _windowList, which reads one
// property of a window as 32-bit values. activateThroughHook needs no connection: it loads the
// hook library, calls its export once and unloads it again.
struct FreeReply {
    void operator()(void* p) const noexcept { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// Closes the library on each way out of activateThroughHook once dlopen has succeeded.
struct DlClose {
    void operator()(void* h) const noexcept
    {
        if (h)
            ::dlclose(h);
    }
};
using DlHandle = std::unique_ptr<void, DlClose>;

} // namespace

std::shared_ptr<IActivationBackend> KvCreateDefaultActivationBackend()
{
    return std::make_shared<CX11ActivationBackend>();
}

CX11ActivationBackend::CX11ActivationBackend()
{
    const char* display = std::getenv("DISPLAY");
    // An unset or empty DISPLAY leaves m_connection null, which the other methods read as
    // unavailable.
    if (!display || !*display)
        return;
    int screenNumber = 0;
    // The null name makes xcb read DISPLAY itself; screenNumber receives the screen part, so
    // ":0.1" gives 1.
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect reports failure through a connection in an error state, and even that one has to
    // be disconnected to free it.
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // The roots can only be stepped through one by one; rem reaches 0 when the server has fewer
    // screens than the number asks for.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(connection);
        return;
    }
    // Both members are set only after the last check, so a non-null m_connection also means a
    // valid m_root.
    m_root = screens.data->root;
    m_connection = connection;
}

CX11ActivationBackend::~CX11ActivationBackend()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool CX11ActivationBackend::isAvailable() { return m_connection != nullptr; }

std::uint32_t CX11ActivationBackend::_atom(const char* name)
{
    // The 0 (only_if_exists) lets the server create an unknown atom, so XCB_ATOM_NONE comes back
    // only when the request itself fails.
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(m_connection, 0, std::uint16_t(std::strlen(name)), name);
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(m_connection, cookie, nullptr));
    return reply ? reply->atom : std::uint32_t(XCB_ATOM_NONE);
}

// Also serves properties that hold no windows, such as the process id. A missing property, another
// type or a failed request all give an empty list, so callers need only test for empty.
std::vector<std::uint32_t> CX11ActivationBackend::_windowList(std::uint32_t window, std::uint32_t property,
                                                               std::uint32_t type)
{
    std::vector<std::uint32_t> list;
    if (property == XCB_ATOM_NONE)
        return list;
    // The length counts 4-byte units: at most 65536 values are read, and a longer list is cut
    // there.
    const xcb_get_property_cookie_t cookie = xcb_get_property(m_connection, 0, window, property, type, 0, 1 << 16);
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(m_connection, cookie, nullptr));
    if (!reply || reply->format != 32)
        return list;
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The value length is in bytes: 12 bytes make 3 entries.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    list.assign(values, values + count);
    return list;
}

bool CX11ActivationBackend::_isViewable(std::uint32_t window)
{
    const Reply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
    // A window destroyed since it was listed gives no reply and counts as not viewable.
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

std::vector<KvForeignWindow> CX11ActivationBackend::topLevelWindows()
{
    std::vector<KvForeignWindow> windows;
    if (!m_connection)
        return windows;
    // Looked up once before the loop to spare a round trip to the server per window.
    const std::uint32_t pidAtom = _atom("_NET_WM_PID");
    for (const std::uint32_t window : _windowList(m_root, _atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW)) {
        KvForeignWindow info;
        info.window = window;
        const std::vector<std::uint32_t> pid = _windowList(window, pidAtom, XCB_ATOM_CARDINAL);
        // Clients need not set _NET_WM_PID; 0 stands for an unknown process.
        info.processId = pid.empty() ? 0 : pid.front();
        info.isVisible = _isViewable(window);
        windows.push_back(info);
    }
    return windows;
}

std::uint64_t CX11ActivationBackend::lastActivePopup(std::uint64_t window)
{
    if (!m_connection)
        return 0;
    const std::vector<std::uint32_t> stacking = _windowList(m_root, _atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    // the stacking list runs bottom to top: the first match from the end is the topmost
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
        // WM_TRANSIENT_FOR is a predefined atom and needs no lookup. A viewable window whose first
        // entry names the given window is its pop-up.
        const std::vector<std::uint32_t> owner = _windowList(*it, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW);
        if (!owner.empty() && owner.front() == window && _isViewable(*it))
            return *it;
    }
    return window;
}

bool CX11ActivationBackend::isWindow(std::uint64_t window)
{
    // X window ids have 32 bits. Without the upper bound the cast below would turn 0x100000001
    // into 1 and ask about a different window.
    if (!m_connection || window == 0 || window > 0xFFFFFFFFu)
        return false;
    const Reply<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, std::uint32_t(window)), nullptr));
    return reply != nullptr;
}

std::uint64_t CX11ActivationBackend::foregroundWindow()
{
    if (!m_connection)
        return 0;
    const std::vector<std::uint32_t> active = _windowList(m_root, _atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    return active.empty() ? 0 : active.front();
}

std::string CX11ActivationBackend::activationHookPath()
{
    const std::string folder = knownFolderPath(KnownFolder::Program);
    // Without the test for empty, an unknown folder would yield a path at the root of the file
    // system.
    return folder.empty() ? std::string() : folder + "/" + kActivationHookFile;
}

bool CX11ActivationBackend::activateThroughHook(std::uint64_t foreground, std::uint64_t target)
{
    const std::string path = activationHookPath();
    if (path.empty())
        return false;
    DebugLog("ProcessActivator: activateWindow: path: %s", path.c_str());
    // RTLD_NOW makes unresolved symbols fail here instead of in the middle of the hook call;
    // RTLD_LOCAL keeps the library's symbols out of later lookups by others.
    const DlHandle library(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
    DebugLog("ProcessActivator: activateWindow: dll: %p", library.get());
    if (!library)
        return false;
    // The pointer is valid only while library is in scope.
    const auto hook = reinterpret_cast<KvActivationHookFn>(::dlsym(library.get(), kActivationHookExport));
    DebugLog("ProcessActivator: activateWindow: proc: %p", reinterpret_cast<void*>(hook));
    if (!hook)
        return false;
    const std::uint32_t message = KvActivationMessage();
    DebugLog("ProcessActivator: activateWindow: msg: %u", message);
    // no cross-process hooks here: the record is handed to the hook as the foreground window would see it
    KvCallWindowRecord record{std::intptr_t(target), 0, message, foreground};
    // The record lives on this stack frame and is passed by address, so it is valid only during
    // the call. The library is unloaded after the result has been compared.
    return hook(0, 0, reinterpret_cast<std::intptr_t>(&record)) != 0;
}
