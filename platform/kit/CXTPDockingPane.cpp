/*
 * Holds one pane's state and passes changes on to the tab container it sits in or to its manager.
 * The pane's window is also the key by which its tab is found.
 */
#include "CXTPDockingPane.h"

#include "CXTPDockingPaneManager.h"

#include <TextConv.h>

CXTPDockingPane::CXTPDockingPane(CXTPDockingPaneManager* manager, UINT id, const CString& title)
    : m_manager(manager), m_id(id), m_title(title)
{
}

CXTPDockingPane::~CXTPDockingPane() = default;

void CXTPDockingPane::SetTitle(const CString& title)
{
    m_title = title;
    if (m_container) {
        // The dock window's caption follows the selected tab only, so a background pane changes
        // just its tab text.
        const int at = m_container->GetTabs()->indexOf(m_window);
        if (at >= 0)
            m_container->GetTabs()->setTabText(at, toQString(title.view()));
        if (m_container->GetSelected() == this)
            m_container->setWindowTitle(toQString(title.view()));
    }
}

void CXTPDockingPane::Attach(QWidget* window)
{
    if (!window || window == m_window)
        return;
    // Kept in a local because RemovePane clears m_container. RemovePane must also run while
    // m_window is still the old window, since it finds the tab by it. The pane comes back as the
    // last tab.
    CXTPDockingPaneTabbedContainer* container = m_container;
    if (container)
        container->RemovePane(this);
    m_window = window;
    if (container)
        container->AddPane(this);
}

bool CXTPDockingPane::IsHidden() const
{
    // A closed pane is not reported as hidden; an open one behind another tab is.
    return !m_isClosed && (!m_container || m_container->isHidden() || !IsSelected());
}

bool CXTPDockingPane::IsSelected() const
{
    return m_container && m_container->GetSelected() == this;
}

void CXTPDockingPane::Select()
{
    if (m_manager)
        m_manager->ShowPane(this, true);
}
