// Private helpers of the scan cache (CKVDiskCache, CInfoNode): path grammar and
// volume facts in one place, so the whole cache uses the same rules. Any thread.
#pragma once

#include "CKVUtils.h"

#include <CString.h>
#include <PathRules.h>

#include <cstdint>

namespace NCacheUtils {

inline CString withSeparator(const CString& path)
{
    std::string text = path.str();
    PathRules::addTrailingSeparator(text);
    return CString(std::move(text));
}

// Root path ("/", "/home/") of the volume holding path (the "drive root").
inline CString volumeRootOf(const CString& path)
{
    return CKVUtils::getRootPath(path);
}

inline std::uint32_t clusterSizeOf(const CString& path)
{
    return CKVUtils::getClusterSize(path);
}

// Size rounded up to whole clusters; unchanged for cluster 0 (network volumes).
inline std::uint64_t roundUpToCluster(std::uint64_t size, std::uint32_t cluster)
{
    return cluster == 0 ? size : CKVUtils::roundUpToCluster(CString(), cluster, size);
}

inline bool startsWith(const CString& text, const CString& prefix)
{
    return text.view().starts_with(prefix.view());
}

} // namespace NCacheUtils
