// CTreeWatcher: the inotify loop, seeding, rename pairing and watch book-keeping.
#include "TreeWatcher.h"

#include "DirIterator.h"
#include "WatchBudget.h"
#include "FileRead.h"
#include "PathRules.h"

#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include <climits>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_MODIFY
    | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;
// How long a MOVED_FROM at the end of a read waits for its MOVED_TO.
constexpr int kRenamePairWaitMs = 20;
// The longest poll while a spaced re-seed waits for its time (an injected clock
// is looked at this often).
constexpr int kReseedPollMs = 250;
// The kernel's limit before it was sized by memory: what a budget assumes when
// the limit cannot be read.
constexpr std::size_t kFallbackWatchLimit = 8192;

// The process-wide seed gate of the tests (holdSeedingForTest).
struct CSeedGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool isHeld = false;
    int waiting = 0;
};

CSeedGate& seedGate()
{
    static CSeedGate gate;
    return gate;
}

bool statNoFollow(const std::string& path, struct statx& st)
{
    return ::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, STATX_TYPE | STATX_INO, &st) == 0;
}

// A directory of the same volume that a walk may enter.
bool isSameVolumeDir(const struct statx& st, unsigned devMajor, unsigned devMinor)
{
    if (!S_ISDIR(st.stx_mode))
        return false;
    if ((st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (st.stx_attributes & STATX_ATTR_MOUNT_ROOT))
        return false;
    return st.stx_dev_major == devMajor && st.stx_dev_minor == devMinor;
}

// The entries of an open directory, read to the end (the descriptor stays open).
std::vector<std::pair<std::string, unsigned char>> listDirFd(int dirFd)
{
    std::vector<std::pair<std::string, unsigned char>> entries;
    const int fd = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return entries;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return entries;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        entries.emplace_back(entry->d_name, entry->d_type);
    }
    ::closedir(dir);
    return entries;
}

// The entries of a directory, read to the end and closed before anyone descends.
std::vector<std::pair<std::string, unsigned char>> listDir(const std::string& path)
{
    const CUniqueFd fd = CDirReader::s_openDirectory(path);
    return fd ? listDirFd(fd.get()) : std::vector<std::pair<std::string, unsigned char>>();
}

// The leading number of a /proc setting, as "max_user_watches" holds it.
bool s_parseCount(std::string_view text, std::size_t& count)
{
    const auto first = text.find_first_not_of(" \t\n\r\f\v");
    if (first == std::string_view::npos)
        return false;
    text.remove_prefix(first);
    return std::from_chars(text.data(), text.data() + text.size(), count).ec == std::errc();
}

// The watches an inotify descriptor holds: one "inotify wd:" line each in its fdinfo.
std::size_t s_countInotifyWatches(std::string_view fdinfo)
{
    constexpr std::string_view kWatchLine = "inotify wd:";
    std::size_t count = 0;
    for (std::size_t start = 0; start < fdinfo.size();) {
        const auto end = fdinfo.find('\n', start);
        if (fdinfo.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start)
                .substr(0, kWatchLine.size()) == kWatchLine)
            ++count;
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return count;
}

} // namespace

class CTreeWatcher::CImp {
public:
    CImp(std::string root, ITreeWatchSink& sink, CTreeWatchOptions options)
        : m_root(std::move(root)), m_sink(sink), m_options(options)
    {
        while (m_root.size() > 1 && m_root.back() == '/')
            m_root.pop_back();
    }

    void run();
    // Wakes the thread for a stop: a walk ends before its next folder.
    void askStop();

    std::string m_root; // without trailing "/" (but "/" itself)
    ITreeWatchSink& m_sink;
    CTreeWatchOptions m_options;
    std::thread m_thread;
    CUniqueFd m_wakeFd;
    std::atomic<int> m_status{int(Status::Ended)};
    std::atomic<std::size_t> m_watchCount{0};
    std::mutex m_startMutex;
    std::condition_variable m_started;
    // test seams (see the header); m_controlFd wakes the thread for them
    CUniqueFd m_controlFd;
    std::atomic<bool> m_isReadingHeld{false};
    std::atomic<bool> m_isOverflowAsked{false};
    bool m_isHoldSeen = false; // guarded by m_startMutex
    std::atomic<bool> m_isStopAsked{false};
    std::atomic<std::uint64_t> m_overflows{0};
    std::atomic<std::uint64_t> m_reseeds{0};

private:
    struct CPendingMove {
        std::uint32_t cookie = 0;
        std::string path;
        bool isDir = false;
    };

