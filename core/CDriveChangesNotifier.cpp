// CDriveChangesNotifier: tree watchers per volume root and their shared log.
#include "CDriveChangesNotifier.h"

#include <algorithm>

#include "CDrivesEnumeration.h"

#include <TreeWatcher.h>
#include <Volumes.h>

#include <QtGlobal>

#include <atomic>

void CDriveChangesNotifier::CLogChanges::add(const CChangeRecord& record)
{
    CSingleLock lock(&m_mutex, true);
    m_records.push_back(record);
}

void CDriveChangesNotifier::CLogChanges::take(CRecords& out, bool clear)
{
    CSingleLock lock(&m_mutex, true);
    out = m_records;
    if (clear)
        m_records.clear();
}

void CDriveChangesNotifier::CLogChanges::markStale(const CString& root)
{
    CSingleLock lock(&m_mutex, true);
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
    CThreadNotify(const CString& path, CLogChanges& log, std::size_t maxWatches)
        : m_path(path), m_log(log), m_watcher(path.str(), *this, CTreeWatchOptions{maxWatches})
    {
        if (m_path.IsEmpty() || m_path.view().back() != '/')
            m_path += '/';
    }

    bool start() { return m_watcher.start(); }
    CTreeWatcher& watcher() { return m_watcher; }
    void stop() { m_watcher.stop(); }
    const CString& path() const { return m_path; }
    bool isWatching() const { return m_watcher.status() == CTreeWatcher::Status::Watching; }
    // Ended after a loss that a new start may mend (not the watch limit).
    bool needsRevive() const { return m_isRevivable && m_watcher.status() == CTreeWatcher::Status::Ended; }

    void onTreeChanges(std::vector<CTreeChange>& changes) override
    {
        for (const CTreeChange& change : changes)
            m_log.add(CChangeRecord{change.kind, change.path, change.newPath, change.isDir});
    }
    void onTreeLost(TreeWatchLoss reason) override
    {
        static const char* const kReasons[] = {"its change queue overflowed", "the watch limit was reached",
                                               "its root went away", "reading its changes failed"};
        qWarning("change watcher of %s: %s; the volume is scanned again", m_path.GetString(), kReasons[int(reason)]);
        m_isRevivable = reason == TreeWatchLoss::ReadFailed || reason == TreeWatchLoss::RootGone;
        m_log.markStale(m_path);
    }

private:
    CString m_path;
    CLogChanges& m_log;
    std::atomic<bool> m_isRevivable{false};
    CTreeWatcher m_watcher;
};

CDriveChangesNotifier::CDriveChangesNotifier() = default;

CDriveChangesNotifier::~CDriveChangesNotifier()
{
    stopAll();
}

bool CDriveChangesNotifier::watch(const CString& path)
{
    if (path.IsEmpty()) {
        _addFixedDrives();
    } else {
        m_paths = {path};
        m_isFixedDrives = false;
    }
    return restart();
}

bool CDriveChangesNotifier::watchPaths(const std::list<CString>& paths)
{
    if (&paths != &m_paths)
        m_paths = paths;
    m_isFixedDrives = false;
    if (m_paths.empty())
        _addFixedDrives();
    return restart();
}

void CDriveChangesNotifier::stopAll()
{
    CSingleLock lock(&m_watchersMutex, true);
    for (auto& watcher : m_watchers)
        watcher->stop();
    m_watchers.clear();
}

void CDriveChangesNotifier::takeChanges(CRecords& out)
{
    m_log.take(out, true);
}

bool CDriveChangesNotifier::restart()
{
    stopAll();
    CSingleLock lock(&m_watchersMutex, true);
    bool result = true;
    for (const CString& path : m_paths) {
        const auto volume = CVolumeTable::defaultTable()->volumeOf(path.view());
        if (volume && volume->isNetwork) {
            // changes on a network volume are not reported to us: never current
            CString root = path;
            if (root.IsEmpty() || root.view().back() != '/')
                root += '/';
            m_log.markStale(root);
            result = false;
            continue;
        }
        auto watcher = std::make_unique<CThreadNotify>(path, m_log, m_maxWatches);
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

bool CDriveChangesNotifier::addVolume(const CString& root)
{
    CSingleLock lock(&m_watchersMutex, true);
    if (root.IsEmpty() || std::find(m_paths.begin(), m_paths.end(), root) != m_paths.end())
        return !root.IsEmpty();
    m_paths.push_back(root);
    auto watcher = std::make_unique<CThreadNotify>(root, m_log, m_maxWatches);
    if (watcher->start()) {
        m_watchers.push_back(std::move(watcher));
        return true;
    }
    watcher->stop();
    m_log.markStale(watcher->path()); // what the cache holds of it cannot be kept current
    return false;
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
        CSingleLock lock(&fixedDrivesForTestMutex(), true);
        if (fixedDrivesForTest())
            return *fixedDrivesForTest();
    }
    std::list<CString> roots;
    CDrivesEnumeration drives;
    CEnumAllDrives().fillDrivesEnumerator(drives);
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
    m_isFixedDrives = true;
    m_paths = fixedDriveRoots();
}
