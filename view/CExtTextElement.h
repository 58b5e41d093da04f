// Texts that place themselves after other texts: CExtTextElement takes the row
// of its first reference and a fixed-width column right of the widest of its
// three references; CExtTextElement2 is as wide as its own text;
// CExtTextElement3 sits at an offset from one reference's text. Placement is
// computed from the references' measured text on every paint. UI thread only.
#pragma once

#include "CTextElement.h"

class CExtTextElement : public CTextElement {
public:
    // References are not owned; they must outlive this element (one page holds both).
    CExtTextElement(CTextElement* reference1, CTextElement* reference2, CTextElement* reference3, const CString& text,
                    const QPoint& offset, bool rightAligned);

    CRect getTextRect(CDC* dc) override;

protected:
    // The column's left edge and row, before the width is chosen.
    CRect placeColumn(CDC* dc);

    CTextElement* m_references[3];
    QPoint m_offset;
    int m_columnWidth; // the width of "9999.9 MM" in this element's font
};

class CExtTextElement2 : public CExtTextElement {
public:
    using CExtTextElement::CExtTextElement;
    CRect getTextRect(CDC* dc) override;
};

class CExtTextElement3 : public CTextElement {
public:
    CExtTextElement3(CExtTextElement2* reference, const CString& text, const QPoint& offset, bool rightAligned);
    CRect getTextRect(CDC* dc) override;

private:
    CExtTextElement2* m_reference; // not owned
    QPoint m_offset;
};
