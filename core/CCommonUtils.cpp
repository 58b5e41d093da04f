// CCommonUtils: size texts and volume space (see CCommonUtils.h).
#include "CCommonUtils.h"

#include "CKVUtils.h"

#include <Volumes.h>

#include <algorithm>
#include <array>
#include <limits>

CString CCommonUtils::changeSizeToString(std::uint64_t bytes)
{
    // The loop stops at the last unit, so 2048 TB stays in TB.
    static constexpr std::array<const char*, 5> kUnits = {"B", "KB", "MB", "GB", "TB"};
    std::uint64_t value = bytes;
    double fraction = 0.0;
    std::size_t unit = 0;
    // only the last division's remainder shows: one decimal cannot hold more
    while (value >= 1024 && unit < kUnits.size() - 1) {
        // 1536 bytes give value 1 and fraction 0.5, "1.5 KB". 1,048,575 bytes stop at 1023 KB plus
        // 1023/1024, which one decimal shows as "1,024.0 KB".
        fraction = double(value % 1024) / 1024.0;
        value >>= 10;
        ++unit;
    }
    return CKVUtils::formatDouble(double(value) + fraction, 1) + " " + kUnits[unit];
}

void CCommonUtils::getFreeSpaceAndDiskSize(const CString& path, std::int64_t* totalBytes, std::int64_t* freeBytes)
{
    const auto space = CVolumeTable::defaultTable()->diskSpace(path.view());
    // The results are signed: without the limit, a count above the signed 64-bit maximum would
    // turn negative.
    const auto clamp = [](std::uint64_t bytes) {
        return std::int64_t(std::min<std::uint64_t>(bytes, std::numeric_limits<std::int64_t>::max()));
    };
    if (totalBytes)
        *totalBytes = space ? clamp(space->totalBytes) : 0;
    if (freeBytes)
        *freeBytes = space ? clamp(space->freeBytes) : 0;
}
