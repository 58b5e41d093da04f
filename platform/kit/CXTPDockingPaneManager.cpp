/*
 * Places panes in a main window, where each open pane sits in a tab container that is itself a
 * dock widget. InstallDockingPanes must come first, since creating, docking and showing panes do
 * nothing without a site. The manager owns the panes until it is destroyed: closing one only marks
 * it and takes it out of its container, so ShowPane can bring it back. Moves and closes take the
 * pane out of its old container, add it to the new one if there is one, then discard the old one
 * if it is empty. Closing and attaching first ask the notify handler, which can cancel them.
 */
#include "CXTPDockingPaneManager.h"

#include <algorithm>

namespace {

Qt::DockWidgetArea s_area(XTPDockingPaneDirection direction)
{
    switch (direction) {
    case xtpPaneDockRight:
        return Qt::RightDockWidgetArea;
    case xtpPaneDockTop:
        return Qt::TopDockWidgetArea;
    case xtpPaneDockBottom:
        return Qt::BottomDockWidgetArea;
    // Left, and also any value outside the enum.
    default:
        return Qt::LeftDockWidgetArea;
    }
}

} // namespace

CXTPDockingPaneManager::CXTPDockingPaneManager() = default;

// Runs before m_panes is destroyed, as it must: each container's destructor writes to its panes.
// Entries whose container the frame has already deleted read as null, and deleting null does
// nothing.
CXTPDockingPaneManager::~CXTPDockingPaneManager()
{
    // the containers point back at this manager and its panes
    for (const QPointer<CXTPDockingPaneTabbedContainer>& container : m_containers)
        delete container.data();
}

bool CXTPDockingPaneManager::InstallDockingPanes(QMainWindow* site)
{
    if (!site)
        return false;
    m_site = site;
    // Lets a dock area be split along both axes, which splitting beside a neighbour relies on.
    site->setDockNestingEnabled(true);
    return true;
}

CXTPDockingPaneTabbedContainer* CXTPDockingPaneManager::OnCreatePane(XTPDockingPaneType /*type*/, QWidget* site)
{
    return new CXTPDockingPaneTabbedContainer(this, site); // a child of the frame, deleted with the manager
}

// Gets a container from OnCreatePane, which a subclass may override, and records it so that the
// destructor can delete it. A null answer is passed on, and callers give up on it.
CXTPDockingPaneTabbedContainer* CXTPDockingPaneManager::_newContainer()
{
    CXTPDockingPaneTabbedContainer* container = OnCreatePane(xtpPaneTypeTabbedContainer, m_site);
    if (container)
        m_containers.emplace_back(container);
    return container;
}

CXTPDockingPane* CXTPDockingPaneManager::CreatePane(UINT id, const QRect& rect, XTPDockingPaneDirection direction,
                                                    CXTPDockingPane* neighbour, const CString& title)
{
    // Ids are unique: asking again for an existing one returns null, not the existing pane, even
    // if that pane is closed.
    if (!m_site || FindPane(id))
        return nullptr;
    // Made before the pane, so a failure here leaves no pane registered without a container.
    CXTPDockingPaneTabbedContainer* container = _newContainer();
    if (!container)
        return nullptr;
    m_panes.push_back(std::make_unique<CXTPDockingPane>(this, id, title));
    CXTPDockingPane* pane = m_panes.back().get();
    // QMainWindow saves and restores dock widgets by object name, so the name is built from the
    // pane id: id 101 gives "KitPaneContainer101".
    container->setObjectName(QStringLiteral("KitPaneContainer%1").arg(id));
    container->AddPane(pane);
    if (neighbour && neighbour->GetContainer()) {
        // Beside a neighbour the direction only picks the axis: left and right both split
        // horizontally, top and bottom vertically. splitDockWidget puts the new container in the
        // second part.
        const Qt::Orientation orientation =
            direction == xtpPaneDockLeft || direction == xtpPaneDockRight ? Qt::Horizontal : Qt::Vertical;
        m_site->splitDockWidget(neighbour->GetContainer(), container, orientation);
    } else {
        m_site->addDockWidget(s_area(direction), container);
    }
    // Only the size is used; the rectangle's position is ignored.
    if (rect.isValid())
        container->resize(rect.size());
    container->show();
    return pane;
}

void CXTPDockingPaneManager::AttachPane(CXTPDockingPane* pane, CXTPDockingPane* neighbour)
{
    if (!pane || !neighbour || pane == neighbour || !neighbour->GetContainer())
        return;
    XTP_DOCKINGPANE_ACTION action{xtpPaneActionAttaching, pane};
    // Cancelling takes both a true result from the handler and bCancel set; either alone lets the
    // move go on.
    if (Notify(XTP_DPN_ACTION, &action) && action.bCancel)
        return;
    CXTPDockingPaneTabbedContainer* old = pane->GetContainer();
    if (old == neighbour->GetContainer())
        return;
    if (old)
        old->RemovePane(pane);
    // Attaching a closed pane also reopens it. Such a pane has no old container, hence the null
    // checks around it.
    pane->m_isClosed = false;
    neighbour->GetContainer()->AddPane(pane);
    if (old)
        _dropEmpty(old);
    XTP_DOCKINGPANE_ACTION attached{xtpPaneActionAttached, pane};
    Notify(XTP_DPN_ACTION, &attached);
}

