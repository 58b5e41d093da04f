// CMyFrame: the frame that fills the control: the result pages in the docking
// panes of its CMyDockingManager (ids 3-6: summary, contents, largest folders,
// largest files; standalone each tab group carries a progress toolbar), the
// hidden analysis view, the keyboard shortcuts, the layouts
// (IKorvaneView_Layouts), the navigation interface the overview pages find
// (IPublicEvents), the low-memory guard and device changes. UI thread only.
#pragma once

#include "IKorvaneView_Layouts.h"
#include "IPublicEvents.h"

#include <CSharedTranslationClient.h>
#include <kit/CXTPFrameWnd.h>

#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class CConfiguration;
class IAPrg;
class CDeviceChangeWatcher;
class CKorvaneView;
class CMyDockingManager;
class CResultsViewAdapter;
class CSharedObjectPtr;
class CXTPDockingPane;
class CXTPToolBar;
struct XTP_DOCKINGPANE_ACTION;

class CMyFrame : public CXTPFrameWnd, public IKorvaneView_Layouts, public IPublicEvents {
public:
    // Available memory in bytes, nullopt when it cannot be had.
    using CMemorySource = std::function<std::optional<std::uint64_t>()>;

    static constexpr int kFirstPaneId = 3; // summary; 4 contents, 5 largest folders, 6 largest files
    static constexpr std::uint64_t kLowMemoryBytes = 20971520;

    explicit CMyFrame(QWidget* parent = nullptr);
    ~CMyFrame() override;

    virtual void setConfiguration(CConfiguration* configuration);
    virtual void setConfigurationString(const CString& xml);
    virtual void getConfigurationString(CString& out);
    virtual void reloadConfiguration(const CString& unused);
    virtual CKorvaneView* getView() const { return m_view; }
    virtual void applyConfiguration();
    virtual void serializeCache(bool load);
    virtual void setHostMode(bool hostMode);
    virtual bool isHostMode() const { return m_isHostMode; }
    virtual void onDevicesChanged();
    virtual void showNextPage(bool toggleLargest);
    virtual void showPreviousPage(bool toggleLargest);
    virtual void checkMemory();
    // Command bars without a menu, toolbar 112 (with the layout button and its menu) made and hidden.
    virtual void createCommandBars();
    // Context help of the frame's windows that have no topic of their own: the analysis view's.
    virtual void showContextHelp();
    // Path of predefined layout n: "default_layout<n>.xml" beside the control library.
    static CString GetPredefinedLayoutPath(long n);

    // IKorvaneView_Layouts
    bool applyLayout(const CString& xml) override;
    bool applyLayoutFromFile(const CString& path) override;
    bool applyPredefinedLayout(long n) override;
    void storeLayout(CString& out) override;
    bool storeLayoutToFile(const CString& path) override;

    // IPublicEvents
    void navigate(const CString& path) override;
    void navigateBack() override;
    void navigateFolderUp() override;
    void navigateForward() override;
    void refresh() override;
    void renavigate() override;
    void cancelAnalysis() override;
    void nextPage() override;
    void previousPage() override;
    void toggleLargestPage() override;
    bool onKeyDown(UINT virtualKey) override;
    // The keyboard map with the modifiers given (onKeyDown reads them itself).
    bool handleKey(unsigned virtualKey, Qt::KeyboardModifiers modifiers);

    // Pane of that id, null when there is none.
    CXTPDockingPane* pane(int id) const;
    // The pane that holds the focus or was activated last, 0 when none.
    int activePaneId() const;
    // Selects pane id when it exists and is open; false otherwise.
    bool activatePane(int id);
    CMyDockingManager* getDockingManager() const { return m_dockingManager.get(); }
    // Toolbar 112, null before the command bars exist.
    CXTPToolBar* getViewToolbar() const { return m_viewToolbar; }
    CResultsViewAdapter* resultPages() const { return m_results.get(); }

    // Commands of the frame's toolbars: 144 (layout button), 147 (cancel), 203 (refresh), 204 (back),
    // 205 (forward), 206 (folder up).
    bool OnCmdMsg(UINT id) override;
    bool OnUpdateCmdUI(CXTPCmdUI& ui) override;
    // The docking manager's notifications: standalone every pane action is refused.
    bool OnDockingPaneNotify(int code, XTP_DOCKINGPANE_ACTION* action);
    void setMemorySource(CMemorySource source) { m_memorySource = std::move(source); }
    // The memory is watched (the 100 ms timer runs) while a scan runs.
    bool isWatchingMemory() const { return m_timerId != 0; }
    // Tick of the last drives-overview refresh (32-bit milliseconds).
    std::uint32_t& drivesRefreshTick() { return m_drivesRefreshTick; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool isScanning() const;
    void _createClient();
    void _createPanes();
    void _applyPaneFeatures();
    void _balancePanes();

    CSharedTranslationClient m_translator; // the frame's texts
    CXTPToolBar* m_viewToolbar = nullptr;  // owned by the command bars
    QPointer<CKorvaneView> m_view;
    std::unique_ptr<CResultsViewAdapter> m_results;
    // its tab groups are children of the frame that it deletes first; the pages go with them
    std::unique_ptr<CMyDockingManager> m_dockingManager;
    bool m_isHostMode = false;
    bool m_isArranging = false; // a layout is being applied: the pane actions are the frame's own
    bool m_keepsEvenShares = false; // the panes share the frame evenly until the user moves a separator
    bool m_isShowingMemoryMessage = false;
    // a shortcut key on its way to the window it is meant for, which gets it first
    QEvent* m_keyEvent = nullptr;
    QObject* m_keyTarget = nullptr;
    bool m_isKeyLeftToFrame = false; // the target did not take it
    std::uint32_t m_drivesRefreshTick = 0;
    CMemorySource m_memorySource;
    std::unique_ptr<CSharedObjectPtr> m_publicEvents;
    std::unique_ptr<CDeviceChangeWatcher> m_deviceWatcher;
    int m_timerId = 0;
};
