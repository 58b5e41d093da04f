// CDriveCapacityFormat: a byte count as a display text with a unit ("1.50 KB",
// "0.98 MB"). Each step to the next unit divides by 1024; the threshold (1000
// or 1024) only decides when the next unit is taken, so with 1000 the amounts
// from 1000 to 1023 of a unit show as a fraction of the next. Numbers follow
// the number locale (CKVUtils::formatDouble). Not shared between threads.
#pragma once

#include <CString.h>

#include <cstdint>
#include <vector>

class CDriveCapacityFormat {
public:
    // threshold1000: true for the threshold 1000, false for 1024.
    explicit CDriveCapacityFormat(bool threshold1000);
    virtual ~CDriveCapacityFormat() = default;

    // Each non-null argument replaces that unit name or the separator (largest unit first).
    virtual void setUnits(const char* tb, const char* gb, const char* mb, const char* kb, const char* b,
                          const char* separator);
    // The size with decimals digits after the decimal separator, the separator
    // and the unit; with unitOut the number alone, the unit name going there.
    // Sizes past the last unit stay in it (petabytes as thousands of TB).
    virtual CString format(std::uint64_t sizeBytes, unsigned decimals, CString* unitOut = nullptr) const;

private:
    std::vector<CString> m_units; // index 0 = bytes
    CString m_separator = " ";
    bool m_isThreshold1000;
};
