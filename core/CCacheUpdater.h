// CCacheUpdater: keeps the main scan cache current while the program runs. Watches
// the fixed volumes, applies the collected changes about once a second on its own
// thread, and tells its receiver at most every 10 seconds when a change touches what
// the view shows. The user-interface thread calls the public operations.
//
// Choices made for this system:
// - Paths compare byte-exact (observed paths included); a change directly in a
//   volume root ("/x") re-reads that root.
// - The 10-second spacing runs on a 64-bit monotonic millisecond clock (injectable).
// - Pausing is a flag: the running batch stops before its next record and its scan
//   of a new folder is abandoned (the record waits for the resume), so pausing
//   never waits for a scan. Observed paths and the receiver have their own lock,
//   not held while a batch runs.
// - Records are applied in the order they happened, with the kind of entry the
//   watcher saw then (the disk may have moved on). Cached nodes are renamed,
//   moved and removed at once; what must be read from disk (a new folder, a
//   folder renamed from outside what is cached, a changed folder's files) is
//   noted by path, kept right by later renames, and read after the batch: each
//   folder once. A read that fails leaves the cache as it was and is tried again
//   with the next batch (a folder that vanished mid-walk is never stored empty).
// - A volume whose changes were lost (overflow, a failed read) has its stored
//   results dropped and its cached trees walked again. One that cannot be watched
//   at all (the watch limit, a watcher that cannot start, a network volume, cached
//   or watched) stays marked until the next start, and every batch removes its
//   trees from the cache, also those a later scan put back (the all-drives merge,
//   a moved local cache, a loaded file), so they are never served as current: a
//   scan there walks the disk.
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

    // Restarts: watches every fixed drive and starts the thread.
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

    // Started on every fixed drive: watches the fixed drives of the shared drive
    // list that are not watched yet (volumes mounted since); the number added.
    int watchNewFixedDrives();
    // start() on explicit roots instead of every fixed drive (tests, hosts).
    void startOn(CKVDiskCache* cache, const std::list<CString>& roots);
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
    // anything below it is read).
    void setScanHookForTest(std::function<void()> hook);

    static constexpr std::uint64_t kNotifySpacingMs = 10000;

private:
    std::unique_ptr<CImp> m_imp;
};
