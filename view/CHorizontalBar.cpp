// CHorizontalBar and CHorizontalBarEx: see CHorizontalBar.h.
#include "CHorizontalBar.h"

#include <ViewHelpers.h>

#include <QPainter>

#include <algorithm>
#include <cmath>

CHorizontalBar::CHorizontalBar(float fraction, const CRect& rect, COLORREF color) : m_rect(rect), m_color(color) {
    setFraction(fraction);
}

void CHorizontalBar::setFraction(float fraction) {
    // NaN needs its own test because its comparisons are all false, so clamp would return it
    // unchanged.
    m_fraction = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
}

void CHorizontalBar::paint(CDC* dc) {
    if (!dc)
        return;
    const CRect r = m_rect;
    // Rounded to the nearest pixel: a width of 101 at 0.5 gives 51. The clamped fraction keeps
    // this within the width.
    const int filled = int(std::lround(double(r.Width()) * m_fraction));
    // a white track with a soft shadow, then the filled part over it
    const CRect shadow = offsetRect(r, 3, 3);
    QColor black(0, 0, 0, 128);
    dc->painter().fillRect(toQRect(shadow), black);
    // The track covers most of the shadow, leaving a strip of 3 pixels at the right and bottom.
    GradientFill(*dc, r, addColorLuminance(0xffffff, 0.5), addColorLuminance(0xffffff, -0.5), false);
    GradientFill(*dc, CRect(r.left, r.top, r.left + filled, r.bottom), addColorLuminance(m_color, 0.15),
                 addColorLuminance(m_color, -0.15), false);
}

CRect CHorizontalBarEx::getFillRect() {
    const CRect r = getRect();
    // The reach counts from the outer left edge and is truncated: a width of 100 at 0.5 fills from
    // 2 to 50, which is 48 pixels. A reach of 1 or 2 leaves no area.
    const int reach = std::max(1, int(double(r.Width()) * double(getFraction())));
    return CRect(r.left + 2, r.top + 2, r.left + reach, r.bottom - 2);
}

void CHorizontalBarEx::paint(CDC* dc) {
    if (!dc)
        return;
    dc->SetPen(getColor());
    dc->SetBrush(setColorLuminance(getColor(), 0.95));
    dc->Rectangle(getRect());
    // an inverted fill rectangle (fraction 0) draws nothing
    GradientFill(*dc, getFillRect(), setColorLuminance(getColor(), 0.85), getColor(), false);
}
