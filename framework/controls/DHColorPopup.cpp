// DHColorPopup: see DHColorPopup.h.
#include "DHColorPopup.h"

#include <QPushButton>

// Keeps two captions from construction until Create, which needs the kit's popup built first
// because only then can its buttons be relabelled. A button that is absent is skipped.
DHColorPopup::DHColorPopup(QString defaultColorCaption, QString moreColorsCaption)
    : m_defaultColorCaption(std::move(defaultColorCaption)), m_moreColorsCaption(std::move(moreColorsCaption))
{
}

bool DHColorPopup::Create(const QRect& rect, CXTColorPicker* picker, DWORD style, COLORREF color,
                          COLORREF defaultColor)
{
    if (!CXTColorPopup::Create(rect, picker, style | kOwnStyle, color, defaultColor))
        return false;
    if (QPushButton* button = GetDefaultButton(); button && !m_defaultColorCaption.isEmpty()) {
        button->setText(m_defaultColorCaption);
        button->setToolTip(m_defaultColorCaption);
    }
    if (QPushButton* button = GetMoreColorsButton(); button && !m_moreColorsCaption.isEmpty()) {
        button->setText(m_moreColorsCaption);
        button->setToolTip(m_moreColorsCaption);
    }
    // Runs after both captions are set, since their lengths can change the room the buttons need.
    adjustSize();
    return true;
}
