// OrsoloEntries: the plug-in's three exports. Nothing thrown inside leaves
// them: a failure is logged and answered as the entry's plain answer.
#include <common/InstallLog.h>
#include "COrsoloPlugin.h"

#include <KvExport.h>

#include <exception>

extern "C" KV_EXPORT int AdvancedEntry(InstallerHost* table) noexcept
{
    try {
        return COrsoloPlugin::instance().advancedEntry(table);
    } catch (const std::exception& failure) {
        install_log::write("FAILED: %s", failure.what());
        return 1;
    }
}

extern "C" KV_EXPORT int EntryPoint0(int, int) noexcept
{
    try {
        return COrsoloPlugin::instance().entryPoint0();
    } catch (const std::exception& failure) {
        install_log::write("FAILED: %s", failure.what());
        return 1;
    }
}

extern "C" KV_EXPORT int OnMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam, int pageNumber) noexcept
{
    try {
        return COrsoloPlugin::instance().onMessage(page, message, wParam, lParam, pageNumber);
    } catch (const std::exception& failure) {
        install_log::write("FAILED: %s", failure.what());
        return 0;
    }
}
