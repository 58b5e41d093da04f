// CEngineDialog: the top-level window of a scripted dialog. The runner gives
// it its engine, the definition's path or text and the placement file, then
// runs it modally or shows it modelessly. On initialisation it hands itself
// to the engine, which builds the control tree whose window control (command
// id 100) is the root; from then on it registers the controls, routes their
// commands, turns Enter and Escape into the accept and cancel paths, lays the
// tree out when resized, keeps its placement, runs the window's timers and
// takes event messages from other processes through its endpoint ("shutdown"
// closes it). User-interface thread.
//
// Choices for this system:
// - A button control's window (a QPushButton) reports its clicks as the
//   command of its identifier; the default button is a QPushButton marked
//   default; Enter without one runs the accept path, Escape and the close box
//   the cancel path.
// - Accept on a modeless dialog destroys it as OnOK does: its result stays
//   OK and no cancel runs.
// - A modeless dialog holds its runner only while its window exists; the
//   reference goes once it is destroyed (after the current call returns), so
//   neither keeps the other alive.
// - A nested ShowDialog of the window control runs with this window as its
//   owner; destroying this window while it runs waits until it has returned.
// - A modal dialog whose OnBeforeShow answers false stays hidden and blocks
//   no other window until a script makes it visible.
// - A modal run that its script ends while the dialog loads (Close at the
//   script's top level, in OnLoad or in OnBeforeShow) returns at once with
//   the window never shown, as one ended later returns.
// - A window placed off every screen is moved onto the nearest one.
// - A registered control's window without an object name takes the
//   control's name, so that tools and tests find it in the widget tree.
#pragma once

#include "CNobraEventHandler.h"
#include "IDialogWindow.h"
#include "WindowTimers.h"

#include <com/ComPtr.h>

#include <QDialog>
#include <QEventLoop>
#include <QPointer>
#include <QPushButton>
#include <QSizeGrip>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CDialogEndpoint;
class QKeyEvent;

class CEngineDialog : public QDialog, public IDialogHost, public IDialogWindow {
public:
    // resizable: the sizing-border variant with a size grip.
    explicit CEngineDialog(bool resizable, QWidget* owner = nullptr);
    ~CEngineDialog() override;
    CEngineDialog(const CEngineDialog&) = delete;
    CEngineDialog& operator=(const CEngineDialog&) = delete;

    // ---- set-up before the window runs
    void setEngine(IDEngine* engine);
    // The definition's path, or the folder of a definition given as text; a
    // path that does not exist leaves it empty.
    void setPath(const std::string& path);
    void setDialogText(const std::u16string& text);
    void setPlacementFile(const std::string& file) { m_placementFile = file; }
    // The window to own and centre a modal dialog on.
    void setParentWindow(QWidget* window) { m_parentWindow = window; }
    void setModalFlag(bool modal) { m_modal = modal; }
    // The runner a modeless dialog keeps while its window exists.
    void setRunner(IUnknown* runner) { m_runner = runner; }

    // ---- running
    // Runs modally; the modal result (IDOK 1, IDCANCEL 2, or the code of an end).
    int runModal();
    // Initialises and shows the modeless window (unless OnBeforeShow said false).
    void createModeless();
    // The window control's DialogResult, read when the window was destroyed.
    int dialogResult() const { return m_dialogResult; }
    bool destroyed() const { return m_destroyed; }
    // A modal run was asked to end (its loop returns next).
    bool endRequested() const { return m_endRequested; }
    // Called once the window has been destroyed.
    void setOnDestroyed(std::function<void()> done) { m_onDestroyed = std::move(done); }
    // The endpoint other processes send event messages to (empty: none).
    std::string endpointPath() const;
    // WM_COMMAND: a control's command (code 0: a click).
    void onCommand(int commandId, UINT code);
    // Enter and Escape (IDOK, IDCANCEL).
    void onOK();
    void onCancel();
    // The window's keys as the modeless hook hands them over; true consumes the key.
    bool preTranslateKey(QKeyEvent* event);
    // Destroys the window now, asking no script (a host that gives up a modeless dialog).
    void destroyWindow() { _destroyWindow(); }
    // Brings the window to the front (single instance, the runner's Activate).
    void activate();

    // This process's live dialog windows: the first whose caption is title.
    static CEngineDialog* findByTitle(const QString& title);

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
    std::optional<bool> isModalDialog() const override { return m_modal; }
    void restoreStyle() override;
    void postCloseMessage() override;
    void endModal(int code) override;
    bool startWindowTimer(UINT timerId, int milliseconds) override;
    void killWindowTimer(UINT timerId) override;
    bool isChildWindow() const override { return false; }
    void setWindowRect(int left, int top, int width, int height) override;
    void windowRect(int& left, int& top, int& width, int& height) const override;
    void clientSize(int& width, int& height) const override;
    void showSizeGrips(bool show) override;
    void beginNestedRun() override { ++m_nestedRuns; }
    void endNestedRun() override;

    // The size grip (tests look at it); null for a fixed dialog.
    QSizeGrip* sizeGrip() const { return m_sizeGrip; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void reject() override { onCancel(); }
    void accept() override { onOK(); }

private:
    struct Registration {
        int commandId = 0;
        CComBSTR name;
        CComPtr<IDControl> control;
    };

    void _initialize();
    void _applyStartPosition(bool placementFound, int& left, int& top, int width, int height);
    void _loadIcon();
    void _findDefaultButton();
    void _applyBeforeShow();
    void _afterLoadTick();
    void _closeWith(int code);
    void _clickNamedControl(const CComBSTR& name);
    void _destroyWindow();
    void _connectButton(int commandId, IDControl* control);
    void _nameWindow(IDControl* control, const CComBSTR& name);
    CComPtr<IDForm> _rootForm() const;
    std::string _placementKey() const;
    void _moveOntoScreen(int& left, int& top, int width, int height) const;
    bool _cycleTabPage(IDControl* control, bool backwards);

    CNobraEventHandler m_inbox;
    std::vector<Registration> m_records;
    int m_nextCommandId = kRootCommandId;
    CComPtr<IDEngine> m_engine;
    std::string m_path;
    CComPtr<IDControl> m_root;
    std::u16string m_dialogText;
    bool m_hasDialogText = false;
    QPointer<QSizeGrip> m_sizeGrip; // child
    bool m_resizable;
    bool m_modal = true;
    bool m_closing = false;
    std::string m_title;
    QPointer<QWidget> m_parentWindow;
    int m_dialogResult = 0;
    CComPtr<IUnknown> m_runner;
    VARIANT_BOOL m_beforeShow = VARIANT_TRUE;
    bool m_afterLoadFired = false;
    std::string m_placementFile;
    bool m_maximize = false;
    bool m_iconLoaded = false;
    bool m_initialized = false;
    bool m_destroyed = false;
    bool m_destroyPending = false;
    int m_nestedRuns = 0;
    std::uint32_t m_hostToken = 0;
    WindowTimers m_timers;
    QPointer<QPushButton> m_defaultButton;
    QEventLoop* m_loop = nullptr; // the modal run's loop while it runs
    int m_modalCode = 0;
    bool m_endRequested = false;
    std::unique_ptr<CDialogEndpoint> m_endpoint;
    std::function<void()> m_onDestroyed;
};
