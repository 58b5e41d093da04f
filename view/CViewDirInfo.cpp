/*
 * Builds the pages for summary, contents, largest files and largest folders, fills them from each
 * analysis and finds the list the user is working in. createPages() makes the pages and, when a
 * docking manager is set, puts each into its pane, so the manager has to be set before it.
 * Configuration, events and page handlers are stored as well as passed on, so they may arrive
 * before or after the pages. Host mode is only stored and takes effect at the next update() or
 * createPages(). Panes may take over and delete the pages, so they are held in pointers that turn
 * null.
 */
#include "CViewDirInfo.h"

#include "CContentsSwitchWindows.h"
#include "CMyLayoutWnd.h"
#include "CDiskReportViewLD.h"
#include "CReportCells.h"
#include "CReportRecords.h"
#include "CSummarySwitchWindows.h"

#include <KorvaneTranslationKey.h>
#include <CAnalyzeManager.h>
#include <CConfiguration.h>
#include <ViewHelpers.h>
#include <kit/CXTPDockingPane.h>
#include <kit/CXTPDockingPaneManager.h>

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>

namespace {

// These ids place the pages in _addPage() and lead from the active pane back to its list in
// getActiveReportView(), so both uses must agree.
constexpr int kSummaryPane = 3;
constexpr int kContentsPane = 4;
constexpr int kLargestDirsPane = 5;
constexpr int kLargestFilesPane = 6;
constexpr DWORD kPaneOptions = 15; // not closeable, hideable or floatable; no caption

constexpr const char* kSummaryKey = KORVANE_KEY("ID_REPORTVIEW_SUMMARY");
constexpr const char* kContentsKey = KORVANE_KEY("ID_REPORTVIEW_CONTENTS");
constexpr const char* kLargestDirsKey =
    KORVANE_KEY("ID_REPORTVIEW_LARGEST_DIRS_TAB");
constexpr const char* kLargestFilesKey =
    KORVANE_KEY("ID_REPORTVIEW_LARGEST_FILES_TAB");

} // namespace

// Holds the pages and the one collection of their lists. Events and page handlers are distributed
// through lists(), so a new page with a list must be added there too; otherwise its list would
// keep an events pointer after the object is gone.
class CViewDirInfo::CImp {
public:
    // children of the view until a pane takes them; the frame may delete the panes first
    QPointer<CContentsSwitchWindows> m_contents;
    QPointer<CDiskReportViewLD> m_largestDirs;
    QPointer<CDiskReportViewLD> m_largestFiles;
    QPointer<CMyLayoutWnd> m_summaryFrame;

    // Every report list of the pages.
    std::vector<CDiskReportView*> lists() const
    {
        std::vector<CDiskReportView*> all;
        for (CContentsSwitchWindows* page :
             {m_contents.data(), m_summaryFrame ? m_summaryFrame->getContents() : nullptr})
            if (page) {
                all.push_back(page->getDrivesList());
                all.push_back(page->getContentsList());
            }
        all.push_back(m_largestDirs.data());
        all.push_back(m_largestFiles.data());
        // Pages may be missing or already deleted, so the pointers are gathered unchecked and the
        // nulls dropped here; callers can use each entry directly.
        std::erase(all, nullptr);
        return all;
    }
};