    // Watches the folder listed through dirFd; false when the watch limit is
    // reached (the loss is reported). Records the watch as seen by a re-seed.
    bool _addWatch(const std::string& path, int dirFd);
    // Walks the whole tree again after lost events: see the header.
    bool _reseed();
    // An overflow: the batch so far goes out; the tree is walked again now, or
    // when the re-seed spacing has passed. false when the watcher must end.
    bool _handleOverflow(std::vector<CTreeChange>& out);
    // The re-seed after lost events and the report of the loss.
    bool _reseedAfterLoss(std::vector<CTreeChange>& out);
    std::uint64_t _now() const;
    // Gives back to the budget what watches that went left; keeps the count.
    void _updateCount();
    // Between two folders of a walk: false when a stop asks the walk to end
    // (waits while the test seam holds seeding).
    bool _mayWalkOn();
    // Watches dir and every directory below it; reports what it holds as added
    // when report is set, or the folders modified since changedSince (not 0).
    // false when the watch limit is reached or a stop ends the walk.
    bool _seed(const std::string& dir, bool report, std::vector<CTreeChange>& out, std::int64_t changedSince = 0);
    void _dropWatchesUnder(const std::string& path);
    // true when the folder itself was watched
    bool _renameWatches(const std::string& from, const std::string& to);
    void _flushPending(std::vector<CTreeChange>& out);
    // Appends a record; a modification of a file whose last record in this batch
    // is already one is dropped (a write gives MODIFY and CLOSE_WRITE: one record).
    void _emit(std::vector<CTreeChange>& out, CTreeChange change);
    // Tries again to watch the folders that could not be opened; false when the
    // watch limit is reached.
    bool _retryUnseeded(std::vector<CTreeChange>& out);
    // Hands the batch to the sink and starts a new one.
    void _deliver(std::vector<CTreeChange>& out);
    // false when the watcher must end.
    bool _handle(const inotify_event& event, std::vector<CTreeChange>& out);
    void _setStatus(Status status);

    int m_inotify = -1;
    unsigned m_devMajor = 0;
    unsigned m_devMinor = 0;
    std::shared_ptr<CWatchBudget> m_budget;
    std::size_t m_taken = 0; // units of m_budget this watcher holds
    std::unordered_map<int, std::string> m_pathOfWatch;
    // the spacing of re-seeds: the last one, and whether one waits for its time
    std::optional<std::uint64_t> m_lastReseedMs;
    bool m_isReseedDue = false;
    std::optional<CPendingMove> m_pending;
    bool m_isLimitHit = false;
    // path -> index in the batch of its modification record, while that is the
    // path's latest record
    std::unordered_map<std::string, std::size_t> m_modifiedAt;
    // the watches a re-seed met (the others are of folders gone)
    std::unordered_set<int> m_seenWatches;
    bool m_isReseeding = false;
    // folders reported (or found) that could not be opened to be watched yet,
    // by their paths as later renames make them
    std::set<std::string> m_unseeded;
};

void CTreeWatcher::CImp::_setStatus(Status status)
{
    {
        std::lock_guard<std::mutex> lock(m_startMutex);
        m_status = int(status);
    }
    m_started.notify_all();
}

bool CTreeWatcher::CImp::_addWatch(const std::string& path, int dirFd)
{
    // through the listing's own descriptor: the watch is of the folder just
    // listed, whatever happened to its path meanwhile, and any length works
    const std::string viaFd = "/proc/self/fd/" + std::to_string(dirFd);
    int wd = ::inotify_add_watch(m_inotify, viaFd.c_str(), kWatchMask & ~std::uint32_t(IN_DONT_FOLLOW));
    if (wd < 0 && errno == ENOENT && path.size() < PATH_MAX)
        wd = ::inotify_add_watch(m_inotify, path.c_str(), kWatchMask); // no /proc
    if (wd < 0) {
        if (errno == ENOSPC) {
            m_isLimitHit = true;
            return false;
        }
        if (errno == ENOENT && path.size() >= PATH_MAX)
            qWarning("tree watcher: %.200s...: error 206 (name too long), the folder is not watched", path.c_str());
        return true; // unreadable or gone meanwhile: nothing to watch there
    }
    const auto [it, isNew] = m_pathOfWatch.try_emplace(wd, path);
    if (!isNew) {
        it->second = path; // watched already: its path may have changed unseen
    } else if (!m_budget->take()) {
        ::inotify_rm_watch(m_inotify, wd);
        m_pathOfWatch.erase(it);
        m_isLimitHit = true;
        return false;
    } else {
        ++m_taken;
    }
    if (m_isReseeding)
        m_seenWatches.insert(wd);
    _updateCount();
    return true;
}

