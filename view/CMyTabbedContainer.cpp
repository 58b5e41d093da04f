/*
 * Lays out the progress display in the tab container after the base class has handled a size
 * change.
 */
#include "CMyTabbedContainer.h"

CMyTabbedContainer::CMyTabbedContainer(CXTPDockingPaneManager* manager, QWidget* site)
    : CXTPDockingPaneTabbedContainer(manager, site)
{
}

CMyTabbedContainer::~CMyTabbedContainer() = default;

void CMyTabbedContainer::OnSize()
{
    CXTPDockingPaneTabbedContainer::OnSize();
    m_progress.layout(this);
}
