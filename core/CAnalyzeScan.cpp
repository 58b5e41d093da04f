// The folder scan of CAnalyzeManager: path refusal, the estimate pass, the walk
// with its accounting, pause and cancel, progress and the drives overview. Runs
// on the manager's worker thread; structure changes happen under the manager's lock.
// The results taken from the scan cache instead of the disk are in CAnalyzeCache.cpp.
#include "CAnalyzeManager_p.h"

#include "CFilter.h"
#include "CCacheItem.h"
#include "CDrivesEnumeration.h"
#include "CInfoNode.h"
#include "CKVDiskCache.h"
#include "CKVUtils.h"
#include "CLinkTracker.h"
#include "KorvaneTranslationKey.h"

#include <DirIterator.h>
#include <FileRead.h>
#include <Win32Error.h>
#include <PathRules.h>
#include <Volumes.h>

#include <QtGlobal>

#include <chrono>
#include <ctime>
#include <deque>
#include <thread>

#include <time.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace NScanRules;

namespace {

using namespace std::chrono_literals;

// GetTickCount: 32-bit milliseconds of a monotonic clock, compared by unsigned difference.
std::uint32_t tickCount()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// The heartbeat of deep folders, one for the whole process (all walks share it).
std::atomic<std::uint64_t> s_heartbeatMs{0};

// Read for every entry of a walk, against a 5 s period: the coarse clock (the
// same monotonic base, a few ms of resolution) is enough and costs a fraction.
std::uint64_t monotonicMs()
{
    struct timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return std::uint64_t(now.tv_sec) * 1000u + std::uint64_t(now.tv_nsec) / 1000000u;
}

// Running totals have one writer, the walk: a relaxed load and store publishes
// the same values to readers as fetch_add, without a locked instruction per file.
template <class T>
void addBySoleWriter(CAtomicCounter<T>& counter, T delta)
{
    counter.store(counter.load() + delta);
}

template <class T>
void incrementBySoleWriter(CAtomicCounter<T>& counter)
{
    counter.store(counter.load() + T(1));
}

} // namespace

struct CAnalyzeManager::_CImp_::CScanContext {
    std::uint32_t progressDepth = 1; // folders at this depth or above count as progress items
    const CFilter* filter = nullptr; // copy of the engine's filter, never null during a walk
    std::uint32_t clusterSize = 0;
    std::function<void()> progress;  // empty for the estimate pass
    CLargestDirs* largestDirs = nullptr;
    CLargestFiles* largestFiles = nullptr;
    std::uint32_t lastYieldCount = 0;
    std::uint64_t minimalFileSize = 0;
    // One entry list per depth, reused by the sibling folders at that depth, so
    // the walk does not allocate and regrow a list for every folder. A deque:
    // adding a depth never moves the lists the folders above are still going through.
    std::deque<std::vector<CDirEntry>> entriesByDepth;
    // Files with several names count once per folder; the subtree totals of
    // the folders on the way, by depth (1: a top-level folder), so a name that
    // a folder above has counted already is taken off there again.
    CLinkTracker links;
    std::vector<CSubTotals*> totalsByDepth;

    std::vector<CDirEntry>& entriesAt(unsigned depth)
    {
        while (entriesByDepth.size() <= depth)
            entriesByDepth.emplace_back();
        return entriesByDepth[depth];
    }

    bool passesFilter(const std::string& name) const
    {
        return filter->isEmpty() || filter->findFilter(extensionOf(name));
    }
};

// Totals of one sub-folder walk. The subtree sums of a folder are added into
// its parent's when it is done; a hard-linked name may make one go below zero
// meanwhile (modulo 2^64), never at the end.
struct CAnalyzeManager::_CImp_::CSubTotals {
    std::uint64_t directSize = 0;       // every file directly in the folder, filter ignored
    std::uint64_t directSizeOnDisk = 0;
    std::uint32_t directFileCount = 0;  // every file directly in the folder
    std::uint64_t subtreeSize = 0;      // files passing the filter, at any depth
    std::uint32_t subtreeFileCount = 0;
    bool isVanished = false;            // the folder was gone when the walk came to read it
};

CAnalyzeManager::_CImp_::_CImp_(CAnalyzeManager* owner) : m_owner(owner), m_filter(std::make_unique<CFilter>())
{
}

