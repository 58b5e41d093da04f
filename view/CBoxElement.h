// CBoxElement: a filled colour box (a legend square) outlined in a darker
// shade of its colour. UI thread only.
#pragma once

#include "CViewWindow.h"

class CBoxElement : public CViewWindow::CSimpleUIElement {
public:
    CBoxElement(const QPoint& topLeft, COLORREF color, int width, int height);

    void paint(CDC* dc) override;
    virtual void setColor(COLORREF color) { m_color = color; }

    CRect getRect() const { return m_rect; }
    COLORREF getColor() const { return m_color; }

private:
    CRect m_rect;
    COLORREF m_color;
};
