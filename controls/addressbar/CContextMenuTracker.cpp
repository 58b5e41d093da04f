// CContextMenuTracker: one shown context menu at a time, its command carried out.
#include "CContextMenuTracker.h"

#include "CDrivesContextMenu.h"

namespace {

// Destroys the popup menu however show() leaves.
class CMenuHandle {
public:
    CMenuHandle() : m_menu(CreatePopupMenu()) {}
    ~CMenuHandle()
    {
        if (m_menu)
            DestroyMenu(m_menu);
    }
    // A copy would destroy the same menu handle a second time.
    CMenuHandle(const CMenuHandle&) = delete;
    CMenuHandle& operator=(const CMenuHandle&) = delete;
    HMENU get() const { return m_menu; }

private:
    HMENU m_menu;
};

// Ids start at 1 so that 0 is left to mean that nothing was chosen.
constexpr UINT kFirstId = 1;
constexpr UINT kLastId = 30000;

} // namespace

// Fills a temporary popup, shows it and runs the pick. m_menu is set only during this call, which
// is when forward() has a menu to pass messages to. The returned id says what was picked, not
// whether the command succeeded.
UINT CContextMenuTracker::show(HWND owner, const QPoint& screenPoint, IContextMenu* menu)
{
    if (!menu)
        return 0;
    m_menu = menu;
    UINT chosen = 0;
    {
        // The inner block destroys the popup before m_menu is released.
        const CMenuHandle popup;
        if (popup.get() && SUCCEEDED(menu->QueryContextMenu(popup.get(), 0, kFirstId, kLastId, 0))) {
            // A runner, when set, replaces the real popup; TPM_RETURNCMD makes the real one return
            // the picked id.
            chosen = m_runner ? m_runner(popup.get(), screenPoint)
                              : UINT(TrackPopupMenu(popup.get(), TPM_RETURNCMD, screenPoint.x(), screenPoint.y(), 0,
                                                    owner, nullptr));
            if (chosen >= kFirstId && chosen <= kLastId) {
                CMINVOKECOMMANDINFO info{};
                info.cbSize = 36;
                info.hwnd = owner;
                // The menu expects an offset from the first id: 5 becomes 4.
                info.lpVerb = MAKEINTRESOURCEA(chosen - kFirstId);
                info.nShow = 1; // SW_SHOWNORMAL
                menu->InvokeCommand(&info);
            } else {
                chosen = 0;
            }
        }
    }
    m_menu.Release();
    return chosen;
}

HRESULT CContextMenuTracker::forward(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (!m_menu)
        return E_NOINTERFACE;
    switch (message) {
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_INITMENUPOPUP:
    case WM_MENUSELECT:
        if (CComQIPtr<IContextMenu2> menu2{m_menu.p})
            menu2->HandleMenuMsg(message, wParam, lParam);
        return E_NOINTERFACE; // the window's own handling follows
    case WM_MENUCHAR:
        // This message needs an answer in result, which HandleMenuMsg of IContextMenu2 cannot
        // give.
        if (CComQIPtr<IContextMenu3> menu3{m_menu.p})
            return menu3->HandleMenuMsg2(message, wParam, lParam, result);
        return E_NOINTERFACE;
    default:
        return E_NOINTERFACE;
    }
}
