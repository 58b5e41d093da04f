// Shell change notifications: inotify on the UI thread, mount changes, and the bus.
#include "ChangeNotify.h"

#include "ShellPaths.h"

#include <MountWatcher.h>
#include <MessageBoxService.h>
#include <PathRules.h>
#include <TextConv.h>
#include <TreeWatcher.h>
#include <Volumes.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <map>
#include <set>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

namespace {
// What every watch asks of the kernel: entries coming, going and moving (the
// kernel cannot tell folders from files here) and the watched folder itself.
// Finished writes and attribute changes are asked for only where a registration
// that uses the watch takes SHCNE_UPDATEITEM or SHCNE_ATTRIBUTES: any process
// writing a file in a watched folder (/dev/null, /tmp) would wake us otherwise.
constexpr std::uint32_t kBaseMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr int kInterruptLevel = SHCNRF_InterruptLevel;
constexpr int kShellLevel = SHCNRF_ShellLevel;

// Read when a hub is constructed, so a change does not affect a hub that already exists.
std::size_t s_watchLimit = 0;                                    // tests; 0: the system's budget
std::unique_ptr<IMountEventSource> (*s_mountSourceFactory)() = nullptr; // tests; null: mountinfo

struct CEntry {
    CPidl pidl; // null: everything
    bool isRecursive;
};

// What one caller asked for. The receiver is a plain pointer that is not owned: it has to stay
// valid until the registration is removed.
struct CRegistration {
    IShellChangeReceiver* receiver;
    int sources;
    LONG events;
    std::vector<CEntry> entries;
    // Paths without a trailing separator, as watch() and unwatch() store them. covers() reads them
    // too, so a watched folder widens what the registration hears beyond its entries.
    std::set<std::string> folders; // watched folder paths
    bool wasToldExhausted = false;
};

// Whether the registration takes this event from this level.
bool takes(const CRegistration& reg, LONG event, int level)
{
    return (reg.events & event) && (reg.sources & level);
}

// One kernel watch shared by the registrations that use its folder. The counts tell which events
// are still needed when one of them leaves.
struct CWatch {
    std::string path;
    CPidl pidl;
    int users = 0;
    int writeUsers = 0;  // of them, those that take finished writes (IN_CLOSE_WRITE)
    int attribUsers = 0; // and attribute changes (IN_ATTRIB)
    std::uint32_t mask = 0; // what the kernel reports for it now

    // Called with 1 when a user comes and -1 when it goes. Both calls must pass the same needed
    // mask or the counts drift; maskFor() ensures this, as a registration's events and sources do
    // not change.
    void count(std::uint32_t needed, int by)
    {
        users += by;
        writeUsers += needed & IN_CLOSE_WRITE ? by : 0;
        attribUsers += needed & IN_ATTRIB ? by : 0;
    }
    // What its users need of it.
    std::uint32_t neededMask() const
    {
        // With two users of which one takes finished writes, writeUsers is 1 and IN_CLOSE_WRITE is
        // asked for; once that one leaves, it is 0 and the bit drops out.
        return kBaseMask | (writeUsers > 0 ? IN_CLOSE_WRITE : 0u) | (attribUsers > 0 ? IN_ATTRIB : 0u);
    }
};

// The inotify events a registration needs on the folders it watches.
std::uint32_t maskFor(const CRegistration& reg)
{
    std::uint32_t mask = kBaseMask;
    // A registration that listens to the bus alone hears nothing from inotify, so it adds no extra
    // events to the watch.
    if (!(reg.sources & kInterruptLevel))
        return mask;
    if (reg.events & SHCNE_UPDATEITEM)
        mask |= IN_CLOSE_WRITE;
    if (reg.events & SHCNE_ATTRIBUTES)
        mask |= IN_ATTRIB;
    return mask;
}

// A copy of a kernel record, kept after the read buffer is reused so that the two halves of a move
// can be matched across reads.
struct CRawEvent {
    int wd;
    std::uint32_t mask;
    std::uint32_t cookie;
    std::string name;
};

// The result is null where no item list could be made for the path.
CPidl pidlOfPath(const std::string& path)
{
    LPITEMIDLIST raw = nullptr;
    KvPidlFromPath(path, &raw, false);
    return CPidl(raw);
}

// False also when there is no application object, so registering fails before the application
// exists.
bool isOnUserInterfaceThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Holds the registrations and the watches they share, and turns inotify records, mount changes and
// bus announcements into deliver() calls. It has no lock: its state belongs to the UI thread, and
// other threads reach it through queued calls.
class CChangeHub {
public:
    static CChangeHub* instance(bool create)
    {
        std::unique_ptr<CChangeHub>& hub = slot();
        if (!hub && create) {
            hub.reset(new CChangeHub());
            // a program that ends with registrations left ends the hub while Qt still stands
            static const bool s_isHooked = [] {
                // The hook is installed once per process although hubs may come and go; it empties
                // the slot, whichever hub is in it then.
                qAddPostRoutine([] { slot().reset(); });
                return true;
            }();
            (void)s_isHooked;
        }
        return hub.get();
    }
    // Ends the hub (its watches, notifier and mount watcher) once nobody is registered.
    static void endIfIdle()
    {
        CChangeHub* hub = instance(false);
        // The delivering flag keeps the hub alive when a receiver removes the last registration
        // from inside its callback, as deliver() still has its loop to finish.
        if (hub && hub->m_registrations.empty() && !hub->m_isDelivering)
            slot().reset();
    }