void CTreeWatcher::CImp::_updateCount()
{
    const std::size_t held = m_pathOfWatch.size();
    if (m_budget && held < m_taken) {
        m_budget->give(m_taken - held);
        m_taken = held;
    }
    m_watchCount = held;
}

bool CTreeWatcher::CImp::_mayWalkOn()
{
    if (m_isStopAsked)
        return false;
    CSeedGate& gate = seedGate();
    std::unique_lock<std::mutex> lock(gate.mutex);
    if (!gate.isHeld)
        return true;
    ++gate.waiting;
    gate.changed.notify_all();
    gate.changed.wait(lock, [&] { return !gate.isHeld || m_isStopAsked; });
    --gate.waiting;
    gate.changed.notify_all();
    return !m_isStopAsked;
}

void CTreeWatcher::CImp::askStop()
{
    {
        // under the gate's lock: a walk held there sees it
        std::lock_guard<std::mutex> lock(seedGate().mutex);
        m_isStopAsked = true;
    }
    seedGate().changed.notify_all();
    const std::uint64_t one = 1;
    if (::write(m_wakeFd.get(), &one, sizeof one) < 0)
        qWarning("tree watcher of %s: cannot wake its thread", m_root.c_str());
}

std::uint64_t CTreeWatcher::CImp::_now() const
{
    if (m_options.clock)
        return m_options.clock();
    return std::uint64_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

bool CTreeWatcher::CImp::_seed(const std::string& dir, bool report, std::vector<CTreeChange>& out,
                              std::int64_t changedSince)
{
    // each folder with whether its modification time is still to be looked at
    std::deque<std::pair<std::string, bool>> queue{{dir, changedSince != 0}};
    while (!queue.empty()) {
        if (!_mayWalkOn())
            return false; // stopped between two folders
        const std::string folder = std::move(queue.front().first);
        bool isChecked = queue.front().second;
        queue.pop_front();
        int error = 0;
        const CUniqueFd fd = CDirReader::s_openDirectory(folder, &error);
        if (!fd) {
            // gone, or its path is stale: a rename of a folder above it may still
            // be queued; it is tried again once that is seen
            if (error == ENOENT || error == ENOTDIR)
                m_unseeded.insert(folder);
            continue;
        }
        if (!_addWatch(folder, fd.get()))
            return false;
        if (isChecked) {
            struct statx st {};
            if (::statx(fd.get(), "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_MTIME, &st) == 0
                && std::int64_t(st.stx_mtime.tv_sec) >= changedSince) {
                _emit(out, {CTreeChange::kAdded, folder, {}, true}); // read again whole
                isChecked = false;
            }
        }
        for (const auto& [name, type] : listDirFd(fd.get())) {
            const std::string path = PathRules::joinPath(folder, name);
            bool isDir = type == DT_DIR;
            bool isEntered = false;
            if (type == DT_DIR || type == DT_UNKNOWN) {
                struct statx st {};
                if (::statx(fd.get(), name.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, STATX_TYPE | STATX_INO, &st)
                    == 0) {
                    isDir = S_ISDIR(st.stx_mode);
                    isEntered = isSameVolumeDir(st, m_devMajor, m_devMinor);
                }
            }
            if (report)
                _emit(out, {CTreeChange::kAdded, path, {}, isDir});
            if (isEntered)
                queue.emplace_back(path, isChecked);
        }
    }
    return true;
}

bool CTreeWatcher::CImp::_reseed()
{
    m_unseeded.clear(); // the walk meets them where they are now
    m_seenWatches.clear();
    m_isReseeding = true;
    std::vector<CTreeChange> none;
    const bool isDone = _seed(m_root, false, none);
    m_isReseeding = false;
    if (!isDone)
        return false;
    // a watch the walk did not meet is of a folder deleted or moved out unseen
    for (auto it = m_pathOfWatch.begin(); it != m_pathOfWatch.end();) {
        if (m_seenWatches.count(it->first)) {
            ++it;
            continue;
        }
        ::inotify_rm_watch(m_inotify, it->first);
        it = m_pathOfWatch.erase(it);
    }
    m_seenWatches.clear();
    _updateCount();
    return !m_pathOfWatch.empty();
}

bool CTreeWatcher::CImp::_handleOverflow(std::vector<CTreeChange>& out)
{
    _flushPending(out);
    _deliver(out);
    ++m_overflows;
    if (m_lastReseedMs && _now() < *m_lastReseedMs + m_options.reseedSpacingMs) {
        m_isReseedDue = true; // merged into the one re-seed when the spacing has passed
        return true;
    }
    return _reseedAfterLoss(out);
}

bool CTreeWatcher::CImp::_reseedAfterLoss(std::vector<CTreeChange>& out)
{
    _flushPending(out);
    _deliver(out);
    m_isReseedDue = false;
    const bool isDone = _reseed();
    m_lastReseedMs = _now();
    if (m_isStopAsked)
        return false;
    ++m_reseeds;
    if (!isDone) {
        if (m_isLimitHit)
            return true; // the loop reports the limit and ends
        m_sink.onTreeLost(TreeWatchLoss::RootGone);
        return false;
    }
    m_sink.onTreeLost(TreeWatchLoss::Overflow);
    return true;
}

void CTreeWatcher::CImp::_dropWatchesUnder(const std::string& path)
{
    const std::string prefix = path + "/";
    for (auto it = m_pathOfWatch.begin(); it != m_pathOfWatch.end();) {
        if (it->second == path || it->second.compare(0, prefix.size(), prefix) == 0) {
            ::inotify_rm_watch(m_inotify, it->first);
            it = m_pathOfWatch.erase(it);
        } else {
            ++it;
        }
    }
    _updateCount();
}

bool CTreeWatcher::CImp::_renameWatches(const std::string& from, const std::string& to)
{
    const std::string prefix = from + "/";
    bool isWatched = false;
    for (auto& [wd, path] : m_pathOfWatch) {
        if (path == from) {
            path = to;
            isWatched = true;
        } else if (path.compare(0, prefix.size(), prefix) == 0) {
            path = to + path.substr(from.size());
        }
    }
    return isWatched;
}

void CTreeWatcher::CImp::_emit(std::vector<CTreeChange>& out, CTreeChange change)
{
    if (change.kind == CTreeChange::kModified) {
        const auto it = m_modifiedAt.find(change.path);
        if (it != m_modifiedAt.end() && it->second < out.size() && out[it->second].kind == CTreeChange::kModified
            && out[it->second].path == change.path)
            return;
        m_modifiedAt[change.path] = out.size();
    } else if (!m_modifiedAt.empty()) {
        m_modifiedAt.erase(change.path);
        if (!change.newPath.empty())
            m_modifiedAt.erase(change.newPath);
    }
    if (!m_unseeded.empty() && change.isDir
        && (change.kind == CTreeChange::kRemoved || change.kind == CTreeChange::kRenamed)) {
        const std::string prefix = change.path + "/";
        std::vector<std::string> moved;
        for (auto it = m_unseeded.lower_bound(change.path); it != m_unseeded.end();) {
            if (*it != change.path && it->compare(0, prefix.size(), prefix) != 0)
                break;
            if (change.kind == CTreeChange::kRenamed)
                moved.push_back(change.newPath + it->substr(change.path.size()));
            it = m_unseeded.erase(it);
        }
        m_unseeded.insert(moved.begin(), moved.end());
    }
    out.push_back(std::move(change));
}

bool CTreeWatcher::CImp::_retryUnseeded(std::vector<CTreeChange>& out)
{
    if (m_unseeded.empty())
        return true;
    const std::set<std::string> paths = std::exchange(m_unseeded, {});
    for (const std::string& path : paths) {
        struct statx st {};
        if (!statNoFollow(path, st)) {
            m_unseeded.insert(path); // not there (yet): its rename or removal is still to come
            continue;
        }
        if (!isSameVolumeDir(st, m_devMajor, m_devMinor))
            continue;
        if (!_seed(path, true, out))
            return false;
    }
    return true;
}

void CTreeWatcher::CImp::_deliver(std::vector<CTreeChange>& out)
{
    if (!out.empty())
        m_sink.onTreeChanges(out);
    out.clear();
    m_modifiedAt.clear();
}

void CTreeWatcher::CImp::_flushPending(std::vector<CTreeChange>& out)
{
    if (!m_pending)
        return;
    // moved out of the tree: gone for us
    _emit(out, {CTreeChange::kRemoved, m_pending->path, {}, m_pending->isDir});
    if (m_pending->isDir)
        _dropWatchesUnder(m_pending->path);
    m_pending.reset();
}

bool CTreeWatcher::CImp::_handle(const inotify_event& event, std::vector<CTreeChange>& out)
{
    if (event.mask & IN_Q_OVERFLOW)
        return _handleOverflow(out);
    const auto it = m_pathOfWatch.find(event.wd);
    if (it == m_pathOfWatch.end())
        return true; // a watch already dropped
    if (event.mask & IN_IGNORED) {
        const bool isRoot = it->second == m_root;
        m_pathOfWatch.erase(it);
        _updateCount();
        return !isRoot;
    }
    if (event.len == 0 || event.name[0] == '\0') {
        // events of the watched directory itself; its parent reports the entry
        if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) && it->second == m_root) {
            _flushPending(out);
            _deliver(out);
            m_sink.onTreeLost(TreeWatchLoss::RootGone);
            return false;
        }
        return true;
    }
    const std::string path = PathRules::joinPath(it->second, event.name);
    const bool isDir = (event.mask & IN_ISDIR) != 0;

    if (event.mask & IN_MOVED_TO) {
        if (m_pending && m_pending->cookie == event.cookie) {
            _emit(out, {CTreeChange::kRenamed, m_pending->path, path, m_pending->isDir});
            const bool isWatched = m_pending->isDir && _renameWatches(m_pending->path, path);
            const bool needsSeed = m_pending->isDir && !isWatched;
            m_pending.reset();
            // renamed before its creation was handled (or never watched): watch it now
            if (needsSeed && !_seed(path, true, out))
                return false;
            return true;
        }
        _flushPending(out);
        _emit(out, {CTreeChange::kAdded, path, {}, isDir});
        if (isDir && !_seed(path, true, out))
            return false;
        return true;
    }
    _flushPending(out);
    if (event.mask & IN_MOVED_FROM) {
        m_pending = CPendingMove{event.cookie, path, isDir};
    } else if (event.mask & IN_CREATE) {
        _emit(out, {CTreeChange::kAdded, path, {}, isDir});
        if (isDir && !_seed(path, true, out))
            return false;
    } else if (event.mask & IN_DELETE) {
        _emit(out, {CTreeChange::kRemoved, path, {}, isDir});
    } else if (event.mask & (IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB)) {
        _emit(out, {CTreeChange::kModified, path, {}, isDir});
    }
    return true;
}

