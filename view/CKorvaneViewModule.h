// CKorvaneViewModule: the process-wide objects of the analysis view control
// library, made when the library is loaded and destroyed in reverse order when
// it goes: help, the control's own translation object and configuration, the
// progress-display registry, registered messages and shared formatters. One
// instance per library (the server's; a test may make its own). UI thread.
#pragma once

#include <CContextHelpHelper.h>
#include <COmnivellLocalization.h>
#include <CSharedTranslation.h>
#include <CString.h>

#include <memory>

class CConfiguration;

class CKorvaneViewModule {
public:
    // `addressInModule`: any function of the library, so its folder can be found.
    explicit CKorvaneViewModule(const void* addressInModule);
    CKorvaneViewModule(const CKorvaneViewModule&) = delete;
    CKorvaneViewModule& operator=(const CKorvaneViewModule&) = delete;
    virtual ~CKorvaneViewModule();

    // The live module object, or null outside its lifetime.
    static CKorvaneViewModule* instance();

    // The library's folder with a trailing "/" (empty when unknown).
    const CString& getModuleFolder() const { return m_moduleFolder; }
    CContextHelpHelper& getHelp() { return m_help; }
    CConfiguration& getConfiguration() { return *m_configuration; }
    // The control's own translation object: published for the process unless
    // the host published one first (then the host's serves the control's clients).
    CSharedTranslation<COmnivellLocalization>& getTranslation() { return m_translation; }

private:
    CString m_moduleFolder;
    CContextHelpHelper m_help;
    CSharedTranslation<COmnivellLocalization> m_translation;
    std::unique_ptr<CConfiguration> m_configuration; // the control's own, until a host hands over its own
};