CViewDirInfo::CViewDirInfo(QWidget* parent) : QWidget(parent), m_imp(std::make_unique<CImp>())
{
    // the type cells read these module-wide texts
    CColumnItemType::setTypeTexts(
        translate(KORVANE_KEY("ID_EXTENSION_LINK")),
        translate(KORVANE_KEY("ID_ITEM_TYPE_UNRECOGNIZED")));
    // paintEvent() fills the whole rectangle, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CViewDirInfo::~CViewDirInfo()
{
    // the lists must not call an events object that is gone
    for (CDiskReportView* list : m_imp->lists())
        list->setEvents(nullptr);
    // Deleted only if setEvents() handed over ownership; otherwise the object belongs to the
    // caller.
    if (m_ownsEvents)
        delete m_events;
    m_events = nullptr;
}

CSummarySwitchWindows* CViewDirInfo::getSummaryPage() const
{
    return m_imp->m_summaryFrame ? m_imp->m_summaryFrame->getSummary() : nullptr;
}

CContentsSwitchWindows* CViewDirInfo::getContentsPage() const
{
    return m_imp->m_contents;
}

CDiskReportViewLD* CViewDirInfo::getLargestFilesList() const
{
    return m_imp->m_largestFiles;
}

CDiskReportViewLD* CViewDirInfo::getLargestDirsList() const
{
    return m_imp->m_largestDirs;
}

QWidget* CViewDirInfo::getSummaryFrame() const
{
    return m_imp->m_summaryFrame;
}

CContentsSwitchWindows* CViewDirInfo::getEmbeddedContentsPage() const
{
    return m_imp->m_summaryFrame ? m_imp->m_summaryFrame->getContents() : nullptr;
}

bool CViewDirInfo::isEmbeddedContentsOpen() const
{
    return m_imp->m_summaryFrame && m_imp->m_summaryFrame->isContentsOpen();
}

void CViewDirInfo::update(CAnalyzeManager& analysis, bool /*whole*/, bool /*partial*/)
{
    m_shownPath = analysis.getAnalyzePath();
    // The contents page decides more than its own refresh: without it the largest lists are not
    // refreshed, and the summary frame is told that it is absent. In host mode the page itself is
    // skipped, but the largest lists still follow the analysis.
    const bool contentsPresent = m_imp->m_contents != nullptr;
    if (m_imp->m_contents && !m_isHostMode)
        m_imp->m_contents->update(analysis);
    if (contentsPresent) {
        if (m_imp->m_largestDirs)
            m_imp->m_largestDirs->update(analysis, false);
        if (m_imp->m_largestFiles)
            m_imp->m_largestFiles->update(analysis, false);
    }
    if (m_imp->m_summaryFrame)
        m_imp->m_summaryFrame->update(analysis, m_isHostMode, !contentsPresent);
    m_nodeName = analysis.getAnalyze().m_name;
    if (m_nodeName.IsEmpty())
        m_nodeName = m_shownPath; // a walked root carries no name of its own
    // The class name is needed because this class's own update() hides the QWidget method that
    // requests a repaint. The repaint brings the new name into the header band.
    QWidget::update();
}

void CViewDirInfo::setConfiguration(CConfiguration* configuration)
{
    // Stored as well, because createPages() hands it to pages made later.
    m_configuration = configuration;
    if (m_imp->m_contents) {
        m_imp->m_contents->getDrivesList()->setConfiguration(configuration);
        m_imp->m_contents->getContentsList()->setConfiguration(configuration);
    }
    if (m_imp->m_largestDirs)
        m_imp->m_largestDirs->setConfiguration(configuration);
    if (m_imp->m_largestFiles)
        m_imp->m_largestFiles->setConfiguration(configuration);
    if (m_imp->m_summaryFrame)
        m_imp->m_summaryFrame->setConfiguration(configuration);
}

void CViewDirInfo::setEvents(CViewEvents* events, bool owned)
{
    // Setting the same object again changes only who owns it. Going on would delete the object
    // that is still in use if it was owned before.
    if (events == m_events) {
        m_ownsEvents = owned;
        return;
    }
    CViewEvents* previous = m_events;
    const bool ownedPrevious = m_ownsEvents;
    m_events = events;
    m_ownsEvents = owned;
    _distributeEvents(); // before the old one goes: no list may hold it
    if (ownedPrevious)
        delete previous;
}

// Reaches only the lists that exist now, so createPages() calls it again for new ones. A null
// events pointer detaches the lists.
void CViewDirInfo::_distributeEvents()
{
    for (CDiskReportView* list : m_imp->lists())
        list->setEvents(m_events);
}

void CViewDirInfo::setDockingManager(CXTPDockingPaneManager* manager)
{
    m_dockingManager = manager;
}

void CViewDirInfo::setHostMode(bool hostMode)
{
    m_isHostMode = hostMode;
}

void CViewDirInfo::setNextPageHandler(CPageHandler handler)
{
    m_onNextPage = handler;
    for (CDiskReportView* list : m_imp->lists())
        list->setNextPageHandler(handler);
}

void CViewDirInfo::setPreviousPageHandler(CPageHandler handler)
{
    m_onPreviousPage = handler;
    for (CDiskReportView* list : m_imp->lists())
        list->setPreviousPageHandler(handler);
}

void CViewDirInfo::_addPage(QWidget* window, int paneId, const char* titleKey)
{
    if (!m_dockingManager)
        return; // a frame of its own puts the page into its pane
    // Looked up before the page's own pane is created. On the first run the summary finds nothing
    // and stays on its own; pane 4 then finds pane 3 and is attached to it.
    CXTPDockingPane* summary = m_dockingManager->FindPane(kSummaryPane);
    CXTPDockingPane* pane = m_dockingManager->FindPane(UINT(paneId));
    const bool isNew = pane == nullptr;
    if (isNew)
        pane = m_dockingManager->CreatePane(UINT(paneId), QRect(0, 0, 100, 100), xtpPaneDockTop);
    if (!pane)
        return;
    // Title, options and page are set again for an existing pane too, so a repeated call brings it
    // up to date.
    pane->SetTitle(translate(titleKey));
    pane->SetOptions(kPaneOptions);
    pane->Attach(window);
    // Only a newly created pane is attached to the summary's pane; one that already existed keeps
    // the place it has.
    if (summary && isNew && summary != pane)
        m_dockingManager->AttachPane(pane, summary);
}

// Can be called again: existing pages are kept, pages deleted with their panes are made anew, and
// each one is put into its pane again. The summary has to come first, because _addPage() attaches
// the other new panes to its pane.
void CViewDirInfo::createPages()
{
    // summary
    if (!m_imp->m_summaryFrame) {
        m_imp->m_summaryFrame = new CMyLayoutWnd(); // a child of the view until its pane takes it
        m_imp->m_summaryFrame->create(true, this, QRect(0, 0, 100, 100));
        m_imp->m_summaryFrame->setConfiguration(m_configuration);
    }
    // In host mode the summary pane carries the contents title.
    _addPage(m_imp->m_summaryFrame, kSummaryPane, m_isHostMode ? kContentsKey : kSummaryKey);
    // contents
    if (!m_imp->m_contents) {
        m_imp->m_contents = new CContentsSwitchWindows(); // parented by create()
        // The two lists are made inside create(), through createChildren(), so the getters below
        // can be used only after this call.
        m_imp->m_contents->create(this, CRect(0, 0, 100, 100));
        m_imp->m_contents->getDrivesList()->setConfiguration(m_configuration);
        m_imp->m_contents->getContentsList()->setConfiguration(m_configuration);
        // create() leaves the window hidden, so it has to be shown explicitly.
        m_imp->m_contents->show();
    }
    _addPage(m_imp->m_contents, kContentsPane, kContentsKey);
    // largest files, then largest folders
    if (!m_imp->m_largestFiles) {
        // The flag picks the kind of list: true for the largest files, false for the largest
        // folders.
        m_imp->m_largestFiles = new CDiskReportViewLD(true, this); // a child of the view until its pane takes it
        m_imp->m_largestFiles->setConfiguration(m_configuration);
    }
    _addPage(m_imp->m_largestFiles, kLargestFilesPane, kLargestFilesKey);
    if (!m_imp->m_largestDirs) {
        m_imp->m_largestDirs = new CDiskReportViewLD(false, this); // likewise
        m_imp->m_largestDirs->setConfiguration(m_configuration);
    }
    _addPage(m_imp->m_largestDirs, kLargestDirsPane, kLargestDirsKey);
    // Events and handlers set before the pages existed reached no list, so they are handed out
    // once all pages are there.
    _distributeEvents();
    for (CDiskReportView* list : m_imp->lists()) {
        list->setNextPageHandler(m_onNextPage);
        list->setPreviousPageHandler(m_onPreviousPage);
    }
}

// Maps the active pane to its list. The separate pane source is asked only when there is no
// docking manager; a manager without an active pane leaves 0, which matches no page and gives
// null.
CDiskReportView* CViewDirInfo::getActiveReportView() const
{
    int activePane = 0;
    if (m_dockingManager && m_dockingManager->GetActivePane())
        activePane = int(m_dockingManager->GetActivePane()->GetID());
    else if (!m_dockingManager && m_activePaneSource)
        activePane = m_activePaneSource();
    switch (activePane) {
    case kContentsPane:
        return m_imp->m_contents ? m_imp->m_contents->getShownList() : nullptr;
    case kSummaryPane:
        // The summary pane has a list only while its embedded contents are open; with them closed
        // the result is null, as for a pane without a list.
        return isEmbeddedContentsOpen() ? m_imp->m_summaryFrame->getContents()->getShownList() : nullptr;
    case kLargestFilesPane:
        return m_imp->m_largestFiles;
    case kLargestDirsPane:
        return m_imp->m_largestDirs;
    default:
        return nullptr;
    }
}

// Without an active list the shown folder itself is the selection, for example while the summary
// is active with its contents closed. With a list, a missing selection or a record that is no item
// gives an empty path, not the folder.
CString CViewDirInfo::getSelectionPath() const
{
    CDiskReportView* list = getActiveReportView();
    if (!list)
        return m_shownPath;
    CMyRecordBase* record = list->getSelectedRecord();
    return record && record->isItem() ? record->getPath() : CString();
}

// Does nothing when no list is active or no row is selected; the deletion itself is left to the
// list.
void CViewDirInfo::deleteSelection()
{
    if (CDiskReportView* list = getActiveReportView())
        if (CXTPReportRow* row = list->getSelectedRow())
            list->deleteRow(row);
}

void CViewDirInfo::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    // The whole area is filled first, because the opaque-paint attribute set in the constructor
    // makes this method responsible for every pixel.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    const QRect band(0, 0, width(), kHeaderHeight);
    if (band.isEmpty())
        return;
    // the band's picture: a soft vertical gradient
    QLinearGradient gradient(0, 0, 0, kHeaderHeight);
    gradient.setColorAt(0, QColor(0xE8, 0xEC, 0xF6));
    gradient.setColorAt(1, QColor(0xB9, 0xC6, 0xE3));
    painter.fillRect(band, gradient);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(14);
    // The text area begins 30 pixels from the left and 3 from the top and ends with the band, over
    // the gradient drawn before it.
    drawTextGdiplus(painter, CRect(30, 3, width(), kHeaderHeight), &font, m_nodeName, 0x441217);
}