void CTreeWatcher::CImp::run()
{
    const CUniqueFd inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    m_inotify = inotify.get();
    m_pathOfWatch.clear();
    m_pending.reset();
    m_isLimitHit = false;
    m_modifiedAt.clear();
    m_unseeded.clear();
    m_lastReseedMs.reset();
    m_isReseedDue = false;
    m_taken = 0;
    struct statx rootStat {};
    if (inotify.get() < 0 || !statNoFollow(m_root, rootStat) || !S_ISDIR(rootStat.stx_mode)) {
        _setStatus(Status::Failed);
        return;
    }
    m_devMajor = rootStat.stx_dev_major;
    m_devMinor = rootStat.stx_dev_minor;
    m_budget = m_options.budget ? m_options.budget
                                : std::make_shared<CWatchBudget>(m_options.maxWatches ? m_options.maxWatches
                                                                                      : CTreeWatcher::s_watchBudget());

    std::vector<CTreeChange> changes;
    _setStatus(Status::Seeding);
    if (!_seed(m_root, false, changes, m_options.changedSince) || m_pathOfWatch.empty()) {
        const bool isLimit = m_isLimitHit && !m_isStopAsked;
        _dropWatchesUnder(m_root);
        m_inotify = -1;
        _setStatus(m_isStopAsked ? Status::Ended : Status::Failed);
        if (isLimit)
            m_sink.onTreeLost(TreeWatchLoss::WatchLimit);
        return;
    }
    _deliver(changes); // the folders changed since the owner's last look, before it sees the watch
    _setStatus(Status::Watching);

    alignas(inotify_event) char buffer[0x10000];
    bool isRunning = true;
    while (isRunning) {
        const bool isHeld = m_isReadingHeld;
        if (isHeld) {
            std::lock_guard<std::mutex> lock(m_startMutex);
            m_isHoldSeen = true;
            m_started.notify_all();
        }
        // a held reader leaves the queue to the kernel (the inotify slot polls nothing)
        pollfd fds[3] = {{isHeld ? -1 : inotify.get(), POLLIN, 0}, {m_wakeFd.get(), POLLIN, 0},
                         {m_controlFd.get(), POLLIN, 0}};
        int timeout = -1;
        if (m_pending && !isHeld) {
            timeout = kRenamePairWaitMs; // a due re-seed follows the pairing
        } else if (m_isReseedDue) {
            const std::uint64_t due = m_lastReseedMs.value_or(0) + m_options.reseedSpacingMs;
            const std::uint64_t now = _now();
            timeout = now >= due ? 0 : int(std::min<std::uint64_t>(due - now, kReseedPollMs));
        }
        const int ready = ::poll(fds, 3, timeout);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0) {
            m_sink.onTreeLost(TreeWatchLoss::ReadFailed);
            break;
        }
        if (fds[1].revents)
            break;
        if (fds[2].revents) {
            std::uint64_t count = 0;
            while (::read(m_controlFd.get(), &count, sizeof count) < 0 && errno == EINTR) {
            }
            if (m_isOverflowAsked.exchange(false)) {
                // what the queue holds now is lost, as in a real overflow
                while (::read(inotify.get(), buffer, sizeof buffer) > 0 || errno == EINTR) {
                }
                m_pending.reset();
                changes.clear();
                m_modifiedAt.clear();
                isRunning = _handleOverflow(changes);
            }
            if (m_isLimitHit) {
                m_sink.onTreeLost(TreeWatchLoss::WatchLimit);
                break;
            }
            continue;
        }
        if (ready == 0) {
            _flushPending(changes); // the MOVED_TO never came: moved out of the tree
        } else if (fds[0].revents) {
            for (;;) {
                const ssize_t got = ::read(inotify.get(), buffer, sizeof buffer);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got < 0 && errno == EAGAIN)
                    break;
                if (got <= 0) {
                    m_sink.onTreeLost(TreeWatchLoss::ReadFailed);
                    isRunning = false;
                    break;
                }
                for (ssize_t at = 0; at < got && isRunning;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                    at += ssize_t(sizeof(inotify_event) + event->len);
                    isRunning = _handle(*event, changes);
                }
                if (!isRunning)
                    break;
            }
        }
        if (isRunning && m_isReseedDue && _now() >= m_lastReseedMs.value_or(0) + m_options.reseedSpacingMs)
            isRunning = _reseedAfterLoss(changes);
        if (m_isStopAsked)
            break;
        if (isRunning && !_retryUnseeded(changes) && !m_isStopAsked)
            m_isLimitHit = true;
        if (m_isLimitHit) {
            // a partly watched tree would drift silently: give it up entirely
            _deliver(changes);
            m_sink.onTreeLost(TreeWatchLoss::WatchLimit);
            break;
        }
        _deliver(changes);
    }
    _dropWatchesUnder(m_root);
    m_pathOfWatch.clear();
    _updateCount();
    m_inotify = -1;
    _setStatus(Status::Ended);
}

