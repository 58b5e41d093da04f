// CResultPagesPlaceholder: plain result pages (summary, contents, largest
// folders, largest files) that stand in for the directory information view
// until it exists: tree widgets filled from copies of each analysis the view
// hands over. Activating a folder row navigates there. User-interface thread.
#pragma once

#include "IResultsView.h"

#include <QTreeWidget>

#include <memory>

class CResultPagesPlaceholder : public IResultsView {
public:
    enum class EPage { Summary = 0, Contents = 1, LargestFolders = 2, LargestFiles = 3 };

    CResultPagesPlaceholder();
    ~CResultPagesPlaceholder() override;
    CResultPagesPlaceholder(const CResultPagesPlaceholder&) = delete;
    CResultPagesPlaceholder& operator=(const CResultPagesPlaceholder&) = delete;

    void update(CAnalyzeManager& analysis, bool redraw, bool isInProgress) override;
    void setConfiguration(CConfiguration* configuration) override { m_configuration = configuration; }
    void setEvents(std::unique_ptr<CViewEvents> events) override { m_events = std::move(events); }
    void setAllDrivesThread(CAnalyzeThreadAllDrives* thread) override { m_allDrives = thread; }
    void setHostMode(bool hostMode) override { m_isHostMode = hostMode; }
    CString getSelectionPath() override;
    void deleteSelection() override {}

    // The page widget (made parentless; the frame's pane takes it over).
    QTreeWidget* page(EPage page) const { return m_pages[int(page)]; }
    // Number of updates so far (tests).
    int updateCount() const { return m_updateCount; }

private:
    void _onActivated(QTreeWidgetItem* item);

    QTreeWidget* m_pages[4] = {}; // owned by the panes they are put into
    std::unique_ptr<QTreeWidget> m_owned[4]; // until a pane takes them
    std::unique_ptr<CViewEvents> m_events;
    CConfiguration* m_configuration = nullptr;
    CAnalyzeThreadAllDrives* m_allDrives = nullptr;
    bool m_isHostMode = false;
    int m_updateCount = 0;

public:
    // Gives up ownership of a page once a pane holds it.
    QTreeWidget* takePage(EPage which);
};
