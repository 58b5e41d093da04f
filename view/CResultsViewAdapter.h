// CResultsViewAdapter: the directory information view serving the analysis
// view as its results view: forwards each analysis and takes the view's
// events; the pages go into the panes of the frame's docking manager.
#pragma once

#include "IResultsView.h"

#include <functional>
#include <memory>

class CViewDirInfo;

class CResultsViewAdapter : public IResultsView {
public:
    CResultsViewAdapter();
    ~CResultsViewAdapter() override;
    CResultsViewAdapter(const CResultsViewAdapter&) = delete;
    CResultsViewAdapter& operator=(const CResultsViewAdapter&) = delete;

    void update(CAnalyzeManager& analysis, bool redraw, bool isInProgress) override;
    void setConfiguration(CConfiguration* configuration) override;
    void setEvents(std::unique_ptr<CViewEvents> events) override;
    void setAllDrivesThread(CAnalyzeThreadAllDrives* thread) override;
    void setHostMode(bool hostMode) override;
    CString getSelectionPath() override;
    void deleteSelection() override;

    CViewDirInfo& view() const { return *m_view; }

private:
    std::unique_ptr<CViewDirInfo> m_view; // its pages live on in the panes that hold them
};
