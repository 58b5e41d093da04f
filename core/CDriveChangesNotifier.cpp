// CDriveChangesNotifier: tree watchers per volume root and their shared log.
#include "CDriveChangesNotifier.h"

#include <algorithm>

#include "CDrivesEnumeration.h"

#include <TreeWatcher.h>
#include <Volumes.h>
#include <WatchBudget.h>

#include <QtGlobal>

#include <atomic>

// Keeps one tree watcher per root and gathers what they report into one shared log. Changes arrive
// on the watchers' side through CThreadNotify, which appends records or marks its root stale; the
// consumer drains both with takeChanges and takeStale. There are two ways in: watch and watchPaths
// set m_paths and restart everything, while watchTrees adjusts the running set and admits trees
// against a shared budget. Both end in stopAll, which drops the watchers, the budget and the
// bookkeeping together. The watcher list and the log have separate mutexes, so a watcher can
// report while the list is locked.
void CDriveChangesNotifier::CLogChanges::add(const CChangeRecord& record)
{
    CSingleLock lock(&m_mutex, true);
    m_records.push_back(record);
}

void CDriveChangesNotifier::CLogChanges::take(CRecords& out, bool clear)
{
    CSingleLock lock(&m_mutex, true);
    // The previous content of out is replaced, not appended to. Copy and clear happen under one
    // lock, so a record added by a watcher lands either in this batch or in the next one.
    out = m_records;
    if (clear)
        m_records.clear();
}

void CDriveChangesNotifier::CLogChanges::markStale(const CString& root)
{
    CSingleLock lock(&m_mutex, true);
    // A set holds each root once, so several losses of one root before the next takeStale give a
    // single entry.
    m_stale.insert(root);
}

std::set<CString> CDriveChangesNotifier::CLogChanges::takeStale()
{
    CSingleLock lock(&m_mutex, true);
    std::set<CString> stale;
    stale.swap(m_stale);
    return stale;
}

// One watched root: its tree watcher, reporting into the shared log.
class CDriveChangesNotifier::CThreadNotify : public ITreeWatchSink {
public:
    // The watcher gets the path as passed, while m_path gains a trailing "/" in the body. That
    // normalised form is what the log and the root comparisons use: "/home" is kept as "/home/".
    CThreadNotify(const CString& path, CLogChanges& log, CTreeWatchOptions options)
        : m_path(path), m_log(log), m_watcher(path.str(), *this, std::move(options))
    {
        if (m_path.IsEmpty() || m_path.view().back() != '/')
            m_path += '/';
    }

    bool start() { return m_watcher.start(); }
    CTreeWatcher& watcher() { return m_watcher; }
    void stop() { m_watcher.stop(); }
    const CString& path() const { return m_path; }
    bool isWatching() const { return m_watcher.status() == CTreeWatcher::Status::Watching; }
    bool isSeeding() const
    {
        const CTreeWatcher::Status status = m_watcher.status();
        return status == CTreeWatcher::Status::Starting || status == CTreeWatcher::Status::Seeding;
    }
    // Not watching and not to be started again: the start failed, or the
    // watch limit ended it.
    bool isGivenUp() const
    {
        const CTreeWatcher::Status status = m_watcher.status();
        return status == CTreeWatcher::Status::Failed || (status == CTreeWatcher::Status::Ended && !m_isRevivable);
    }
    // Ended after a loss that a new start may mend (not the watch limit).
    bool needsRevive() const { return m_isRevivable && m_watcher.status() == CTreeWatcher::Status::Ended; }