CAnalyzeManager::_CImp_::~_CImp_() = default;

const CAnalyzeManager::CTreeNode& CAnalyzeManager::createAnalyze(const CString& path)
{
    CString copy = path;
    if (!copy.IsEmpty() && !PathRules::hasTrailingSeparator(copy.view()))
        copy += "/";
    m_imp->setCurrentPath(copy);
    {
        CSemaphoreScope scope(m_imp->m_lock);
        m_imp->m_analysedPath = copy;
    }
    try {
        m_imp->createPathAnalyze(m_imp->m_root, copy);
    } catch (const CCancelException&) {
        // a cancelled or refused scan is idle again: no stale current path
        m_imp->setCurrentPath(CString());
        throw;
    }
    return m_imp->m_root;
}

void CAnalyzeManager::_CImp_::createPathAnalyze(CTreeNode& root, const CString& path)
{
    setCurrentPath(path);
    {
        CSemaphoreScope scope(m_lock);
        m_analysedPath = path;
        m_processed = 0.0f;
        m_ownDirs.clear();
        m_ownFiles.clear();
        m_unreadFolders.clear();
        root.empty();
    }
    m_countNode.empty();

    if (m_notify)
        m_notify->onStarted();

    if (!path.IsEmpty() && (isUnderReparsePoint(path) || CVolumeTable::defaultTable()->isPseudoFileSystem(path.view()))) {
        if (m_notify)
            m_notify->onCanceled();
        throw CCancelException();
    }

    if (path.IsEmpty()) {
        createDriveAnalyze(root);
    } else {
        m_clusterSize = clusterSizeOfPath(path);
        // The new cache node is owned here until the cache takes it, so a cancelled
        // walk (which leaves by the exception) frees it.
        std::unique_ptr<CInfoNode> newCacheNode;
        CInfoNode* walkCacheNode = nullptr;
        bool isReplacing = false;
        if (m_cache) {
            newCacheNode = std::make_unique<CInfoNode>(true);
            newCacheNode->m_name = path;
            switch (_analyzeFromCache(root, path, newCacheNode.get())) {
            case ECacheOutcome::FromCalc:
            case ECacheOutcome::FromTree:
                // answered from the cache: nothing to store, the new cache node goes
                setCurrentPath(CString());
                return;
            case ECacheOutcome::WalkAndReplace:
                isReplacing = true;
                [[fallthrough]];
            case ECacheOutcome::WalkAndFill:
                walkCacheNode = newCacheNode.get();
                break;
            case ECacheOutcome::Walk:
                break;
            }
        }
        scanFolder(m_countNode, path, 0, 1, nullptr);
        const float estimate = float(std::uint32_t(m_countNode.m_folderCount));
        m_estimate = estimate < 1.0f ? 1.0f : estimate;
        scanFolder(root, path, 0, -1, walkCacheNode);
        if (m_cache) {
            CCacheCalc calc;
            storeCalc(calc);
            m_cache->setCalc(calc);
            // what this walk could not read replaces what the cache knew below it
            CKVDiskCache::CUnreadFolders unread;
            {
                CSemaphoreScope scope(m_lock);
                for (const CUnreadFolder& folder : m_unreadFolders)
                    if (!CAnalyzeManager::s_isVanishedError(folder.m_error))
                        unread.emplace(folder.m_path, folder.m_error);
            }
            m_cache->setUnreadFolders(path, unread);
        }
        {
            // before the tree goes to the cache: the cache may delete it at once
            // (a covering item) or hand it on, and readers of the temporary cache
            // must never see it then
            CSemaphoreScope scope(m_lock);
            m_temporaryCache = nullptr;
        }
        if (walkCacheNode) {
            newCacheNode->m_attributes = CInfoNode::kPackedDirectory;
            newCacheNode->m_name = path;
            auto item = std::make_unique<CCacheItem>(std::move(newCacheNode), std::int64_t(std::time(nullptr)));
            if (isReplacing)
                m_cache->mergeItem(std::move(item), true); // into the stale tree, in place of what it held
            else
                m_cache->addItem(std::move(item));
        }
    }
    setCurrentPath(CString());
}

