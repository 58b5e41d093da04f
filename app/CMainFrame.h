// CMainFrame: Korvane's single top-level window: owns the configuration and
// the scan cache (loaded before any window exists), publishes the process's
// translator, builds the status bar and the command bars, hosts the analysis
// view, routes the commands, and saves placement, layouts, configuration and
// cache when it closes. User-interface thread only.
#pragma once

#include "CKorvaneView_ActiveX.h"
#include "CNavigateSupport.h"

#include <CConfiguration.h>
#include <COmnivellLocalization.h>
#include <CSharedTranslation.h>
#include <kit/CXTPFrameWnd.h>
#include <Registry.h>
#include <shell/TrashProbe.h>

#include <QList>
#include <QRect>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class CAddressBarPane;
class CFolderTreePane;
class CCJSlider;
class CContextHelpHelper;
class CFrameBarControls;
class CToolbarProgress;
class CXTPToolBar;
class QLabel;

class CMainFrame : public CXTPFrameWnd, public CSharedTranslation<COmnivellLocalization>, public ITrelliqCallback {
    Q_OBJECT
public:
    struct CStartOptions {
        CString startFolder;
        bool noExplorer = false;
        bool noDrivesAutostart = false;
    };

    // Loads the translation table, "cfg.xml" and (when enabled) the cache.
    explicit CMainFrame(CStartOptions options);
    ~CMainFrame() override;

    // The process's one frame, or null.
    static CMainFrame* instance();

    // Creates the view (the control navigates to the start folder), the status
    // bar and the command bars; false when the command bars cannot be made.
    bool create();
    // Shows the window at its saved placement, else (first start, a placement
    // off every screen, or one that came back smaller than the first-start
    // size after the scale factor changed) at the first-start placement.
    void showMainWindow();
    // showMainWindow on these screens' available areas (the first is the one a
    // new window opens on) at this scale factor (percent).
    void placeMainWindow(const QList<QRect>& screens, int scalePercent);
    // The first-start placement on a screen's available area: half its width
    // and height, centred, so that frame and title bar are on it.
    static QRect firstStartPlacement(const QRect& available);
    // Where the window goes (frame position, client size): the stored
    // placement moved wholly onto the screen it meets most; the first-start
    // placement when none is stored, it meets no screen, or the scale factor
    // changed and it is smaller than the first-start size.
    static QRect choosePlacement(const std::optional<QRect>& stored, bool scaleChanged, const QList<QRect>& screens);
    // Hands the frame's progress displays to the view.
    void connectViewProgress();

    CConfiguration& getConfiguration() { return m_configuration; }
    CKorvaneView_ActiveX* getView() const { return m_view; }
    const CString& getStartFolder() const { return m_options.startFolder; }
    bool isNoDrivesAutostart() const { return m_options.noDrivesAutostart; }
    CToolbarProgress* getToolbarProgress() const { return m_progress.get(); }
    // The drives pane with the folder tree.
    CFolderTreePane& getTreePane() const { return *m_treePane; }
    // Every path the view shows goes to the folder tree (selected there
    // without navigating again) and then to the address bar.
    virtual void selectTreePath(const CString& path);
    // The address bar's location (the folder the view shows).
    virtual void setAddressPath(const CString& path);
    // The address bar in the address toolbar, null when it could not be made.
    CAddressBarPane* getAddressBar() const { return m_addressBar.get(); }
    // ITrelliqCallback: a folder chosen in the address bar.
    void onNavigate(const CString& path) override;
    // The zoom slider of the view toolbar, or null.
    CCJSlider* getZoomSlider() const;
    // The application's help topics; null: help opens nothing.
    void setContextHelp(CContextHelpHelper* help) { m_contextHelp = help; }
    // A help request: HH_HELP_CONTEXT shows the topic of the context in the
    // low word of data, anything else the help's start page.
    bool HtmlHelp(std::uintptr_t data, UINT command);
    // The idle text of the status bar: the analysis-in-progress text while a
    // progress bar is shown, else empty.
    CString getIdleMessage();

    // Commands and their states.
    bool OnCmdMsg(UINT id) override;
    bool OnUpdateCmdUI(CXTPCmdUI& ui) override;

    // The registry key of the profile and the placement's value name.
    static const char* placementKey();
    static const char* placementValue();
    // The scale factor (percent) the placement was saved at.
    static const char* placementScaleValue();

    // F6 (forward) and Shift+F6: the keyboard focus to the next or previous pane.
    void focusNextPane(bool forward);

    // The options dialog (every options command opens it; page is not used):
    // "cfg.xml" is saved with the view's layout, the dialog edits the file,
    // then the file is reloaded, the view re-applies it and, when the current
    // filter's name, kinds or extensions changed, rescans the shown folder.
    // Nothing is reloaded when the dialog could not be shown.
    virtual void showOptions(int page);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class CProgressSink;
    void createStatusBar();
    void createAccelerators();
    // The view and the shown docked panes, in focus order.
    std::vector<QWidget*> panes() const;
    bool createToolBars();
    void serializeCommandBarsLayout(bool store);
    void serializeBarsVisibility(bool store);
    void savePlacement();
    // Restores the saved geometry; *scalePercent: the scale it was saved at (0: not known).
    bool restorePlacement(int* scalePercent);
    // The save steps of closing, once: placement, layouts, the view (its
    // workers stop), the cache, then "cfg.xml".
    void saveOnClose();
    bool trashHasItems();
    void showAbout();
    void openWebsite();

    CStartOptions m_options;
    CConfiguration m_configuration;
    std::unique_ptr<CToolbarProgress> m_progress;
    std::unique_ptr<CProgressSink> m_progressSink;
    std::unique_ptr<CFolderTreePane> m_treePane;
    std::unique_ptr<CAddressBarPane> m_addressBar;
    CKorvaneView_ActiveX* m_view = nullptr; // central widget
    QLabel* m_messagePane = nullptr;        // in the status bar
    CXTPToolBar* m_viewToolBar = nullptr;   // owned by the command bars
    CXTPToolBar* m_addressToolBar = nullptr;
    CXTPToolBar* m_toolsToolBar = nullptr;
    std::unique_ptr<CFrameBarControls> m_barControls;
    CContextHelpHelper* m_contextHelp = nullptr; // the application's
    bool m_saved = false;
    CTrashProbe m_trashProbe; // counts the Trash off this thread, at most once a second
    KvRegistryProblemHandler m_previousRegistryHandler; // put back when the frame goes
};
