// CCacheUpdater: the updater thread, the application of change records to the
// main cache and the spaced notification of the receiver.
#include "CCacheUpdater.h"

#include "CDrivesEnumeration.h"

#include "CAnalyzeManager.h"
#include "CDriveChangesNotifier.h"
#include "CExtThread.h"
#include "CKVDiskCache.h"
#include "CKVUtils.h"

#include <DirIterator.h>
#include <FileTime.h>
#include <Volumes.h>

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <utility>
#include <algorithm>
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
        ++m_interruptions;
        {
            std::lock_guard<std::mutex> lock(m_wakeMutex);
            m_isStopping = true;
        }
        m_wake.notify_all();
        CExtThread::stop();
        {
            std::lock_guard<std::mutex> lock(m_wakeMutex);
            m_isStopping = false;
        }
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
    // The records, in the order they happened, with the kind the watcher saw:
    // the disk is never asked what a path is now (it may have moved on since).
    // Tree changes of cached nodes are made at once; what must be read from
    // disk is noted (by path, corrected by later renames) and read after the batch.
    void handleAdded(const CString& path, bool isDir);
    void handleModified(const CString& path, bool isDir);
    void handleRemoved(const CString& path, bool isDir);
    void handleRenamed(const CString& oldPath, const CString& newPath, bool isDir);

    enum class EScan { Merged, Abandoned, Vanished, Refused };
    // Scans folder into a temporary cache and grafts it; folders that vanished
    // during the walk are noted to be read again.
    EScan _scanAndMerge(const CString& folder);
    // Reads what the batch noted: whole folders first, then each changed
    // folder's files once. What a pause or stop leaves stays noted.
    void _readNoted();
    bool _isUnderNotedScan(const CString& pathWithSlash) const;
    void _noteReread(const CString& pathOfEntry);
    void _handleStale(const CString& root);
    void _noteLinkedTree(const CString& folder);
    // Watches the trees the cache holds (within the scope), the shown one
    // first, and marks those not watched stale in the cache; true when the set
    // of stale trees changed.
    bool _planWatches();
    void _notify();

    CDriveChangesNotifier m_watchers;
    CKVDiskCache* m_cache = nullptr;
    std::atomic<bool> m_isPaused{false};
    std::atomic<bool> m_scanCancel{false}; // the folder scans' cancel: stop or pause
    // every pause and stop counts one: a scan during which it moved is abandoned,
    // whatever the cancel flag says by the time the scan has unwound
    std::atomic<std::uint64_t> m_interruptions{0};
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
    // the updater thread's own: folders (with "/") to read from disk whole, and
    // folders whose files must be read again, each with the reads it failed
    using CNoted = std::map<CString, int>;
    CNoted m_toScan;
    CNoted m_toReread;
    std::atomic<std::uint64_t> m_quietBatches{0};
    std::atomic<std::uint64_t> m_busyMicros{0};
    std::mutex m_hookMutex;
    std::function<void()> m_scanHook;   // test seam, under m_hookMutex
    std::function<void()> m_cancelHook; // test seam, under m_hookMutex
    // where cached trees are watched: trees under one of these roots; under
    // m_stateMutex
    std::list<CString> m_scope;
    // the updater thread's own: the roots of the cached trees last planned, the
    // shown path they were ordered by, and the folders each holds
    std::vector<CString> m_plannedRoots;
    CString m_plannedShown;
    std::map<CString, std::size_t> m_folderCounts;
    std::set<CString> m_stale; // the trees not watched, as the cache was told
    std::atomic<bool> m_isPlanned{false}; // the first plan is made (since start)
    // the second between two batches is one wait that a stop cuts short (an
    // idle updater wakes once a second, not at every millisecond)
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    bool m_isStopping = false; // under m_wakeMutex
    bool m_isFixedDriveScope = false;      // started by start(): the scope is the fixed drives
    std::atomic<std::uint64_t> m_rewalks{0};
};

