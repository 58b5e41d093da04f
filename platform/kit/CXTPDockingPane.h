// CXTPDockingPane: one docking pane of a frame, known by its id: its title,
// the window it shows, its options, whether it is closed, and the tabbed
// container it is in. Owned by its CXTPDockingPaneManager. UI thread.
#pragma once

#include <CString.h>
#include <KvExport.h>
#include <WinTypes.h>

#include <QPointer>
#include <QWidget>

class CXTPDockingPaneManager;
class CXTPDockingPaneTabbedContainer;

// Enable options (bit 0: the pane can be chosen by page switching).
inline constexpr DWORD xtpPaneEnableFocus = 1;

class KV_EXPORT CXTPDockingPane {
public:
    CXTPDockingPane(CXTPDockingPaneManager* manager, UINT id, const CString& title);
    CXTPDockingPane(const CXTPDockingPane&) = delete;
    CXTPDockingPane& operator=(const CXTPDockingPane&) = delete;
    virtual ~CXTPDockingPane();

    UINT GetID() const { return m_id; }
    CString GetTitle() const { return m_title; }
    void SetTitle(const CString& title);
    // The window the pane shows (re-parented into the pane); the manager's frame keeps it alive.
    void Attach(QWidget* window);
    QWidget* GetChild() const { return m_window; }
    DWORD GetOptions() const { return m_options; }
    void SetOptions(DWORD options) { m_options = options; }
    bool IsClosed() const { return m_isClosed; }
    // Not closed, but its container is hidden (or it is not the selected tab).
    bool IsHidden() const;
    bool IsSelected() const;
    // Shows the pane's tab and makes it the active pane.
    void Select();
    CXTPDockingPaneTabbedContainer* GetContainer() const { return m_container; }
    CXTPDockingPaneManager* GetDockingPaneManager() const { return m_manager; }

private:
    friend class CXTPDockingPaneManager;
    friend class CXTPDockingPaneTabbedContainer;
    CXTPDockingPaneManager* m_manager; // owns this pane
    UINT m_id;
    CString m_title;
    QPointer<QWidget> m_window;
    DWORD m_options = xtpPaneEnableFocus;
    bool m_isClosed = false;
    QPointer<CXTPDockingPaneTabbedContainer> m_container;
};