bool CAnalyzeManager::_CImp_::isUnderReparsePoint(const CString& path)
{
    // A symbolic link among the path and its parents; mount points are fine.
    for (CString current = path; !current.IsEmpty(); current = CKVUtils::getParentPath(current)) {
        CString probe = current;
        CKVUtils::removeBackslash(probe);
        struct stat info {};
        if (::lstat(probe, &info) == 0 && S_ISLNK(info.st_mode))
            return true;
    }
    return false;
}

std::uint32_t CAnalyzeManager::_CImp_::clusterSizeOfPath(const CString& path)
{
    return CVolumeTable::defaultTable()->clusterSizeOfPath(path.view());
}

void CAnalyzeManager::_CImp_::scanFolder(CTreeNode& node, const CString& path, int minDepth, int maxDepth,
                                         CInfoNode* cacheNode)
{
    if (maxDepth >= 0 && minDepth > maxDepth)
        return;
    setCurrentPath(path);
    {
        CSemaphoreScope scope(m_lock);
        node.empty();
    }
    if (maxDepth > 0) {
        std::uint32_t count = 0;
        _countFolders(count, withSeparator(path.str()), 0);
        node.m_folderCount = count;
        return;
    }

    const CFilter filter = *m_filter;
    CScanContext context;
    context.filter = &filter;
    context.clusterSize = m_clusterSize;
    context.progress = [this] { notifyProgress(); };
    context.largestDirs = &shownDirs();
    context.largestFiles = &shownFiles();
    context.minimalFileSize = m_minimalFileSize;
    node.m_folderCount = 0;
    if (_scanFolder(node, withSeparator(path.str()), cacheNode, context)) {
        if (m_notify)
            m_notify->onCanceled();
        {
            CSemaphoreScope scope(m_lock);
            m_temporaryCache = nullptr;
        }
        throw CCancelException();
    }
}

void CAnalyzeManager::_CImp_::_countFolders(std::uint32_t& counter, const std::string& folder, unsigned depth)
{
    if (depth > 1)
        return;
    std::vector<CDirEntry> entries;
    CDirReader::readAll(folder, entries); // closed before descending
    for (const CDirEntry& entry : entries) {
        if (!entry.isDirectory())
            continue;
        ++counter;
        if (!entry.isReparsePoint())
            _countFolders(counter, folder + entry.name + "/", depth + 1);
    }
}