void CCacheUpdater::CImp::run()
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
        m_lastNotify = kNeverNotified;
        m_isPending = false;
    }
    while (!isStopRequested()) {
        if (m_cache) {
            // the trees the cache holds now are watched (before any batch)
            _planWatches();
            m_isPlanned = true;
        }
        if (m_cache && !m_isPaused) {
            CDriveChangesNotifier::CRecords taken;
            m_watchers.takeChanges(taken);
            const bool isIdle = taken.empty() && m_backlog.empty() && m_toScan.empty() && m_toReread.empty();
            m_backlog.insert(m_backlog.end(), taken.begin(), taken.end());
            const auto begin = std::chrono::steady_clock::now();
            applyChanges(m_backlog);
            const bool isStillIdle = m_backlog.empty() && m_toScan.empty() && m_toReread.empty();
            if (!isIdle)
                m_busyMicros += std::uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                                                  std::chrono::steady_clock::now() - begin)
                                                  .count());
            ++m_batches;
            if (isIdle && isStillIdle)
                ++m_quietBatches;
        }
        // one second, or until a stop
        std::unique_lock<std::mutex> lock(m_wakeMutex);
        m_wake.wait_for(lock, std::chrono::seconds(1), [this] { return m_isStopping || isStopRequested(); });
    }
}

