// PopupMenu: the Win32 popup-menu functions the ported code fills and shows
// shell context menus with (CreatePopupMenu, InsertMenuA, GetMenuItemInfoA,
// RemoveMenu, TrackPopupMenu, ...), over a QMenu: an HMENU is the QMenu, each
// item a QAction carrying its command id. User-interface thread only.
//
// Choices made here: text items, separators and grayed/checked/default states
// only (no owner-drawn items, no bitmaps); "&" marks the mnemonic as in Qt.
// TrackPopupMenu runs the QMenu at the screen point and answers the chosen id
// (0 when dismissed) whether or not TPM_RETURNCMD is given, since there is no
// window procedure to post WM_COMMAND to; the answer is the caller's to act on.
#pragma once

#include "ShellTypes.h"

class QMenu;

struct HMENU__;
typedef HMENU__* HMENU;

inline constexpr UINT MF_STRING = 0x0;
inline constexpr UINT MF_BYCOMMAND = 0x0;
inline constexpr UINT MF_ENABLED = 0x0;
inline constexpr UINT MF_GRAYED = 0x1;
inline constexpr UINT MF_DISABLED = 0x2;
inline constexpr UINT MF_CHECKED = 0x8;
inline constexpr UINT MF_POPUP = 0x10;
inline constexpr UINT MF_DEFAULT = 0x1000;
inline constexpr UINT MF_BYPOSITION = 0x400;
inline constexpr UINT MF_SEPARATOR = 0x800;
inline constexpr UINT MFT_STRING = MF_STRING;
inline constexpr UINT MFT_SEPARATOR = MF_SEPARATOR;
inline constexpr UINT MFS_GRAYED = 0x3;
inline constexpr UINT MFS_CHECKED = MF_CHECKED;
inline constexpr UINT MFS_DEFAULT = MF_DEFAULT;
inline constexpr UINT MIIM_STATE = 0x1;
inline constexpr UINT MIIM_ID = 0x2;
inline constexpr UINT MIIM_SUBMENU = 0x4;
inline constexpr UINT MIIM_DATA = 0x20;
inline constexpr UINT MIIM_TYPE = 0x10;
inline constexpr UINT MIIM_STRING = 0x40;
inline constexpr UINT MIIM_FTYPE = 0x100;
inline constexpr UINT TPM_LEFTALIGN = 0x0;
inline constexpr UINT TPM_RIGHTBUTTON = 0x2;
inline constexpr UINT TPM_RETURNCMD = 0x100;

struct MENUITEMINFOA {
    UINT cbSize;
    UINT fMask;
    UINT fType;
    UINT fState;
    UINT wID;
    HMENU hSubMenu;
    void* hbmpChecked;
    void* hbmpUnchecked;
    UINT_PTR dwItemData;
    LPSTR dwTypeData;
    UINT cch;
    void* hbmpItem;
};

KV_EXPORT HMENU CreatePopupMenu();
KV_EXPORT BOOL DestroyMenu(HMENU menu);
// Position -1 (or beyond the end) appends. The text is UTF-8.
KV_EXPORT BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text);
KV_EXPORT BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text);
KV_EXPORT BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOA* info);
KV_EXPORT int GetMenuItemCount(HMENU menu);
// The id at a position; (UINT)-1 for a separator, a sub-menu or a bad position.
KV_EXPORT UINT GetMenuItemID(HMENU menu, int position);
KV_EXPORT BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOA* info);
KV_EXPORT BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
KV_EXPORT BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
KV_EXPORT BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
KV_EXPORT BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition);
// Shows the menu at the screen point; the chosen id, 0 when none.
KV_EXPORT BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const void* rect);

// The QMenu behind a handle (and back), for code that shows or inspects it with Qt.
KV_EXPORT QMenu* KvMenuOf(HMENU menu);
KV_EXPORT HMENU KvMenuHandle(QMenu* menu);
// The command id an action of such a menu carries; 0 for none.
KV_EXPORT UINT KvMenuActionId(const class QAction* action);
