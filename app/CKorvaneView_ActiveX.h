// CKorvaneView_ActiveX: the one view of the main frame: hosts the analysis
// view control by its ProgID, hands it the frame's configuration, turns the
// frame's commands into calls of the control's dispatch interface (by member
// name, so a host and a control built apart agree on names, not slots) and
// forwards the control's progress events to the frame's progress sink.
// User-interface thread only.
#pragma once

#include <CString.h>
#include <com/Com.h>

#include <QWidget>

#include <chrono>
#include <functional>
#include <cstdint>
#include <memory>
#include <vector>

class CAxControlHost;
class CConfiguration;

class CKorvaneView_ActiveX : public QWidget {
public:
    // Receives the progress of the control's scans: 0..1, -1 when ended.
    class IProgress {
    public:
        virtual ~IProgress() = default;
        virtual void setAnalysisProgress(double progress) = 0;
        virtual void setAllDrivesProgress(double progress) = 0;
    };

    // configuration: the frame's, outlives the view.
    CKorvaneView_ActiveX(CConfiguration* configuration, QWidget* parent = nullptr);
    ~CKorvaneView_ActiveX() override;

    // Creates the control, hands it the configuration and navigates to the
    // start folder; starts the all-drives scan when asked to. The failure's
    // HRESULT when the control could not be made (the view then does nothing).
    HRESULT createControl(const CString& startFolder, bool startAllDrives);
    // Stops the control's scans and destroys it (it stores its layout and
    // waits for its workers on the way); the sink is forgotten first.
    void destroyControl();
    bool hasControl() const { return m_dispatch != nullptr; }
    QWidget* controlWidget() const;

    void setProgressSink(IProgress* sink) { m_sink = sink; }
    // Receives every path the control shows (its SynchroView event).
    void setSynchroHandler(std::function<void(const CString&)> handler) { m_synchro = std::move(handler); }

    void configurationHasUpdated();
    void navigate(const CString& path);
    // How many navigations the frame has asked of the control: a choice in
    // the folder tree asks one, the view's own moves none.
    unsigned navigationCount() const { return m_navigationCount; }
    void startAnalyzeAllDrives();
    void cancelAnalyzeAllDrives();
    void pauseAnalyzeAllDrives(bool pause);
    void cancelAnalysis();
    bool canBack();
    bool canForward();
    void navigateBack();
    void navigateForward();
    void refresh();
    void navigateFolderUp();
    bool canFolderUp();
    void renavigate();
    void rescanFolder() { renavigate(); }
    bool canRescanAllDrives();
    bool canRescanFolder();
    void deleteSelection();
    bool canDeleteSelection();
    void diskCleanup();
    bool canDiskCleanup();
    CString storeLayout();
    CString getNavigatedPath();
    CString getPathSelection();

    // Event from the control (DISPIDs of its event interface).
    void onControlEvent(DISPID id, const VARIANT* arguments, UINT count);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    HRESULT call(const char16_t* name, std::vector<CComVariant> arguments = {}, VARIANT* result = nullptr);
    bool callBool(const char16_t* name);
    CString callString(const char16_t* name);
    // The mount point of the selection's volume, probed at most once a second.
    bool selectionVolumeWritable(const CString& selection);

    CConfiguration* m_configuration;
    CAxControlHost* m_host;                 // child widget
    CComPtr<IDispatch> m_dispatch;
    CComPtr<IDispatch> m_sinkObject;
    IProgress* m_sink = nullptr;            // not owned
    std::function<void(const CString&)> m_synchro;
    std::uint32_t m_configurationToken = 0; // the configuration in the handle table
    unsigned m_navigationCount = 0;
    // write-protection probe of the clean-up command, per volume
    std::string m_cleanupVolume;
    bool m_cleanupVolumeProtected = false;
    std::chrono::steady_clock::time_point m_cleanupProbed;
};
