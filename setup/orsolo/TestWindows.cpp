// TestWindows: the platform's version query (SystemVersions).
#include "TestWindows.h"

#include <common/InstallLog.h>

#include <SystemVersions.h>
#include <Win32Error.h>

bool TestWindows::run()
{
    install_log::write("Running Windows version test");
    install_log::write("Calling GetVersionEx()...");
    const std::optional<KvVersionNumber> version = KvGetSystemVersions().windows;
    if (!version) {
        install_log::writeFailure(ERROR_NOT_SUPPORTED);
        return false;
    }
    install_log::write("OK: %d.%d", version->major, version->minor);
    return version->major > 4;
}