    ULONG add(CRegistration registration)
    {
        const ULONG id = m_nextId++;
        // The mount watcher has a cost of its own, so it starts with the first registration that
        // takes drive events from the interrupt level.
        const bool wantsDrives = (registration.events & (SHCNE_DRIVEADD | SHCNE_DRIVEREMOVED)) &&
                                 (registration.sources & kInterruptLevel);
        m_registrations.emplace(id, std::move(registration));
        if (wantsDrives)
            startMountWatcher();
        return id;
    }

    bool remove(ULONG id)
    {
        auto it = m_registrations.find(id);
        if (it == m_registrations.end())
            return false;
        // The folder set is moved out and the entry erased before the watches are released;
        // maskFor() needs only the sources and events that reg still holds.
        const std::set<std::string> folders = std::move(it->second.folders);
        const CRegistration reg = std::move(it->second);
        m_registrations.erase(it);
        for (const std::string& folder : folders)
            releaseWatch(folder, maskFor(reg));
        return true;
    }

    // Returns false for an unknown registration or when watches have run out, and in the latter
    // case also tells the receiver. Asking twice for one folder is harmless: the second call
    // returns before a user is counted.
    bool watch(ULONG id, PCIDLIST_ABSOLUTE folder)
    {
        auto it = m_registrations.find(id);
        if (it == m_registrations.end())
            return false;
        const auto path = KvPathFromPidl(folder);
        if (!path)
            return true; // virtual folders change only through the bus and the mount watcher
        std::string key = *path;
        // One spelling per folder: /home/a/ and /home/a must share a key, or the same folder would
        // be counted twice.
        PathRules::removeTrailingSeparator(key);
        if (it->second.folders.count(key))
            return true;
        if (!addWatch(key, maskFor(it->second))) {
            tellExhausted(id);
            return false;
        }
        // Entered also where addWatch() accepted a folder the kernel would not watch, so bus
        // announcements about that folder still match in covers().
        it->second.folders.insert(key);
        return true;
    }

    bool unwatch(ULONG id, PCIDLIST_ABSOLUTE folder)
    {
        auto it = m_registrations.find(id);
        const auto path = KvPathFromPidl(folder);
        if (it == m_registrations.end() || !path)
            return false;
        std::string key = *path;
        PathRules::removeTrailingSeparator(key);
        // A folder this registration does not watch ends here, so it cannot take away another
        // registration's use of the watch.
        if (!it->second.folders.erase(key))
            return false;
        releaseWatch(key, maskFor(it->second));
        return true;
    }

    std::size_t watchCount() const { return m_watches.size(); }

