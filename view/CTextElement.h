// CTextElement: a single-line text of an overview page in the system's
// general font (underlined or bold as constructed), left- or right-aligned in
// its rectangle; text rectangles are measured with QFontMetrics, so other
// elements can place themselves after the text really drawn. UI thread only.
#pragma once

#include "CViewWindow.h"

#include <QFont>

class CTextElement : public CViewWindow::CSimpleUIElement {
public:
    CTextElement(bool rightAligned, const CString& text, const CRect& rect, bool underline, bool bold);

    void paint(CDC* dc) override;

    virtual void setText(const CString& text) { m_text = text; }
    virtual CString getText() { return m_text; }
    virtual void setRect(const CRect& rect) { m_rect = rect; }
    virtual CRect getRect() { return m_rect; }
    // Where the text lies: the stored rectangle, its far edge and bottom moved
    // to the measured text (the stored one for an empty text).
    virtual CRect getTextRect(CDC* dc);

    bool isRightAligned() const { return m_isRightAligned; }
    COLORREF getTextColor() const { return m_textColor; }
    const QFont& getFont() const { return m_font; }
    // Width and height of a text in this element's font.
    QSize measure(const CString& text) const;

protected:
    void setTextColor(COLORREF color) { m_textColor = color; }

private:
    QFont m_font;
    CString m_text;
    CRect m_rect;
    bool m_isRightAligned;
    COLORREF m_textColor = 0;
};
