// CGalleryTypeAhead: the typed text, its timing and the letter cycle.
#include "CGalleryTypeAhead.h"

#include <utility>

namespace nspMiscClasses {

// Collects typed characters in lower case and has the gallery select a matching item, or -1 when
// none matches. A text of one repeated letter steps through that letter's matches; other texts
// select the first match of the whole text.
CGalleryTypeAhead::CGalleryTypeAhead(ISearchSupport& gallery, Clock clock) : m_gallery(gallery), m_clock(std::move(clock)) {}

void CGalleryTypeAhead::reset()
{
    m_typed.clear();
    m_isCycling = false;
    m_cycle.clear();
    m_nextCycle = 0;
}

void CGalleryTypeAhead::onChar(QChar character)
{
    const QChar typed = character.toLower();
    const std::int64_t now = m_clock();
    // The pause is measured from the previous key, not the first: keys at 0, 900 and 1800 ms form
    // one text.
    if (!m_hasLastKey || now - m_lastKeyMs > kResetDelayMs)
        reset();
    m_lastKeyMs = now;
    m_hasLastKey = true;
    if (m_typed.size() < kMaxTypedLength)
        m_typed.append(typed);

    bool isSameLetter = true;
    for (QChar c : std::as_const(m_typed))
        isSameLetter = isSameLetter && c == m_typed.front();

    if (isSameLetter) {
        if (!m_isCycling) {
            m_isCycling = true;
            m_cycle = m_gallery.FindItems(QString(m_typed.front()));
            m_nextCycle = 0;
        }
        if (m_cycle.empty()) {
            m_gallery.SelectItem(-1);
            return;
        }
        m_gallery.SelectItem(m_cycle[m_nextCycle]);
        // Wraps round: matches 2 and 5 are selected as 2, 5, 2.
        m_nextCycle = (m_nextCycle + 1) % m_cycle.size();
        return;
    }
    m_isCycling = false;
    m_cycle.clear();
    const std::vector<int> found = m_gallery.FindItems(m_typed);
    m_gallery.SelectItem(found.empty() ? -1 : found.front());
}

} // namespace nspMiscClasses
