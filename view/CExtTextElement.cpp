// CExtTextElement, CExtTextElement2, CExtTextElement3: see CExtTextElement.h.
#include "CExtTextElement.h"

#include <algorithm>

// The width sample is measured once, here, so the column stays equally wide whatever text is shown
// later.
CExtTextElement::CExtTextElement(CTextElement* reference1, CTextElement* reference2, CTextElement* reference3,
                                 const CString& text, const QPoint& offset, bool rightAligned)
    : CTextElement(rightAligned, text, CRect(0, 0, 30, 20), false, false),
      m_references{reference1, reference2, reference3},
      m_offset(offset),
      m_columnWidth(measure("9999.9 MM").width()) {}

// Only the first reference gives the row, while every non-null one can push the column right.
// Right edges of 100, 140 and 120 with an x offset of 8 give a left edge of 148. The returned
// right edge is not adjusted, so callers must set it from the left.
CRect CExtTextElement::placeColumn(CDC* dc) {
    LONG column = 0;
    bool any = false;
    for (CTextElement* reference : m_references) {
        if (!reference)
            continue;
        const LONG right = reference->getTextRect(dc).right;
        // The first reference found is taken as it is, so a negative right edge is not beaten by
        // the initial 0.
        column = any ? std::max(column, right) : right;
        any = true;
    }
    CRect own = CTextElement::getTextRect(dc);
    // The height is taken before the top moves, or it would change with the row.
    const LONG height = own.Height();
    own.top = m_references[0] ? m_references[0]->getTextRect(dc).top : own.top;
    own.bottom = own.top + height;
    own.left = column + m_offset.x();
    return own;
}

CRect CExtTextElement::getTextRect(CDC* dc) {
    CRect rect = placeColumn(dc);
    rect.right = rect.left + m_columnWidth;
    // placeColumn applies only the x offset; the y offset is added here.
    return offsetRect(rect, 0, m_offset.y());
}

CRect CExtTextElement2::getTextRect(CDC* dc) {
    CRect rect = placeColumn(dc);
    rect.right = rect.left + measure(getText()).width();
    return offsetRect(rect, 0, m_offset.y());
}

CExtTextElement3::CExtTextElement3(CExtTextElement2* reference, const CString& text, const QPoint& offset,
                                   bool rightAligned)
    : CTextElement(rightAligned, text, CRect(), false, false), m_reference(reference), m_offset(offset) {}

CRect CExtTextElement3::getTextRect(CDC* dc) {
    // The anchor already includes the reference's own offsets, so this element's offset adds to
    // them.
    const CRect anchor = m_reference ? m_reference->getTextRect(dc) : CRect();
    const QSize extent = measure(getText());
    const LONG left = anchor.left + m_offset.x();
    const LONG top = anchor.top + m_offset.y();
    return CRect(left, top, left + extent.width(), top + extent.height());
}
