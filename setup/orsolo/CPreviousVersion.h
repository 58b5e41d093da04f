// CPreviousVersion: the previous installation of the product, as the machine
// hive's HKLM "SOFTWARE\Velmora\Korvane" values "Uninstaller" (the old
// uninstaller's absolute path) and "Directory" (its folder) record it. At the
// plug-in's start the old uninstaller runs (an argument vector of its path
// alone, waited for at most two minutes); a broken installation whose
// uninstaller is gone has its folder removed as far as it is provably the
// product's (CProductFolder) and its values deleted. A "<uninstaller>.bak"
// left beside the path is never run: nothing says what it is. User-interface
// thread (waits keep its events going).
#pragma once

#include <string>

class CPreviousVersion {
public:
    enum class RunOutcome { Ran, FileMissing, CouldNotStart };

    // Whether the installation may go on: true when there is no previous
    // version or it is gone; false after the warning box that asks the user
    // to remove it (the caller ends the process).
    static bool removePrevious();
    // Answers whether the previous version is gone (see the header comment).
    static bool patchPreviousUninstaller();
    static RunOutcome runPreviousUninstaller(const std::string& path);

    static constexpr const char* kProductKey = "SOFTWARE\\Velmora\\Korvane";
    static constexpr int kUninstallerTimeoutMs = 120000;
};