void CCacheUpdater::CImp::applyChanges(std::deque<CDriveChangesNotifier::CChangeRecord>& records)
{
    bool isObserved = false;
    while (!records.empty() && !isStopRequested() && !m_isPaused) {
        const CDriveChangesNotifier::CChangeRecord& record = records.front();
        const CString& path = record.m_path;
        switch (record.m_kind) {
        case 1:
            handleAdded(path, record.m_isDir);
            break;
        case 2:
            handleRemoved(path, record.m_isDir);
            break;
        case 3:
            handleModified(path, record.m_isDir);
            break;
        case 4:
            handleRenamed(path, record.m_newPath, record.m_isDir);
            break;
        default:
            break;
        }
        if (record.m_kind != 3)
            isObserved = isObserved || isObservedPath(path) || (record.m_kind == 4 && isObservedPath(record.m_newPath));
        records.pop_front();
    }
    if (m_cache) {
        // a watcher that ended after a lost read is started again first, so
        // its volume is walked again rather than given up
        m_watchers.reviveLost();
        for (const CString& root : m_watchers.takeStale()) {
            _handleStale(root);
            isObserved = isObserved || isObservedPath(root);
        }
        if (!isStopRequested() && !m_isPaused)
            _readNoted();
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

namespace {

CString parentOf(const CString& path)
{
    const int slash = path.ReverseFind('/');
    return slash < 0 ? CString() : path.Left(slash + 1);
}

bool startsWith(const CString& text, const CString& prefix)
{
    return text.view().starts_with(prefix.view());
}

// The noted paths equal to folder or below it (all with "/"), contiguous in
// the byte order of the map.
template <class Action>
void forNotedUnder(std::map<CString, int>& noted, const CString& folder, Action action)
{
    for (auto it = noted.lower_bound(folder); it != noted.end() && startsWith(it->first, folder);)
        it = action(it);
}

void dropNotedUnder(std::map<CString, int>& noted, const CString& folder)
{
    forNotedUnder(noted, folder, [&](auto it) { return noted.erase(it); });
}

// Noted paths follow a folder rename, so what was noted is read where it is now.
void renameNoted(std::map<CString, int>& noted, const CString& from, const CString& to)
{
    std::vector<std::pair<CString, int>> moved;
    forNotedUnder(noted, from, [&](auto it) {
        moved.emplace_back(to + it->first.Mid(from.GetLength()), it->second);
        return noted.erase(it);
    });
    for (auto& [path, attempts] : moved)
        noted.insert_or_assign(path, attempts);
}

// Reads that fail (a folder vanished, then came back or not) are tried again
// this many batches before the folder is left as it is.
constexpr int kReadAttempts = 3;

} // namespace

bool CCacheUpdater::CImp::_isUnderNotedScan(const CString& pathWithSlash) const
{
    if (m_toScan.empty())
        return false;
    for (int slash = pathWithSlash.Find('/'); slash >= 0; slash = pathWithSlash.Find('/', slash + 1))
        if (m_toScan.count(pathWithSlash.Left(slash + 1)))
            return true;
    return false;
}

void CCacheUpdater::CImp::_noteReread(const CString& pathOfEntry)
{
    const CString folder = parentOf(pathOfEntry);
    if (!folder.IsEmpty() && !_isUnderNotedScan(folder))
        m_toReread.try_emplace(folder, 0);
}

void CCacheUpdater::CImp::handleAdded(const CString& path, bool isDir)
{
    const CString folder = withSlash(path);
    if (_isUnderNotedScan(folder))
        return; // that scan reads it as it is then
    if (isDir) {
        dropNotedUnder(m_toReread, folder);
        m_toScan.try_emplace(folder, 0);
    } else {
        // also with a minimal size of 0: the file may be gone or renamed by
        // now, and its folder's read after the batch counts whatever is there
        _noteReread(path);
    }
}

void CCacheUpdater::CImp::handleModified(const CString& path, bool isDir)
{
    if (isDir)
        return; // a folder's own attributes: nothing the cache keeps
    const CString folder = parentOf(path);
    if (folder.IsEmpty() || m_toReread.count(folder) || _isUnderNotedScan(folder))
        return;
    if (!m_cache->updateFileNode(path, true))
        m_toReread.try_emplace(folder, 0); // no node of its own: only in its folder's sums
}

void CCacheUpdater::CImp::handleRemoved(const CString& path, bool isDir)
{
    const CString folder = withSlash(path);
    if (isDir) {
        dropNotedUnder(m_toScan, folder);
        dropNotedUnder(m_toReread, folder);
    }
    if (_isUnderNotedScan(folder))
        return;
    if (isDir)
        m_cache->removeFolder(path, true);
    else
        _noteReread(path); // the read drops its node and its share of the sums
}

void CCacheUpdater::CImp::handleRenamed(const CString& oldPath, const CString& newPath, bool isDir)
{
    if (!isDir) {
        _noteReread(oldPath);
        _noteReread(newPath);
        return;
    }
    const CString from = withSlash(oldPath);
    const CString to = withSlash(newPath);
    const bool wasNoted = m_toScan.count(from) != 0;
    const bool isInsideNoted = !wasNoted && _isUnderNotedScan(from);
    renameNoted(m_toScan, from, to);
    renameNoted(m_toReread, from, to);
    if (wasNoted) {
        // read at its new place; a node at the old place came from a read made
        // after the folder had moved on (the records that follow tell what
        // belongs there now)
        m_cache->removeFolder(oldPath, true);
        return;
    }
    if (_isUnderNotedScan(to)) {
        // lands inside a folder read whole anyway; only its old node goes
        if (!isInsideNoted)
            m_cache->removeFolder(oldPath, true);
        return;
    }
    // A node at the new place already can only come from a read made after
    // this rename (the system renames a folder onto an empty one at most): what
    // is cached at either place may be newer than this record, so the new place
    // is read again and the old node goes (a later record brings back a folder
    // made there since).
    m_cache->lockUnlock(true);
    const bool isTargetCached = m_cache->_findNode(m_cache->_findItem(to, false), to, false) != nullptr;
    m_cache->lockUnlock(false);
    if (!isInsideNoted && isTargetCached) {
        m_cache->removeFolder(oldPath, true);
        m_toScan.try_emplace(to, 0);
        return;
    }
    // a node that is cached moves with what it holds; one that is not (or that
    // lay in a folder still to be read) is read at its new place
    if (isInsideNoted || !m_cache->renameFolder(from, to, true))
        m_toScan.try_emplace(to, 0);
}

namespace {

// Runs a test hook at the first progress report of one scan.
class CScanHookNotify : public CAnalyzeManager::INotify {
public:
    CScanHookNotify(std::function<void()> hook, std::function<void()> cancelHook)
        : m_hook(std::move(hook)), m_cancelHook(std::move(cancelHook))
    {
    }
    void onProgress(float) override
    {
        if (m_hook)
            std::exchange(m_hook, nullptr)();
    }
    void onFinished() override {}
    void onCanceled() override
    {
        if (m_cancelHook)
            std::exchange(m_cancelHook, nullptr)();
    }
    void onStarted() override {}

private:
    std::function<void()> m_hook;
    std::function<void()> m_cancelHook;
};

} // namespace

CCacheUpdater::CImp::EScan CCacheUpdater::CImp::_scanAndMerge(const CString& folder)
{
    CKVDiskCache scanned;
    scanned.setMinimalFileSize(m_cache->getMinimalFileSize());
    CAnalyzeManager manager;
    std::function<void()> hook, cancelHook;
    {
        std::lock_guard<std::mutex> lock(m_hookMutex);
        hook = std::exchange(m_scanHook, nullptr);
        cancelHook = std::exchange(m_cancelHook, nullptr);
    }
    CScanHookNotify hookNotify(std::move(hook), std::move(cancelHook));
    const std::uint64_t interruptions = m_interruptions;
    manager.setNotify(&hookNotify);
    manager.setCancelVar(&m_scanCancel);
    manager.setDiskCache(&scanned);
    manager.setSmallFileSize(m_cache->getMinimalFileSize());
    // A pause or stop during the scan abandons it (the note is kept and read
    // again): the cancel flag alone cannot tell, as a pause that ended while the
    // cancelled walk unwound has cleared it again; and nothing is merged while a
    // caller may hold pointers into the cache (that is what it paused for).
    const auto isInterrupted = [&] { return m_scanCancel || m_interruptions != interruptions; };
    try {
        manager.createAnalyze(folder);
    } catch (const CAnalyzeManager::CCancelException&) {
        // cancelled (pause or stop: try again later) or refused (nothing to add)
        return isInterrupted() ? EScan::Abandoned : EScan::Refused;
    }
    if (isInterrupted())
        return EScan::Abandoned;
    const std::vector<CAnalyzeManager::CUnreadFolder> unread = manager.getUnreadFolders();
    for (const CAnalyzeManager::CUnreadFolder& folderNotRead : unread)
        if (folderNotRead.m_path == folder && CAnalyzeManager::s_isVanishedError(folderNotRead.m_error))
            return EScan::Vanished; // never grafted as an empty folder
    m_cache->mergeCache(scanned);
    for (const CAnalyzeManager::CUnreadFolder& folderNotRead : unread)
        if (CAnalyzeManager::s_isVanishedError(folderNotRead.m_error))
            m_toScan.try_emplace(withSlash(folderNotRead.m_path), 1); // left out of the tree: read it again
    return EScan::Merged;
}

void CCacheUpdater::CImp::_readNoted()
{
    // whole folders, the outermost of each noted subtree only
    std::vector<CString> scans;
    for (const auto& [folder, attempts] : m_toScan)
        if (scans.empty() || !startsWith(folder, scans.back()))
            scans.push_back(folder);
    for (auto it = m_toScan.begin(); it != m_toScan.end();)
        it = std::binary_search(scans.begin(), scans.end(), it->first) ? std::next(it) : m_toScan.erase(it);
    for (const CString& folder : scans) {
        if (isStopRequested() || m_isPaused)
            return;
        const int attempts = m_toScan[folder];
        m_toScan.erase(folder);
        CDirEntry entry;
        if (!CDirReader::statPath(folder.str(), entry)) {
            // gone since: the records of the next batch (a rename, a removal) say
            // where it went, and move this note with it
            if (attempts + 1 < kReadAttempts)
                m_toScan.insert_or_assign(folder, attempts + 1);
            continue;
        }
        if (!entry.isDirectory() || entry.isReparsePoint()) {
            CString path = folder;
            CKVUtils::removeBackslash(path);
            _noteReread(path);
            continue;
        }
        switch (_scanAndMerge(folder)) {
        case EScan::Merged:
            dropNotedUnder(m_toReread, folder); // read just now
            break;
        case EScan::Abandoned:
            m_toScan.insert_or_assign(folder, attempts);
            return;
        case EScan::Vanished:
            if (attempts + 1 < kReadAttempts)
                m_toScan.insert_or_assign(folder, attempts + 1);
            break;
        case EScan::Refused:
            break;
        }
    }
    // then the files of each changed folder, once
    for (auto it = m_toReread.begin(); it != m_toReread.end();) {
        if (isStopRequested() || m_isPaused)
            return;
        if (_isUnderNotedScan(it->first)) {
            ++it; // a scan of it is still to come
            continue;
        }
        const CKVDiskCache::EReread result = m_cache->rereadFolder(it->first, true);
        if (result == CKVDiskCache::EReread::DoneNewLink)
            _noteLinkedTree(it->first);
        if (result == CKVDiskCache::EReread::Failed && ++it->second < kReadAttempts)
            ++it; // left as it was; read again with the next batch
        else
            it = m_toReread.erase(it);
    }
}

void CCacheUpdater::CImp::_noteLinkedTree(const CString& folder)
{
    // a new name of a file with several names: where the others lie the cache
    // cannot tell, so the cached tree holding the folder is read whole again
    // (with the next batch), and its sums count that file once
    m_cache->lockUnlock(true);
    CCacheItem* item = m_cache->_findItem(folder, false);
    const CString root = item && item->getNode() ? withSlash(item->getNode()->m_name) : CString();
    m_cache->lockUnlock(false);
    if (!root.IsEmpty())
        m_toScan.try_emplace(root, 0);
}

void CCacheUpdater::CImp::_handleStale(const CString& root)
{
    CDirEntry entry;
    if (!CDirReader::statPath(root.str(), entry) || !entry.isDirectory() || entry.isReparsePoint()) {
        // the cached tree's own folder went away (removed or renamed; nothing
        // above it is watched): as a fresh scan would, the cache holds nothing there
        if (m_cache->removeFolder(root, true))
            qWarning("scan cache: %s is gone; its cached tree is dropped", root.GetString());
        return;
    }
    // the trees of that root in the cache, by their root folders
    std::vector<CString> roots;
    m_cache->lockUnlock(true);
    for (std::uint32_t i = 0; CCacheItem* item = m_cache->getItem(i); ++i)
        if (item->getNode() && isOnVolume(root, withSlash(item->getNode()->m_name)))
            roots.push_back(withSlash(item->getNode()->m_name));
    m_cache->_removeCalcs(root, false);
    m_cache->lockUnlock(false);
    if (!m_watchers.isWatching(root))
        return; // not watched (now): marked stale by the plan, walked again when shown
    // read whole again after this batch (and what arrives meanwhile after that)
    for (const CString& folder : roots) {
        m_toScan.insert_or_assign(folder, 0);
        ++m_rewalks;
    }
}

namespace {

// The folders of a cached tree that a watcher walks: real folders, not links.
std::size_t countFolders(const CInfoNode& node)
{
    std::size_t count = 1;
    if (node.m_children)
        for (const CInfoNode* child : *node.m_children)
            if (child->isDirectory() && !(child->m_attributes & CInfoNode::kPackedReparsePoint))
                count += countFolders(*child);
    return count;
}

} // namespace

bool CCacheUpdater::CImp::_planWatches()
{
    CString shown;
    std::list<CString> scope;
    {
        std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
        shown = m_currentPath;
        scope = m_scope;
    }
    std::vector<CString> roots;
    std::map<CString, std::int64_t> storedAt;
    CString shownRoot;
    m_cache->lockUnlock(true);
    for (std::uint32_t i = 0; CCacheItem* item = m_cache->getItem(i); ++i)
        if (item->getNode()) {
            roots.push_back(withSlash(item->getNode()->m_name));
            storedAt[roots.back()] = item->getTime();
        }
    if (!shown.IsEmpty())
        if (CCacheItem* item = m_cache->_findItem(withSlash(shown), false); item && item->getNode())
            shownRoot = withSlash(item->getNode()->m_name);
    if (roots != m_plannedRoots || shownRoot != m_plannedShown) {
        // the cost of each new tree, counted once
        std::map<CString, std::size_t> counts;
        for (std::uint32_t i = 0; CCacheItem* item = m_cache->getItem(i); ++i)
            if (item->getNode()) {
                const CString root = withSlash(item->getNode()->m_name);
                const auto known = m_folderCounts.find(root);
                counts[root] = known != m_folderCounts.end() ? known->second : countFolders(*item->getNode());
            }
        m_folderCounts = std::move(counts);
    }
    m_cache->lockUnlock(false);

    m_plannedRoots = roots;
    m_plannedShown = shownRoot;
    std::vector<CDriveChangesNotifier::CTreeToWatch> trees;
    std::set<CString> outOfScope;
    const auto isInScope = [&scope](const CString& root) {
        for (const CString& scopeRoot : scope)
            if (isOnVolume(withSlash(scopeRoot), root))
                return true;
        return false;
    };
    // the shown folder's tree first: it gets its watches before the others
    // a tree is watched from when the cache stored it: the first seed reports
    // the folders changed since (in the time between, nothing watched them)
    if (!shownRoot.IsEmpty() && isInScope(shownRoot))
        trees.push_back({shownRoot, m_folderCounts[shownRoot], storedAt[shownRoot]});
    for (const CString& root : roots) {
        if (root == shownRoot)
            continue;
        if (isInScope(root))
            trees.push_back({root, m_folderCounts[root], storedAt[root]});
        else
            outOfScope.insert(root);
    }
    std::set<CString> stale = m_watchers.watchTrees(trees);
    // trees of network volumes are never watched, in scope or not
    const auto table = CVolumeTable::defaultTable();
    for (const CString& root : outOfScope)
        if (const auto volume = table->volumeOf(root.view()); volume && volume->isNetwork)
            stale.insert(root);
    if (stale == m_stale)
        return false;
    m_stale = stale;
    m_cache->setStaleRoots(stale);
    return true;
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
    // every fixed drive: the cached trees on them; the watches are set on the
    // watchers' threads, so this returns at once
    _startThread(cache, CDriveChangesNotifier::fixedDriveRoots());
    m_imp->m_isFixedDriveScope = true;
}

void CCacheUpdater::startOn(CKVDiskCache* cache, const std::list<CString>& roots)
{
    _startThread(cache, roots.empty() ? CDriveChangesNotifier::fixedDriveRoots() : roots);
    // for tests and hosts that change the disk right after: the trees are watched
    // once this returns (the user-interface thread uses start(), which never waits)
    while (m_imp->isRunning() && (!m_imp->m_isPlanned || m_imp->m_watchers.isSeeding()))
        Sleep(1);
}

void CCacheUpdater::_startThread(CKVDiskCache* cache, const std::list<CString>& scope)
{
    stop();
    m_imp->m_cache = cache;
    {
        std::lock_guard<std::recursive_mutex> lock(m_imp->m_stateMutex);
        m_imp->m_scope = scope;
    }
    m_imp->m_plannedRoots.clear();
    m_imp->m_plannedShown = CString();
    m_imp->m_folderCounts.clear();
    m_imp->m_stale.clear();
    m_imp->m_isPlanned = false;
    m_imp->m_rewalks = 0;
    if (cache)
        cache->setStaleRoots({}); // the new watchers decide anew
    m_imp->m_scanCancel = m_imp->m_isPaused.load();
    m_imp->start();
}

int CCacheUpdater::watchNewFixedDrives()
{
    // the trees of a volume mounted since are watched by the next plan; the
    // scope follows the drive list
    if (!isRunning() || !m_imp->m_isFixedDriveScope)
        return 0;
    int added = 0;
    std::lock_guard<std::recursive_mutex> lock(m_imp->m_stateMutex);
    for (const CString& root : CDriveChangesNotifier::fixedDriveRoots())
        if (std::find(m_imp->m_scope.begin(), m_imp->m_scope.end(), root) == m_imp->m_scope.end()) {
            m_imp->m_scope.push_back(root);
            ++added;
        }
    return added;
}

void CCacheUpdater::stop()
{
    // the thread first: it plans the watches, and must not start new ones
    m_imp->stop();
    m_imp->m_watchers.stopAll();
    m_imp->m_isFixedDriveScope = false;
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

void CCacheUpdater::withdrawNotify(IChangeNotify* notify)
{
    // the state lock is held across a callback, so taking it waits one out
    std::lock_guard<std::recursive_mutex> lock(m_imp->m_stateMutex);
    if (notify && m_imp->m_notify == notify)
        m_imp->releaseNotify();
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
    if (pause)
        ++m_imp->m_interruptions;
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

std::uint64_t CCacheUpdater::quietBatchCount() const
{
    return m_imp->m_quietBatches;
}

std::uint64_t CCacheUpdater::busyMicros() const
{
    return m_imp->m_busyMicros;
}

void CCacheUpdater::setScanHookForTest(std::function<void()> hook, std::function<void()> cancelHook)
{
    std::lock_guard<std::mutex> lock(m_imp->m_hookMutex);
    m_imp->m_scanHook = std::move(hook);
    m_imp->m_cancelHook = std::move(cancelHook);
}

std::uint64_t CCacheUpdater::rewalkCount() const
{
    return m_imp->m_rewalks;
}

bool CCacheUpdater::isSeeding()
{
    return isRunning() && (!m_imp->m_isPlanned || m_imp->m_watchers.isSeeding());
}
