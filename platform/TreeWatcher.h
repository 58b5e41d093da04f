// CTreeWatcher: watches one folder tree of one volume through inotify on a thread
// of its own and hands the changes it sees to a sink (on that thread). It is the
// stand-in for a whole-subtree ReadDirectoryChangesW; it merges only the records
// of one write (MODIFY and CLOSE_WRITE of a file in one batch give one record).
//
// Rules:
// - One watch per directory, seeded breadth-first from the root without entering
//   another volume (a mount root below the root is not entered) and without
//   following symbolic links. A directory that appears (created or moved in) is
//   watched at once, and what it already holds is reported as added, so nothing
//   created between its creation and its watch is missed.
// - Mask: CREATE, DELETE, MOVED_FROM/TO, CLOSE_WRITE, MODIFY, ATTRIB, DELETE_SELF,
//   MOVE_SELF; plain reads (ACCESS) are never watched. A MOVED_FROM/MOVED_TO pair
//   with one cookie is one rename (also between two folders); a directory rename
//   fixes the paths of every watch below it. A move out of the tree is a removal,
//   a move into it an addition.
// - At most half of the free fs.inotify.max_user_watches (counted over this
//   user's processes when the watcher starts), as other programs share the limit;
//   or a budget shared with other watchers of the same owner (CWatchBudget).
// - Every record carries the kind of entry the kernel named (IN_ISDIR), so its
//   reader never has to ask the disk, which may have moved on.
// - A watch is added through the descriptor the folder was listed with
//   (/proc/self/fd), so the watch and the listing are of the same folder and a
//   path of any length can be watched; without /proc a path of PATH_MAX bytes
//   or more cannot be, and is reported (error 206) as not watched.
// - On a queue overflow the watcher walks the tree again before it reports the
//   loss: folders made in the lost window get watches, folders renamed in it get
//   their paths back (adding a watch again returns the same descriptor), watches
//   of folders gone are dropped. A folder renamed into place before it was ever
//   watched is watched (and its contents reported) when its rename is seen.
//   Re-seeds are spaced (reseedSpacingMs): overflows that come sooner are merged
//   into one re-seed when the spacing has passed; changes read meanwhile still go
//   out. A busy disk thus costs one walk of the tree every few seconds at most.
// - Losses are reported, never hidden: queue overflow (the watcher goes on), the
//   watch limit (the watcher releases its watches and ends), the root gone or a
//   failed read (the watcher ends). The owner then treats the volume as stale.
// - start() returns once the tree is seeded (or the start failed), so changes made
//   after it returns are seen; on a large tree seeding takes a while. With
//   isSeedAwaited false it returns at once and the tree is seeded on the watcher's
//   thread (status Seeding, then Watching or Failed): a user-interface thread
//   never waits for a walk.
// - stop() ends a seed or re-seed walk between two folders: it never waits for
//   a walk to finish.
// - changedSince: the first seed reports the folders modified since then (a
//   file made, removed or renamed in them) as added; nothing below a reported
//   folder is looked at for it.
#pragma once

#include "KvExport.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CWatchBudget;

struct CTreeChange {
    enum Kind : int { kAdded = 1, kRemoved = 2, kModified = 3, kRenamed = 4 };
    int kind = kAdded;
    std::string path;    // absolute, no trailing "/"; the old path of a rename
    std::string newPath; // the new path of a rename; empty otherwise
    bool isDir = false;  // the entry is a folder (as the kernel said when it happened)
};

enum class TreeWatchLoss { Overflow, WatchLimit, RootGone, ReadFailed };

class KV_EXPORT ITreeWatchSink {
public:
    virtual ~ITreeWatchSink() = default;
    // Called on the watcher thread, in the order the changes happened.
    virtual void onTreeChanges(std::vector<CTreeChange>& changes) = 0;
    virtual void onTreeLost(TreeWatchLoss reason) = 0;
};

struct CTreeWatchOptions {
    CTreeWatchOptions() = default;
    explicit CTreeWatchOptions(std::size_t limit) : maxWatches(limit) {}

    std::size_t maxWatches = 0; // 0: half of the free inotify watches (without a budget)
    // shared with other watchers; when set, maxWatches is not used
    std::shared_ptr<CWatchBudget> budget;
    bool isSeedAwaited = true; // start() waits for the seed
    std::uint64_t reseedSpacingMs = 3000; // least time between two re-seeds
    std::function<std::uint64_t()> clock; // monotonic milliseconds (tests); empty: the steady clock
    // The first seed reports every folder modified at or after this time
    // (seconds since 1970; 0: none) as added, so that its owner reads it again:
    // what changed between the owner's last look at the tree and its watch.
    std::int64_t changedSince = 0;
};

class KV_EXPORT CTreeWatcher {
public:
    enum class Status : int { Starting = 0, Failed = 1, Watching = 2, Ended = 3, Seeding = 4 };

    CTreeWatcher(std::string root, ITreeWatchSink& sink, CTreeWatchOptions options = {});
    ~CTreeWatcher();
    CTreeWatcher(const CTreeWatcher&) = delete; // owns a thread and descriptors
    CTreeWatcher& operator=(const CTreeWatcher&) = delete;

    // Stops a running watch, then starts; true when the tree is watched.
    bool start();
    // Wakes the thread and waits until it has left. Safe when not started.
    void stop();
    // Asks the thread to end (a walk ends before its next folder) without
    // waiting; stop() then waits. Lets an owner end many watchers at once.
    void requestStop();
    Status status() const;
    std::size_t watchCount() const;
    const std::string& root() const;
    // Queue overflows seen and walks of the tree made for them, since start.
    std::uint64_t overflowCount() const;
    std::uint64_t reseedCount() const;

    // Half of (fs.inotify.max_user_watches - watches this user holds now, where
    // /proc tells); half of the kernel's old default limit (8,192) when the limit
    // cannot be read.
    static std::size_t s_watchBudget();
    // The inotify watches this process holds now (its fdinfo), -1 without /proc.
    static long s_watchesOfThisProcess();

    // Test seams. holdReadingForTest(true) returns once the thread has stopped
    // reading its queue; simulateOverflowForTest() then throws away every event
    // queued so far (as the kernel does when the queue overflows), acts as on a
    // real overflow and reads again.
    void holdReadingForTest(bool hold);
    void simulateOverflowForTest();
    // Process-wide test seam: while held, every seed and re-seed walk waits before
    // its next folder (a stop still ends it). s_heldSeedsForTest: walks waiting now.
    static void holdSeedingForTest(bool hold);
    static int s_heldSeedsForTest();

    class CImp;

private:
    std::unique_ptr<CImp> m_imp;
};
