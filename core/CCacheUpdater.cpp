// CCacheUpdater: the updater thread, the application of change records to the
// main cache and the spaced notification of the receiver.
#include "CCacheUpdater.h"

#include "CAnalyzeManager.h"
#include "CDriveChangesNotifier.h"
#include "CExtThread.h"
#include "CKVDiskCache.h"
#include "CKVUtils.h"

#include <FileTime.h>
#include <Volumes.h>

#include <QtGlobal>

#include <atomic>
#include <deque>
#include <limits>
#include <mutex>
#include <set>

namespace {

constexpr std::int64_t kNeverNotified = std::numeric_limits<std::int64_t>::min();

CString withSlash(const CString& path)
{
    CString result = path;
    CKVUtils::addBackslash(result);
    return result;
}

// True when the tree rooted at folder lies below the watched root and not on a
// volume mounted further down (that one is a volume of its own, watched apart).
bool isOnVolume(const CString& watchedRoot, const CString& folder)
{
    if (!CKVUtils::isSubPath(watchedRoot, folder))
        return false;
    const CString volumeRoot(CVolumeTable::defaultTable()->rootPathOf(folder.view()));
    return volumeRoot.GetLength() <= watchedRoot.GetLength() || !CKVUtils::isSubPath(watchedRoot, volumeRoot);
}

} // namespace

class CCacheUpdater::CImp : public CExtThread {
public:
    CImp() : CExtThread(0) {}
    ~CImp() override
    {
        stop();
        releaseNotify();
    }

    void run() override;
    void stop() override
    {
        m_scanCancel = true;
        CExtThread::stop();
        m_scanCancel = m_isPaused.load();
    }

    void releaseNotify()
    {
        std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
        if (m_isNotifyOwned)
            delete m_notify;
        m_notify = nullptr;
        m_isNotifyOwned = false;
    }

    // One batch; records left by a pause or stop stay in the backlog.
    void applyChanges(std::deque<CDriveChangesNotifier::CChangeRecord>& records);
    bool isObservedPath(const CString& path) const;
    // nullopt: the scan was abandoned (pause or stop), retry the record later.
    std::optional<bool> handleAdded(const CString& path);
    bool handleModified(const CString& path);
    bool handleRemoved(const CString& path);
    void handleRenamed(const CString& oldPath, const CString& newPath);
    // Scans path into a temporary cache and grafts it; false when abandoned.
    bool _scanAndMerge(const CString& folder);
    void _handleStale(const CString& root);
    // Removes the trees of unwatchable volumes that came back into the cache;
    // true when something was removed.
    bool _dropUnwatchable();
    void _notify();

    CDriveChangesNotifier m_watchers;
    CKVDiskCache* m_cache = nullptr;
    std::atomic<bool> m_isPaused{false};
    std::atomic<bool> m_scanCancel{false}; // the folder scans' cancel: stop or pause
    std::atomic<bool> m_isSuppressed{false};
    std::atomic<std::uint64_t> m_batches{0};
    CCacheUpdater::CClock m_clock = [] { return std::uint64_t(GetTickCount64()); };

    // guarded by m_stateMutex (never held while a batch scans)
    mutable std::recursive_mutex m_stateMutex;
    CCacheUpdater::IChangeNotify* m_notify = nullptr; // deleted by releaseNotify when owned
    bool m_isNotifyOwned = false;
    CString m_currentPath;
    bool m_isPending = false;
    std::atomic<std::int64_t> m_lastNotify{kNeverNotified};
    CCacheUpdater::CPathMap m_exactPaths;
    CCacheUpdater::CPathMap m_watchedFolders;

    // the updater thread's own: records taken out of the log but not yet applied
    std::deque<CDriveChangesNotifier::CChangeRecord> m_backlog;
    // the updater thread's own: volume roots whose changes cannot be seen (watch
    // limit, network, no watcher); their trees are never kept in the cache
    std::set<CString> m_unwatchable;
};

void CCacheUpdater::CImp::run()
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
        m_lastNotify = kNeverNotified;
        m_isPending = false;
    }
    while (!isStopRequested()) {
        if (m_cache && !m_isPaused) {
            CDriveChangesNotifier::CRecords taken;
            m_watchers.takeChanges(taken);
            m_backlog.insert(m_backlog.end(), taken.begin(), taken.end());
            applyChanges(m_backlog);
            ++m_batches;
        }
        // one second by the clock, not 1,000 sleeps: a loaded machine sleeps longer
        const ULONGLONG end = GetTickCount64() + 1000;
        while (!isStopRequested() && GetTickCount64() < end)
            Sleep(1);
    }
}

