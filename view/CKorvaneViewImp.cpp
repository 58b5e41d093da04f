// CKorvaneView::CImp: navigation into a scan or a cache answer, the workers'
// notifications carried to the user-interface thread, the refresh rules, the
// merge of a finished scan into the main cache and the following of changes on disk.
#include "CKorvaneView_p.h"

#include "CKorvaneViewModule.h"
#include "IResultsView.h"
#include "ViewTranslation.h"

#include <CConfiguration.h>
#include <CDrivesEnumeration.h>
#include <CFilterManager.h>
#include <CKVUtils.h>
#include <FileTime.h>
#include <TextConv.h>
#include <WindowMessages.h>

#include <QCoreApplication>
#include <QDir>

#include <list>
#include <sys/stat.h>

namespace {

// The tick of the last progress-driven refresh, shared by every view of the
// process (owned by this file; user-interface thread only).
std::uint32_t& s_lastRefreshTick()
{
    static std::uint32_t s_tick = 0;
    return s_tick;
}

CString withSlash(const CString& path)
{
    CString out(path);
    CKVUtils::addBackslash(out);
    return out;
}

CString lowerCase(const CString& text)
{
    CString out(text);
    out.MakeLower();
    return out;
}

bool pathExists(const CString& path)
{
    struct stat info {};
    return ::lstat(path.GetString(), &info) == 0;
}

// The requests of the result pages, bound to one view (a new one at each setData).
class _CE : public IResultsView::CViewEvents {
public:
    explicit _CE(CKorvaneView& view) : m_view(view) {}
    void navigateTo(const CString& path) override
    {
        m_view.navigate(path, true, false);
        m_view.synchroView(path);
    }
    void navigateBack() override { m_view.navigateBack(); }
    void navigateUp() override { m_view.navigateUp(); }
    void navigateForward() override { m_view.navigateForward(); }
    void refreshWithLocalCache() override { m_view.refreshLocal(); }
    void refresh() override { m_view.refresh(); }
    void cancel() override { m_view.cancelAnyAnalysis(); }
    void delayCacheNotify(float seconds) override
    {
        if (CConfiguration* configuration = m_view.getConfiguration())
            configuration->getCacheUpdater().delayNotify(seconds);
    }
    void suppressCacheNotify(bool suppress) override
    {
        if (CConfiguration* configuration = m_view.getConfiguration())
            configuration->getCacheUpdater().suppressNotify(suppress);
    }

private:
    CKorvaneView& m_view;
};

} // namespace

CKorvaneView::CImp::CImp(CKorvaneView& view) : m_lastProgressPost(GetTickCount()), m_view(view)
{
    if (!CKorvaneViewModule::instance())
        m_ownFallback = std::make_unique<CConfiguration>();
    m_analyzeThread.setNotify(this);
    m_analyzeThread.setTranslateInterface(getViewTranslation());
    m_analyzeThread.assignAnalyzeAllDrives(&m_allDrivesThread);
    m_allDrivesThread.setMainThread(m_analyzeThread);
    m_allDrivesThread.setNotify(this);
    loadViewTranslation();
}

CKorvaneView::CImp::~CImp()
{
    shutdown();
}

void CKorvaneView::CImp::shutdown()
{
    m_isWindowAlive = false;
    // the configuration's updater outlives the control: withdraw, waiting out a running callback
    if (m_notifiedUpdater) {
        m_notifiedUpdater->withdrawNotify(this);
        m_notifiedUpdater = nullptr;
    }
    m_analyzeThread.cancelAnalyze();
    m_allDrivesThread.stop();
    // the scan's cancelled message will never be handled: resume what it paused
    if (m_pausedUpdater) {
        m_pausedUpdater->pauseUpdating(false);
        m_pausedUpdater = nullptr;
    }
}

CConfiguration* CKorvaneView::CImp::getConfiguration() const
{
    if (m_hostConfiguration)
        return m_hostConfiguration;
    if (CKorvaneViewModule* module = CKorvaneViewModule::instance())
        return &module->getConfiguration();
    return m_ownFallback.get();
}

CCacheUpdater* CKorvaneView::CImp::_activeUpdater() const
{
    CConfiguration* configuration = getConfiguration();
    return configuration ? &configuration->getCacheUpdater() : nullptr;
}

