// DHColorPicker: the colour picker control's button: the kit's picker with
// two captions for its popup's buttons, which opens its own DHColorPopup at
// the button with the focus in it. User-interface thread.
#pragma once

#include <kit/CXTColorPicker.h>

#include <QString>

class DHColorPicker : public CXTColorPicker {
public:
    QString m_defaultColorCaption; // empty: the kit's text
    QString m_moreColorsCaption;

protected:
    void OnShowPopup() override;
};