    // Calls the receivers whose events, level and items match, one after another on the calling
    // thread. The item lists belong to the caller and are lent for the duration of the call.
    void deliver(LONG event, PCIDLIST_ABSOLUTE first, PCIDLIST_ABSOLUTE second, int level)
    {
        // The ids are collected first because a receiver may register or deregister while it is
        // called, which would upset a walk over the map itself. A registration added meanwhile
        // does not get this event.
        std::vector<ULONG> ids;
        for (const auto& [id, reg] : m_registrations)
            ids.push_back(id);
        m_isDelivering = true;
        for (ULONG id : ids) {
            auto it = m_registrations.find(id); // a receiver may have gone meanwhile
            if (it == m_registrations.end())
                continue;
            const CRegistration& reg = it->second;
            if (!takes(reg, event, level))
                continue;
            // For a rename one end is enough: a receiver that watches just the source or just the
            // target folder hears of it.
            if (!covers(reg, first) && !(second && covers(reg, second)))
                continue;
            try {
                reg.receiver->onShellChange(event, first, second);
            } catch (...) {
                qWarning("A shell change receiver let an exception out; it was dropped");
            }
        }
        m_isDelivering = false;
    }

private:
    CChangeHub()
    {
        // A limit set by a test wins, then the budget shared with the tree watcher, and 4096 if
        // that budget is zero.
        m_limit = s_watchLimit ? s_watchLimit : CTreeWatcher::s_watchBudget();
        if (!m_limit)
            m_limit = 4096;
        m_context = std::make_unique<QObject>();
        // Non-blocking, because readEvents() reads until the queue is empty and would otherwise
        // stall the UI thread. If this fails the hub still serves the bus and mount changes, but
        // addWatch() refuses.
        m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_inotify >= 0) {
            m_notifier = std::make_unique<QSocketNotifier>(m_inotify, QSocketNotifier::Read);
            QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_context.get(), [this] { readEvents(); });
        }
        // The starting point that onMountsChanged() compares with: volumes mounted before the hub
        // existed are not announced as new.
        m_volumes = CVolumeTable::defaultTable()->listVolumes();
    }
public:
    ~CChangeHub()
    {
        if (m_mountWatcher)
            m_mountWatcher->stop(); // before the context its queued calls go to
        // The notifier goes before the descriptor it listens on is closed.
        m_notifier.reset();
        m_context.reset();
        if (m_inotify >= 0)
            ::close(m_inotify);
    }

