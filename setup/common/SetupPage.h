// SetupPage: what the installer host and the installer plug-in share about a
// wizard page: its window handle, its controls found by their dialog ids, and
// the page messages (WM_INITDIALOG, WM_COMMAND, the plug-in's own posted
// message) that the host hands to the plug-in's OnMessage. A page is a widget
// of the host; the plug-in reaches it only through these helpers. User-
// interface thread (posting: any thread).
#pragma once

#include <WinTypes.h>

#include <QEvent>

#include <cstdint>

class QWidget;

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;

inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_USER = 0x0400;

// The property that carries a control's dialog id.
inline constexpr const char* kControlIdProperty = "kvControlId";

void setControlId(QWidget* control, int id);
// The page's descendant with that dialog id; null when there is none (GetDlgItem).
QWidget* pageControl(QWidget* page, int id);
// The window handle of a widget, and the live widget of a handle (null when dead or unknown).
HWND windowHandleOf(QWidget* widget);
QWidget* windowOf(HWND handle);

// A page message waiting in the event queue (PostMessage).
class CPageMessageEvent : public QEvent {
public:
    CPageMessageEvent(UINT message, WPARAM wParam, LPARAM lParam);
    static QEvent::Type eventType(); // registered by name, the same in host and plug-in

    const UINT message;
    const WPARAM wParam;
    const LPARAM lParam;
};

// Queues the message to the page; false when the page is gone.
bool postPageMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
