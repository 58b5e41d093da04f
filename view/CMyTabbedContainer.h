// CMyTabbedContainer: a tab group of the control's frame that carries the
// pane progress toolbar in its tab row, registered with the module's progress
// displays for the container's lifetime and laid out again on every resize.
// User-interface thread only.
#pragma once

#include "CAPrgTmp.h"

#include <kit/CXTPDockingPaneTabbedContainer.h>

class CMyTabbedContainer : public CXTPDockingPaneTabbedContainer {
public:
    CMyTabbedContainer(CXTPDockingPaneManager* manager, QWidget* site);
    ~CMyTabbedContainer() override;

    CAPrgTmp& getProgressDisplay() { return m_progress; }

protected:
    void OnSize() override;

private:
    CAPrgTmp::CRegisterer m_progress; // unregistered first when the container goes
};
