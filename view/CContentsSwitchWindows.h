// CContentsSwitchWindows: the contents page: the drives list for the
// all-drives overview, the contents list for a folder. User-interface thread.
#pragma once

#include "CSwitchWindows.h"

class CAnalyzeManager;
class CConfiguration;
class CDiskReportView;

class CContentsSwitchWindows : public CSwitchWindows {
public:
    void createChildren() override;
    virtual bool isContentsShown();
    virtual bool isDrivesShown();
    virtual void update(CAnalyzeManager& analysis, bool partial = false);
    // The shown child when it is one of the two lists.
    CDiskReportView* getShownList();
    CDiskReportView* getDrivesList() const { return m_drives; }
    CDiskReportView* getContentsList() const { return m_contents; }

private:
    CDiskReportView* m_drives = nullptr;   // children of this window
    CDiskReportView* m_contents = nullptr;
};