CTreeWatcher::CTreeWatcher(std::string root, ITreeWatchSink& sink, CTreeWatchOptions options)
    : m_imp(std::make_unique<CImp>(std::move(root), sink, options))
{
}

CTreeWatcher::~CTreeWatcher()
{
    stop();
}

bool CTreeWatcher::start()
{
    stop();
    CImp& imp = *m_imp;
    imp.m_wakeFd.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    imp.m_controlFd.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    imp.m_isReadingHeld = false;
    imp.m_isOverflowAsked = false;
    imp.m_isStopAsked = false;
    imp.m_overflows = 0;
    imp.m_reseeds = 0;
    if (!imp.m_wakeFd || !imp.m_controlFd) {
        imp.m_status = int(Status::Failed);
        return false;
    }
    imp.m_status = int(Status::Starting);
    imp.m_thread = std::thread([&imp] { imp.run(); });
    if (!imp.m_options.isSeedAwaited)
        return true; // seeded on the thread
    std::unique_lock<std::mutex> lock(imp.m_startMutex);
    imp.m_started.wait(lock, [&imp] {
        return imp.m_status != int(Status::Starting) && imp.m_status != int(Status::Seeding);
    });
    return imp.m_status == int(Status::Watching);
}

void CTreeWatcher::stop()
{
    CImp& imp = *m_imp;
    if (imp.m_thread.joinable()) {
        imp.askStop();
        imp.m_thread.join();
    }
    imp.m_wakeFd.reset();
    imp.m_controlFd.reset();
}

