// CHorizontalBar: a horizontal bar filled to a fraction; CHorizontalBarEx is
// the drive page's usage bar (outline, light interior, gradient fill). The
// fraction is clamped to 0..1 whatever the caller computed. UI thread only.
#pragma once

#include "CViewWindow.h"

class CHorizontalBar : public CViewWindow::CSimpleUIElement {
public:
    CHorizontalBar(float fraction, const CRect& rect, COLORREF color);

    void paint(CDC* dc) override;

    virtual void setRect(const CRect& rect) { m_rect = rect; }
    // NaN counts as 0.
    virtual void setFraction(float fraction);
    virtual void setColor(COLORREF color) { m_color = color; }
    virtual CRect getRect() { return m_rect; }

    float getFraction() const { return m_fraction; }
    COLORREF getColor() const { return m_color; }

private:
    float m_fraction = 0;
    CRect m_rect;
    COLORREF m_color;
};

class CHorizontalBarEx : public CHorizontalBar {
public:
    using CHorizontalBar::CHorizontalBar;
    void paint(CDC* dc) override;
    // The filled part: from 2 pixels inside the outline to the fraction's width.
    CRect getFillRect();
};
