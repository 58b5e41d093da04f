// CXTColorPicker: see CXTColorPicker.h.
#include "CXTColorPicker.h"

#include "CXTColorPopup.h"
#include "CXTPPaintManager.h"

#include <gdi/CDC.h>

#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>

// Only a high byte of exactly 0x80 selects the palette: 0x80000008 asks the paint manager for
// index 8. With another high byte that byte is dropped, so 0x01123456 becomes 0x00123456.
COLORREF KvResolveColor(COLORREF color)
{
    if ((color & 0xFF000000u) == 0x80000000u)
        return CXTPPaintManager::instance().GetXtremeColorRef(UINT(color & 0xFF));
    return color & 0x00FFFFFFu;
}

// The button: the style's push button, a swatch of the picker's colour and,
// when shown, its text.
class CXTColorPicker::CButton : public QPushButton {
public:
    CButton(QWidget* parent, CXTColorPicker& owner) : QPushButton(parent), m_owner(owner) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        // Only the option's copy of the text is cleared, so the style draws an empty button. The
        // button's own text() remains and is drawn further down, beside the swatch.
        option.text.clear();
        painter.drawControl(QStyle::CE_PushButton, option);
        const QRect inner = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).adjusted(2, 2, -2, -2);
        const int arrow = 10;
        // Room for the arrow and a gap of 2 stays free at the right: an inner width of 80 leaves
        // 68 for the swatch.
        QRect swatch = inner.adjusted(0, 0, -arrow - 2, 0);
        if (m_owner.m_showText && !text().isEmpty()) {
            // With a text, the swatch is twice as wide as the inner area is high, at least 16, but
            // no wider than the room it had. An inner area of 80 by 14 gives a swatch of 28 and a
            // text area of 34 that starts at 34.
            swatch.setWidth(std::min(swatch.width(), std::max(inner.height() * 2, 16)));
            QRect textArea = inner.adjusted(swatch.width() + 6, 0, -arrow - 2, 0);
            painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
            painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
        }
        painter.fillRect(swatch, colorRefToQColor(KvResolveColor(m_owner.m_color)));
        painter.setPen(palette().color(QPalette::Shadow));
        // A one-pixel outline reaches one pixel past its rectangle at the right and bottom, hence
        // the reduction.
        painter.drawRect(swatch.adjusted(0, 0, -1, -1));
        // the drop-down arrow
        QStyleOption arrowOption;
        arrowOption.initFrom(this);
        arrowOption.rect = QRect(inner.right() - arrow, inner.top(), arrow, inner.height());
        painter.drawPrimitive(QStyle::PE_IndicatorArrowDown, arrowOption);
    }

private:
    CXTColorPicker& m_owner; // outlives the button: its destructor destroys it
};

CXTColorPicker::~CXTColorPicker() { DestroyWindow(); }

bool CXTColorPicker::Create(QWidget* parent, const QString& text, DWORD style, const QRect& rect, UINT id)
{
    if (m_button)
        return false;
    auto* button = new CButton(parent, *this);
    button->setText(text);
    button->setGeometry(rect);
    m_button = button;
    m_style = style;
    m_id = id;
    return true;
}

void CXTColorPicker::DestroyWindow() { delete m_button.data(); }

void CXTColorPicker::SetColor(COLORREF color)
{
    m_color = color;
    if (m_button)
        m_button->update();
}

// No repaint is needed, as the button does not show this colour; it is handed to the next popup
// that opens.
void CXTColorPicker::SetDefaultColor(COLORREF color) { m_defaultColor = color; }

void CXTColorPicker::ShowText(bool show)
{
    m_showText = show;
    if (m_button)
        m_button->update();
}

void CXTColorPicker::ShowPopupWindow()
{
    // OnShowPopup uses m_button without testing it, so this check has to come first.
    if (m_button)
        OnShowPopup();
}

void CXTColorPicker::OnShowPopup()
{
    auto* popup = new CXTColorPopup;
    if (!popup->Create(m_button->rect(), this, m_popupStyle, m_color, m_defaultColor)) {
        // A popup that failed to open was not shown and will not close itself, so it is deleted
        // here.
        delete popup;
        return;
    }
    m_popup = popup;
    popup->setFocus(Qt::PopupFocusReason);
}

void CXTColorPicker::OnColorChosen(COLORREF color)
{
    // The colour is stored before the callback runs, so a handler that calls GetColor gets the new
    // one. SetColor alone does not notify.
    SetColor(color);
    if (m_notify)
        m_notify(kColorChosen);
}