// ---------------------------------------------------------------- worker side

void CKorvaneView::CImp::_post(UINT type, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (m_isWindowAlive)
        QCoreApplication::postEvent(&m_view, new CRegisteredMessageEvent(type, wParam, lParam));
}

void CKorvaneView::CImp::_postScan(ProgressMessageKind kind)
{
    _post(s_progressMessage(), std::uintptr_t(kind), m_scanSerial.load());
}

void CKorvaneView::CImp::_postProgress(ProgressMessageKind kind)
{
    _post(s_progressMessage(), std::uintptr_t(kind));
}

void CKorvaneView::CImp::onProgress(float)
{
    const std::uint32_t now = GetTickCount();
    if (float(std::uint32_t(now - m_lastProgressPost)) / 1000.0f >= m_progressIntervalSeconds) {
        _postScan(ProgressMessageKind::Progress);
        m_lastProgressPost = now;
    }
}

void CKorvaneView::CImp::onFinished() { _postScan(ProgressMessageKind::Finished); }
void CKorvaneView::CImp::onCanceled() { _postScan(ProgressMessageKind::Canceled); }
void CKorvaneView::CImp::onStarted() { _postScan(ProgressMessageKind::Started); }
void CKorvaneView::CImp::onAllDrivesProgress(float) { _postProgress(ProgressMessageKind::AllDrivesProgress); }
void CKorvaneView::CImp::onAllDrivesFinished() { _postProgress(ProgressMessageKind::AllDrivesFinished); }
void CKorvaneView::CImp::onAllDrivesCanceled() { _postProgress(ProgressMessageKind::AllDrivesCanceled); }
void CKorvaneView::CImp::onCacheChanged() { _post(s_changesMessage(), 0); }

// ---------------------------------------------------------------- navigation

bool CKorvaneView::CImp::navigate(const CString& path, bool addToHistory, bool useLocalCache)
{
    if (m_analyzeThread.isWorking())
        m_analyzeThread.cancelAnalyze();

    // a drive's display name becomes its root only through the drive list's map
    CString analyzePath(path);
    if (!path.IsEmpty() && path[0] != '/') {
        CDrivesEnumeration drives;
        CEnumAllDrives().fillDrivesEnumerator(drives);
        if (const std::optional<CString> root = drives.rootOfDisplayName(path))
            analyzePath = *root;
    }
    if (addToHistory)
        m_history.addOperation(path);

    m_usesLocalCache = useLocalCache;
    m_localCache.clear();

    CConfiguration& configuration = *getConfiguration();
    m_analyzeThread.setFilters(configuration.getFiltersManager().getCurrentFilter());

    CKVDiskCache* candidate = nullptr;
    if (configuration.isCacheEnabled()) {
        CKVDiskCache& mainCache = configuration.getDiskCache();
        candidate = &mainCache;
        if (!path.IsEmpty()) {
            CCacheUpdater& updater = configuration.getCacheUpdater();
            updater.pauseUpdating(true);
            const CString key = withSlash(path);
            if (CCacheItem* item = mainCache.findItem(key); item && !mainCache.findNode(item, key)) {
                // a cached tree covers the path but cut it off: scan it apart, merge it afterwards
                useLocalCache = true;
                m_usesLocalCache = true;
            }
            updater.pauseUpdating(false);
        }
    } else {
        m_usesLocalCache = false;
    }
    if (useLocalCache && !analyzePath.IsEmpty() && candidate)
        candidate = &m_localCache;

    if (candidate) {
        const std::uint64_t limit =
            m_isHostMode && !configuration.isLimitedCacheInExe() ? 0 : std::uint64_t(configuration.getCacheLimit());
        // Every tree of the main cache is cut at one limit: trees cut at another
        // one would be undercounted beside the new ones, so they go.
        CKVDiskCache& mainCache = configuration.getDiskCache();
        if (mainCache.getMinimalFileSize() != limit) {
            if (!mainCache.isEmpty())
                mainCache.clear();
            mainCache.setMinimalFileSize(limit);
        }
        candidate->setMinimalFileSize(limit);
    }
    m_analyzeThread.setDiskCache(candidate);
    // the previous worker has left (cancelled above, or done): what it posted is of an older scan
    ++m_scanSerial;
    m_analyzeThread.startAnalyze(analyzePath);

    m_previousPath = m_currentPath;
    m_currentPath = analyzePath;
    return true;
}