    // The log is locked once per record, so a take may split one batch; the order of the records
    // is kept.
    void onTreeChanges(std::vector<CTreeChange>& changes) override
    {
        for (const CTreeChange& change : changes)
            m_log.add(CChangeRecord{change.kind, change.path, change.newPath, change.isDir});
    }
    void onTreeLost(TreeWatchLoss reason) override
    {
        // The text is picked by the numeric value of the reason, so the entries must stay in the
        // order of the TreeWatchLoss enumerators, and a new enumerator needs its own entry here.
        static const char* const kReasons[] = {
            "its change queue overflowed; its cached tree is walked again",
            "the watch budget is used up; its cached tree is not watched and is walked again when shown",
            "its root went away", "reading its changes failed; it is started again"};
        qWarning("change watcher of %s: %s", m_path.GetString(), kReasons[int(reason)]);
        // Only these two reasons let reviveLost start the watcher again. A watcher ended by the
        // watch budget keeps false here and therefore counts as given up.
        m_isRevivable = reason == TreeWatchLoss::ReadFailed || reason == TreeWatchLoss::RootGone;
        m_log.markStale(m_path);
    }

private:
    CString m_path;
    CLogChanges& m_log;
    std::atomic<bool> m_isRevivable{false};
    // Declared last, so it is destroyed first: m_path, m_log and m_isRevivable, which its
    // callbacks use, are still alive then.
    CTreeWatcher m_watcher;
};

CDriveChangesNotifier::CDriveChangesNotifier() = default;

CDriveChangesNotifier::~CDriveChangesNotifier()
{
    // m_log is declared after m_watchers and so is destroyed before it. Stopping the watchers here
    // keeps them from reporting into a log that is gone.
    stopAll();
}

bool CDriveChangesNotifier::watch(const CString& path)
{
    if (path.IsEmpty()) {
        _addFixedDrives();
    } else {
        m_paths = {path};
    }
    return restart();
}

bool CDriveChangesNotifier::watchPaths(const std::list<CString>& paths)
{
    // A caller may hand in m_paths itself, which then needs no copy. An empty list falls back to
    // the fixed drives below.
    if (&paths != &m_paths)
        m_paths = paths;
    if (m_paths.empty())
        _addFixedDrives();
    return restart();
}

void CDriveChangesNotifier::stopAll()
{
    CSingleLock lock(&m_watchersMutex, true);
    // Waiting for the watchers under this lock is possible because their callbacks take only the
    // log's mutex, not this one.
    _stopWatchers(m_watchers);
    m_watchers.clear();
    m_budget.reset(); // the next watchTrees takes a budget anew
    m_plannedFolders.clear();
    m_overBudget.clear();
}

void CDriveChangesNotifier::_stopWatchers(std::vector<std::unique_ptr<CThreadNotify>>& watchers)
{
    // every walk is asked to end first, so the waits overlap
    for (auto& watcher : watchers)
        watcher->watcher().requestStop();
    for (auto& watcher : watchers)
        watcher->stop();
}

void CDriveChangesNotifier::setReseedSpacing(std::uint64_t spacingMs, std::function<std::uint64_t()> clock)
{
    m_reseedSpacingMs = spacingMs;
    m_clock = std::move(clock);
}