private:
    static std::unique_ptr<CChangeHub>& slot()
    {
        static std::unique_ptr<CChangeHub> s_hub; // made by the first registration, ended with the last one
        return s_hub;
    }

    // Matches an entry's item itself, its direct children, or everything below it when the entry
    // is recursive; an entry without an item matches all. Failing that, a path matches if it or
    // its containing folder is among the watched folders.
    bool covers(const CRegistration& reg, PCIDLIST_ABSOLUTE item) const
    {
        if (!item)
            return false;
        for (const CEntry& entry : reg.entries) {
            if (!entry.pidl || ILIsEqual(entry.pidl.get(), item))
                return true;
            // The last argument asks for an immediate parent, hence the inverted flag: a
            // non-recursive entry for /a matches /a/b but not /a/b/c.
            if (ILIsParent(entry.pidl.get(), item, entry.isRecursive ? FALSE : TRUE))
                return true;
        }
        if (const auto path = KvPathFromPidl(item)) {
            std::string parent = PathRules::containingFolder(*path);
            return reg.folders.count(parent) > 0 || reg.folders.count(*path) > 0;
        }
        return false;
    }

    // Returns false only for a shortage: no inotify, the limit reached, or the kernel out of
    // watches or memory.
    bool addWatch(const std::string& path, std::uint32_t needed)
    {
        auto found = m_wdOfPath.find(path);
        if (found != m_wdOfPath.end()) {
            CWatch& w = m_watches[found->second];
            w.count(needed, 1);
            // The kernel is asked again only if a needed bit is missing, and the bits of earlier
            // users are kept in the new mask.
            if (needed & ~w.mask)
                setMask(found->second, w.mask | needed);
            return true;
        }
        if (m_inotify < 0 || m_watches.size() >= m_limit)
            return false;
        // added to what the kernel has: a folder met again under a second path keeps what the first asked
        const int wd = ::inotify_add_watch(m_inotify, path.c_str(), needed | IN_MASK_ADD);
        if (wd < 0)
            return errno != ENOSPC && errno != ENOMEM ? true : false; // a folder we may not watch is no shortage
        // A new descriptor creates an empty entry here, and zero users marks it as new. A
        // descriptor already known keeps its first path.
        CWatch& w = m_watches[wd];
        if (w.users == 0) {
            w.path = path;
            w.pidl = pidlOfPath(path);
            m_wdOfPath[path] = wd;
        }
        w.mask |= needed;
        w.count(needed, 1);
        return true;
    }

    // needed: what the user letting go had asked for (maskFor of its registration)
    void releaseWatch(const std::string& path, std::uint32_t needed)
    {
        auto found = m_wdOfPath.find(path);
        if (found == m_wdOfPath.end())
            return;
        const int wd = found->second;
        CWatch& w = m_watches[wd];
        // While users remain, the watch stays and its mask may shrink; the last one to leave ends
        // it in the kernel and in both maps.
        w.count(needed, -1);
        if (w.users > 0) {
            if (w.neededMask() != w.mask)
                setMask(wd, w.neededMask()); // the one that asked for more has gone
            return;
        }
        ::inotify_rm_watch(m_inotify, wd);
        m_watches.erase(wd);
        m_wdOfPath.erase(found);
    }

    // The kernel changes a watch's events only through its path.
    void setMask(int wd, std::uint32_t mask)
    {
        CWatch& w = m_watches[wd];
        // Without IN_MASK_ADD the call replaces the mask, which is how bits get removed. The same
        // descriptor coming back proves that the path still names the watched folder.
        const int again = ::inotify_add_watch(m_inotify, w.path.c_str(), mask);
        if (again == wd) {
            w.mask = mask;
            return;
        }
        // the path is gone or names another folder now: the watch keeps what it had
        if (again < 0)
            return;
        if (m_watches.count(again))
            ::inotify_add_watch(m_inotify, w.path.c_str(), m_watches[again].mask); // one of ours: as it was
        else
            ::inotify_rm_watch(m_inotify, again);
    }

    // Whether a registration takes the event from the interrupt level: what
    // nobody asked for is dropped before its lists are made.
    bool isWanted(LONG event) const
    {
        // Saves building item lists, for example, for files created in a folder whose users take
        // only renames.
        for (const auto& [id, reg] : m_registrations)
            if (takes(reg, event, kInterruptLevel))
                return true;
        return false;
    }

    void tellExhausted(ULONG id)
    {
        auto it = m_registrations.find(id);
        if (it == m_registrations.end() || it->second.wasToldExhausted)
            return;
        // Set before the call, so a receiver that asks for more folders from inside it is not told
        // again; each registration hears of the shortage once.
        it->second.wasToldExhausted = true;
        it->second.receiver->onWatchesExhausted();
    }

    void forgetWatch(int wd)
    {
        auto it = m_watches.find(wd);
        if (it == m_watches.end())
            return;
        // The path leaves the registrations as well; otherwise watch() would take the folder for
        // watched and do nothing if it were created again.
        for (auto& [id, reg] : m_registrations)
            reg.folders.erase(it->second.path);
        m_wdOfPath.erase(it->second.path);
        m_watches.erase(it);
    }

    // A watched folder (or one above watched folders) was renamed: its watches keep their descriptors.
    void renameWatches(const std::string& from, const std::string& to)
    {
        // Collected first, then applied, so paths are not compared with ones already changed. When
        // /a/b becomes /a/c, a watch on /a/b/x gets the path /a/c/x.
        std::vector<std::pair<int, std::string>> moved;
        for (const auto& [wd, w] : m_watches)
            if (PathRules::isSubPath(from, w.path))
                moved.emplace_back(wd, to + w.path.substr(from.size()));
        for (const auto& [wd, newPath] : moved) {
            CWatch& w = m_watches[wd];
            for (auto& [id, reg] : m_registrations)
                if (reg.folders.erase(w.path))
                    reg.folders.insert(newPath);
            m_wdOfPath.erase(w.path);
            w.path = newPath;
            w.pidl = pidlOfPath(newPath);
            m_wdOfPath[newPath] = wd;
        }
    }

    // Empties the kernel queue into a batch, then translates it record by record. Having it all at
    // hand lets the two halves of a move, which share a cookie, become one rename.
    void readEvents()
    {
        std::vector<CRawEvent> batch;
        // Aligned because the bytes are read in place as inotify_event records.
        alignas(inotify_event) char buffer[64 * 1024];
        while (true) {
            const ssize_t n = ::read(m_inotify, buffer, sizeof buffer);
            // On this non-blocking descriptor an empty queue gives -1, which ends the loop.
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                batch.push_back({e->wd, e->mask, e->cookie, e->len ? std::string(e->name) : std::string()});
                // len counts the padding zeros after the name, so it leads to the next record: a
                // name field of 16 bytes makes a step of 32.
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
        std::vector<bool> isUsed(batch.size(), false);
        for (std::size_t i = 0; i < batch.size(); ++i) {
            if (isUsed[i])
                continue;
            const CRawEvent& e = batch[i];
            // Events were lost, so every watched folder is announced as changed. This comes before
            // the lookup because an overflow record belongs to no watch. The item lists are cloned
            // since receivers may change m_watches during delivery.
            if (e.mask & IN_Q_OVERFLOW) {
                std::vector<CPidl> folders;
                for (const auto& [wd, w] : m_watches)
                    folders.emplace_back(ILClone(w.pidl.get()));
                for (const CPidl& f : folders)
                    deliver(SHCNE_UPDATEDIR, f.get(), nullptr, kInterruptLevel);
                continue;
            }
            auto watch = m_watches.find(e.wd);
            // Records already queued when a watch was released still arrive; their descriptor is
            // no longer known.
            if (watch == m_watches.end())
                continue;
            const bool isDir = (e.mask & IN_ISDIR) != 0;
            // A copy, as the watch may be renamed or removed while this event is handled.
            const std::string folderPath = watch->second.path;
            if (e.mask & (IN_IGNORED | IN_DELETE_SELF)) {
                // A deleted folder sends IN_DELETE_SELF and then IN_IGNORED; the watch is
                // forgotten at the second, the kernel's last word on the descriptor.
                if (e.mask & IN_IGNORED)
                    forgetWatch(e.wd);
                continue;
            }
            if (e.mask & IN_MOVE_SELF)
                continue; // the parent's watch, or the renamer's announcement, tells where it went
            const std::string path = PathRules::joinPath(folderPath, e.name);
            auto send = [this](LONG event, const std::string& first, const std::string* second) {
                if (!isWanted(event))
                    return;
                CPidl item = pidlOfPath(first);
                CPidl target = second ? pidlOfPath(*second) : CPidl();
                deliver(event, item.get(), target.get(), kInterruptLevel);
            };
            // With both halves present the move is a rename. If the target folder is not watched
            // there is no second half, and the entry counts as deleted.
            if (e.mask & IN_MOVED_FROM) {
                std::size_t pair = i + 1;
                while (pair < batch.size() && !(isUsed[pair] == false && (batch[pair].mask & IN_MOVED_TO) &&
                                                batch[pair].cookie == e.cookie))
                    ++pair;
                if (pair < batch.size() && m_watches.count(batch[pair].wd)) {
                    // Marks the arriving half as handled, so the loop does not report it again as
                    // a creation.
                    isUsed[pair] = true;
                    const std::string to = PathRules::joinPath(m_watches[batch[pair].wd].path, batch[pair].name);
                    // Watches below the folder get their new paths before anybody is told, so
                    // receivers and later records of this batch meet the current names.
                    if (isDir)
                        renameWatches(path, to);
                    send(isDir ? SHCNE_RENAMEFOLDER : SHCNE_RENAMEITEM, path, &to);
                } else {
                    send(isDir ? SHCNE_RMDIR : SHCNE_DELETE, path, nullptr);
                }
            } else if (e.mask & (IN_CREATE | IN_MOVED_TO)) {
                send(isDir ? SHCNE_MKDIR : SHCNE_CREATE, path, nullptr);
            } else if (e.mask & IN_DELETE) {
                send(isDir ? SHCNE_RMDIR : SHCNE_DELETE, path, nullptr);
            } else if (e.mask & IN_CLOSE_WRITE) {
                send(SHCNE_UPDATEITEM, path, nullptr);
            } else if (e.mask & IN_ATTRIB) {
                send(SHCNE_ATTRIBUTES, path, nullptr);
            }
        }
    }

    void startMountWatcher()
    {
        if (m_mountWatcher)
            return;
        auto source = s_mountSourceFactory ? s_mountSourceFactory() : nullptr;
        // The queued call goes to this context object and looks the hub up again when it runs, so
        // it holds no pointer to a hub that may have ended.
        QPointer<QObject> context = m_context.get();
        m_mountWatcher = std::make_unique<CMountWatcher>(
            [context] {
                // on the watcher's thread: hand over to the UI thread
                QMetaObject::invokeMethod(
                    context.data(),
                    [] {
                        if (CChangeHub* hub = CChangeHub::instance(false))
                            hub->onMountsChanged();
                    },
                    Qt::QueuedConnection);
            },
            std::move(source));
        // A watcher that cannot start is dropped, so the next registration that wants drives tries
        // again.
        if (!m_mountWatcher->start())
            m_mountWatcher.reset();
    }

    // Compares the volumes by mount point with the previous list. From / and /mnt/a to / and
    // /mnt/b it announces /mnt/b as added, then /mnt/a as removed.
    void onMountsChanged()
    {
        auto table = CVolumeTable::defaultTable();
        table->refresh();
        std::vector<CVolumeInfo> now = table->listVolumes();
        auto has = [](const std::vector<CVolumeInfo>& list, const std::string& mount) {
            for (const CVolumeInfo& v : list)
                if (v.mountPoint == mount)
                    return true;
            return false;
        };
        std::vector<std::pair<LONG, std::string>> changes;
        for (const CVolumeInfo& v : now)
            if (!has(m_volumes, v.mountPoint))
                changes.emplace_back(SHCNE_DRIVEADD, v.mountPoint);
        for (const CVolumeInfo& v : m_volumes)
            if (!has(now, v.mountPoint))
                changes.emplace_back(SHCNE_DRIVEREMOVED, v.mountPoint);
        // Stored before the deliveries, so the next comparison starts from this state whatever the
        // receivers do.
        m_volumes = std::move(now);
        for (const auto& [event, mount] : changes) {
            CPidl computer(KvMakeVirtualFolderItem(CLSID_MyComputer));
            CPidl volume(KvMakeVolumeItem(mount));
            CPidl item(ILCombine(computer.get(), volume.get()));
            deliver(event, item.get(), nullptr, kInterruptLevel);
        }
    }

    std::map<ULONG, CRegistration> m_registrations;
    std::map<int, CWatch> m_watches;
    std::map<std::string, int> m_wdOfPath;
    std::vector<CVolumeInfo> m_volumes;
    std::unique_ptr<QObject> m_context;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<CMountWatcher> m_mountWatcher;
    int m_inotify = -1;
    std::size_t m_limit = 0;
    // Starts at 1 because 0 is what SHChangeNotifyRegister() returns on failure.
    ULONG m_nextId = 1;
    bool m_isDelivering = false;
};
} // namespace

