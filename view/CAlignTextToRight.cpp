// CAlignTextToRight: see CAlignTextToRight.h.
#include "CAlignTextToRight.h"

#include <algorithm>

CAlignTextToRight::CAlignTextToRight(const std::vector<CTextElement*>& columns,
                                     const std::vector<CTextElement*>& references, int spacing)
    : m_columns(columns), m_references(references), m_spacing(spacing) {}

// Both measuring loops finish before a column moves. Reference right edges 80 and 95, spacing 6
// and column widths 30 and 42 give every column left 101 and right 143.
void CAlignTextToRight::paint(CDC* dc) {
    LONG x = 0;
    bool any = false;
    for (CTextElement* reference : m_references) {
        const LONG right = reference->getTextRect(dc).right;
        // The first right edge is taken as it is, so a negative one survives.
        x = any ? std::max(x, right) : right;
        any = true;
    }
    x += m_spacing;
    LONG width = 0;
    for (CTextElement* column : m_columns)
        width = std::max(width, column->getTextRect(dc).Width());
    for (CTextElement* column : m_columns) {
        const CRect stored = column->getRect();
        column->setRect(CRect(x, stored.top, x + width, stored.bottom));
    }
}