void CKorvaneView::CImp::navigateUp(const CString& path)
{
    if (path.IsEmpty())
        return;
    CString trimmed(path);
    if (trimmed.GetLength() > 1 && trimmed[trimmed.GetLength() - 1] == '/')
        trimmed = trimmed.Left(trimmed.GetLength() - 1);
    const int d = trimmed.ReverseFind('/');
    CString parent;
    if (d > 0 && d < trimmed.GetLength() - 1)
        parent = trimmed.Left(d);
    else if (d == 0 && trimmed.GetLength() > 1)
        parent = "/"; // a folder of the root volume goes to the root, the root to the drives overview
    if (m_view.navigate(parent, true, false))
        synchroView(parent);
}

void CKorvaneView::CImp::synchroView(const CString& path)
{
    if (m_events)
        m_events->SynchroView(path);
}

// ---------------------------------------------------------------- refresh

void CKorvaneView::CImp::updateViews(bool lockAll)
{
    if (m_isUpdating)
        return;
    m_isUpdating = true;
    if (lockAll)
        m_analyzeThread.lockUnlock(true);
    if (m_analyzeThread.isWorking()) {
        m_analyzeThread.lockUnlockProgress(true);
        CAnalyzeManager& partial = m_analyzeThread.getInProgressAnalyzeManager();
        CAnalyzeManager::calcPercentage(partial.getAnalyze(), 0);
        showData(partial);
        m_analyzeThread.lockUnlockProgress(false);
    } else {
        showData(m_analyzeThread.getAnalyzeManager());
    }
    if (lockAll)
        m_analyzeThread.lockUnlock(false);
    m_isUpdating = false;
}

void CKorvaneView::CImp::showData(CAnalyzeManager& analysis)
{
    m_view.setData(analysis);
}

void CKorvaneView::CImp::setData(CAnalyzeManager& analysis)
{
    CConfiguration* configuration = getConfiguration();
    if (m_results) {
        m_results->setEvents(std::make_unique<_CE>(m_view));
        m_results->setConfiguration(configuration);
        m_results->update(analysis, true, m_showsPartialData);
    }
    CCacheUpdater::CPathMap folders, files;
    std::list<CAnalyzeManager::CTreeNode*> largestDirs;
    analysis.getLargestDirs(largestDirs);
    for (const CAnalyzeManager::CTreeNode* node : largestDirs)
        if (node)
            folders[lowerCase(node->m_name)] = node->m_name;
    std::list<CAnalyzeManager::CLargestFile> largestFiles;
    analysis.getLargestFiles(largestFiles);
    for (const CAnalyzeManager::CLargestFile& file : largestFiles)
        files[lowerCase(file.m_path)] = file.m_path;

    if (!m_isWindowAlive)
        return;
    configuration->startCacheUpdating();
    CCacheUpdater& updater = configuration->getCacheUpdater();
    if (m_notifiedUpdater && m_notifiedUpdater != &updater)
        m_notifiedUpdater->withdrawNotify(this);
    updater.setNotify(this, false);
    m_notifiedUpdater = &updater;
    updater.setObservedPaths(analysis.getAnalyzePath(), folders, files);
}

void CKorvaneView::CImp::_resumeUpdater()
{
    if (m_pausedUpdater && m_pausedUpdater != _activeUpdater())
        m_pausedUpdater->pauseUpdating(false); // the configuration changed during the scan
    m_pausedUpdater = nullptr;
    _activeUpdater()->pauseUpdating(false);
}

void CKorvaneView::CImp::_resumeAllDrivesIfPaused()
{
    if (m_allDrivesThread.isRunning() && m_allDrivesThread.isPause())
        m_allDrivesThread.pauseAnalyze(false);
}

