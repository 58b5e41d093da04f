// CKorvaneViewModule: the process-wide objects of the analysis view control
// library, made when the library is loaded and destroyed in reverse order when
// it goes: help, the control's own translation object and configuration, the
// progress-display registry, registered messages and shared formatters. One
// instance per library (the server's; a test may make its own). UI thread.
#pragma once

#include "CAprman.h"

#include <CContextHelpHelper.h>
#include <CDriveCapacityFormat.h>
#include <ColorHLS.h>
#include <COmnivellLocalization.h>
#include <CSharedTranslation.h>
#include <CString.h>

#include <QPointer>

#include <memory>

class CConfiguration;
class CXTPFrameWnd;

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
    // Every progress display of the control's panes.
    CAprman& getProgressDisplays() { return m_progressDisplays; }

    // The registered messages of the scan progress and of cache changes (Qt event types).
    UINT getProgressMessage() const { return m_progressMessage; }
    UINT getDirChangesMessage() const { return m_dirChangesMessage; }
    // Sizes with units for the report cells (threshold 1000).
    const CDriveCapacityFormat& getDriveCapacityFormat() const { return m_capacityFormat; }
    // The grayed-text colour, read once at load.
    COLORREF getGrayTextColor() const { return m_grayText; }
    // The automatic scroll bars' range and steps (range / 100, range / 20).
    static constexpr int kScrollRange = 2000;
    static constexpr int kScrollSmallStep = kScrollRange / 100;
    static constexpr int kScrollLargeStep = kScrollRange / 20;
    // The root element of page layouts.
    static constexpr const char* kLayoutRoot = "Root";

    // Standalone: no host called SetConfiguration; pane toolbars then show progress.
    bool isStandalone() const { return m_isStandalone; }
    void setStandalone(bool standalone) { m_isStandalone = standalone; }
    // The control frame made last, while it lives (null once it is gone), so a
    // toolbar made later never takes a dead frame as its command owner.
    void setLastFrame(CXTPFrameWnd* frame);
    CXTPFrameWnd* getLastFrame() const;

private:
    CString m_moduleFolder;
    CContextHelpHelper m_help;
    CAprman m_progressDisplays;
    CSharedTranslation<COmnivellLocalization> m_translation;
    std::unique_ptr<CConfiguration> m_configuration; // the control's own, until a host hands over its own
    UINT m_progressMessage = 0;
    UINT m_dirChangesMessage = 0;
    CDriveCapacityFormat m_capacityFormat{true};
    COLORREF m_grayText = 0x808080;
    bool m_isStandalone = true;
    QPointer<QWidget> m_lastFrame; // cleared by Qt when the frame goes
};
