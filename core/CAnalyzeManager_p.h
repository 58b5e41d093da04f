// CAnalyzeManager::_CImp_: the engine of one analysis (its state, the folder
// walk, the drives overview). Private to Basalon; the walk runs on the manager's
// worker thread, the readers take m_lock.
#pragma once

#include "CAnalyzeManager.h"

#include "CCacheCalc.h"
#include "CLinkedFiles.h"
#include "CInfoNode.h"

#include <DirIterator.h>
#include <PathRules.h>
#include <Sync.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

class CCacheItem;
class CFilter;

// Size and name rules shared by the walk and the builds from the scan cache.
namespace NScanRules {

// The value unchanged when unit is 0 or divides it, else the next multiple above.
inline std::uint64_t roundUpToMultiple(std::uint64_t value, std::uint64_t unit)
{
    if (unit == 0 || value % unit == 0)
        return value;
    return (value / unit + 1) * unit;
}

// The size on disk: allocated bytes for compressed (or sparse) files, else the
// size, rounded up to whole clusters.
inline std::uint64_t sizeOnDisk(const CDirEntry& entry, std::uint32_t clusterSize)
{
    return roundUpToMultiple(entry.isCompressed() ? entry.allocatedBytes : entry.sizeBytes, clusterSize);
}

// The name from its last "." on, the dot included; empty without a dot.
inline CString extensionOf(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? CString() : CString(name.substr(dot));
}

// What a walk knows of an entry besides its sizes.
inline CAnalyzeManager::CEntryFacts factsOf(const CDirEntry& entry)
{
    return CAnalyzeManager::CEntryFacts{entry.attributes, entry.writeTime, entry.creationTime};
}

// What a cache tree knows of one: its folder and reparse bits (it keeps no times).
inline CAnalyzeManager::CEntryFacts factsOf(const CInfoNode& node)
{
    std::uint32_t attributes = 0;
    if (node.m_attributes & CInfoNode::kPackedDirectory)
        attributes |= kFileAttributeDirectory;
    if (node.m_attributes & CInfoNode::kPackedReparsePoint)
        attributes |= kFileAttributeReparsePoint;
    if (node.m_attributes & CInfoNode::kPackedHidden)
        attributes |= kFileAttributeHidden;
    return CAnalyzeManager::CEntryFacts{attributes ? attributes : kFileAttributeNormal, 0, 0};
}

inline std::string withSeparator(std::string path)
{
    PathRules::addTrailingSeparator(path);
    return path;
}

} // namespace NScanRules

// The lock of a manager or a thread: a binary semaphore (not re-entrant; any
// thread may release it; an extra release is ignored) that serves its takers in
// the order they came. The walk lets go of it after every entry and takes it
// again at once; a reader waiting meanwhile (the user-interface thread's
// refresh) is served first instead of losing every race to the walk.
class CBinarySemaphore {
public:
    void acquire()
    {
        std::unique_lock lock(m_mutex);
        const std::uint64_t ticket = m_nextTicket++;
        if (ticket != m_serving || m_isHeld) {
            ++m_waiting;
            m_turn.wait(lock, [&] { return ticket == m_serving && !m_isHeld; });
            --m_waiting;
        }
        m_isHeld = true;
    }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_isHeld)
                return;
            m_isHeld = false;
            ++m_serving;
            if (m_waiting == 0)
                return;
        }
        m_turn.notify_all(); // each waiter holds its own ticket; only the next one goes on
    }
    // Takers blocked in acquire (tests wait on it).
    int waitingCount() const
    {
        std::lock_guard lock(m_mutex);
        return m_waiting;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_turn;
    std::uint64_t m_nextTicket = 0; // the ticket the next taker gets
    std::uint64_t m_serving = 0;    // the ticket whose turn it is
    int m_waiting = 0;
    bool m_isHeld = false;
};

