// CXTPDockingPaneManager: the docking panes of a frame (a QMainWindow),
// keyed by pane id: create a pane beside the frame or a neighbour, attach
// panes to each other's tab group, show, close, select, the active pane, and
// notifications the frame may cancel. Tab groups are containers the manager
// asks OnCreatePane for, so a frame can use its own kind. The layout as XML
// (pane ids, positions, tab groups, QMainWindow::saveState) is built on
// GetPaneList and GetSite by the layouts code. User-interface thread.
#pragma once

#include "CXTPDockingPane.h"
#include "CXTPDockingPaneTabbedContainer.h"

#include <QMainWindow>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>
#include <vector>

enum XTPDockingPaneDirection { xtpPaneDockLeft = 0, xtpPaneDockRight = 1, xtpPaneDockTop = 2, xtpPaneDockBottom = 3 };
enum XTPDockingPaneType { xtpPaneTypeDockingPane = 0, xtpPaneTypeTabbedContainer = 1 };

// Notification codes and pane actions.
inline constexpr int XTP_DPN_SHOWWINDOW = 1;
inline constexpr int XTP_DPN_ACTION = 4;
enum XTPDockingPaneAction {
    xtpPaneActionClosing = 2,
    xtpPaneActionClosed = 3,
    xtpPaneActionAttaching = 6,
    xtpPaneActionAttached = 7,
    xtpPaneActionActivated = 14,
};

struct KV_EXPORT XTP_DOCKINGPANE_ACTION {
    XTPDockingPaneAction action;
    CXTPDockingPane* pane = nullptr;
    bool bCancel = false;
};

class KV_EXPORT CXTPDockingPaneManager {
public:
    CXTPDockingPaneManager();
    CXTPDockingPaneManager(const CXTPDockingPaneManager&) = delete;
    CXTPDockingPaneManager& operator=(const CXTPDockingPaneManager&) = delete;
    virtual ~CXTPDockingPaneManager();

    // The frame the panes dock in.
    bool InstallDockingPanes(QMainWindow* site);
    QMainWindow* GetSite() const { return m_site; }

    // A new pane with its own tab group, docked at the frame's side or beside the neighbour.
    CXTPDockingPane* CreatePane(UINT id, const QRect& rect, XTPDockingPaneDirection direction,
                                CXTPDockingPane* neighbour = nullptr, const CString& title = CString());
    // Moves the pane into the neighbour's tab group.
    void AttachPane(CXTPDockingPane* pane, CXTPDockingPane* neighbour);
    // Docks the pane in a tab group of its own at the frame's side, or beside the
    // neighbour; a closed pane opens. A pane alone in its group moves with it.
    void DockPane(CXTPDockingPane* pane, XTPDockingPaneDirection direction, CXTPDockingPane* neighbour = nullptr);
    CXTPDockingPane* FindPane(UINT id) const;
    // Every pane, in creation order.
    std::vector<CXTPDockingPane*> GetPaneList() const;
    void ShowPane(UINT id, bool activate = true);
    void ShowPane(CXTPDockingPane* pane, bool activate = true);
    // Closes the pane unless the notification cancels it.
    void ClosePane(UINT id);
    void ClosePane(CXTPDockingPane* pane);
    CXTPDockingPane* GetActivePane() const { return m_activePane; }

    // The frame's client area behind the panes.
    void HideClient(bool hide);
    void SetTheme(int theme) { m_theme = theme; }
    int GetCurrentTheme() const { return m_theme; }
    void SetAlphaDockingContext(bool on) { m_isAlphaContext = on; }
    void SetShowDockingContextStickers(bool on) { m_isStickers = on; }

    // Notifications (XTP_DPN_*); the result is the frame's answer (true = handled).
    void SetNotifyHandler(std::function<bool(int code, XTP_DOCKINGPANE_ACTION* action)> handler)
    {
        m_onNotify = std::move(handler);
    }
    bool Notify(int code, XTP_DOCKINGPANE_ACTION* action);

    // Makes a tab group (a frame may answer its own kind).
    virtual CXTPDockingPaneTabbedContainer* OnCreatePane(XTPDockingPaneType type, QWidget* site);

private:
    friend class CXTPDockingPane;
    friend class CXTPDockingPaneTabbedContainer;
    CXTPDockingPaneTabbedContainer* _newContainer();
    void _dropEmpty(CXTPDockingPaneTabbedContainer* container);
    void _setActive(CXTPDockingPane* pane);

    QPointer<QMainWindow> m_site;
    std::vector<std::unique_ptr<CXTPDockingPane>> m_panes;
    std::vector<QPointer<CXTPDockingPaneTabbedContainer>> m_containers; // children of the frame; go with the manager
    CXTPDockingPane* m_activePane = nullptr;
    std::function<bool(int, XTP_DOCKINGPANE_ACTION*)> m_onNotify;
    int m_theme = 0;
    bool m_isAlphaContext = false;
    bool m_isStickers = false;
};
