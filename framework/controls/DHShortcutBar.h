// DHShortcutBar: the shortcut bar's window, the kit's shortcut bar whose
// selection model asks the owning control's OnSelectChanging before a click
// selects (anything but a true answer keeps the selection) and which reports
// every click on a shortcut as the owner's OnShortcutClick for the shortcut
// selected afterwards. User-interface thread.
#pragma once

#include "FennickLib.h"

#include <kit/CXTPShortcutBar.h>

class DHShortcutBar : public CXTPShortcutBar {
public:
    // owner: not counted (the control owns this window); paneCaption: the tree panes show their caption.
    DHShortcutBar(IDShortcutBar* owner, bool paneCaption);

    bool paneCaption() const { return m_paneCaption; }
    // The control goes: nobody is asked or told any more.
    void forgetOwner() { m_owner = nullptr; }

protected:
    bool OnSelectionChanging(CXTPShortcutBarItem* next) override;
    void OnItemClicked(CXTPShortcutBarItem* clicked) override;

private:
    IDShortcutBar* m_owner;
    bool m_paneCaption;
};