void CTreeWatcher::requestStop()
{
    if (m_imp->m_thread.joinable())
        m_imp->askStop();
}

void CTreeWatcher::holdReadingForTest(bool hold)
{
    CImp& imp = *m_imp;
    {
        std::lock_guard<std::mutex> lock(imp.m_startMutex);
        imp.m_isHoldSeen = false;
    }
    imp.m_isReadingHeld = hold;
    const std::uint64_t one = 1;
    if (!imp.m_thread.joinable() || ::write(imp.m_controlFd.get(), &one, sizeof one) < 0 || !hold)
        return;
    std::unique_lock<std::mutex> lock(imp.m_startMutex);
    imp.m_started.wait(lock, [&imp] { return imp.m_isHoldSeen || imp.m_status != int(Status::Watching); });
}

void CTreeWatcher::simulateOverflowForTest()
{
    CImp& imp = *m_imp;
    imp.m_isOverflowAsked = true;
    imp.m_isReadingHeld = false;
    const std::uint64_t one = 1;
    if (imp.m_thread.joinable() && ::write(imp.m_controlFd.get(), &one, sizeof one) < 0)
        qWarning("tree watcher of %s: cannot wake its thread", imp.m_root.c_str());
}

CTreeWatcher::Status CTreeWatcher::status() const
{
    return Status(m_imp->m_status.load());
}

