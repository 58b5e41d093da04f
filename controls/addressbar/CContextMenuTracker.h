// CContextMenuTracker: how a window of the bar shows a shell-style context
// menu (the drives menu, a segment's menu) and carries out the chosen command,
// and routes the menu messages to it while it is open. Owned by that window. UI thread.
#pragma once

#include "TrelliqInterfaces.h"

#include <QPoint>

#include <functional>

class CContextMenuTracker {
public:
    // Fills a popup menu with QueryContextMenu(menu, 0, 1, 30000, 0), shows it at
    // the screen point and invokes the chosen command (verb = id - 1, owner the
    // window). Answers the chosen id, 0 when nothing was chosen or shown.
    UINT show(HWND owner, const QPoint& screenPoint, IContextMenu* menu);
    // The menu messages while a menu is open: E_NOINTERFACE without one, and
    // after passing WM_DRAWITEM, WM_MEASUREITEM, WM_INITMENUPOPUP and
    // WM_MENUSELECT on (so the window's own handling still follows);
    // WM_MENUCHAR gets HandleMenuMsg2's answer.
    HRESULT forward(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

    bool isOpen() const { return m_menu != nullptr; }

    // What shows the filled menu and answers the chosen id (0: dismissed);
    // TrackPopupMenu unless a test gives its own.
    using Runner = std::function<UINT(HMENU menu, const QPoint& screenPoint)>;
    void setRunner(Runner runner) { m_runner = std::move(runner); }

private:
    CComPtr<IContextMenu> m_menu; // only while shown
    Runner m_runner;
};
