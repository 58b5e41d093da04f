// CFolderTreePane: the main frame's drives pane (pane 4001) with the folder
// tree: the frame's docking-pane manager, the tree window made on the pane's
// first show, folders chosen in the tree navigating the view, the view's path
// selected in the tree without navigating again, the pane switch and the pane
// layout kept in the configuration. User-interface thread only.
#pragma once

#include "CMyTreeShellCtrl.h"

#include <CString.h>
#include <kit/CXTPDockingPaneManager.h>

#include <QPointer>

#include <memory>

class CMainFrame;
class QWidget;

class CFolderTreePane {
public:
    using CTreeWindow = CDockPaneWnd<CMyTreeShellCtrl>;

    explicit CFolderTreePane(CMainFrame& frame);
    // The receiver is withdrawn and the tree window destroyed before the panes go.
    ~CFolderTreePane();
    CFolderTreePane(const CFolderTreePane&) = delete;
    CFolderTreePane& operator=(const CFolderTreePane&) = delete;

    // Installs the pane manager in the frame and creates the pane docked at
    // the left, titled title. The tree is not made here.
    void create(const CString& title);
    // After the frame's layouts are restored: closes the pane when asked to
    // (the "noexplorer" switch) or when the stored layout had it closed;
    // otherwise shows it, which makes the tree.
    void restoreLayout(bool closeAtStart);
    // The pane's layout text for the configuration ("App_layout_cfg").
    CString storeLayout() const;

    // The view's path, selected in the tree with the tree's reports set
    // aside; nothing while there is no tree.
    void selectTreePath(const CString& path);

    // The pane switch: shows and focuses a closed pane, closes an open one.
    void toggle();
    bool isOpen() const;
    // Focus between the tree and the view: into the pane, or back to the
    // view when the focus is inside the pane; false (nothing done) while the
    // pane is closed. TAB in the frame runs it (see CTabFilter).
    bool toggleFocus(QWidget* view);

    // The tree window, null until the pane was first shown.
    CTreeWindow* getTreeCtrl() const { return m_tree; }
    CXTPDockingPaneManager& paneManager() { return m_panes; }

private:
    class CNotify;
    class CTabFilter;
    bool onPaneNotify(int code, XTP_DOCKINGPANE_ACTION* action);
    // Makes the tree window, fills it and selects the start folder.
    void createTree(CXTPDockingPane* pane);

    CMainFrame& m_frame;
    CXTPDockingPaneManager m_panes;
    std::unique_ptr<CNotify> m_notify;
    std::unique_ptr<CTabFilter> m_tabFilter;
    QPointer<CTreeWindow> m_tree; // a child of the pane's container or of the frame
};
