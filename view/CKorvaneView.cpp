/*
 * Passes the control's commands on to one CImp object, which holds the scan threads, the history,
 * the local cache and the pointers to the host's objects. Worker notifications arrive as two
 * registered event types, which event() turns into calls on that object. Refreshing and moving
 * through the history both end in navigate(), with flags that decide whether the path is recorded
 * and whether the local cache is used. Configuration changes first settle which configuration is
 * in force, then go through applyConfiguration(), which ends by updating the pages.
 */
#include "CKorvaneView.h"

#include "CKorvaneView_p.h"
#include "IKorvaneView_Layouts.h"
#include "IResultsView.h"

#include "CKorvaneViewModule.h"

#include <CConfiguration.h>
#include <CContextHelpHelper.h>
#include <WindowMessages.h>

#include <QKeyEvent>

namespace {
// The help context of the analysis view ("Html/ChartView.htm").
constexpr int kViewHelpContext = 7;
} // namespace

UINT CKorvaneView::s_progressMessage()
{
    // The number is assigned at run time, on the first call, and kept. It is therefore no
    // compile-time constant, and event() compares with if rather than switch.
    static const UINT s_type = RegisterWindowMessageA("CKorvaneView::msg_progress");
    return s_type;
}

UINT CKorvaneView::s_changesMessage()
{
    static const UINT s_type = RegisterWindowMessageA("CKorvaneView_CImp_dir_changes_notify");
    return s_type;
}

CKorvaneView::CKorvaneView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CKorvaneView"));
    hide(); // it does the work; the result pages show it
    m_imp = std::make_unique<CImp>(*this);
}

CKorvaneView::~CKorvaneView()
{
    // Runs while the widget and CImp are both still whole, since members and the QWidget base go
    // only after this body. After an explicit shutdown() this is a second call, so CImp::shutdown
    // must stay repeatable.
    m_imp->shutdown();
}

void CKorvaneView::shutdown()
{
    m_imp->shutdown();
}

bool CKorvaneView::event(QEvent* event)
{
    const auto type = UINT(event->type());
    if (type == s_progressMessage()) {
        // The cast is unchecked: whatever is posted under this type must be a
        // CRegisteredMessageEvent.
        const auto* message = static_cast<CRegisteredMessageEvent*>(event);
        m_imp->onAnalyzeProgressMessage(ProgressMessageKind(message->wParam()), message->lParam());
        return true;
    }
    if (type == s_changesMessage()) {
        m_imp->onCacheChangedMessage();
        return true;
    }
    return QWidget::event(event);
}

void CKorvaneView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        showContextHelp();
        // Accepting the key keeps F1 from travelling on to the parent widget.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CKorvaneView::showContextHelp()
{
    if (CKorvaneViewModule* module = CKorvaneViewModule::instance())
        module->getHelp().showHelp(kViewHelpContext);
}

bool CKorvaneView::navigate(const CString& path, bool addToHistory, bool useLocalCache)
{
    return m_imp->navigate(path, addToHistory, useLocalCache);
}

void CKorvaneView::setEvents(CEvents* events) { m_imp->m_events = events; }
void CKorvaneView::setScanActivityHandler(std::function<void()> handler) { m_imp->m_onScanActivity = std::move(handler); }
void CKorvaneView::setResultsView(IResultsView* results) { m_imp->m_results = results; }
void CKorvaneView::setLayouts(IKorvaneView_Layouts* layouts) { m_imp->m_layouts = layouts; }
CString CKorvaneView::getNavigatedPath() const { return m_imp->m_currentPath; }

CString CKorvaneView::getPathSelection()
{
    // Without a result page the selection is an empty path.
    return m_imp->m_results ? m_imp->m_results->getSelectionPath() : CString();
}

void CKorvaneView::deleteSelection()
{
    if (m_imp->m_results)
        m_imp->m_results->deleteSelection();
}

// Repeats the shown path without the local cache, and asks for it to be recorded in the history.
void CKorvaneView::refresh() { navigate(m_imp->m_currentPath, true, false); }

void CKorvaneView::refreshLocal()
{
    // Takes the path from the history, not from m_currentPath as refresh() does, and adds no
    // entry.
    const CString path = m_imp->m_history.getCurrentPath();
    navigate(path, false, true);
    m_imp->synchroView(path);
}

void CKorvaneView::setConfiguration(CConfiguration* configuration)
{
    m_imp->m_hostConfiguration = configuration;
    applyConfiguration();
    update();
}

void CKorvaneView::setConfigurationString(const CString& xml)
{
    // The host's configuration is let go first, so that getConfiguration() gives the control's own
    // one and the text is not loaded into the host's object.
    m_imp->m_hostConfiguration = nullptr;
    m_imp->getConfiguration()->loadConfiguration(xml);
    applyConfiguration();
    update();
}

CString CKorvaneView::getConfigurationString() const
{
    CString xml;
    m_imp->getConfiguration()->saveConfiguration(xml);
    return xml;
}