bool CAnalyzeManager::_CImp_::_scanFolder(CTreeNode& root, const std::string& folder, CInfoNode* cacheNode,
                                          CScanContext& context)
{
    m_processed = 0.0f;
    // The whole folder is read before anything below it is opened; its
    // descriptor stays open for the folders below, which are opened relative
    // to it (a walk holds one descriptor per depth, and no path is too long).
    std::vector<CDirEntry> entries;
    std::uint32_t error = 0;
    CUniqueFd folderFd;
    if (!CDirReader::readAllAt(AT_FDCWD, folder, entries, &error, &folderFd))
        _noteUnread(folder, error);

    struct CChild {
        CTreeNode* node;
        bool isReparsePoint;
        CInfoNode* cacheChild;
        std::string name;
    };
    std::vector<CChild> children;

    CSemaphoreScope scope(m_lock);
    if (cacheNode) {
        const CString name = cacheNode->m_name; // cleared contents, same folder
        cacheNode->clear();
        cacheNode->m_name = name;
        cacheNode->enableChildren(true);
    }
    context.links.enterFolder(0);
    for (const CDirEntry& entry : entries) {
        const std::string fullPath = folder + entry.name;
        CTreeNode* child = nullptr;
        if (entry.isDirectory()) {
            auto node = std::make_unique<CTreeNode>();
            node->m_name = CString(fullPath);
            node->m_facts = factsOf(entry);
            child = node.get();
            root.addChild(std::move(node));
            children.push_back({child, entry.isReparsePoint(), nullptr, entry.name});
            ++root.m_folderCount;
            if (cacheNode)
                ++cacheNode->m_folderCount;
        }

        scope.give();
        m_processed += 1.0f;
        if (_checkPauseCancel(std::uint32_t(root.m_fileCount) + std::uint32_t(root.m_folderCount), context))
            return true;
        scope.take();

        if (cacheNode && CInfoNode::s_keepsNode(entry, context.minimalFileSize)) {
            CInfoNode* cacheChild = cacheNode->addChildFromFindData(
                entry, entry.isCompressed() ? entry.allocatedBytes : 0, CString(fullPath), context.clusterSize);
            if (child)
                children.back().cacheChild = cacheChild;
        }
        if (child)
            continue;

        const std::uint64_t onDisk = sizeOnDisk(entry, context.clusterSize);
        if (cacheNode) {
            cacheNode->m_size += entry.sizeBytes;
            cacheNode->m_sizeOnDisk += onDisk;
            ++cacheNode->m_fileCount;
        }
        if (!context.passesFilter(entry.name))
            continue;
        // every name is an entry with the file's size; its bytes count once
        if (entry.linkCount < 2 || context.links.firstUncounted(entry.device, entry.inode, 0) == 0) {
            root.m_size += entry.sizeBytes;
            root.m_sizeOnDisk += onDisk;
        }
        ++root.m_fileCount;
        root.m_files.push_back(CFileItem{CString(entry.name), onDisk, entry.sizeBytes, factsOf(entry)});
        if (entry.sizeBytes > context.minimalFileSize && context.largestFiles->admits(entry.sizeBytes))
            context.largestFiles->add(CString(fullPath), entry.sizeBytes);
    }
    scope.give();
    context.progress();

    // a cancel seen once stays seen: the flag may be cleared again (a pause that
    // ended), and a walk that left folders unread must never report success
    bool isCancelled = isCancelRequested();
    for (const CChild& child : children) {
        if (isCancelled ||
            _checkPauseCancel(std::uint32_t(root.m_fileCount) + std::uint32_t(root.m_folderCount), context)) {
            isCancelled = true;
            break;
        }
        CSubTotals totals;
        const std::string childPath = child.node->m_name.str() + "/";
        if (!child.isReparsePoint &&
            _scanSubFolder(childPath, folderFd ? folderFd.get() : AT_FDCWD, folderFd ? folder.size() : 0, 1,
                           *child.node, child.cacheChild, totals, root, context))
            return true;
        if (child.cacheChild && totals.isVanished) {
            // never stored as an empty folder: the cache's owner reads it again
            CSemaphoreScope cacheScope(m_lock);
            cacheNode->detachChild(child.cacheChild); // deleted here
        } else if (child.cacheChild) {
            // the cache tree is read by other threads under the lock (getLDF)
            CSemaphoreScope cacheScope(m_lock);
            child.cacheChild->m_size = totals.directSize;
            child.cacheChild->m_sizeOnDisk = totals.directSizeOnDisk;
            child.cacheChild->m_fileCount = totals.directFileCount;
        }
        const std::uint64_t size = child.node->m_size;
        if (context.largestDirs->admits(size)) {
            CSemaphoreScope listScope(m_lock);
            context.largestDirs->addCopy(*child.node, size);
        }
    }
    return isCancelled || isCancelRequested();
}

bool CAnalyzeManager::_CImp_::_noteUnread(const std::string& folder, std::uint32_t error)
{
    if (error == ERROR_FILENAME_EXCED_RANGE)
        qWarning("scan: %.200s...: error 206 (name too long); the folder is not read", folder.c_str());
    CSemaphoreScope scope(m_lock);
    m_unreadFolders.push_back({CString(folder), error});
    return CAnalyzeManager::s_isVanishedError(error);
}

