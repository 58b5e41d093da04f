// CMyDockingManager: the docking-pane manager of the control's frame: page
// switching over the pane list (Ctrl+Tab), and standalone its tab groups are
// CMyTabbedContainer, each with a progress toolbar in its tab row.
// User-interface thread only.
#pragma once

#include <kit/CXTPDockingPaneManager.h>

class CMyDockingManager : public CXTPDockingPaneManager {
public:
    // Shows with activation the next (or previous) pane after `pane` that can be
    // chosen (enable option bit 0) and is open, wrapping once; without a start
    // pane, the first such pane. False when none qualifies or `pane` is not in the list.
    virtual bool activateNextPane(CXTPDockingPane* pane, bool forward);

    CXTPDockingPaneTabbedContainer* OnCreatePane(XTPDockingPaneType type, QWidget* site) override;
};
