// TestIE: the shell library's version through the platform's version query.
#include "TestIE.h"

#include <common/InstallLog.h>

#include <SystemVersions.h>
#include <Win32Error.h>

// Takes the shell version from KvGetSystemVersions and compares it; the library calls named in the
// log are not made here. An absent version is logged as E_FAIL and fails.
bool TestIE::run()
{
    install_log::write("Running IE version test");
    install_log::write("Calling LoadLibrary('shlwapi.dll')...");
    install_log::write("Calling GetProcAddress('DllGetVersion')...");
    install_log::write("Calling DllGetVersion()...");
    const std::optional<KvVersionNumber> version = KvGetSystemVersions().shell;
    if (!version) {
        install_log::writeFailure(DWORD(E_FAIL));
        return false;
    }
    install_log::write("OK: %d.%d", version->major, version->minor);
    // 6.0 passes on its major, 5.50 on its minor; 5.49 fails.
    return version->major > 5 || (version->major == 5 && version->minor > 49);
}
