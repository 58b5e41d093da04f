// DHShortcutBar: see DHShortcutBar.h.
#include "DHShortcutBar.h"

DHShortcutBar::DHShortcutBar(IDShortcutBar* owner, bool paneCaption) : m_owner(owner), m_paneCaption(paneCaption) {}

bool DHShortcutBar::OnSelectionChanging(CXTPShortcutBarItem* next)
{
    if (!m_owner)
        return true;
    VARIANT_BOOL allow = VARIANT_TRUE;
    m_owner->OnSelectChanging(LONG(next->GetID()), &allow);
    if (allow != VARIANT_TRUE) {
        ClearHotAndPressed();
        return false;
    }
    return true;
}

void DHShortcutBar::OnItemClicked(CXTPShortcutBarItem*)
{
    // the shortcut selected now, whether or not the click moved the selection
    if (m_owner && GetSelectedItem())
        m_owner->OnShortcutClick(LONG(GetSelectedItem()->GetID()));
}