void CKorvaneView::CImp::onAnalyzeProgressMessage(ProgressMessageKind kind, std::intptr_t serial)
{
    // A folder scan's message that was still queued when a newer navigation
    // started the worker again: it still reports its own start and end, in
    // order, but the worker's state (its progress, its result, its end) is the
    // newer scan's now, so nothing of that is read or waited for.
    const bool isFolderScan = kind == ProgressMessageKind::Progress || kind == ProgressMessageKind::Finished ||
                              kind == ProgressMessageKind::Canceled || kind == ProgressMessageKind::Started;
    const bool isSuperseded = isFolderScan && serial != m_scanSerial.load();
    if (isSuperseded && kind == ProgressMessageKind::Progress)
        return;
    if ((kind == ProgressMessageKind::Progress || kind == ProgressMessageKind::Started ||
         kind == ProgressMessageKind::AllDrivesProgress) &&
        m_onScanActivity)
        m_onScanActivity();
    switch (kind) {
    case ProgressMessageKind::Progress: {
        const float progress = m_analyzeThread.getProgress();
        const std::uint32_t now = GetTickCount();
        const float sinceRefresh = float(std::uint32_t(now - s_lastRefreshTick())) / 1000.0f;
        // a few refreshes a second at most, each one only what changed (the lists keep their rows)
        constexpr float kMinRefreshSeconds = 0.25f;
        if (sinceRefresh >= kMinRefreshSeconds &&
            (sinceRefresh > 20.0f || int(100.0f * m_lastShownPercentage) != int(100.0f * progress))) {
            m_lastShownPercentage = progress;
            m_showsPartialData = true;
            s_lastRefreshTick() = now;
            updateViews(true);
        }
        if (m_events)
            m_events->OnAnalyzeInProgress(double(progress));
        break;
    }
    case ProgressMessageKind::Finished: {
        _resumeAllDrivesIfPaused();
        if (m_events)
            m_events->OnAnalyzeFinished();
        if (isSuperseded) {
            _resumeUpdater(); // its worker left before the newer scan began; the result went with that start
            break;
        }
        m_analyzeThread.waitForEndWork();
        m_analyzeThread.lockUnlock(true);
        m_showsPartialData = false;
        updateViews(false);
        CConfiguration* configuration = getConfiguration();
        if (m_usesLocalCache && !m_analyzeThread.getAnalyzePath().IsEmpty()) {
            const CString key = withSlash(m_analyzeThread.getAnalyzePath());
            if (CCacheItem* item = m_localCache.findItem(key))
                configuration->getDiskCache().mergeItem(m_localCache.detachItem(item), true);
        }
        m_analyzeThread.lockUnlock(false);
        _resumeUpdater();
        break;
    }
    case ProgressMessageKind::Canceled:
        _resumeAllDrivesIfPaused();
        if (m_events)
            m_events->OnAnalyzeCanceled();
        _resumeUpdater();
        break;
    case ProgressMessageKind::Started:
        s_lastRefreshTick() = GetTickCount();
        m_pausedUpdater = &getConfiguration()->getCacheUpdater();
        m_pausedUpdater->pauseUpdating(true);
        if (m_allDrivesThread.isRunning())
            m_allDrivesThread.pauseAnalyze(true);
        if (m_events) {
            if (m_currentPath != m_previousPath && !isSuperseded)
                m_view.updateViews();
            m_events->OnAnalyzeStarted();
        }
        break;
    case ProgressMessageKind::AllDrivesProgress:
        if (m_events)
            m_events->OnAnalyzeAllDrivesInProgress(double(m_allDrivesThread.getProgress()));
        break;
    case ProgressMessageKind::AllDrivesFinished:
        if (m_events)
            m_events->OnAnalyzeAllDrivesFinished();
        break;
    case ProgressMessageKind::AllDrivesCanceled:
        if (m_events)
            m_events->OnAnalyzeAllDrivesCanceled();
        break;
    }
}

void CKorvaneView::CImp::onCacheChangedMessage()
{
    CConfiguration* configuration = getConfiguration();
    if (m_analyzeThread.isWorking() || !configuration->isCacheEnabled())
        return;
    if (!m_currentPath.IsEmpty() && pathExists(m_currentPath))
        m_view.navigate(m_currentPath, false, false);
    else if (!m_currentPath.IsEmpty())
        navigateUp(m_currentPath);
}
