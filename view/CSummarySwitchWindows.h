// CSummarySwitchWindows: the summary page: the drive overview page for a
// drive's root and the folder overview page for any other folder, fed from an
// analysis; sample figures until the first one. User-interface thread.
#pragma once

#include "CSwitchWindows.h"

#include <ColorHLS.h>

class CAnalyzeManager;
class COverviewDrive;
class COverviewFolder;

class CSummarySwitchWindows : public CSwitchWindows {
public:
    void createChildren() override;
    virtual void update(CAnalyzeManager& analysis);
    virtual void setColors(COLORREF k0, COLORREF k2, COLORREF k3);

    COverviewDrive* getDrivePage() const { return m_drive; }
    COverviewFolder* getFolderPage() const { return m_folder; }

private:
    COverviewDrive* m_drive = nullptr;   // owned through the switch window's entries
    COverviewFolder* m_folder = nullptr; // likewise
};
