// DHColorPopup: the colour picker control's popup: the kit's colour popup
// with the control's own captions on its default-colour and more-colours
// buttons (each also its tooltip), set when the caption is not empty.
// Deletes itself when it closes. User-interface thread.
#pragma once

#include <kit/CXTColorPopup.h>

#include <QString>

class DHColorPopup : public CXTColorPopup {
public:
    // The style bit this popup adds to the one it is given.
    static constexpr DWORD kOwnStyle = 0x80000000;

    DHColorPopup(QString defaultColorCaption, QString moreColorsCaption);

    bool Create(const QRect& rect, CXTColorPicker* picker, DWORD style, COLORREF color,
                COLORREF defaultColor) override;

private:
    QString m_defaultColorCaption;
    QString m_moreColorsCaption;
};