void CCacheUpdater::CImp::applyChanges(std::deque<CDriveChangesNotifier::CChangeRecord>& records)
{
    std::set<CString> changed; // byte-exact order: a path changed twice is re-read once
    bool isObserved = false;
    while (!records.empty() && !isStopRequested() && !m_isPaused) {
        const CDriveChangesNotifier::CChangeRecord& record = records.front();
        const CString& path = record.m_path;
        switch (record.m_kind) {
        case 1: {
            const std::optional<bool> reread = handleAdded(path);
            if (!reread)
                goto cutShort; // keeps the record for the next batch
            if (*reread)
                changed.insert(path);
            break;
        }
        case 2:
            if (handleRemoved(path))
                changed.insert(path);
            break;
        case 3:
            handleModified(path);
            break;
        case 4:
            handleRenamed(path, record.m_newPath);
            break;
        default:
            break;
        }
        if (record.m_kind != 3)
            isObserved = isObserved || isObservedPath(path) || (record.m_kind == 4 && isObservedPath(record.m_newPath));
        records.pop_front();
    }
cutShort:
    if (m_cache) {
        for (const CString& path : changed) {
            const int slash = path.ReverseFind('/');
            if (slash >= 0)
                m_cache->refreshFolder(path.Left(slash + 1), true);
        }
        // a watcher that ended after a lost read is started again first, so
        // its volume is walked again rather than given up
        m_watchers.reviveLost();
        for (const CString& root : m_watchers.takeStale()) {
            _handleStale(root);
            isObserved = isObserved || isObservedPath(root);
        }
        if (_dropUnwatchable())
            isObserved = true;
    }
    std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
    if (isObserved)
        m_isPending = true;
    _notify();
}

void CCacheUpdater::CImp::_notify()
{
    const std::int64_t now = std::int64_t(m_clock());
    const std::int64_t last = m_lastNotify;
    const bool isDue = last == kNeverNotified || now - last >= std::int64_t(CCacheUpdater::kNotifySpacingMs);
    if (!m_isSuppressed && isDue && m_isPending && m_notify) {
        m_notify->onCacheChanged();
        m_isPending = false;
        m_lastNotify = now;
    }
}

bool CCacheUpdater::CImp::isObservedPath(const CString& path) const
{
    std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
    if (!m_currentPath.IsEmpty() && withSlash(path) == m_currentPath)
        return true;
    if (m_exactPaths.count(path))
        return true;
    for (const auto& [folder, value] : m_watchedFolders)
        if (CKVUtils::isSubPath(folder, path))
            return true;
    return !m_currentPath.IsEmpty() && CKVUtils::isSubPath(m_currentPath, path);
}

bool CCacheUpdater::CImp::_scanAndMerge(const CString& folder)
{
    CKVDiskCache scanned;
    scanned.setMinimalFileSize(m_cache->getMinimalFileSize());
    CAnalyzeManager manager;
    manager.setCancelVar(&m_scanCancel);
    manager.setDiskCache(&scanned);
    manager.setSmallFileSize(m_cache->getMinimalFileSize());
    try {
        manager.createAnalyze(folder);
    } catch (const CAnalyzeManager::CCancelException&) {
        // cancelled (pause or stop: try again later) or refused (nothing to add)
        return !m_scanCancel;
    }
    m_cache->mergeCache(scanned);
    return true;
}

std::optional<bool> CCacheUpdater::CImp::handleAdded(const CString& path)
{
    const CString folder = withSlash(path);
    if (CKVUtils::isFolder(folder)) {
        if (!_scanAndMerge(folder))
            return std::nullopt;
        return false;
    }
    if (m_cache->getMinimalFileSize() != 0)
        return true;
    m_cache->addFile(path);
    return false;
}

bool CCacheUpdater::CImp::handleModified(const CString& path)
{
    if (!CKVUtils::isFile(path))
        return false;
    return m_cache->updateFile(path, true);
}

bool CCacheUpdater::CImp::handleRemoved(const CString& path)
{
    if (m_cache->removeFolder(path, true))
        return false;
    m_cache->removeFile(path, true);
    return true;
}

void CCacheUpdater::CImp::handleRenamed(const CString& oldPath, const CString& newPath)
{
    if (CKVUtils::isFolder(withSlash(newPath)))
        m_cache->renameFolder(withSlash(oldPath), withSlash(newPath), true);
    else
        m_cache->renameFile(oldPath, newPath, true);
}

void CCacheUpdater::CImp::_handleStale(const CString& root)
{
    // the trees of that volume in the cache, by their root folders
    std::vector<CString> roots;
    m_cache->lockUnlock(true);
    for (std::uint32_t i = 0; CCacheItem* item = m_cache->getItem(i); ++i)
        if (item->getNode() && isOnVolume(root, withSlash(item->getNode()->m_name)))
            roots.push_back(withSlash(item->getNode()->m_name));
    if (!m_watchers.isWatching(root)) {
        // changes there are no longer seen: what the cache holds cannot be kept
        // current, now or when a later scan puts it back
        qWarning("scan cache: %s cannot be watched; its cached trees are dropped", root.GetString());
        m_unwatchable.insert(root);
        m_cache->removeItemsUnder(root);
        m_cache->_removeCalcs(root, false);
        m_cache->lockUnlock(false);
        return;
    }
    m_cache->_removeCalcs(root, false);
    m_cache->lockUnlock(false);
    for (const CString& folder : roots)
        if (!_scanAndMerge(folder))
            break;
}

