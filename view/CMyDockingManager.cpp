/*
 * Moves the activation through the docking panes by index arithmetic on a local copy of the pane
 * list, and chooses the tab container class from the module's mode at the moment a container is
 * created.
 */
#include "CMyDockingManager.h"

#include "CKorvaneViewModule.h"
#include "CMyTabbedContainer.h"

#include <algorithm>

bool CMyDockingManager::activateNextPane(CXTPDockingPane* pane, bool forward)
{
    std::vector<CXTPDockingPane*> list = GetPaneList();
    if (list.empty())
        return false;
    // Reversing the copy lets one forward walk serve both directions; without a start pane, going
    // back therefore picks the last qualifying pane.
    if (!forward)
        std::reverse(list.begin(), list.end());
    std::size_t first = 0;
    if (pane) {
        const auto start = std::find(list.begin(), list.end(), pane);
        if (start == list.end())
            return false;
        first = std::size_t(start - list.begin()) + 1;
    }
    // after the start pane to the end, then once from the head again; the start pane itself last
    for (std::size_t step = 0; step < list.size(); ++step) {
        const std::size_t at = first + step;
        if (!pane && at >= list.size())
            break;
        // With panes A, B, C and start B, first is 2, so the indexes 2, 3, 4 give C, A, B.
        CXTPDockingPane* candidate = list[at % list.size()];
        if ((candidate->GetOptions() & xtpPaneEnableFocus) && !candidate->IsClosed()) {
            ShowPane(candidate, true);
            return true;
        }
    }
    return false;
}

CXTPDockingPaneTabbedContainer* CMyDockingManager::OnCreatePane(XTPDockingPaneType type, QWidget* site)
{
    CKorvaneViewModule* module = CKorvaneViewModule::instance();
    // Without a module instance the manager counts as standalone.
    const bool isStandalone = !module || module->isStandalone();
    if (isStandalone && type == xtpPaneTypeTabbedContainer)
        return new CMyTabbedContainer(this, site); // a child of the frame, deleted with the manager
    return CXTPDockingPaneManager::OnCreatePane(type, site);
}
