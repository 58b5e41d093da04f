// CDriveChangesNotifier: one tree watcher per watched root, all appending change
// records to one shared log that the cache updater drains about once a second.
// Start, stop and restart run on the owner's thread; watchers append on theirs.
//
// The cache updater watches the trees its cache holds (watchTrees), not whole
// volumes: inotify costs a watch per folder, and the user's limit is shared with
// every other program. All watchers of one notifier draw on one budget, taken
// once when watching starts (half of the user's free watches); a tree whose
// cached folders do not fit in what is left is not watched and is reported
// among the unwatched roots (the log says so once). Its watchers seed on their
// own threads: watchTrees never waits for a walk.
//
// Choices made for this system: records carry UTF-8 byte paths (CString), which is
// what the updater uses, so no wide-string round trip; a volume whose changes were
// lost (queue overflow, watch limit, failed read, network volume, a watcher that
// cannot start) is put in the log's stale set instead of being dropped silently; a watcher that ended after a
// loss is started again by reviveLost().
#pragma once

#include <CString.h>
#include <KvExport.h>
#include <Sync.h>

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <vector>

class CTreeWatcher;
class CWatchBudget;

class KV_EXPORT CDriveChangesNotifier {
public:
    struct CChangeRecord {
        int m_kind = 1; // 1 added, 2 removed, 3 modified, 4 renamed
        CString m_path;
        CString m_newPath;
        bool m_isDir = false; // a folder, as the watcher saw it happen (never asked later)
    };
    using CRecords = std::list<CChangeRecord>;

    class KV_EXPORT CLogChanges {
    public:
        void add(const CChangeRecord& record);
        void take(CRecords& out, bool clear);
        void markStale(const CString& root);
        // The roots marked stale since the last call; the set is emptied.
        std::set<CString> takeStale();

    private:
        CMutex m_mutex;
        CRecords m_records;
        std::set<CString> m_stale;
    };

    class CThreadNotify;

    // One cached tree to watch: its root (with trailing "/") and the number of
    // folders the cache holds of it (what its watches will cost).
    struct CTreeToWatch {
        CString m_root;
        std::size_t m_folders = 0;
        // when the cache stored the tree (seconds since 1970): folders changed
        // since are reported as added by the first seed (0: none)
        std::int64_t m_storedAt = 0;
    };

    CDriveChangesNotifier();
    virtual ~CDriveChangesNotifier();
    CDriveChangesNotifier(const CDriveChangesNotifier&) = delete;
    CDriveChangesNotifier& operator=(const CDriveChangesNotifier&) = delete;

    // Empty path: every fixed drive of the shared drive list.
    virtual bool watch(const CString& path);
    virtual bool watchPaths(const std::list<CString>& paths);
    virtual void stopAll();
    virtual void takeChanges(CRecords& out);
    virtual bool restart();
    // Watches exactly these trees, the first ones first: watchers of roots no
    // longer listed are stopped (between two folders of a walk), new ones start
    // seeding on their own threads. Returns at once with the roots that are not
    // watched: beyond the budget, on a network volume, failed, or ended at the
    // watch limit (also after a revive). Owner thread.
    std::set<CString> watchTrees(const std::vector<CTreeToWatch>& trees);
    // True while a watcher still walks its tree for the first time.
    bool isSeeding();
    // Re-seeds made after queue overflows, over every watcher since it started.
    std::uint64_t reseedCount();
    std::uint64_t overflowCount();
    // The total of the watch budget (0 before watchTrees took it).
    std::size_t watchBudgetTotal() const;
    // Starts again the watchers that ended after a loss (their volume was marked
    // stale when it happened). Owner thread.
    void reviveLost();
    std::set<CString> takeStale() { return m_log.takeStale(); }
    CLogChanges& log() { return m_log; }
    std::size_t watcherCount();
    // True when a watcher of that root (with trailing "/") watches now.
    bool isWatching(const CString& root);
    // The roots of the fixed drives, with trailing "/": the drive list's fixed
    // volumes, or the roots a test put in their place.
    static std::list<CString> fixedDriveRoots();
    // Test seam, process-wide: these roots stand for the fixed drives (nullopt:
    // the real ones again). Tests that host the view or the program set it, as
    // watching every folder of every volume in many test processes at once
    // would use up the user's whole inotify budget.
    static void setFixedDrivesForTest(std::optional<std::list<CString>> roots);
    // Watch limit per watcher (0: the system's budget); tests.
    void setMaxWatches(std::size_t maxWatches) { m_maxWatches = maxWatches; }
    // Test seam: the budget watchTrees takes when it starts (0: half of the
    // user's free watches).
    void setWatchBudgetForTest(std::size_t total) { m_budgetForTest = total; }
    // Spacing of the re-seeds after overflows, and its clock (tests).
    void setReseedSpacing(std::uint64_t spacingMs, std::function<std::uint64_t()> clock = {});
    // Test seams of every watcher (CTreeWatcher::holdReadingForTest and
    // simulateOverflowForTest): events pile up unread, then are lost as in an
    // overflow of the system's queue.
    void holdReadingForTest(bool hold);
    void simulateOverflowForTest();

private:
    void _addFixedDrives();
    void _stopWatchers(std::vector<std::unique_ptr<CThreadNotify>>& watchers);
    std::uint64_t _sumOverWatchers(std::uint64_t (CTreeWatcher::*count)() const);

    CMutex m_watchersMutex; // the watcher list: the owner and reviveLost
    std::vector<std::unique_ptr<CThreadNotify>> m_watchers;
    std::list<CString> m_paths;
    CLogChanges m_log;
    std::size_t m_maxWatches = 0;
    std::size_t m_budgetForTest = 0;
    std::shared_ptr<CWatchBudget> m_budget; // taken by the first watchTrees after stopAll
    std::uint64_t m_reseedSpacingMs = 3000;
    std::function<std::uint64_t()> m_clock;
    // the roots of watchTrees left unwatched for want of watches (said once)
    std::set<CString> m_overBudget;
    std::map<CString, std::size_t> m_plannedFolders; // root -> its cached folders, of the watched trees
};
