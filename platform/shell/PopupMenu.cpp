// Win32 popup menus over QMenu: one QAction per item, the command id in its data.
#include "PopupMenu.h"

#include <TextConv.h>

#include <QAction>
#include <QMenu>

#include <cstring>

namespace {
// Treats a menu handle as the QMenu pointer itself and keeps an item's text, command id and data
// value in its QAction, the last two as dynamic properties. Both insert calls build the item in
// makeAction and then place it; the query and change calls find it again through actionAt, by
// position or by command id. The menu owns its actions, so they end with DestroyMenu or earlier
// through RemoveMenu.
constexpr const char* kIdProperty = "kvMenuId";
constexpr const char* kDataProperty = "kvMenuData";

QAction* actionAt(QMenu* menu, UINT item, bool byPosition)
{
    const QList<QAction*> actions = menu->actions();
    if (byPosition)
        return item < UINT(actions.size()) ? actions[qsizetype(item)] : nullptr;
    // Separators carry no id property and would read as 0, so they are skipped; of several items
    // with the same id the first one wins.
    for (QAction* a : actions)
        if (!a->isSeparator() && KvMenuActionId(a) == item)
            return a;
    return nullptr;
}

QAction* makeAction(QMenu* menu, UINT type, UINT state, UINT id, const char* text, UINT_PTR data)
{
    auto* action = new QAction(menu); // owned by the menu
    if (type & MF_SEPARATOR) {
        action->setSeparator(true);
    } else {
        action->setText(toQString(text ? text : ""));
        action->setProperty(kIdProperty, QVariant::fromValue(uint(id)));
        action->setEnabled(!(state & (MF_GRAYED | MF_DISABLED)));
        if (state & MF_CHECKED) {
            // setChecked has no effect on an action that is not checkable, so this comes first.
            action->setCheckable(true);
            action->setChecked(true);
        }
        if (state & MF_DEFAULT)
            menu->setDefaultAction(action);
    }
    action->setProperty(kDataProperty, QVariant::fromValue(qulonglong(data)));
    return action;
}

void insertAt(QMenu* menu, UINT position, QAction* action)
{
    const QList<QAction*> actions = menu->actions();
    // A position at or past the end appends, which AppendMenuA uses by passing UINT(-1).
    if (position < UINT(actions.size()))
        menu->insertAction(actions[qsizetype(position)], action);
    else
        menu->addAction(action);
}
} // namespace

QMenu* KvMenuOf(HMENU menu) { return reinterpret_cast<QMenu*>(menu); }
HMENU KvMenuHandle(QMenu* menu) { return reinterpret_cast<HMENU>(menu); }

UINT KvMenuActionId(const QAction* action)
{
    return action ? action->property(kIdProperty).toUInt() : 0;
}

HMENU CreatePopupMenu() { return KvMenuHandle(new QMenu()); } // the caller ends it with DestroyMenu

BOOL DestroyMenu(HMENU menu)
{
    if (!menu)
        return FALSE;
    delete KvMenuOf(menu);
    return TRUE;
}

BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text)
{
    QMenu* m = KvMenuOf(menu);
    // With MF_POPUP, id would hold a submenu's handle instead of a command id; such items are
    // refused.
    if (!m || (flags & MF_POPUP))
        return FALSE;
    QAction* action = makeAction(m, flags & MF_SEPARATOR, flags, UINT(id), text, 0);
    if (flags & MF_BYPOSITION) {
        insertAt(m, position, action);
    } else {
        // Without MF_BYPOSITION, position is the command id of the item to insert before; when no
        // item has it, the new one goes to the end.
        QAction* before = actionAt(m, position, false);
        if (before)
            m->insertAction(before, action);
        else
            m->addAction(action);
    }
    return TRUE;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text)
{
    return InsertMenuA(menu, UINT(-1), flags | MF_BYPOSITION, id, text);
}

BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOA* info)
{
    QMenu* m = KvMenuOf(menu);
    if (!m || !info)
        return FALSE;
    // Only fields named in fMask are read, as the others may be unset; the defaults make an
    // enabled, unchecked text item with id 0 and data 0.
    const UINT type = (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) ? info->fType : MFT_STRING;
    const UINT state = (info->fMask & MIIM_STATE) ? info->fState : 0;
    const UINT id = (info->fMask & MIIM_ID) ? info->wID : 0;
    const char* text = (info->fMask & (MIIM_TYPE | MIIM_STRING)) && !(type & MFT_SEPARATOR) ? info->dwTypeData : "";
    const UINT_PTR data = (info->fMask & MIIM_DATA) ? info->dwItemData : 0;
    QAction* action = makeAction(m, type, state, id, text, data);
    if (byPosition) {
        insertAt(m, item, action);
    } else if (QAction* before = actionAt(m, item, false)) {
        m->insertAction(before, action);
    } else {
        m->addAction(action);
    }
    return TRUE;
}

int GetMenuItemCount(HMENU menu)
{
    QMenu* m = KvMenuOf(menu);
    return m ? int(m->actions().size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position)
{
    QMenu* m = KvMenuOf(menu);
    QAction* a = (m && position >= 0) ? actionAt(m, UINT(position), true) : nullptr;
    // Separators and items that open a submenu report UINT(-1), the same value as a position out
    // of range.
    if (!a || a->isSeparator() || a->menu())
        return UINT(-1);
    return KvMenuActionId(a);
}

BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOA* info)
{
    QMenu* m = KvMenuOf(menu);
    QAction* a = m && info ? actionAt(m, item, byPosition) : nullptr;
    if (!a)
        return FALSE;
    if (info->fMask & (MIIM_TYPE | MIIM_FTYPE))
        info->fType = a->isSeparator() ? MFT_SEPARATOR : MFT_STRING;
    if (info->fMask & MIIM_ID)
        info->wID = KvMenuActionId(a);
    if (info->fMask & MIIM_STATE)
        info->fState = (a->isEnabled() ? 0 : MFS_GRAYED) | (a->isChecked() ? MFS_CHECKED : 0) |
                       (m->defaultAction() == a ? MFS_DEFAULT : 0);
    if (info->fMask & MIIM_DATA)
        info->dwItemData = UINT_PTR(a->property(kDataProperty).toULongLong());
    if (info->fMask & MIIM_SUBMENU)
        info->hSubMenu = KvMenuHandle(a->menu());
    if ((info->fMask & (MIIM_TYPE | MIIM_STRING)) && !a->isSeparator()) {
        const std::string text = fromQString(a->text());
        // cch is the buffer size on entry: with 5 and the text "Delete", 4 bytes and a zero are
        // written.
        if (info->dwTypeData && info->cch > 0) {
            const std::size_t n = std::min<std::size_t>(text.size(), info->cch - 1);
            std::memcpy(info->dwTypeData, text.data(), n);
            info->dwTypeData[n] = 0;
        }
        // Reports the full length, 6 for "Delete" even when cut, so a call with a null dwTypeData
        // asks for the length needed, without the zero.
        info->cch = UINT(text.size());
    }
    return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags)
{
    QMenu* m = KvMenuOf(menu);
    QAction* a = m ? actionAt(m, position, (flags & MF_BYPOSITION) != 0) : nullptr;
    if (!a)
        return FALSE;
    m->removeAction(a);
    delete a; // the menu owned it
    return TRUE;
}

// RemoveMenu already destroys the item, so both calls have the same effect.
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return RemoveMenu(menu, position, flags); }

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags)
{
    QMenu* m = KvMenuOf(menu);
    QAction* a = m ? actionAt(m, item, (flags & MF_BYPOSITION) != 0) : nullptr;
    // BOOL(-1) marks a missing item, because 0 (MF_ENABLED) is a valid previous state.
    if (!a)
        return BOOL(-1);
    const BOOL wasDisabled = a->isEnabled() ? MF_ENABLED : MF_GRAYED;
    a->setEnabled(!(flags & (MF_GRAYED | MF_DISABLED)));
    return wasDisabled;
}

BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition)
{
    QMenu* m = KvMenuOf(menu);
    QAction* a = m ? actionAt(m, item, byPosition != 0) : nullptr;
    if (!a)
        return FALSE;
    m->setDefaultAction(a);
    return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT, int x, int y, int, HWND, const void*)
{
    QMenu* m = KvMenuOf(menu);
    if (!m)
        return FALSE;
    // exec blocks until the menu closes and takes global screen coordinates. A dismissed menu
    // gives null and so 0, the same result as choosing an item with id 0.
    QAction* chosen = m->exec(QPoint(x, y));
    return chosen ? BOOL(KvMenuActionId(chosen)) : 0;
}
