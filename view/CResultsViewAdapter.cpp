#include "CResultsViewAdapter.h"

#include "CContentsSwitchWindows.h"
#include "CDiskReportViewLD.h"
#include "CViewDirInfo.h"

namespace {

// The analysis view's requests, passed on as the directory view's own events.
class CForwardedEvents : public CViewDirInfo::CViewEvents {
public:
    explicit CForwardedEvents(std::unique_ptr<IResultsView::CViewEvents> events) : m_events(std::move(events)) {}
    void navigateTo(const CString& path) override { m_events->navigateTo(path); }
    void navigateBack() override { m_events->navigateBack(); }
    void navigateUp() override { m_events->navigateUp(); }
    void navigateForward() override { m_events->navigateForward(); }
    void refreshWithLocalCache() override { m_events->refreshWithLocalCache(); }
    void refresh() override { m_events->refresh(); }
    void cancel() override { m_events->cancel(); }
    void delayCacheNotify(float seconds) override { m_events->delayCacheNotify(seconds); }
    void suppressCacheNotify(bool suppress) override { m_events->suppressCacheNotify(suppress); }

private:
    std::unique_ptr<IResultsView::CViewEvents> m_events;
};

} // namespace

CResultsViewAdapter::CResultsViewAdapter() : m_view(std::make_unique<CViewDirInfo>())
{
    m_view->createPages(); // no docking manager: the frame's panes take the pages
}

CResultsViewAdapter::~CResultsViewAdapter() = default;

void CResultsViewAdapter::update(CAnalyzeManager& analysis, bool redraw, bool isInProgress)
{
    m_view->update(analysis, redraw, isInProgress);
}

void CResultsViewAdapter::setConfiguration(CConfiguration* configuration) { m_view->setConfiguration(configuration); }

void CResultsViewAdapter::setEvents(std::unique_ptr<CViewEvents> events)
{
    m_view->setEvents(events ? new CForwardedEvents(std::move(events)) : nullptr, true); // the view owns it
}

void CResultsViewAdapter::setAllDrivesThread(CAnalyzeThreadAllDrives* thread) { m_view->setAllDrivesThread(thread); }

void CResultsViewAdapter::setHostMode(bool hostMode) { m_view->setHostMode(hostMode); }

CString CResultsViewAdapter::getSelectionPath() { return m_view->getSelectionPath(); }

void CResultsViewAdapter::deleteSelection() { m_view->deleteSelection(); }

QWidget* CResultsViewAdapter::page(EPage which) const
{
    switch (which) {
    case EPage::Summary: return m_view->getSummaryFrame();
    case EPage::Contents: return m_view->getContentsPage();
    case EPage::LargestFolders: return m_view->getLargestDirsList();
    case EPage::LargestFiles: return m_view->getLargestFilesList();
    }
    return nullptr;
}
