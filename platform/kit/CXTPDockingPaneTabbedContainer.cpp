/*
 * Shows a group of panes as tabs inside one dock widget and keeps m_panes, the tabs and each
 * pane's back pointer in step. A tab belongs to the pane whose window is its page. Tab changes
 * update the caption and tell the manager which pane is active, while closing the dock window is
 * handed to the manager pane by pane. Panes are not owned here, and their windows are moved out to
 * the frame when they leave.
 */
#include "CXTPDockingPaneTabbedContainer.h"

#include "CXTPDockingPaneManager.h"

#include <TextConv.h>

#include <QCloseEvent>
#include <QTabBar>

#include <algorithm>

CXTPDockingPaneTabbedContainer::CXTPDockingPaneTabbedContainer(CXTPDockingPaneManager* manager, QWidget* site)
    : QDockWidget(site), m_manager(manager), m_tabs(new QTabWidget(this)) // the tabs are this window's child
{
    setObjectName(QStringLiteral("KitPaneContainer"));
    m_tabs->setTabPosition(QTabWidget::South);
    m_tabs->setDocumentMode(true);
    setWidget(m_tabs);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        CXTPDockingPane* pane = GetSelected();
        // Removing the last tab reports index -1, which changes neither the caption nor the active
        // pane.
        if (pane && index >= 0) {
            setWindowTitle(toQString(pane->GetTitle().view()));
            m_manager->_setActive(pane);
        }
    });
}

CXTPDockingPaneTabbedContainer::~CXTPDockingPaneTabbedContainer()
{
    // The panes can outlive this container, so they must not keep pointing at it. A pane that has
    // since moved to another container is left alone.
    for (CXTPDockingPane* pane : m_panes)
        if (pane->m_container == this)
            pane->m_container = nullptr;
}

void CXTPDockingPaneTabbedContainer::AddPane(CXTPDockingPane* pane)
{
    if (!pane || std::find(m_panes.begin(), m_panes.end(), pane) != m_panes.end())
        return;
    // Must come before addTab, as must the window and back pointer: the first tab added becomes
    // current, and the currentChanged handler then looks this pane up through GetSelected.
    m_panes.push_back(pane);
    pane->m_container = this;
    QWidget* page = pane->GetChild();
    if (!page) {
        // a pane without a window yet shows an empty page until one is attached
        page = new QWidget; // owned by the tabs once added
        pane->m_window = page;
    }
    m_tabs->addTab(page, toQString(pane->GetTitle().view()));
}

void CXTPDockingPaneTabbedContainer::RemovePane(CXTPDockingPane* pane)
{
    const auto found = std::find(m_panes.begin(), m_panes.end(), pane);
    if (found == m_panes.end())
        return;
    // Done before removeTab, which may switch to another tab and run the handler; the leaving pane
    // can then no longer be found as selected.
    m_panes.erase(found);
    if (QWidget* page = pane->GetChild()) {
        const int at = m_tabs->indexOf(page);
        if (at >= 0)
            m_tabs->removeTab(at);
        // the window stays alive with the frame while the pane is elsewhere or closed
        page->hide();
        // removeTab does not delete the page or change its parent. Left as it was, the page would
        // be destroyed along with this container.
        page->setParent(parentWidget());
    }
    if (pane->m_container == this)
        pane->m_container = nullptr;
}

void CXTPDockingPaneTabbedContainer::SelectPane(CXTPDockingPane* pane)
{
    if (pane && pane->GetChild())
        m_tabs->setCurrentWidget(pane->GetChild());
}

CXTPDockingPane* CXTPDockingPaneTabbedContainer::GetSelected() const
{
    QWidget* current = m_tabs->currentWidget();
    // Matches by window, so the order of m_panes need not follow the tab order.
    for (CXTPDockingPane* pane : m_panes)
        if (pane->GetChild() == current)
            return pane;
    return nullptr;
}

int CXTPDockingPaneTabbedContainer::GetItemsLength() const
{
    // Adds up the tab widths only: tabs of 80 and 120 pixels give 200, whatever the width of the
    // row.
    int length = 0;
    for (int i = 0; i < m_tabs->tabBar()->count(); ++i)
        length += m_tabs->tabBar()->tabRect(i).width();
    return length;
}

// Does nothing here; a subclass overrides it to lay out again after the base class has handled a
// resize.
void CXTPDockingPaneTabbedContainer::OnSize() {}

void CXTPDockingPaneTabbedContainer::resizeEvent(QResizeEvent* event)
{
    QDockWidget::resizeEvent(event);
    OnSize();
}

void CXTPDockingPaneTabbedContainer::closeEvent(QCloseEvent* event)
{
    // the frame may refuse; closing the window closes its panes
    const std::vector<CXTPDockingPane*> panes = m_panes;
    // Every pane is asked before any is closed, so a refusal in this loop leaves the whole group
    // open. Both loops use the copy because ClosePane removes panes from m_panes.
    for (CXTPDockingPane* pane : panes) {
        XTP_DOCKINGPANE_ACTION action{xtpPaneActionClosing, pane};
        if (m_manager->Notify(XTP_DPN_ACTION, &action) && action.bCancel) {
            event->ignore();
            return;
        }
    }
    event->ignore(); // the manager hides the window once its panes are closed
    for (CXTPDockingPane* pane : panes)
        m_manager->ClosePane(pane);
}