// Roots must carry the trailing "/", as they are compared with the normalised path of each
// watcher; without it a running watcher would look unlisted and be stopped on every call. The
// order of trees is their priority for the budget.
std::set<CString> CDriveChangesNotifier::watchTrees(const std::vector<CTreeToWatch>& trees)
{
    CSingleLock lock(&m_watchersMutex, true);
    // The total is fixed on the first call and kept until stopAll, so watches taken by our own
    // watchers do not shrink it on later calls.
    if (!m_budget)
        m_budget = std::make_shared<CWatchBudget>(m_budgetForTest ? m_budgetForTest : CTreeWatcher::s_watchBudget());
    std::set<CString> listed;
    m_paths.clear();
    for (const CTreeToWatch& tree : trees) {
        listed.insert(tree.m_root);
        // Kept in step with the trees, so that a later restart covers the same roots.
        m_paths.push_back(tree.m_root);
    }
    // trees that left the cache are no longer watched
    std::vector<std::unique_ptr<CThreadNotify>> gone;
    for (auto it = m_watchers.begin(); it != m_watchers.end();) {
        if (listed.count((*it)->path())) {
            ++it;
            continue;
        }
        // The path is read before the move, which leaves a null pointer in the list until the
        // erase.
        m_plannedFolders.erase((*it)->path());
        gone.push_back(std::move(*it));
        it = m_watchers.erase(it);
    }
    _stopWatchers(gone);
    // A root that leaves and comes back later is logged again if it still does not fit.
    std::erase_if(m_overBudget, [&](const CString& root) { return !listed.count(root); });

    // what the running watchers will hold: their trees' cached folders, or more
    std::size_t reserved = 0;
    for (const auto& watcher : m_watchers)
        if (!watcher->isGivenUp())
            reserved += std::max(m_plannedFolders[watcher->path()], watcher->watcher().watchCount());
    std::set<CString> unwatched;
    std::vector<CString> newlyOver;
    for (const CTreeToWatch& tree : trees) {
        // The search includes watchers added earlier in this loop, so a root listed twice gets one
        // watcher.
        const auto existing = std::find_if(m_watchers.begin(), m_watchers.end(),
                                           [&](const auto& watcher) { return watcher->path() == tree.m_root; });
        if (existing != m_watchers.end()) {
            if ((*existing)->isGivenUp())
                unwatched.insert(tree.m_root);
            continue;
        }
        const auto volume = CVolumeTable::defaultTable()->volumeOf(tree.m_root.view());
        if (volume && volume->isNetwork) {
            unwatched.insert(tree.m_root); // changes there are not reported to us
            continue;
        }
        // A tree that does not fit does not end the loop, so a smaller one after it may still be
        // taken. With a total of 1000 and 700 reserved, a tree of 400 is refused and a following
        // one of 200 brings the sum to 900.
        if (reserved + tree.m_folders > m_budget->total()) {
            unwatched.insert(tree.m_root);
            // The insert succeeds only for a root not yet noted, which limits the warning to one
            // per root while it stays over the budget.
            if (m_overBudget.insert(tree.m_root).second)
                newlyOver.push_back(tree.m_root);
            continue;
        }
        CTreeWatchOptions options;
        options.budget = m_budget;
        options.isSeedAwaited = false;
        options.reseedSpacingMs = m_reseedSpacingMs;
        options.clock = m_clock;
        options.changedSince = tree.m_storedAt;
        auto watcher = std::make_unique<CThreadNotify>(tree.m_root, m_log, std::move(options));
        watcher->start(); // seeds on its own thread
        // The plan is reserved at once, since the new watcher has hardly set any watches when the
        // next tree is checked.
        reserved += tree.m_folders;
        m_plannedFolders[tree.m_root] = tree.m_folders;
        m_overBudget.erase(tree.m_root);
        m_watchers.push_back(std::move(watcher));
    }
    if (!newlyOver.empty()) {
        CString names;
        for (const CString& root : newlyOver)
            names += (names.IsEmpty() ? "" : ", ") + root;
        qWarning("change watchers: %d cached tree(s) not watched, as their folders do not fit in the watch budget "
                 "(%zu of the user's free inotify watches, %zu taken): %s; they stay cached and are walked again "
                 "when shown",
                 int(newlyOver.size()), m_budget->total(), reserved, names.GetString());
    }
    return unwatched;
}

bool CDriveChangesNotifier::isSeeding()
{
    CSingleLock lock(&m_watchersMutex, true);
    return std::any_of(m_watchers.begin(), m_watchers.end(), [](const auto& watcher) { return watcher->isSeeding(); });
}

// Only watchers still in the list are summed, so the result can fall when one is removed.
std::uint64_t CDriveChangesNotifier::_sumOverWatchers(std::uint64_t (CTreeWatcher::*count)() const)
{
    CSingleLock lock(&m_watchersMutex, true);
    std::uint64_t sum = 0;
    for (const auto& watcher : m_watchers)
        sum += (watcher->watcher().*count)();
    return sum;
}

std::uint64_t CDriveChangesNotifier::reseedCount()
{
    return _sumOverWatchers(&CTreeWatcher::reseedCount);
}

std::uint64_t CDriveChangesNotifier::overflowCount()
{
    return _sumOverWatchers(&CTreeWatcher::overflowCount);
}

std::size_t CDriveChangesNotifier::watchBudgetTotal() const
{
    return m_budget ? m_budget->total() : 0;
}

void CDriveChangesNotifier::takeChanges(CRecords& out)
{
    m_log.take(out, true);
}