void CXTPDockingPaneManager::DockPane(CXTPDockingPane* pane, XTPDockingPaneDirection direction,
                                      CXTPDockingPane* neighbour)
{
    if (!pane || !m_site || pane == neighbour)
        return;
    CXTPDockingPaneTabbedContainer* container = pane->GetContainer();
    // A pane that shares its group, or has none, needs a new container. For example, from a group
    // of three it moves out alone and two stay behind, while a pane alone in its group takes the
    // container along.
    if (!container || container->GetPanes().size() > 1) {
        CXTPDockingPaneTabbedContainer* old = container;
        // Created before the pane leaves its old group, so a failure leaves the pane where it was.
        container = _newContainer();
        if (!container)
            return;
        container->setObjectName(QStringLiteral("KitPaneContainer%1").arg(pane->GetID()));
        if (old)
            old->RemovePane(pane);
        container->AddPane(pane);
        _dropEmpty(old);
    }
    pane->m_isClosed = false;
    if (neighbour && neighbour->GetContainer() && neighbour->GetContainer() != container) {
        const Qt::Orientation orientation =
            direction == xtpPaneDockLeft || direction == xtpPaneDockRight ? Qt::Horizontal : Qt::Vertical;
        m_site->splitDockWidget(neighbour->GetContainer(), container, orientation);
    } else {
        m_site->addDockWidget(s_area(direction), container);
    }
    container->show();
}

CXTPDockingPane* CXTPDockingPaneManager::FindPane(UINT id) const
{
    for (const auto& pane : m_panes)
        if (pane->GetID() == id)
            return pane.get();
    return nullptr;
}

std::vector<CXTPDockingPane*> CXTPDockingPaneManager::GetPaneList() const
{
    std::vector<CXTPDockingPane*> panes;
    for (const auto& pane : m_panes)
        panes.push_back(pane.get());
    return panes;
}

void CXTPDockingPaneManager::ShowPane(UINT id, bool activate)
{
    ShowPane(FindPane(id), activate);
}

void CXTPDockingPaneManager::ShowPane(CXTPDockingPane* pane, bool activate)
{
    if (!pane || !m_site)
        return;
    XTP_DOCKINGPANE_ACTION show{xtpPaneActionActivated, pane};
    Notify(XTP_DPN_SHOWWINDOW, &show);
    // A closed pane lost its container in ClosePane, so it returns in a new one on the left side,
    // not at its former place.
    if (pane->m_isClosed || !pane->GetContainer()) {
        pane->m_isClosed = false;
        CXTPDockingPaneTabbedContainer* container = _newContainer();
        if (!container)
            return;
        container->AddPane(pane);
        m_site->addDockWidget(Qt::LeftDockWidgetArea, container);
    }
    CXTPDockingPaneTabbedContainer* container = pane->GetContainer();
    container->show();
    // If this changes the tab, the container's currentChanged handler has already made the pane
    // active before the block below runs.
    container->SelectPane(pane);
    if (activate) {
        container->raise();
        _setActive(pane);
        if (pane->GetChild())
            pane->GetChild()->setFocus();
    }
}

void CXTPDockingPaneManager::ClosePane(UINT id)
{
    ClosePane(FindPane(id));
}

void CXTPDockingPaneManager::ClosePane(CXTPDockingPane* pane)
{
    // Also stops a nested call: m_isClosed is set before the pane is removed and before the closed
    // notice goes out.
    if (!pane || pane->m_isClosed)
        return;
    XTP_DOCKINGPANE_ACTION closing{xtpPaneActionClosing, pane};
    if (Notify(XTP_DPN_ACTION, &closing) && closing.bCancel)
        return;
    pane->m_isClosed = true;
    if (CXTPDockingPaneTabbedContainer* container = pane->GetContainer()) {
        container->RemovePane(pane);
        _dropEmpty(container);
    }
    // Removing the current tab may already have made the next tab's pane active. The pointer is
    // cleared only if it still names the closed pane.
    if (m_activePane == pane)
        m_activePane = nullptr;
    XTP_DOCKINGPANE_ACTION closed{xtpPaneActionClosed, pane};
    Notify(XTP_DPN_ACTION, &closed);
}

// Discards a container once its last pane has left. One that still holds panes, or null, is left
// alone, so callers need not check first.
void CXTPDockingPaneManager::_dropEmpty(CXTPDockingPaneTabbedContainer* container)
{
    if (!container || !container->IsEmpty())
        return;
    container->hide();
    // until it is deleted it stays the frame's child: no saved frame state may find it by name
    container->setObjectName(QString());
    if (m_site)
        m_site->removeDockWidget(container);
    // Takes the container off the list at once, though the object lives on until the event loop
    // deletes it.
    m_containers.erase(std::remove(m_containers.begin(), m_containers.end(), container), m_containers.end());
    container->deleteLater(); // it may be inside its own close handling now
}

void CXTPDockingPaneManager::_setActive(CXTPDockingPane* pane)
{
    // ShowPane and a container's tab change can both report the same pane, so this check keeps one
    // activation from being announced twice.
    if (m_activePane == pane)
        return;
    m_activePane = pane;
    XTP_DOCKINGPANE_ACTION activated{xtpPaneActionActivated, pane};
    Notify(XTP_DPN_ACTION, &activated);
}

// Collapses or restores the central widget, creating an empty one if the frame has none. The zero
// maximum size leaves the room to the docked panes, and QWIDGETSIZE_MAX lifts that limit again.
void CXTPDockingPaneManager::HideClient(bool hide)
{
    if (!m_site)
        return;
    if (!m_site->centralWidget())
        m_site->setCentralWidget(new QWidget); // owned by the frame
    m_site->centralWidget()->setVisible(!hide);
    if (hide)
        m_site->centralWidget()->setMaximumSize(0, 0);
    else
        m_site->centralWidget()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

bool CXTPDockingPaneManager::Notify(int code, XTP_DOCKINGPANE_ACTION* action)
{
    // With no handler set the answer is false, so nothing is cancelled.
    return m_onNotify ? m_onNotify(code, action) : false;
}
