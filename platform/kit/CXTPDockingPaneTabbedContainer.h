// CXTPDockingPaneTabbedContainer: a group of panes shown as tabs (tab row at
// the bottom) in one dock window of the frame. Subclasses follow its size
// (OnSize), where a progress toolbar is laid into the tab row. UI thread.
#pragma once

#include <KvExport.h>

#include <QDockWidget>
#include <QTabWidget>

#include <vector>

class CXTPDockingPane;
class CXTPDockingPaneManager;

class KV_EXPORT CXTPDockingPaneTabbedContainer : public QDockWidget {
    Q_OBJECT
public:
    CXTPDockingPaneTabbedContainer(CXTPDockingPaneManager* manager, QWidget* site);
    ~CXTPDockingPaneTabbedContainer() override;

    void AddPane(CXTPDockingPane* pane);
    void RemovePane(CXTPDockingPane* pane);
    void SelectPane(CXTPDockingPane* pane);
    CXTPDockingPane* GetSelected() const;
    const std::vector<CXTPDockingPane*>& GetPanes() const { return m_panes; }
    bool IsEmpty() const { return m_panes.empty(); }
    // The tab row's widget (the container window of a tab-row toolbar).
    QTabWidget* GetTabs() const { return m_tabs; }
    // Total width of the tab items.
    int GetItemsLength() const;

protected:
    virtual void OnSize();
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    CXTPDockingPaneManager* m_manager; // not owned
    QTabWidget* m_tabs;                // a child of this dock window
    std::vector<CXTPDockingPane*> m_panes;
};