// Returns the registration's id, or 0 for bad arguments, a call off the UI thread or an exception.
// A folder that could not be watched does not fail it, but onWatchesExhausted() may then be called
// before the id is returned.
ULONG SHChangeNotifyRegister(IShellChangeReceiver* receiver, int sources, LONG events, int entryCount,
                             const SHChangeNotifyEntry* entries)
{
    if (!receiver || entryCount < 1 || !entries || !isOnUserInterfaceThread())
        return 0;
    try {
        CRegistration registration{receiver, sources, events, {}, {}, false};
        // The item lists are cloned, so the caller may free its entries after the call. An entry
        // without one stands for everything.
        for (int i = 0; i < entryCount; ++i)
            registration.entries.push_back(
                {CPidl(entries[i].pidl ? ILClone(entries[i].pidl) : nullptr), entries[i].fRecursive != FALSE});
        CChangeHub* hub = CChangeHub::instance(true);
        const ULONG id = hub->add(std::move(registration));
        // an entry that names a file-system folder is watched from the start
        for (int i = 0; i < entryCount; ++i)
            if (entries[i].pidl && KvPathFromPidl(entries[i].pidl))
                hub->watch(id, entries[i].pidl);
        return id;
    } catch (...) {
        return 0;
    }
}

// Ends the hub along with the last registration, unless this is called from inside a delivery.
BOOL SHChangeNotifyDeregister(ULONG registration)
{
    CChangeHub* hub = CChangeHub::instance(false);
    if (!hub || !isOnUserInterfaceThread())
        return FALSE;
    const bool removed = hub->remove(registration);
    CChangeHub::endIfIdle();
    return removed ? TRUE : FALSE;
}

