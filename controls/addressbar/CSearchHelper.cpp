// CSearchHelper: a full scan of the gallery's captions per search.
#include "CSearchHelper.h"

namespace nspMiscClasses {

void CSearchHelper::addCaption(const QString& caption)
{
    // Lower-cased once here, so a search lowers only the typed text. The position is the item
    // index FindItems answers; an empty caption still takes its slot.
    m_captions.push_back(caption.toLower());
}

std::vector<int> CSearchHelper::FindItems(const QString& text) const
{
    std::vector<int> found;
    if (text.isEmpty())
        return found;
    const QString typed = text.toLower();
    const QChar first = typed.front();
    for (std::size_t i = 0; i < m_captions.size(); ++i) {
        if (!m_captions[i].isEmpty() && m_captions[i].front() == first)
            found.push_back(static_cast<int>(i));
    }
    // With "Data", "Desktop" and "Documents", "de" collects 0, 1, 2 and narrows to {1}; "dx" fits
    // none whole and keeps all three.
    if (typed.size() > 1 && found.size() > 1) {
        for (int index : found) {
            if (m_captions[static_cast<std::size_t>(index)].startsWith(typed))
                return {index};
        }
    }
    return found;
}

} // namespace nspMiscClasses
