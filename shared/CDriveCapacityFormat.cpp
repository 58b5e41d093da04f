/*
 * Turns a byte count into text by stepping through the units, smallest first, until the value is
 * below the threshold or the units run out.
 */
#include "CDriveCapacityFormat.h"

#include <CKVUtils.h>

#include <cmath>

CDriveCapacityFormat::CDriveCapacityFormat(bool threshold1000)
    : m_units{"B", "KB", "MB", "GB", "TB"}, m_isThreshold1000(threshold1000)
{
}

void CDriveCapacityFormat::setUnits(const char* tb, const char* gb, const char* mb, const char* kb, const char* b,
                                    const char* separator)
{
    const char* names[] = {b, kb, mb, gb, tb};
    // names follows the order of m_units, the reverse of the parameters; a null leaves that unit
    // as it is.
    for (std::size_t i = 0; i < m_units.size() && i < std::size(names); ++i)
        if (names[i])
            m_units[i] = names[i];
    if (separator)
        m_separator = separator;
}

CString CDriveCapacityFormat::format(std::uint64_t sizeBytes, unsigned decimals, CString* unitOut) const
{
    if (m_units.empty())
        return CString();
    const std::uint64_t threshold = m_isThreshold1000 ? 1000 : 1024;
    std::uint64_t value = sizeBytes;
    double fraction = 0.0;
    for (std::size_t i = 0;; ++i) {
        if (value < threshold || i + 1 == m_units.size()) {
            const CString number = CKVUtils::formatDouble(double(value) + fraction, decimals);
            if (unitOut) {
                *unitOut = m_units[i];
                return number;
            }
            return number + m_separator + m_units[i];
        }
        double whole = 0.0;
        // Each step replaces the fraction, dropping the smaller remainder. With threshold 1000,
        // 1000 bytes give fraction 0.977 and value 0, shown with two decimals as "0.98 KB".
        fraction = std::modf(double(value) / 1024.0, &whole);
        value >>= 10; // always by 1024, whatever the threshold
    }
}