BOOL KvShellChangeWatchFolder(ULONG registration, PCIDLIST_ABSOLUTE folder)
{
    CChangeHub* hub = CChangeHub::instance(false);
    return hub && folder && isOnUserInterfaceThread() && hub->watch(registration, folder) ? TRUE : FALSE;
}

BOOL KvShellChangeUnwatchFolder(ULONG registration, PCIDLIST_ABSOLUTE folder)
{
    CChangeHub* hub = CChangeHub::instance(false);
    return hub && folder && isOnUserInterfaceThread() && hub->unwatch(registration, folder) ? TRUE : FALSE;
}

// May be called from any thread: the items are turned into lists of their own here, and the
// delivery runs on the UI thread. Without a first item the announcement is dropped.
void SHChangeNotify(LONG event, UINT flags, const void* first, const void* second)
{
    try {
        auto toPidl = [flags](const void* item) -> std::shared_ptr<ITEMIDLIST> {
            if (!item)
                return nullptr;
            CPidl pidl;
            switch (flags & SHCNF_TYPE) {
            case SHCNF_IDLIST:
                pidl.reset(ILClone(static_cast<PCIDLIST_ABSOLUTE>(item)));
                break;
            case SHCNF_PATHA:
                pidl = pidlOfPath(static_cast<const char*>(item));
                break;
            case SHCNF_PATHW:
                pidl = pidlOfPath(utf16ToUtf8(static_cast<const char16_t*>(item)));
                break;
            default:
                break;
            }
            // Shared ownership makes the lambda below copyable, and keeps the lists alive until a
            // queued delivery has run.
            return std::shared_ptr<ITEMIDLIST>(pidl.release(), CPidlFree());
        };
        auto a = toPidl(first);
        auto b = toPidl(second);
        if (!a)
            return;
        auto send = [event, a, b] {
            // The hub is looked up at delivery time: it may have ended since the announcement, and
            // an announcement alone does not create one.
            if (CChangeHub* hub = CChangeHub::instance(false)) {
                hub->deliver(event, a.get(), b.get(), kShellLevel);
                CChangeHub::endIfIdle();
            }
        };
        // Flushing delivers before this function returns, but only on the UI thread; other calls
        // wait for the event loop.
        if ((flags & SHCNF_FLUSH) && isOnUserInterfaceThread())
            send();
        else if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, send, Qt::QueuedConnection);
    } catch (...) {
        // an announcement that cannot be made is dropped: receivers refresh on their own
    }
}

void KvShellChangeSetWatchLimit(std::size_t limit) { s_watchLimit = limit; }

// The factory is called when a mount watcher starts, so it must be set before the first
// registration that takes drive events.
void KvShellChangeSetMountSource(std::unique_ptr<IMountEventSource> (*factory)()) { s_mountSourceFactory = factory; }

// Counts kernel watches, not users: two registrations on one folder make one.
std::size_t KvShellChangeWatchCount()
{
    CChangeHub* hub = CChangeHub::instance(false);
    return hub ? hub->watchCount() : 0;
}
