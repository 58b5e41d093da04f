// CBoxElement and the luminance shortcuts the drawing elements share.
#include "CBoxElement.h"

#include <CColor.h>

using NChartSystem::NUtils::CColor;

COLORREF colorWithLuminance(COLORREF color, float luminance) {
    CColor c(color & 0x00ffffffu);
    c.setLuminance(luminance);
    return c.toColorRef() & 0x00ffffffu;
}

COLORREF colorAddLuminance(COLORREF color, float delta) {
    CColor c(color & 0x00ffffffu);
    c.changeLuminance(delta);
    return c.toColorRef() & 0x00ffffffu;
}

CBoxElement::CBoxElement(const QPoint& topLeft, COLORREF color, int width, int height)
    : m_rect(topLeft.x(), topLeft.y(), topLeft.x() + width, topLeft.y() + height), m_color(color) {}

void CBoxElement::paint(CDC* dc) {
    if (!dc)
        return;
    dc->SetBrush(m_color);
    dc->SetPen(colorAddLuminance(m_color, -0.15f));
    dc->Rectangle(m_rect);
}