bool CCacheUpdater::CImp::_dropUnwatchable()
{
    // trees of network volumes (the all-drives scan covers them, the watchers
    // never do: their changes are not reported to us) are not kept either
    const auto table = CVolumeTable::defaultTable();
    m_cache->lockUnlock(true);
    for (std::uint32_t i = 0; CCacheItem* item = m_cache->getItem(i); ++i)
        if (item->getNode())
            if (const auto volume = table->volumeOf(item->getNode()->m_name.view()); volume && volume->isNetwork)
                m_unwatchable.insert(CString(volume->rootPath));
    m_cache->lockUnlock(false);

    bool isDropped = false;
    for (auto it = m_unwatchable.begin(); it != m_unwatchable.end();) {
        const CString& root = *it;
        if (m_watchers.isWatching(root)) {
            // watched again (a revived watcher): its trees may be kept from now on
            it = m_unwatchable.erase(it);
            continue;
        }
        m_cache->lockUnlock(true);
        bool isPresent = false;
        for (std::uint32_t i = 0; CCacheItem* item = m_cache->getItem(i); ++i)
            if (item->getNode() && isOnVolume(root, withSlash(item->getNode()->m_name))) {
                isPresent = true;
                break;
            }
        if (isPresent) {
            // put back by a later scan (all drives, a moved local cache, a loaded file)
            m_cache->removeItemsUnder(root);
            m_cache->_removeCalcs(root, false);
            isDropped = true;
        }
        m_cache->lockUnlock(false);
        if (isPresent)
            qWarning("scan cache: trees of the unwatched volume %s were dropped", root.GetString());
        ++it;
    }
    return isDropped;
}

// ---------------------------------------------------------------- CCacheUpdater

CCacheUpdater::CCacheUpdater() : m_imp(std::make_unique<CImp>())
{
}

CCacheUpdater::~CCacheUpdater()
{
    stop();
}

void CCacheUpdater::start(CKVDiskCache* cache)
{
    startOn(cache, {});
}

void CCacheUpdater::startOn(CKVDiskCache* cache, const std::list<CString>& roots)
{
    stop();
    m_imp->m_cache = cache;
    m_imp->m_unwatchable.clear(); // the new watchers decide anew
    m_imp->m_watchers.watchPaths(roots); // empty: every fixed drive
    m_imp->m_scanCancel = m_imp->m_isPaused.load();
    m_imp->start();
}

void CCacheUpdater::stop()
{
    m_imp->m_watchers.stopAll();
    m_imp->stop();
}

bool CCacheUpdater::isRunning()
{
    return m_imp->isRunning();
}

void CCacheUpdater::setNotify(IChangeNotify* notify, bool owned)
{
    std::lock_guard<std::recursive_mutex> lock(m_imp->m_stateMutex);
    m_imp->releaseNotify();
    m_imp->m_notify = notify;
    m_imp->m_isNotifyOwned = owned;
}

void CCacheUpdater::setObservedPaths(const CString& current, const CPathMap& watchedFolders, const CPathMap& exactPaths)
{
    std::lock_guard<std::recursive_mutex> lock(m_imp->m_stateMutex);
    m_imp->m_watchedFolders = watchedFolders;
    m_imp->m_exactPaths = exactPaths;
    if (current != m_imp->m_currentPath) {
        m_imp->m_isPending = false;
        m_imp->m_lastNotify = kNeverNotified;
    }
    m_imp->m_currentPath = current;
}

void CCacheUpdater::pauseUpdating(bool pause)
{
    m_imp->m_isPaused = pause;
    m_imp->m_scanCancel = pause || m_imp->isStopRequested();
}

void CCacheUpdater::delayNotify(float seconds)
{
    const std::int64_t now = std::int64_t(m_imp->m_clock());
    m_imp->m_lastNotify = now - std::int64_t(kNotifySpacingMs) + std::int64_t(1000.0f * seconds);
}

void CCacheUpdater::suppressNotify(bool suppress)
{
    m_imp->m_isSuppressed = suppress;
}

void CCacheUpdater::setClock(CClock clock)
{
    m_imp->m_clock = std::move(clock);
}

CDriveChangesNotifier& CCacheUpdater::watchers()
{
    return m_imp->m_watchers;
}

std::uint64_t CCacheUpdater::batchCount() const
{
    return m_imp->m_batches;
}