// Rebuilds all watchers from m_paths. The result is false if a path lies on a network volume or
// its watcher did not start, yet the other paths are still watched; with no paths it is true.
bool CDriveChangesNotifier::restart()
{
    // stopAll locks m_watchersMutex itself, so it is called before the lock is taken here.
    stopAll();
    CSingleLock lock(&m_watchersMutex, true);
    bool result = true;
    for (const CString& path : m_paths) {
        const auto volume = CVolumeTable::defaultTable()->volumeOf(path.view());
        if (volume && volume->isNetwork) {
            // changes on a network volume are not reported to us: never current
            CString root = path;
            // The same form as CThreadNotify gives its path, so a root is marked stale under one
            // spelling.
            if (root.IsEmpty() || root.view().back() != '/')
                root += '/';
            m_log.markStale(root);
            result = false;
            continue;
        }
        // These watchers are given m_maxWatches each and do not draw on the shared budget of
        // watchTrees.
        auto watcher = std::make_unique<CThreadNotify>(path, m_log, CTreeWatchOptions{m_maxWatches});
        if (watcher->start()) {
            m_watchers.push_back(std::move(watcher));
        } else {
            watcher->stop();
            // not watched: what the cache holds of it cannot be kept current
            m_log.markStale(watcher->path());
            result = false;
        }
    }
    return result;
}

// The watcher object is started again in place, so its path and its reserved share of the budget
// stay as they were.
void CDriveChangesNotifier::reviveLost()
{
    CSingleLock lock(&m_watchersMutex, true);
    for (auto& watcher : m_watchers)
        if (watcher->needsRevive())
            watcher->start();
}

bool CDriveChangesNotifier::isWatching(const CString& root)
{
    CSingleLock lock(&m_watchersMutex, true);
    for (auto& watcher : m_watchers)
        if (watcher->path() == root && watcher->isWatching())
            return true;
    return false;
}

void CDriveChangesNotifier::holdReadingForTest(bool hold)
{
    CSingleLock lock(&m_watchersMutex, true);
    for (auto& watcher : m_watchers)
        watcher->watcher().holdReadingForTest(hold);
}

void CDriveChangesNotifier::simulateOverflowForTest()
{
    CSingleLock lock(&m_watchersMutex, true);
    for (auto& watcher : m_watchers)
        watcher->watcher().simulateOverflowForTest();
}

std::size_t CDriveChangesNotifier::watcherCount()
{
    CSingleLock lock(&m_watchersMutex, true);
    return m_watchers.size();
}

namespace {

CMutex& fixedDrivesForTestMutex()
{
    static CMutex mutex;
    return mutex;
}

std::optional<std::list<CString>>& fixedDrivesForTest()
{
    static std::optional<std::list<CString>> roots;
    return roots;
}

} // namespace

std::list<CString> CDriveChangesNotifier::fixedDriveRoots()
{
    {
        // The inner block releases this lock before the drive list is read, which takes a mutex of
        // its own.
        CSingleLock lock(&fixedDrivesForTestMutex(), true);
        // An empty list set by a test still counts as set and yields no drives; only nullopt leads
        // to the real ones.
        if (fixedDrivesForTest())
            return *fixedDrivesForTest();
    }
    std::list<CString> roots;
    CDrivesEnumeration drives;
    CEnumAllDrives().fillDrivesEnumerator(drives);
    // Type 3 is a fixed drive in GetDriveType's numbering, so drives of types 3, 4 and 3 give the
    // first and third roots.
    for (int i = 0; i < drives.getCount(); ++i)
        if (drives.getDrive(unsigned(i)).m_type == 3)
            roots.push_back(drives.getDrive(unsigned(i)).m_letter);
    return roots;
}

void CDriveChangesNotifier::setFixedDrivesForTest(std::optional<std::list<CString>> roots)
{
    CSingleLock lock(&fixedDrivesForTestMutex(), true);
    fixedDrivesForTest() = std::move(roots);
}

void CDriveChangesNotifier::_addFixedDrives()
{
    m_paths = fixedDriveRoots();
}