std::size_t CTreeWatcher::watchCount() const
{
    return m_imp->m_watchCount;
}

const std::string& CTreeWatcher::root() const
{
    return m_imp->m_root;
}

std::uint64_t CTreeWatcher::overflowCount() const
{
    return m_imp->m_overflows;
}

std::uint64_t CTreeWatcher::reseedCount() const
{
    return m_imp->m_reseeds;
}

void CTreeWatcher::holdSeedingForTest(bool hold)
{
    CSeedGate& gate = seedGate();
    {
        std::lock_guard<std::mutex> lock(gate.mutex);
        gate.isHeld = hold;
    }
    gate.changed.notify_all();
}

int CTreeWatcher::s_heldSeedsForTest()
{
    std::lock_guard<std::mutex> lock(seedGate().mutex);
    return seedGate().waiting;
}

long CTreeWatcher::s_watchesOfThisProcess()
{
    const std::string fdinfo = "/proc/self/fdinfo";
    if (::access(fdinfo.c_str(), R_OK) != 0)
        return -1;
    long count = 0;
    for (const auto& [fd, type] : listDir(fdinfo))
        count += long(s_countInotifyWatches(readFileBytes(fdinfo + "/" + fd).value_or(std::string())));
    return count;
}

std::size_t CTreeWatcher::s_watchBudget()
{
    const std::optional<std::string> limitText = readFileBytes("/proc/sys/fs/inotify/max_user_watches");
    std::size_t limit = 0;
    if (!limitText || !s_parseCount(*limitText, limit) || limit == 0)
        return kFallbackWatchLimit / 2;
    // watches held now by this user's processes (those whose fdinfo we may read)
    std::size_t used = 0;
    const uid_t uid = ::getuid();
    for (const auto& [pid, type] : listDir("/proc")) {
        if (pid.empty() || pid[0] < '0' || pid[0] > '9')
            continue;
        struct stat st {};
        if (::stat(("/proc/" + pid).c_str(), &st) != 0 || st.st_uid != uid)
            continue;
        const std::string fdinfo = "/proc/" + pid + "/fdinfo";
        for (const auto& [fd, fdType] : listDir(fdinfo)) {
            used += s_countInotifyWatches(readFileBytes(fdinfo + "/" + fd).value_or(std::string()));
        }
    }
    return used >= limit ? 0 : (limit - used) / 2;
}