bool CAnalyzeManager::_CImp_::_scanSubFolder(const std::string& folder, int anchorFd, std::size_t anchorLength,
                                             unsigned depth, CAnalyzeItem& topItem, CInfoNode* cacheNode,
                                             CSubTotals& totals, CTreeNode& root, CScanContext& context)
{
    // The walk goes down by descriptors: a folder is opened relative to an
    // anchor above it, and becomes an anchor itself (its descriptor held while
    // the walk is below it) once the way from the last one grows long. So any
    // depth is read, and a deep chain of short names holds few descriptors.
    constexpr std::size_t kAnchorBytes = 2048;
    std::vector<CDirEntry>& entries = context.entriesAt(depth);
    std::uint32_t error = 0;
    std::string relative = folder.substr(anchorLength);
    while (relative.size() > 1 && relative.back() == '/')
        relative.pop_back();
    const bool isAnchor = anchorFd != AT_FDCWD && relative.size() >= kAnchorBytes;
    CUniqueFd folderFd;
    bool isRead = CDirReader::readAllAt(anchorFd, relative, entries, &error, isAnchor ? &folderFd : nullptr);
    if (!isRead && error == ERROR_TOO_MANY_OPEN_FILES && anchorFd != AT_FDCWD) {
        // out of descriptors: by its whole path (opened in pieces when long)
        isRead = CDirReader::readAll(folder, entries, &error);
    }
    if (!isRead) {
        totals.isVanished = _noteUnread(folder, error);
        return false;
    }
    if (folderFd) {
        anchorFd = folderFd.get();
        anchorLength = folder.size();
    }
    context.links.enterFolder(depth);
    context.totalsByDepth.resize(depth + 1);
    context.totalsByDepth[depth] = &totals;

    for (const CDirEntry& entry : entries) {
        if (isCancelRequested())
            return true;
        if (entry.isDirectory() && depth <= context.progressDepth) {
            m_processed += 1.0f;
            context.progress();
        } else {
            _heartbeat(context);
        }
        if (_checkPauseCancel(std::uint32_t(root.m_fileCount) + std::uint32_t(root.m_folderCount), context))
            return true;

        // the full path is built only where it is kept: most files enter no list
        auto fullPath = [&] { return folder + entry.name; };
        CInfoNode* cacheChild = nullptr;
        if (cacheNode && CInfoNode::s_keepsNode(entry, context.minimalFileSize)) {
            CSemaphoreScope scope(m_lock);
            cacheChild = cacheNode->addChildFromFindData(entry, entry.isCompressed() ? entry.allocatedBytes : 0,
                                                         CString(fullPath()), context.clusterSize);
        }

        if (entry.isDirectory()) {
            incrementBySoleWriter(root.m_folderCount);
            incrementBySoleWriter(topItem.m_folderCount);
            CSubTotals sub;
            const std::string childPath = fullPath() + "/";
            if (!entry.isReparsePoint() &&
                _scanSubFolder(childPath, anchorFd, anchorLength, depth + 1, topItem, cacheChild, sub, root, context))
                return true;
            if (cacheChild && sub.isVanished) {
                CSemaphoreScope scope(m_lock);
                cacheNode->detachChild(cacheChild); // deleted here
            } else if (cacheChild) {
                // once per folder, under the lock: the cache tree has readers (getLDF)
                CSemaphoreScope scope(m_lock);
                cacheChild->m_size = sub.directSize;
                cacheChild->m_sizeOnDisk = sub.directSizeOnDisk;
                cacheChild->m_fileCount = sub.directFileCount;
            }
            totals.subtreeSize += sub.subtreeSize;
            totals.subtreeFileCount += sub.subtreeFileCount;
            if (context.largestDirs->admits(sub.subtreeSize)) {
                auto node = std::make_unique<CTreeNode>();
                node->m_size = sub.subtreeSize;
                node->m_fileCount = sub.subtreeFileCount;
                node->m_name = CString(fullPath());
                CSemaphoreScope scope(m_lock);
                context.largestDirs->add(context.largestDirs->adopt(std::move(node)), sub.subtreeSize);
            }
            continue;
        }

        const std::uint64_t onDisk = sizeOnDisk(entry, context.clusterSize);
        totals.directSize += entry.sizeBytes;
        totals.directSizeOnDisk += onDisk;
        ++totals.directFileCount; // written to the cache node when the folder is done
        if (!context.passesFilter(entry.name))
            continue;
        // a file with several names: only the folders that have not counted it
        // yet (from depth `fresh` down to this one) add its bytes
        const unsigned fresh =
            entry.linkCount < 2 ? 0 : context.links.firstUncounted(entry.device, entry.inode, depth);
        incrementBySoleWriter(topItem.m_fileCount);
        incrementBySoleWriter(root.m_fileCount);
        ++totals.subtreeFileCount;
        if (fresh <= 1) {
            addBySoleWriter(topItem.m_size, entry.sizeBytes);
            addBySoleWriter(topItem.m_sizeOnDisk, onDisk);
        }
        if (fresh == 0) {
            addBySoleWriter(root.m_size, entry.sizeBytes);
            addBySoleWriter(root.m_sizeOnDisk, onDisk);
        }
        if (fresh <= depth) {
            totals.subtreeSize += entry.sizeBytes;
            // the folder above `fresh` gets it again through the sub-folder sums
            if (fresh >= 2)
                context.totalsByDepth[fresh - 1]->subtreeSize -= entry.sizeBytes;
        }
        if (context.largestFiles->admits(entry.sizeBytes)) {
            CSemaphoreScope scope(m_lock);
            context.largestFiles->add(CString(fullPath()), entry.sizeBytes);
        }
    }
    return false;
}

