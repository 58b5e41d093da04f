// CInstallerHost: the installer engine as the plug-in sees it: it loads the
// plug-in library, hands AdvancedEntry the callback table over its variable
// map, runs EntryPoint0 and hands every page message to OnMessage with the
// page's number. The table is process-wide (the plug-in keeps it for the
// process's life) and serves the host that is current; without one it
// answers "" and stores nothing. A loaded plug-in stays loaded. User-interface
// thread.
#pragma once

#include "CInstallerVariables.h"

#include <common/InstallerHost.h>

#include <string>

class CInstallerHost {
public:
    explicit CInstallerHost(CInstallerVariables variables);
    ~CInstallerHost();
    CInstallerHost(const CInstallerHost&) = delete; // the table serves one host at a time
    CInstallerHost& operator=(const CInstallerHost&) = delete;

    // Loads the plug-in and finds its three entries; false with the reason.
    bool loadPlugin(const std::string& path, std::string* error);
    int advancedEntry();
    int entryPoint0();
    // OnMessage(page, message, wParam, lParam, pageNumber); 0 without a plug-in.
    int onMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam, int pageNumber);

    CInstallerVariables& variables() { return m_variables; }

    // Orsolo.so beside the program.
    static std::string defaultPluginPath();

private:
    CInstallerVariables m_variables;
    AdvancedEntryFn m_advancedEntry = nullptr;
    EntryPoint0Fn m_entryPoint0 = nullptr;
    OnMessageFn m_onMessage = nullptr;
};
