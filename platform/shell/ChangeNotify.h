// ChangeNotify: shell change notifications, registered in the shape of
// SHChangeNotifyRegister and delivered to a receiver on the user-interface
// thread. Three sources feed it:
// - inotify watches on the folders a registration names (its entries, and the
//   folders it adds as the user expands them), read through a QSocketNotifier
//   on the UI thread ("interrupt level", SHCNRF_InterruptLevel);
// - mount changes from the platform's CMountWatcher: volumes that come and go
//   (SHCNE_DRIVEADD / SHCNE_DRIVEREMOVED, interrupt level);
// - the in-process bus, SHChangeNotify, for the changes our own code makes
//   ("shell level", SHCNRF_ShellLevel).
// Choices made here:
// - A watch covers one folder's own entries (inotify does not recurse); an
//   entry's fRecursive widens which bus and mount events reach the receiver.
// - Events: created/removed entries are SHCNE_CREATE/SHCNE_DELETE (files) and
//   SHCNE_MKDIR/SHCNE_RMDIR (folders); a move within or between watched
//   folders is one SHCNE_RENAMEITEM / SHCNE_RENAMEFOLDER (paired by cookie),
//   out of them a removal, into them a creation; a finished write or a change
//   of attributes SHCNE_UPDATEITEM / SHCNE_ATTRIBUTES; a lost queue
//   SHCNE_UPDATEDIR of every watched folder.
// - The kernel is asked for finished writes and attribute changes in a folder
//   only while a registration that watches it takes SHCNE_UPDATEITEM or
//   SHCNE_ATTRIBUTES, and events no registration takes are dropped before
//   their lists are made: writes anywhere on a busy machine cost nothing.
// - Watches are capped at half of the free fs.inotify.max_user_watches (the
//   limit is shared with other programs); when a watch cannot be had the
//   receiver is told once (onWatchesExhausted): it lists folders again when
//   they are expanded, since they are no longer followed.
// - Bus notifications are queued to the UI thread (SHCNF_FLUSH delivers them at
//   once when called there), so a receiver is never re-entered from inside the
//   operation that announced the change.
#pragma once

#include "ItemIdList.h"

#include <cstddef>
#include <memory>

class KV_EXPORT IShellChangeReceiver {
public:
    virtual ~IShellChangeReceiver() = default;
    // One event (an SHCNE_ bit) with one or two absolute lists (second may be
    // null); the lists are valid for the call.
    virtual void onShellChange(LONG event, PCIDLIST_ABSOLUTE first, PCIDLIST_ABSOLUTE second) = 0;
    // No more watches can be had: folders are not followed from now on.
    virtual void onWatchesExhausted() {}
};

struct SHChangeNotifyEntry {
    PCIDLIST_ABSOLUTE pidl; // null: the whole namespace
    BOOL fRecursive;
};

// A registration id (0 on failure: no receiver, no entries, off the UI thread).
KV_EXPORT ULONG SHChangeNotifyRegister(IShellChangeReceiver* receiver, int sources, LONG events, int entryCount,
                                       const SHChangeNotifyEntry* entries);
KV_EXPORT BOOL SHChangeNotifyDeregister(ULONG registration);
// Follows one more folder for a registration (an expanded folder), or stops.
KV_EXPORT BOOL KvShellChangeWatchFolder(ULONG registration, PCIDLIST_ABSOLUTE folder);
KV_EXPORT BOOL KvShellChangeUnwatchFolder(ULONG registration, PCIDLIST_ABSOLUTE folder);

// Announces a change our code made. SHCNF_IDLIST: the items are absolute lists;
// SHCNF_PATHA: UTF-8 paths; SHCNF_PATHW: UTF-16 paths. Any thread.
KV_EXPORT void SHChangeNotify(LONG event, UINT flags, const void* first, const void* second);

// For tests: the watch cap (0: the system's budget) and the mount event source
// used when the first registration starts the mount watcher.
KV_EXPORT void KvShellChangeSetWatchLimit(std::size_t limit);
class IMountEventSource;
KV_EXPORT void KvShellChangeSetMountSource(std::unique_ptr<IMountEventSource> (*factory)());
// Watches in use now.
KV_EXPORT std::size_t KvShellChangeWatchCount();
