// CAlignTextToRight: a layout helper among a page's elements. It draws nothing;
// when painted it moves its column texts to a common column that starts a
// spacing right of the widest reference text and is as wide as the widest
// column text. Added before the texts it places, it runs before they draw.
#pragma once

#include "CTextElement.h"

#include <vector>

class CAlignTextToRight : public CViewWindow::CSimpleUIElement {
public:
    // Elements are not owned; both lists are copied.
    CAlignTextToRight(const std::vector<CTextElement*>& columns, const std::vector<CTextElement*>& references,
                      int spacing);

    void paint(CDC* dc) override;

private:
    std::vector<CTextElement*> m_columns;
    std::vector<CTextElement*> m_references;
    int m_spacing;
};
