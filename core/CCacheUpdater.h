// CCacheUpdater: keeps the main scan cache current while the program runs. Watches
// the cached trees on the fixed volumes, applies the collected changes about once a
// second on its own thread, and tells its receiver at most every 10 seconds when a change touches what
// the view shows. The user-interface thread calls the public operations.
//
// Choices made for this system:
// - Paths compare byte-exact (observed paths included); a change directly in a
//   volume root ("/x") re-reads that root.
// - The 10-second spacing runs on a 64-bit monotonic millisecond clock (injectable).
// - Pausing is a flag: the running batch stops before its next record and its scan
//   of a new folder is abandoned (the record waits for the resume), so pausing
//   never waits for a scan. A scan during which a pause came (even one that ended
//   again before the scan had unwound) is abandoned too, never taken for refused. Observed paths and the receiver have their own lock,
//   not held while a batch runs.
// - Records are applied in the order they happened, with the kind of entry the
//   watcher saw then (the disk may have moved on). Cached nodes are renamed,
//   moved and removed at once; what must be read from disk (a new folder, a
//   folder renamed from outside what is cached, a changed folder's files) is
//   noted by path, kept right by later renames, and read after the batch: each
//   folder once. A read that fails leaves the cache as it was and is tried again
//   with the next batch (a folder that vanished mid-walk is never stored empty).
// - What is watched: the trees the cache holds (on the fixed drives for start()),
//   one watcher each, the tree of the shown folder first; a tree merged into the
//   cache is watched from the next batch on, one that left it is no longer. An
//   empty cache watches nothing. The watches are set on the watchers' threads:
//   start() never waits for them.
// - A tree whose changes were lost (overflow, a failed read) has its stored
//   results dropped and is walked again. One that is not watched (beyond the
//   watch budget, the watch limit, a watcher that cannot start, a network
//   volume) stays in the cache, marked stale there, so it is never served as
//   current: a scan inside it walks the disk. A tree whose root folder is gone
//   leaves the cache.
#pragma once

#include <CString.h>
#include <KvExport.h>

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>

class CKVDiskCache;
class CDriveChangesNotifier;

class KV_EXPORT CCacheUpdater {
public:
    // A receiver handed over as owned is deleted by the updater, hence the
    // virtual destructor.
    class IChangeNotify {
    public:
        virtual ~IChangeNotify() = default;
        virtual void onCacheChanged() = 0;
    };

    using CPathMap = std::map<CString, CString>;
    using CClock = std::function<std::uint64_t()>; // monotonic milliseconds

    class CImp;

    CCacheUpdater();
    virtual ~CCacheUpdater();
    CCacheUpdater(const CCacheUpdater&) = delete;
    CCacheUpdater& operator=(const CCacheUpdater&) = delete;

    // Restarts: watches the cached trees on every fixed drive (seeded on the
    // watchers' threads: returns at once) and starts the thread.
    virtual void start(CKVDiskCache* cache);
    virtual void stop();
    virtual bool isRunning();
    // An owned receiver is deleted when replaced or at destruction.
    virtual void setNotify(IChangeNotify* notify, bool owned);
    // Forgets the receiver when it is notify (another one stays); returns after
    // a callback that is running has ended, so the receiver may go then.
    void withdrawNotify(IChangeNotify* notify);
    virtual void setObservedPaths(const CString& current, const CPathMap& watchedFolders, const CPathMap& exactPaths);
    virtual void pauseUpdating(bool pause);
    // The next notification may come `seconds` from now.
    virtual void delayNotify(float seconds);
    virtual void suppressNotify(bool suppress);

    // Started on every fixed drive: takes in the fixed drives of the shared drive
    // list mounted since (the cached trees on them are watched); the number added.
    int watchNewFixedDrives();
    // start() with the cached trees under explicit roots instead of those on the
    // fixed drives (tests, hosts); returns once those trees are watched.
    void startOn(CKVDiskCache* cache, const std::list<CString>& roots);
    // True until the cached trees are planned and every watcher has seeded.
    bool isSeeding();
    // Cached trees walked again after their changes were lost (overflows), since start.
    std::uint64_t rewalkCount() const;
    void setClock(CClock clock);
    CDriveChangesNotifier& watchers();
    // Batches applied since start (tests wait on it).
    std::uint64_t batchCount() const;
    // Batches that found nothing to do: no record, nothing left to read (tests
    // wait for one after a sentinel change to know every change is applied).
    std::uint64_t quietBatchCount() const;
    // Microseconds spent applying batches that had work, since start (benchmarks).
    std::uint64_t busyMicros() const;
    // Test seam: hook runs once, on the updater thread, at the first progress
    // report of the next folder scan (after the scanned folder is listed, before
    // anything below it is read); cancelHook when that scan is cancelled, before
    // it unwinds.
    void setScanHookForTest(std::function<void()> hook, std::function<void()> cancelHook = {});

    static constexpr std::uint64_t kNotifySpacingMs = 10000;

private:
    void _startThread(CKVDiskCache* cache, const std::list<CString>& scope);

    std::unique_ptr<CImp> m_imp;
};
