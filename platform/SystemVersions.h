// SystemVersions: the answers of the system's version queries (operating
// system version, WOW64, shell library version, script engine version), as a
// supported system gives them: Windows 6.1, not WOW64, shell 6.0, script
// engine 5.8. The provider is replaceable so that set-up checks can be tested
// under other versions; the one provider is process-wide (this library's
// copy), so a loaded plug-in sees what a test installed. Any thread.
#pragma once

#include "KvExport.h"

#include <functional>
#include <optional>

struct KvVersionNumber {
    int major = 0;
    int minor = 0;
};

struct KvSystemVersions {
    // nullopt: the query fails (GetVersionEx, DllGetVersion answer an error)
    std::optional<KvVersionNumber> windows = KvVersionNumber{6, 1};
    bool isWow64 = false;
    std::optional<KvVersionNumber> shell = KvVersionNumber{6, 0};
    KvVersionNumber scriptEngine{5, 8};
};

// The versions the queries answer now.
KV_EXPORT KvSystemVersions KvGetSystemVersions();
// Replaces the answers (tests); nullopt restores the standard ones.
KV_EXPORT void KvSetSystemVersions(std::optional<KvSystemVersions> versions);
