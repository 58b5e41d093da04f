// CPendingRenames: the install-folder check against the deferred file
// operations of the machine hive (common/PendingRenameValue.h): a folder is
// refused while a pending operation names a path inside it, since the
// operations run at the next start and would change the new installation.
//
// Every string counts, sources and targets alike, without its "!" and "\??\"
// prefixes; empty strings are stepped over. Paths compare byte-exact by whole
// components, with one trailing "/" removed from either. A value that cannot
// be read allows the folder. Any thread.
#pragma once

#include <string>
#include <string_view>

class CPendingRenames {
public:
    enum class Verdict { Allowed, Refused };

    // Reads the value from the machine hive and checks the folder, logging every step.
    static Verdict check(const std::string& folder);
    // The check over the raw bytes of the value (size bytes, NULs included).
    static Verdict checkValue(std::string_view value, const std::string& folder);
};