bool CAnalyzeManager::_CImp_::_checkPauseCancel(std::uint32_t count, CScanContext& context)
{
    for (;;) {
        if (isCancelRequested())
            return true;
        if (isPauseRequested()) {
            std::this_thread::sleep_for(10ms); // a paused walk waits in steps of 10 ms
            context.lastYieldCount = count;
            continue;
        }
        if (count > context.lastYieldCount + 100) {
            // A running walk gives way after every further 100 items. It runs
            // below normal priority and hands its lock to a waiting reader after
            // every entry, so the user-interface thread and the drive watchers
            // keep running beside it; a yield is all it takes. (A 10 ms sleep
            // here made a walk of 100,000 files take ten seconds instead of half
            // of one.)
            std::this_thread::yield();
            context.lastYieldCount = count;
        }
        return false;
    }
}

void CAnalyzeManager::_CImp_::_heartbeat(CScanContext& context)
{
    const std::uint64_t now = monotonicMs();
    if (float(now - s_heartbeatMs.load()) / 1000.0f > 5.0f) {
        s_heartbeatMs = now;
        if (context.progress)
            context.progress();
    }
}

void CAnalyzeManager::_CImp_::notifyProgress()
{
    const std::uint32_t now = tickCount();
    if (std::uint32_t(now - m_lastProgressTime) > 20) {
        if (m_notify)
            m_notify->onProgress(m_owner->getProgress());
        m_lastProgressTime = now;
    }
}

void CAnalyzeManager::_CImp_::createDriveAnalyze(CTreeNode& root)
{
    CSemaphoreScope scope(m_lock);
    root.empty();
    CVolumeInfoLst drives;
    if (!m_volumes) {
        // the process-wide drive list, so the overview shows the drives the
        // all-drives scan and the drive pages show (floppy drives left out)
        CDrivesEnumeration list;
        CEnumAllDrives().fillDrivesEnumerator(list);
        for (int i = 0; i < list.getCount(); ++i) {
            const CDriveInfo& drive = list.getDrive(unsigned(i));
            const std::uint64_t used =
                drive.m_totalBytes > drive.m_freeBytes ? drive.m_totalBytes - drive.m_freeBytes : 0;
            drives.push_back({drive.m_displayName, used});
        }
    }
    const CVolumeInfoLst& source = m_volumes ? *m_volumes : drives;
    if (source.empty())
        return;
    root.m_size = 0;
    root.m_name = m_owner->translate(KORVANE_KEY("ID_NAME_DRIVES"));
    for (const CVolumeInfoEntry& entry : source) {
        auto child = std::make_unique<CTreeNode>();
        child->m_size = entry.m_usedSize;
        child->m_folderCount = 1;
        child->m_name = entry.m_name;
        root.addChild(std::move(child));
        root.m_size += entry.m_usedSize;
    }
    calcPercentage(root, root.m_size);
    root.m_folderCount = std::uint32_t(source.size());
    root.m_share = double(std::uint64_t(root.m_size));
    if (m_cache) {
        const std::uint32_t items = m_cache->getItemCount();
        for (std::uint32_t i = 0; i < items; ++i) {
            CCacheItem* item = m_cache->getItem(i);
            if (!item || !item->getNode())
                continue;
            std::uint64_t size = 0, sizeOnDisk = 0;
            std::uint32_t fileCount = 0;
            collectLargest(*item->getNode(), shownFiles(), shownDirs(), size, sizeOnDisk, m_filter.get(), fileCount,
                           m_minimalFileSize != 0);
        }
    }
}

