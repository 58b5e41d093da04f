// COrsoloPlugin: the installer plug-in's process-wide state and its handling
// of the engine's calls: AdvancedEntry keeps the host table, removes a
// previous version and makes the system tests; EntryPoint0 runs them and
// publishes "<SYSTEM_OK>"; OnMessage titles the pages, shows the verdicts
// (page 23), checks the install folder against pending renames (page 7),
// records the language (page 1), installs the runtime package (page 15) and
// stores the language and registers the components (page 12). The engine's
// thread (the user-interface thread), no locks.
//
// Where this plug-in differs from its forebear: storing the language or
// registering a component that fails is reported to the engine (the flags
// "<LANGUAGE_STORED>" and "<COMPONENTS_REGISTERED>") and in a box, and the
// installation goes on; the language stays UTF-8 from the page to the
// registry; texts from variables and pages fill named placeholders, never a
// printf format; components are registered one file at a time with kvregsvr.
#pragma once

#include "CSysTest.h"

#include <common/InstallerHost.h>

#include <memory>
#include <string>
#include <vector>

class QWidget;

class COrsoloPlugin {
public:
    static COrsoloPlugin& instance(); // the one plug-in state of the process

    int advancedEntry(InstallerHost* table);
    int entryPoint0();
    int onMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam, int pageNumber);

    // The engine's variables through its table ("" without a table or value).
    std::string variable(const char* name) const;
    void setVariable(const char* name, const std::string& value) const;
    void setFlag(const char* name, int value) const;

    const std::vector<std::unique_ptr<CSysTest>>& tests() const { return m_tests; }
    const std::string& installFolder() const { return m_installFolder; }

    // The components registered on page 12, relative to the install folder, in order.
    static const std::vector<std::string>& componentNames();
    static constexpr int kPostedTitleMessage = 0x0400 + 100; // WM_USER + 100
    static constexpr int kRegistrationTimeoutMs = 300000;

private:
    COrsoloPlugin() = default;

    void _showTitle(QWidget* page) const;
    int _onInstallFolderOk(QWidget* page);
    void _onLanguageOk(QWidget* page) const;
    void _onRuntimeOk(QWidget* page) const;
    void _onFinishInit(QWidget* page) const;
    bool _storeUserLanguage() const;
    bool _registerComponents() const;

    InstallerHost* m_host = nullptr; // the engine's, for the process's life
    std::string m_installFolder;     // from page 7, without a trailing "/"
    std::vector<std::unique_ptr<CSysTest>> m_tests;
};
