/*
 * Docks two panes one above the other and fills them from an analysis. createPanes makes the
 * windows and docks them; update then opens or closes their panes by window id. Both update and
 * resizeEvent finish with the same height split, which does nothing unless the two panes are open.
 */
#include "CMyLayoutWnd.h"

#include "CDiskReportView.h"

#include <CAnalyzeManager.h>
#include <CConfiguration.h>

#include <QResizeEvent>

namespace {
constexpr DWORD kPaneOptions = 12; // not floatable, no caption
} // namespace

CMyLayoutWnd::CMyLayoutWnd()
    : m_summary(std::make_unique<CLWnd<CSummarySwitchWindows>>()),
      m_contents(std::make_unique<CLWnd<CContentsSwitchWindows>>())
{
}

CMyLayoutWnd::~CMyLayoutWnd()
{
    // The contents pane was docked against the summary's, so it goes first; both are gone before
    // the base class destructor runs.
    m_contents.reset();
    m_summary.reset();
}

void CMyLayoutWnd::createPanes()
{
    m_summary->create(this, CRect(0, 0, 0, 300));
    m_contents->create(this, CRect(0, 0, 0, 600));
    m_summary->show();
    m_contents->show();
    // Has to come first: the next addPane docks against m_summary->getPane().
    addPane(m_summary.get(), QRect(0, 0, 0, 300), xtpPaneDockTop, kPaneOptions, nullptr);
    // the embedded contents below the summary
    addPane(m_contents.get(), QRect(0, 0, 0, 600), xtpPaneDockBottom, kPaneOptions, m_summary->getPane());
}

void CMyLayoutWnd::update(CAnalyzeManager& analysis, bool hostMode, bool contentsMissing)
{
    const bool hasPath = !analysis.getAnalyzePath().IsEmpty();
    const UINT summaryPane = UINT(m_summary->getId());
    const UINT contentsPane = UINT(m_contents->getId());
    // Standalone without a path takes neither branch and leaves both panes as they were.
    if (hostMode) {
        m_summary->update(analysis);
        // A missing contents page is neither refreshed nor closed here.
        if (!contentsMissing) {
            m_contents->update(analysis);
            showPane(contentsPane, false, true, false); // closed by an update before host mode began
        }
        showPane(summaryPane, false, hasPath, false);
    } else if (hasPath) {
        m_summary->update(analysis);
        showPane(summaryPane, false, true, false);
        showPane(contentsPane, false, false, false);
    }
    _shareHeight();
}

void CMyLayoutWnd::setConfiguration(CConfiguration* configuration)
{
    if (CDiskReportView* list = m_contents->getDrivesList())
        list->setConfiguration(configuration);
    if (CDiskReportView* list = m_contents->getContentsList())
        list->setConfiguration(configuration);
    // A null configuration still reaches both lists above, but the summary keeps its colours.
    if (configuration)
        m_summary->setColors(COLORREF(configuration->getSummaryColor(CConfiguration::SUM_COLOR_0)),
                             COLORREF(configuration->getSummaryColor(CConfiguration::SUM_COLOR_2)),
                             COLORREF(configuration->getSummaryColor(CConfiguration::SUM_COLOR_3)));
}

void CMyLayoutWnd::resizeEvent(QResizeEvent* event)
{
    CLayoutWnd::resizeEvent(event);
    _shareHeight();
}

void CMyLayoutWnd::_shareHeight()
{
    // summary and embedded contents, both open, share the height one to two
    CXTPDockingPane* summary = m_summary->getPane();
    CXTPDockingPane* contents = m_contents->getPane();
    if (!summary || !contents || summary->IsClosed() || contents->IsClosed() || !summary->GetContainer() ||
        !contents->GetContainer() || height() < 3)
        return;
    // The contents pane takes the rounding remainder, so the parts add up to the height: 1000
    // gives 333 and 667. Below 3 the summary's third would be 0, hence the guard.
    resizeDocks({summary->GetContainer(), contents->GetContainer()}, {height() / 3, height() - height() / 3},
                Qt::Vertical);
}
