// CResultsViewAdapter: the directory information view serving the analysis
// view as its results view: forwards each analysis and hands the view's
// requests on; the frame puts the view's four page widgets into its panes.
#pragma once

#include "IResultsView.h"

#include <functional>
#include <memory>

class CViewDirInfo;
class QWidget;

class CResultsViewAdapter : public IResultsView {
public:
    enum class EPage { Summary = 0, Contents = 1, LargestFolders = 2, LargestFiles = 3 };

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
    // The page widget of a pane; a pane that takes it becomes its owner.
    QWidget* page(EPage which) const;

private:
    std::unique_ptr<CViewDirInfo> m_view; // its pages live on in the panes that hold them
};
