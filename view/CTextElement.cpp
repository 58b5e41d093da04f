// CTextElement: see CTextElement.h.
#include "CTextElement.h"

#include <TextConv.h>

#include <QFontDatabase>
#include <QFontMetrics>

CTextElement::CTextElement(bool rightAligned, const CString& text, const CRect& rect, bool underline, bool bold)
    : m_font(QFontDatabase::systemFont(QFontDatabase::GeneralFont)), m_text(text), m_rect(rect),
      m_isRightAligned(rightAligned) {
    m_font.setUnderline(underline);
    if (bold)
        m_font.setWeight(QFont::Bold);
}

// An empty text measures 0 by 0, without the font's line height; getTextRect() takes that as the
// sign to keep the stored rectangle.
QSize CTextElement::measure(const CString& text) const {
    if (text.IsEmpty())
        return {0, 0};
    const QFontMetrics metrics(m_font);
    return {metrics.horizontalAdvance(toQString(text.str())), metrics.height()};
}

CRect CTextElement::getTextRect(CDC*) {
    CRect rect = m_rect;
    const QSize extent = measure(m_text);
    if (extent.width() == 0 && extent.height() == 0)
        return rect;
    // The aligned edge stays fixed. For a rectangle from 10 to 110 and a text 40 wide, right
    // alignment gives 70 to 110 and left alignment 10 to 50. A wider text runs past the stored
    // rectangle.
    if (m_isRightAligned)
        rect.left = rect.right - extent.width();
    else
        rect.right = rect.left + extent.width();
    rect.bottom = rect.top + extent.height();
    return rect;
}

void CTextElement::paint(CDC* dc) {
    if (!dc)
        return;
    dc->SelectFont(m_font);
    dc->SetTextColor(m_textColor);
    dc->DrawText(toQString(m_text.str()), getTextRect(dc), m_isRightAligned);
}
