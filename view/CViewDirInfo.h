// CViewDirInfo: the results view of the control: one analysis (a folder, a
// drive or the all-drives overview) on four pages that live as docking panes
// of the control's frame: summary (pane 3), contents (pane 4), largest folders
// (pane 5) and largest files (pane 6), under a header band naming the root.
// The analysis view feeds it through update() and receives the user's
// requests through CViewEvents. User-interface thread only.
#pragma once

#include "IResultsView.h"

#include <CSharedTranslationClient.h>
#include <CString.h>

#include <QWidget>

#include <functional>
#include <memory>

class CAnalyzeManager;
class CAnalyzeThreadAllDrives;
class CConfiguration;
class CContentsSwitchWindows;
class CDiskReportView;
class CDiskReportViewLD;
class CSummarySwitchWindows;
class CXTPDockingPaneManager;

class CViewDirInfo : public QWidget, public CSharedTranslationClient {
public:
    // What the pages ask of the analysis view (which implements it): the results view's events.
    using CViewEvents = IResultsView::CViewEvents;
    using CPageHandler = std::function<void(bool)>;

    explicit CViewDirInfo(QWidget* parent = nullptr);
    ~CViewDirInfo() override;

    // Shows the analysis on every page; the flags are the analysis view's and change nothing here.
    virtual void update(CAnalyzeManager& analysis, bool whole = true, bool partial = false);
    virtual void setConfiguration(CConfiguration* configuration);
    // owned: the view deletes the events object when it is replaced or at destruction.
    virtual void setEvents(CViewEvents* events, bool owned);
    virtual void setDockingManager(CXTPDockingPaneManager* manager);
    // Makes the pages (and their panes when a docking manager is set); again after a layout was applied.
    virtual void createPages();
    // Without a docking manager: the id of the active pane (3-6, 0 for none) of the frame holding the pages.
    void setActivePaneSource(std::function<int()> source) { m_activePaneSource = std::move(source); }
    virtual void setHostMode(bool hostMode);
    virtual void setAllDrivesThread(CAnalyzeThreadAllDrives* thread) { m_allDrivesThread = thread; }
    virtual void setNextPageHandler(CPageHandler handler);
    virtual void setPreviousPageHandler(CPageHandler handler);
    // The selected item's path of the active page's list; empty for none or the
    // summary row; the shown path without an active list.
    virtual CString getSelectionPath() const;
    virtual void deleteSelection();

    // The pages, for the frame's panes and for tests (null until made).
    CSummarySwitchWindows* getSummaryPage() const;
    CContentsSwitchWindows* getContentsPage() const;
    CDiskReportViewLD* getLargestFilesList() const;
    CDiskReportViewLD* getLargestDirsList() const;
    // The summary frame (pane 3): the summary page over an embedded contents page.
    QWidget* getSummaryFrame() const;
    CContentsSwitchWindows* getEmbeddedContentsPage() const;
    bool isEmbeddedContentsOpen() const;
    // The list of the active pane (4: the contents page's shown list, 5, 6, or
    // 3 with its embedded contents open); null for any other pane or none.
    CDiskReportView* getActiveReportView() const;
    const CString& getNodeName() const { return m_nodeName; }
    const CString& getShownPath() const { return m_shownPath; }

    static constexpr int kHeaderHeight = 32;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class CImp;
    void _distributeEvents();
    void _addPage(QWidget* window, int paneId, const char* titleKey);

    std::unique_ptr<CImp> m_imp;
    CConfiguration* m_configuration = nullptr;                 // not owned
    CViewEvents* m_events = nullptr;                           // owned when m_ownsEvents
    bool m_ownsEvents = false;
    CXTPDockingPaneManager* m_dockingManager = nullptr;        // the frame's
    CAnalyzeThreadAllDrives* m_allDrivesThread = nullptr;      // kept for the frame, never read
    CString m_nodeName;
    CString m_shownPath;
    bool m_isHostMode = false;
    CPageHandler m_onNextPage;
    CPageHandler m_onPreviousPage;
    std::function<int()> m_activePaneSource;
};
