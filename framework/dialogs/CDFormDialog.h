// CDFormDialog: the child window of a form control, which plays for the
// embedded definition the part the dialog window plays for a whole dialog:
// it hands itself to the form's engine, registers the embedded controls,
// routes their commands, lays them out and runs their timers. It has no
// accept or cancel logic, placement, icon or event messages; a close hides
// it. User-interface thread.
#pragma once

#include "IDialogWindow.h"
#include "WindowTimers.h"

#include <com/ComPtr.h>

#include <QWidget>

#include <map>
#include <string>
#include <vector>

class CDFormDialog : public QWidget, public IDialogHost, public IDialogWindow {
public:
    explicit CDFormDialog(QWidget* parent);
    ~CDFormDialog() override;
    CDFormDialog(const CDFormDialog&) = delete;
    CDFormDialog& operator=(const CDFormDialog&) = delete;

    void setEngine(IDEngine* engine) { m_engine = engine; }
    void setPath(const std::string& path) { m_path = path; }
    // The form that embeds the definition (not counted: the form owns this window).
    void setOwnerForm(IDControl* form) { m_ownerForm = form; }
    // Builds the embedded definition through the form's engine.
    void initialize();
    IDControl* innerRoot() const { return m_root; }
    void onCommand(int commandId, UINT code);
    // Releases the registrations and cleans the engine up.
    void tearDown();

    // ---- IDialogHost
    std::uint32_t windowHandle() override;
    QWidget* widget() override { return this; }
    int nextCommandId() override { return m_nextCommandId++; }
    void registerControl(IDControl* control, int commandId) override;
    void postClose() override { postCloseMessage(); }
    bool startTimer(UINT timerId, int milliseconds) override { return startWindowTimer(timerId, milliseconds); }
    void killTimer(UINT timerId) override { killWindowTimer(timerId); }
    CString caption() override;
    HRESULT createWindowControl(IDControl** out) noexcept override;

    // ---- IDialogWindow
    std::optional<bool> isModalDialog() const override { return std::nullopt; }
    void restoreStyle() override {}
    void postCloseMessage() override;
    void endModal(int) override { hide(); }
    bool startWindowTimer(UINT timerId, int milliseconds) override;
    void killWindowTimer(UINT timerId) override;
    bool isChildWindow() const override { return true; }
    void setWindowRect(int left, int top, int width, int height) override { setGeometry(left, top, width, height); }
    void windowRect(int& left, int& top, int& width, int& height) const override;
    void clientSize(int& width, int& height) const override;
    void showSizeGrips(bool) override {}
    void beginNestedRun() override {}
    void endNestedRun() override {}

protected:
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    struct Registration {
        int commandId = 0;
        CComPtr<IDControl> control;
    };

    std::vector<Registration> m_records;
    int m_nextCommandId = kRootCommandId;
    CComPtr<IDEngine> m_engine;
    std::string m_path;
    CComPtr<IDControl> m_root;
    IDControl* m_ownerForm = nullptr;
    std::uint32_t m_hostToken = 0;
    WindowTimers m_timers;
    bool m_laidOut = false;
};
