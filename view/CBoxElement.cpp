// CBoxElement: see CBoxElement.h.
#include "CBoxElement.h"

#include <ViewHelpers.h>

// Right and bottom are the corner plus the size: 12 by 8 at (10, 20) gives 10, 20, 22, 28.
CBoxElement::CBoxElement(const QPoint& topLeft, COLORREF color, int width, int height)
    : m_rect(topLeft.x(), topLeft.y(), topLeft.x() + width, topLeft.y() + height), m_color(color) {}

void CBoxElement::paint(CDC* dc) {
    if (!dc)
        return;
    dc->SetBrush(m_color);
    dc->SetPen(addColorLuminance(m_color, -0.15));
    dc->Rectangle(m_rect);
}
