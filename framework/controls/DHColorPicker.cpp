// DHColorPicker: see DHColorPicker.h.
#include "DHColorPicker.h"

#include "DHColorPopup.h"

#include <QAbstractButton>

// Opens the popup with the picker's captions, style and colours. SetPopup receives it only after
// Create succeeds; until then it is deleted here.
void DHColorPicker::OnShowPopup()
{
    QAbstractButton* button = GetWidget();
    if (!button)
        return;
    auto* popup = new DHColorPopup(m_defaultColorCaption, m_moreColorsCaption);
    if (!popup->Create(button->rect(), this, GetPopupStyle(), GetColor(), GetDefaultColor())) {
        delete popup;
        return;
    }
    SetPopup(popup);
    popup->setFocus(Qt::PopupFocusReason);
}
