// CGalleryTypeAhead: typing in an open chevron gallery selects the folder whose
// name begins with the typed letters; repeating one letter cycles through the
// names that begin with it; a pause of more than a second starts over. The
// clock is given, so the timing is testable. User-interface thread.
#pragma once

#include "CSearchHelper.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace nspMiscClasses {

class CGalleryTypeAhead {
public:
    // Milliseconds of a monotonic clock.
    using Clock = std::function<std::int64_t()>;
    static constexpr std::int64_t kResetDelayMs = 1000;
    static constexpr int kMaxTypedLength = 256;

    CGalleryTypeAhead(ISearchSupport& gallery, Clock clock);

    // One typed character (already a letter or digit).
    void onChar(QChar character);
    // Forgets the typed text (the popup closed or was rebuilt).
    void reset();

    const QString& typedText() const { return m_typed; }

private:
    ISearchSupport& m_gallery;
    Clock m_clock;
    QString m_typed;
    std::int64_t m_lastKeyMs = 0;
    bool m_hasLastKey = false;
    bool m_isCycling = false;
    std::vector<int> m_cycle;   // the matches of the repeated letter
    std::size_t m_nextCycle = 0;
};

} // namespace nspMiscClasses
