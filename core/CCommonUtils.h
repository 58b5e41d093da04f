// CCommonUtils: the texts of byte counts ("1.5 KB") the view control shows and
// the total and free bytes of the volume of a path. Static functions, no data,
// any thread. Texts follow CKVUtils' number locale.
#pragma once

#include <CString.h>
#include <KvExport.h>

#include <cstdint>

class KV_EXPORT CCommonUtils {
public:
    CCommonUtils() = default;
    CCommonUtils(const CCommonUtils&) = default;
    CCommonUtils& operator=(const CCommonUtils&) = default;
    virtual ~CCommonUtils() = default;

    // bytes in the largest binary unit up to TB, with one decimal: "1,024.0 KB".
    static CString changeSizeToString(std::uint64_t bytes);
    // Total and free (available to this user) bytes of the volume of path, in
    // that order; either pointer may be null. 0 and 0 when no volume covers the
    // path or it cannot be asked.
    static void getFreeSpaceAndDiskSize(const CString& path, std::int64_t* totalBytes, std::int64_t* freeBytes);
};
