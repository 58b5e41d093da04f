// Tolmarek: the activation hook library. Its one export, ActivationHook, has
// the shape of a call-window-procedure hook; for the activation message it
// asks the X11 window manager to activate the window in lParam
// (_NET_ACTIVE_WINDOW, sent as a pager would). Without a display it answers 0.
// Called on the activator's thread; each call has its own connection.
#include <shared/ActivationHookContract.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace {

struct FreeReply {
    void operator()(void* p) const noexcept { std::free(p); }
};
struct Disconnect {
    void operator()(xcb_connection_t* c) const noexcept { xcb_disconnect(c); }
};

bool activate(std::uint32_t target, std::uint32_t foreground)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return false;
    int screenNumber = 0;
    const std::unique_ptr<xcb_connection_t, Disconnect> connection(xcb_connect(nullptr, &screenNumber));
    if (!connection || xcb_connection_has_error(connection.get()))
        return false;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return false;
    const xcb_window_t root = screens.data->root;
    const char* name = "_NET_ACTIVE_WINDOW";
    const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> atom(xcb_intern_atom_reply(
        connection.get(), xcb_intern_atom(connection.get(), 0, std::uint16_t(std::strlen(name)), name), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    // the target must still exist, or the request would go nowhere
    const std::unique_ptr<xcb_get_window_attributes_reply_t, FreeReply> attributes(xcb_get_window_attributes_reply(
        connection.get(), xcb_get_window_attributes(connection.get(), target), nullptr));
    if (!attributes)
        return false;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = target;
    event.type = atom->atom;
    event.data.data32[0] = 2; // source: a pager, which window managers obey
    event.data.data32[1] = XCB_CURRENT_TIME;
    event.data.data32[2] = foreground;
    const xcb_void_cookie_t sent = xcb_send_event_checked(
        connection.get(), 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&event));
    const std::unique_ptr<xcb_generic_error_t, FreeReply> error(xcb_request_check(connection.get(), sent));
    return !error;
}

} // namespace

extern "C" __attribute__((visibility("default"))) std::intptr_t ActivationHook(int code, std::uintptr_t wParam,
                                                                                std::intptr_t lParam)
{
    (void)wParam;
    try {
        if (code != 0 || lParam == 0)
            return 0;
        const auto* record = reinterpret_cast<const KvCallWindowRecord*>(lParam);
        if (record->message != KvActivationMessage())
            return 0; // not ours: passed on untouched
        if (record->lParam <= 0 || std::uint64_t(record->lParam) > 0xFFFFFFFFu)
            return 0;
        return activate(std::uint32_t(record->lParam), std::uint32_t(record->window)) ? 1 : 0;
    } catch (...) {
        return 0; // nothing crosses the export
    }
}