void CAnalyzeManager::_CImp_::collectLargest(const CInfoNode& node, CLargestFiles& files, CLargestDirs& folders,
                                             std::uint64_t& size, std::uint64_t& sizeOnDisk, const CFilter* filter,
                                             std::uint32_t& fileCount, bool cachedSums, bool readsDisk,
                                             CLinkedFiles* links)
{
    CLinkedFiles ownLinks;
    CLinkedFiles& linked = links ? *links : ownLinks; // the subtree's files with several names
    size = cachedSums ? node.m_size : 0;
    sizeOnDisk = cachedSums ? node.m_sizeOnDisk : 0;
    fileCount = cachedSums ? node.m_fileCount : 0;
    const auto passes = [filter](const std::string& name) {
        return !filter || filter->isEmpty() || filter->findFilter(extensionOf(name));
    };
    bool isFromDisk = false;
    if (readsDisk && !cachedSums && node.isDirectory()) {
        std::uint32_t fileNodes = 0;
        if (node.m_children)
            for (const CInfoNode* child : *node.m_children)
                fileNodes += child->isDirectory() ? 0 : 1;
        // files kept only in the sums (or a folder the walk has not summed yet):
        // the cache cannot tell which of them pass the filter, the disk can
        if (fileNodes != node.m_fileCount || node.m_fileCount == 0) {
            const CString path = node.getPath();
            const std::string folder = withSeparator(path.str());
            std::vector<CDirEntry> entries;
            if (CDirReader::readAll(folder, entries)) {
                isFromDisk = true;
                const std::uint32_t cluster = clusterSizeOfPath(path);
                for (const CDirEntry& entry : entries) {
                    if (entry.isDirectory() || !passes(entry.name))
                        continue;
                    const std::uint64_t onDisk = NScanRules::sizeOnDisk(entry, cluster);
                    size += entry.sizeBytes;
                    sizeOnDisk += onDisk;
                    linked.addName(entry, onDisk, size, sizeOnDisk);
                    ++fileCount;
                    if (files.admits(entry.sizeBytes))
                        files.add(CString(folder + entry.name), entry.sizeBytes);
                }
            }
        }
    }
    if (!node.m_children)
        return;
    for (const CInfoNode* child : *node.m_children) {
        if (child->isDirectory()) {
            std::uint64_t childSize = 0, childOnDisk = 0;
            std::uint32_t childFiles = 0;
            CLinkedFiles childLinks;
            collectLargest(*child, files, folders, childSize, childOnDisk, filter, childFiles, cachedSums, readsDisk,
                           &childLinks);
            size += childSize;
            sizeOnDisk += childOnDisk;
            linked.addFolder(std::move(childLinks), size, sizeOnDisk);
            fileCount += childFiles;
            if (folders.admits(childSize)) {
                auto folder = std::make_unique<CTreeNode>();
                folder->m_size = childSize;
                folder->m_sizeOnDisk = childOnDisk;
                folder->m_fileCount = childFiles;
                folder->m_folderCount = child->m_folderCount;
                folder->m_name = child->getPath();
                folders.add(folders.adopt(std::move(folder)), childSize);
            }
            continue;
        }
        if (cachedSums)
            linked.addName(*child, size, sizeOnDisk); // the folder's own sums hold every name
        if (isFromDisk || !passes(child->m_name.str()))
            continue;
        if (files.admits(child->m_size))
            files.add(child->getPath(), child->m_size);
        if (!cachedSums) {
            size += child->m_size;
            sizeOnDisk += child->m_sizeOnDisk;
            linked.addName(*child, size, sizeOnDisk);
            ++fileCount;
        }
    }
}

void CAnalyzeManager::_CImp_::setCurrentPath(const CString& path)
{
    CSemaphoreScope scope(m_lock);
    m_currentPath = path;
}

CString CAnalyzeManager::_CImp_::getCurrentPath() const
{
    CSemaphoreScope scope(m_lock);
    return m_currentPath;
}

void CAnalyzeManager::_CImp_::applyLargestListFrom(_CImp_* other)
{
    m_shownFiles = other ? &other->m_ownFiles : nullptr;
    m_shownDirs = other ? &other->m_ownDirs : nullptr;
}
