// CProductFolder: removal of a previous installation's folder (the machine
// hive's "Directory" value) that deletes only the product's own files:
// - a folder holding the install manifest "Korvane.manifest" loses the files
//   the manifest names (and the folders they leave empty), nothing else;
// - a folder holding the product's marker file ".korvane-product" is removed
//   with everything below it;
// - any other folder is not the product's and is refused, as are relative
//   paths, the root, system folders, the home folder, the per-user data and
//   configuration folders and every folder above them.
// Nothing is followed through a symbolic link: a link is removed as itself,
// a link in a manifest entry's folders stops that entry, and the folder
// itself must not be a link. Any thread.
//
// The manifest is UTF-8 text: the first line "# Korvane install manifest",
// then one path per line relative to the folder ("/" separated, no "." or ".."
// components); a manifest with any other line is not ours and is refused.
#pragma once

#include <WinTypes.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CProductFolder {
public:
    enum class Outcome { Removed, Refused, Failed };
    struct Result {
        Outcome outcome = Outcome::Refused;
        std::string reason; // for the log
        DWORD error = 0;    // Win32 code of a failure
    };

    static constexpr const char* kManifestName = "Korvane.manifest";
    static constexpr const char* kMarkerName = ".korvane-product";
    static constexpr const char* kManifestHeader = "# Korvane install manifest";

    static Result remove(const std::string& folder);
    // The entries of a manifest file's bytes; nullopt when it is not a manifest of ours.
    static std::optional<std::vector<std::string>> parseManifest(std::string_view bytes);
    // Whether the folder may never be removed as a product folder (path in canonical form).
    static bool isProtected(const std::string& folder);
};