// Holds the semaphore for a scope and can let it go and take it again in between.
class CSemaphoreScope {
public:
    explicit CSemaphoreScope(CBinarySemaphore& lock) : m_lock(lock) { take(); }
    ~CSemaphoreScope()
    {
        if (m_held)
            m_lock.release();
    }
    CSemaphoreScope(const CSemaphoreScope&) = delete;
    CSemaphoreScope& operator=(const CSemaphoreScope&) = delete;
    void take()
    {
        m_lock.acquire();
        m_held = true;
    }
    void give()
    {
        m_held = false;
        m_lock.release();
    }

private:
    CBinarySemaphore& m_lock;
    bool m_held = false;
};

class CAnalyzeManager::_CImp_ {
public:
    explicit _CImp_(CAnalyzeManager* owner);
    virtual ~_CImp_();

    void createPathAnalyze(CTreeNode& root, const CString& path);
    // Walks (maxDepth < 0) or estimates (maxDepth > 0) path into node; throws
    // CCancelException when the walk was cancelled.
    void scanFolder(CTreeNode& node, const CString& path, int minDepth, int maxDepth, CInfoNode* cacheNode);
    bool isCancelRequested() const { return m_cancel && m_cancel->load(); }
    bool isPauseRequested() const { return m_pause && m_pause->load(); }
    void createDriveAnalyze(CTreeNode& root);
    void setCurrentPath(const CString& path);
    CString getCurrentPath() const;
    void notifyProgress();
    void applyLargestListFrom(_CImp_* other);
    // Adds the largest files and folders of a cache tree to the lists; returns the
    // subtree's totals. With cachedSums the folders' own sums (small files
    // included) count, else only the file nodes passing the filter.
    // With readsDisk (a filter, and a cache that keeps only the sums of small
    // files), a folder whose files the cache does not all know (or may not know
    // yet: a walk still fills it) has its direct files read from disk instead.
    // A file with several names counts once in each folder's totals; links,
    // when given, receives the subtree's such files.
    static void collectLargest(const CInfoNode& node, CLargestFiles& files, CLargestDirs& folders,
                               std::uint64_t& size, std::uint64_t& sizeOnDisk, const CFilter* filter,
                               std::uint32_t& fileCount, bool cachedSums, bool readsDisk = false,
                               CLinkedFiles* links = nullptr);

    // ---- results from the scan cache (CAnalyzeCache.cpp). The builders run with
    // this manager's lock and then the cache's lock held by the caller for their
    // whole run (lock order: manager, then cache): the trees and stored results
    // they read are only safe while the cache's lock is held.
    // From a stored result; the root's files from item's node of the folder.
    void createCalcAnalyze(CTreeNode& root, const CCacheCalc& calc, CCacheItem* item);
    void createCacheAnalyze(CTreeNode& root, const CInfoNode& node) { _createCacheAnalyze(root, node); }
    // From a cached folder tree, without walking the disk (but for the root's
    // own files when the cache keeps only their sums).
    void _createCacheAnalyze(CTreeNode& root, const CInfoNode& node);
    // Totals of a cached sub-folder; item (the top-level child) collects the
    // folder count, links the subtree's files with several names (counted once).
    void _sumCacheFolder(CTreeNode& item, const CInfoNode& folder, std::uint64_t& size, std::uint64_t& sizeOnDisk,
                         std::uint32_t& fileCount, CLinkedFiles& links);
    // Fills calc from the current result (takes this manager's lock).
    void storeCalc(CCacheCalc& calc);
    // Appends the folder's files, read from disk (no filter, no totals).
    void addFolderFiles(CTreeNode& node, const CString& path);
    // Whether a stored result was computed with the same file kinds as filter.
    static bool sameFilterSet(const CFilter* filter, const CCacheCalc::CFilterMap& stored);
    // Whether every file below node has a node of its own (none is kept only in
    // a folder's sums), so a file-kind filter can be applied to the cached tree.
    static bool _cacheKnowsEveryFile(const CInfoNode& node);
    // Folders' own sums stand for their files: only when the cache drops small
    // files and no filter must see each file.
    bool _usesCachedSums() const;