void CKorvaneView::serializeCache(bool load)
{
    // The flag is inverted for the callee: load = true is passed on as false.
    m_imp->getConfiguration()->serializeDiskCache(!load, true, m_imp->m_isHostMode);
}

void CKorvaneView::reloadConfiguration()
{
    // As in setConfigurationString, the switch to the control's own configuration must come before
    // reading it.
    m_imp->m_hostConfiguration = nullptr;
    m_imp->getConfiguration()->serialize(false);
    applyConfiguration();
    update();
}

void CKorvaneView::updateViews() { m_imp->updateViews(true); }

bool CKorvaneView::startAnalyzeAllDrives()
{
    CConfiguration* configuration = m_imp->getConfiguration();
    // A second start during a run is refused, as is a start with the cache disabled, because the
    // scan is handed the main cache.
    if (m_imp->m_allDrivesThread.isRunning() || !configuration->isCacheEnabled())
        return false;
    m_imp->m_allDrivesThread.setMainCache(configuration->getDiskCache());
    m_imp->m_allDrivesThread.start();
    // Asks the thread itself, so a start that did not take hold is reported as false.
    return m_imp->m_allDrivesThread.isRunning();
}

void CKorvaneView::cancelAnalyzeAllDrives() { m_imp->m_allDrivesThread.stop(); }
void CKorvaneView::pauseAnalyzeAllDrives(bool pause) { m_imp->m_allDrivesThread.pauseAnalyze(pause); }
bool CKorvaneView::canBack() const { return m_imp->m_history.canMoveToBack(); }
bool CKorvaneView::canForward() const { return m_imp->m_history.canMoveToForward(); }

void CKorvaneView::navigateBack()
{
    if (!canBack())
        return;
    // The history moves first, so that getCurrentPath() already names the target: with A, B, C and
    // C current, it gives B. navigate() then gets false for addToHistory, or the step back would
    // be recorded as a new visit.
    m_imp->m_history.moveToBack();
    const CString path = m_imp->m_history.getCurrentPath();
    navigate(path, false, false);
    m_imp->synchroView(path);
}

void CKorvaneView::navigateForward()
{
    if (!canForward())
        return;
    m_imp->m_history.moveToForward();
    const CString path = m_imp->m_history.getCurrentPath();
    navigate(path, false, false);
    m_imp->synchroView(path);
}

// Starts from the path the scan thread holds, the same one canFolderUp() tests.
void CKorvaneView::navigateUp() { m_imp->navigateUp(m_imp->m_analyzeThread.getAnalyzePath()); }

void CKorvaneView::cancelAnalysis()
{
    if (m_imp->m_analyzeThread.isWorking())
        m_imp->m_analyzeThread.cancelAnalyze();
}

void CKorvaneView::cancelAnyAnalysis()
{
    // A folder scan takes precedence: with both running, one call stops only that, and a further
    // call after it has ended stops the all-drives scan.
    if (m_imp->m_analyzeThread.isWorking())
        cancelAnalysis();
    else if (m_imp->m_allDrivesThread.isRunning())
        cancelAnalyzeAllDrives();
}

bool CKorvaneView::canFolderUp() const { return !m_imp->m_analyzeThread.getAnalyzePath().IsEmpty(); }
CAnalyzeThreadAllDrives* CKorvaneView::getAllDrivesThread() { return &m_imp->m_allDrivesThread; }
bool CKorvaneView::isAnalyzeAllDrivesInProgress() const { return m_imp->m_allDrivesThread.isRunning(); }
bool CKorvaneView::isAnalyzeInProgress() const { return m_imp->m_analyzeThread.isWorking(); }
void CKorvaneView::setData(CAnalyzeManager& analysis) { m_imp->setData(analysis); }

void CKorvaneView::applyConfiguration()
{
    // A layout is applied only in host mode, with a layouts object set and a stored layout that is
    // not empty. The pages are updated afterwards in any case.
    if (m_imp->m_isHostMode && m_imp->m_layouts) {
        const CString layout = m_imp->getConfiguration()->getActualAxLayoutConfiguration();
        if (!layout.IsEmpty())
            m_imp->m_layouts->applyLayout(layout);
    }
    updateViews();
}

void CKorvaneView::setLayoutConfiguration(const CString& layout)
{
    // Only stores the layout; applyConfiguration() is what hands it to the layouts object.
    m_imp->getConfiguration()->setActualAxLayoutConfiguration(layout);
}

// Takes effect with the next applyConfiguration() or serializeCache(); nothing is applied here.
void CKorvaneView::setHostMode(bool hostMode) { m_imp->m_isHostMode = hostMode; }
void CKorvaneView::synchroView(const CString& path) { m_imp->synchroView(path); }
CConfiguration* CKorvaneView::getConfiguration() const { return m_imp->getConfiguration(); }
// This and the next two accessors return references into CImp, valid only as long as the view
// exists.
CAnalyzeThread& CKorvaneView::analyzeThread() { return m_imp->m_analyzeThread; }
CBackForwardManager& CKorvaneView::history() { return m_imp->m_history; }
CKVDiskCache& CKorvaneView::localCache() { return m_imp->m_localCache; }