    static bool isUnderReparsePoint(const CString& path);
    static std::uint32_t clusterSizeOfPath(const CString& path);

    CLargestFiles& shownFiles() { return m_shownFiles ? *m_shownFiles : m_ownFiles; }
    CLargestDirs& shownDirs() { return m_shownDirs ? *m_shownDirs : m_ownDirs; }
    const CLargestFiles& shownFiles() const { return m_shownFiles ? *m_shownFiles : m_ownFiles; }
    const CLargestDirs& shownDirs() const { return m_shownDirs ? *m_shownDirs : m_ownDirs; }

    CLargestFiles m_ownFiles;
    CLargestFiles* m_shownFiles = nullptr; // null: the own list; else another manager's own list
    CLargestDirs m_ownDirs;
    CLargestDirs* m_shownDirs = nullptr;
    CAnalyzeManager* m_owner;
    std::uint64_t m_smallFileSize = 102400; // recorded only; the scan does not read it
    const std::atomic<bool>* m_cancel = nullptr;
    const std::atomic<bool>* m_pause = nullptr;
    CAtomicCounter<float> m_processed{0.0f}; // read by getProgress on other threads
    CAtomicCounter<float> m_estimate{1.0f};
    INotify* m_notify = nullptr;
    std::uint32_t m_clusterSize = 0;
    std::unique_ptr<CFilter> m_filter; // empty: every file counts
    CKVDiskCache* m_cache = nullptr;   // not owned
    CString m_analysedPath;
    CTreeNode m_root;
    CInfoNode* m_temporaryCache = nullptr; // the cache tree the running walk fills
    std::uint64_t m_minimalFileSize = 0;
    std::unique_ptr<CVolumeInfoLst> m_volumes;
    CString m_currentPath;
    mutable CBinarySemaphore m_lock;
    CTreeNode m_countNode; // scratch node of the estimate pass
    std::vector<CUnreadFolder> m_unreadFolders; // of the last walk; under m_lock
    std::uint32_t m_lastProgressTime = 0; // 32-bit milliseconds, unsigned differences

private:
    // WalkAndReplace: the path lies in a stale tree (its changes are not seen);
    // walked like WalkAndFill, and what was read takes its place in that tree.
    enum class ECacheOutcome { FromCalc, FromTree, Walk, WalkAndFill, WalkAndReplace };
    // Consults the scan cache for path and builds the result when it can;
    // otherwise says how to walk (WalkAndFill: newCacheNode is the temporary cache).
    ECacheOutcome _analyzeFromCache(CTreeNode& root, const CString& path, CInfoNode* newCacheNode);
    // The cache's unreadable folders at or below path become the last walk's
    // (this manager's lock and the cache's held).
    void _takeUnreadFromCache(const CString& path);
    struct CScanContext;
    struct CSubTotals;
    bool _scanFolder(CTreeNode& root, const std::string& folder, CInfoNode* cacheNode, CScanContext& context);
    // folder: the full path (with "/"); it is opened relative to the descriptor
    // of the folder whose path is folder's first anchorLength bytes (AT_FDCWD
    // and 0: by the full path), so no path the walk builds is opened whole.
    bool _scanSubFolder(const std::string& folder, int anchorFd, std::size_t anchorLength, unsigned depth,
                        CAnalyzeItem& topItem, CInfoNode* cacheNode, CSubTotals& totals, CTreeNode& root,
                        CScanContext& context);
    // Notes a folder that could not be read; true when it vanished meanwhile.
    bool _noteUnread(const std::string& folder, std::uint32_t error);
    static void _countFolders(std::uint32_t& counter, const std::string& folder, unsigned depth);
    bool _checkPauseCancel(std::uint32_t count, CScanContext& context);
    static void _heartbeat(CScanContext& context);
};
