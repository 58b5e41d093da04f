// Analysis results from the scan cache: a stored result or a cached folder tree
// stands in for the disk walk, and a walk leaves its result in the cache. Runs on
// the manager's worker thread, under the manager's lock and then the cache's.
//
// Choices made for this system:
// - A result built from the cache with a file-kind filter counts only files that
//   pass it. When the cache keeps some files only in their folder's sums (below
//   its minimal file size) it cannot tell which of them pass, so the folder is
//   walked on disk instead; with a filter the cached sums are never used.
// - The files of a root built from a stored result take their cached size on
//   disk (which follows the allocated bytes of compressed and sparse files, as
//   the walk does), not their size rounded up to clusters.
#include "CAnalyzeManager_p.h"

#include "CCacheCalc.h"
#include "CCacheItem.h"
#include "CFilter.h"
#include "CInfoNode.h"
#include "CKVDiskCache.h"

#include <Prefetch.h>

#include <vector>

using namespace NScanRules;

namespace {

// Holds a scan cache's lock for a scope (the cache's own lockUnlock).
class CCacheLockScope {
public:
    explicit CCacheLockScope(CKVDiskCache& cache) : m_cache(cache) { m_cache.lockUnlock(true); }
    ~CCacheLockScope() { m_cache.lockUnlock(false); }
    CCacheLockScope(const CCacheLockScope&) = delete;
    CCacheLockScope& operator=(const CCacheLockScope&) = delete;

private:
    CKVDiskCache& m_cache;
};

CCacheCalc::CInfo infoOf(const CAnalyzeManager::CAnalyzeItem& item)
{
    CCacheCalc::CInfo info;
    info.m_name = item.m_name;
    info.m_size = item.m_size;
    info.m_sizeOnDisk = item.m_sizeOnDisk;
    info.m_share = item.m_share;
    info.m_folderCount = item.m_folderCount;
    info.m_fileCount = item.m_fileCount;
    return info;
}

// A node with the fields of a stored entry; shares travel in single precision.
void fillFromInfo(CAnalyzeManager::CAnalyzeItem& item, const CCacheCalc::CInfo& info)
{
    item.m_size = info.m_size;
    item.m_sizeOnDisk = info.m_sizeOnDisk;
    item.m_name = info.m_name;
    item.m_share = double(float(info.m_share));
    item.m_folderCount = info.m_folderCount;
    item.m_fileCount = info.m_fileCount;
}

// The path of a child of the folder at folderPath (CInfoNode::getPath's form
// without walking up the tree for every child).
CString childPath(const std::string& folderPath, const CInfoNode& child)
{
    return CString(PathRules::joinPath(folderPath, child.m_name.view()));
}

// A long folder's children are far apart in memory: the node a few steps
// ahead, and the name of the one a little nearer, are fetched while the
// current one is copied.
void prefetchAhead(const CInfoNode::CChildList& children, std::size_t i)
{
    constexpr std::size_t kNodeAhead = 16, kNameAhead = 8;
    if (i + kNodeAhead < children.size())
        prefetchForRead(children[i + kNodeAhead]);
    if (i + kNameAhead < children.size())
        prefetchForRead(children[i + kNameAhead]->m_name.GetString());
}

bool passes(const CFilter& filter, const CInfoNode& file)
{
    // the extension of the last name component: a dot in a folder name is none
    return filter.isEmpty() || filter.findFilter(extensionOf(file.m_name.str()));
}

} // namespace

CAnalyzeManager::_CImp_::ECacheOutcome CAnalyzeManager::_CImp_::_analyzeFromCache(CTreeNode& root,
                                                                                   const CString& path,
                                                                                   CInfoNode* newCacheNode)
{
    CSemaphoreScope scope(m_lock);
    CCacheLockScope cacheScope(*m_cache);
    // the covering item is on path's own volume (the cache's rule)
    CCacheItem* item = m_cache->_findItem(path, false);
    if (!item) {
        m_temporaryCache = newCacheNode;
        return ECacheOutcome::WalkAndFill;
    }
    if (m_cache->_isStale(item, false)) {
        // never served as current: read from disk, and the tree learns it
        m_temporaryCache = newCacheNode;
        return ECacheOutcome::WalkAndReplace;
    }
    if (const CCacheCalc* calc = m_cache->_getCalc(path, false);
        calc && sameFilterSet(m_filter.get(), calc->m_filterMap)) {
        createCalcAnalyze(root, *calc, item);
        _takeUnreadFromCache(path);
        return ECacheOutcome::FromCalc;
    }
    const CInfoNode* node = m_cache->_findNode(item, path, false);
    if (node && node->isDirectory() && node->hasChildList() &&
        (m_filter->isEmpty() || _cacheKnowsEveryFile(*node))) {
        createCacheAnalyze(root, *node);
        _takeUnreadFromCache(path);
        return ECacheOutcome::FromTree;
    }
    return ECacheOutcome::Walk;
}

void CAnalyzeManager::_CImp_::_takeUnreadFromCache(const CString& path)
{
    // an answer from the cache knows what the walks that filled it could not read
    m_unreadFolders.clear();
    for (const auto& [folder, error] : m_cache->_unreadFoldersUnder(path))
        m_unreadFolders.push_back({folder, error});
}

void CAnalyzeManager::_CImp_::createCalcAnalyze(CTreeNode& root, const CCacheCalc& calc, CCacheItem* item)
{
    m_ownDirs.clear();
    root.empty();
    fillFromInfo(root, calc.m_total);

    for (const CCacheCalc::CInfo& info : calc.m_subfolders) {
        auto child = std::make_unique<CTreeNode>();
        fillFromInfo(*child, info);
        root.addChild(std::move(child));
    }

    CLargestDirs& dirs = shownDirs();
    for (const CCacheCalc::CInfo& info : calc.m_largestFolders) {
        auto node = std::make_unique<CTreeNode>();
        fillFromInfo(*node, info);
        dirs.add(dirs.adopt(std::move(node)), info.m_size);
    }

    m_ownFiles.clear();
    CLargestFiles& files = shownFiles();
    for (const CCacheCalc::CInfo& info : calc.m_largestFiles)
        files.add(info.m_name, info.m_size);

    // A folder node no longer in the item leaves the root without files.
    const CInfoNode* folder = m_cache->_findNode(item, calc.m_total.m_name, false);
    if (!folder || !folder->m_children)
        return;
    const CInfoNode::CChildList& children = *folder->m_children;
    root.m_files.reserve(children.size());
    for (std::size_t i = 0; i < children.size(); ++i) {
        prefetchAhead(children, i);
        const CInfoNode* child = children[i];
        if (child->isDirectory() || !passes(*m_filter, *child))
            continue;
        root.m_files.push_back(CFileItem{child->m_name, child->m_sizeOnDisk, child->m_size, factsOf(*child)});
    }
}

void CAnalyzeManager::_CImp_::_createCacheAnalyze(CTreeNode& root, const CInfoNode& node)
{
    const bool cachedSums = _usesCachedSums();
    root.empty();
    root.m_name = node.getPath();
    m_processed = 0.0f;
    m_estimate = 1.0f;
    std::uint64_t size = 0, sizeOnDisk = 0; // the running totals
    CLinkedFiles linked;                    // files with several names, counted once
    if (cachedSums) {
        // the folder's own sums hold its small files too; the files themselves
        // are only on disk
        root.m_fileCount = node.m_fileCount;
        size = node.m_size;
        sizeOnDisk = node.m_sizeOnDisk;
        root.m_size = size;
        root.m_sizeOnDisk = sizeOnDisk;
        addFolderFiles(root, root.m_name);
    }

    const CInfoNode::CChildList empty;
    const CInfoNode::CChildList& children = node.m_children ? *node.m_children : empty;
    for (std::size_t i = 0; i < children.size(); ++i) {
        prefetchAhead(children, i);
        const CInfoNode* child = children[i];
        if (child->isDirectory()) {
            const CString fullPath = childPath(root.m_name.str(), *child);
            auto owned = std::make_unique<CTreeNode>();
            CTreeNode& childNode = *owned;
            childNode.m_name = fullPath;
            childNode.m_facts = factsOf(*child);
            root.addChild(std::move(owned));
            std::uint64_t folderSize = 0, folderOnDisk = 0;
            std::uint32_t folderFiles = 0;
            CLinkedFiles folderLinks;
            _sumCacheFolder(childNode, *child, folderSize, folderOnDisk, folderFiles, folderLinks);
            size += folderSize;
            sizeOnDisk += folderOnDisk;
            linked.addFolder(std::move(folderLinks), size, sizeOnDisk);
            childNode.m_size = folderSize;
            childNode.m_sizeOnDisk = folderOnDisk;
            childNode.m_fileCount = folderFiles;
            if (shownDirs().admits(folderSize)) {
                auto copy = std::make_unique<CTreeNode>();
                copy->m_size = folderSize;
                copy->m_sizeOnDisk = folderOnDisk;
                copy->m_fileCount = folderFiles;
                copy->m_folderCount = std::uint32_t(childNode.m_folderCount);
                copy->m_name = fullPath;
                shownDirs().add(shownDirs().adopt(std::move(copy)), folderSize);
            }
            root.m_fileCount += folderFiles;
            root.m_folderCount += std::uint32_t(childNode.m_folderCount) + 1;
        } else if (cachedSums || passes(*m_filter, *child)) {
            if (!cachedSums) {
                root.m_files.push_back(CFileItem{child->m_name, child->m_sizeOnDisk, child->m_size, factsOf(*child)});
                size += child->m_size;
                sizeOnDisk += child->m_sizeOnDisk;
                ++root.m_fileCount;
            }
            linked.addName(*child, size, sizeOnDisk); // the sums hold every name
            if (shownFiles().admits(child->m_size))
                shownFiles().add(childPath(root.m_name.str(), *child), child->m_size);
        }
        m_processed += 1.0f;
        root.m_size = size;
        root.m_sizeOnDisk = sizeOnDisk;
        notifyProgress();
    }
    calcPercentage(root, root.m_size);
}

void CAnalyzeManager::_CImp_::_sumCacheFolder(CTreeNode& item, const CInfoNode& folder, std::uint64_t& size,
                                              std::uint64_t& sizeOnDisk, std::uint32_t& fileCount,
                                              CLinkedFiles& links)
{
    const bool cachedSums = _usesCachedSums();
    size = cachedSums ? folder.m_size : 0;
    sizeOnDisk = cachedSums ? folder.m_sizeOnDisk : 0;
    fileCount = cachedSums ? folder.m_fileCount : 0;
    if (!folder.m_children)
        return;
    for (const CInfoNode* child : *folder.m_children) {
        if (child->isDirectory()) {
            std::uint64_t childSize = 0, childOnDisk = 0;
            std::uint32_t childFiles = 0;
            CLinkedFiles childLinks;
            _sumCacheFolder(item, *child, childSize, childOnDisk, childFiles, childLinks);
            size += childSize;
            sizeOnDisk += childOnDisk;
            links.addFolder(std::move(childLinks), size, sizeOnDisk);
            fileCount += childFiles;
            ++item.m_folderCount;
            if (shownDirs().admits(childSize)) {
                auto copy = std::make_unique<CTreeNode>();
                copy->m_size = childSize;
                copy->m_sizeOnDisk = childOnDisk;
                copy->m_fileCount = childFiles;
                copy->m_name = child->getPath();
                shownDirs().add(shownDirs().adopt(std::move(copy)), childSize);
            }
            continue;
        }
        if (cachedSums)
            links.addName(*child, size, sizeOnDisk); // the folder's own sums hold every name
        if (!passes(*m_filter, *child))
            continue;
        if (shownFiles().admits(child->m_size))
            shownFiles().add(child->getPath(), child->m_size);
        if (!cachedSums) {
            size += child->m_size;
            sizeOnDisk += child->m_sizeOnDisk;
            links.addName(*child, size, sizeOnDisk);
            ++fileCount;
        }
    }
}

void CAnalyzeManager::_CImp_::storeCalc(CCacheCalc& calc)
{
    CSemaphoreScope scope(m_lock);
    calc.m_total = infoOf(m_root);
    calc.m_total.m_name = m_analysedPath; // the key the cache files it under

    calc.m_subfolders.clear();
    for (const CTreeNode* child : m_root.m_children)
        calc.m_subfolders.push_back(infoOf(*child));

    calc.m_largestFolders.clear();
    for (const auto& [size, node] : shownDirs().entries())
        calc.m_largestFolders.push_back(infoOf(*node));

    calc.m_largestFiles.clear();
    for (const auto& [size, file] : shownFiles().entries()) {
        CCacheCalc::CInfo info;
        info.m_name = file.m_path;
        info.m_size = file.m_size;
        calc.m_largestFiles.push_back(info);
    }
    calc.m_filterMap = m_filter->getFilterMap();
}

void CAnalyzeManager::_CImp_::addFolderFiles(CTreeNode& node, const CString& path)
{
    const std::string folder = withSeparator(path.str());
    std::vector<CDirEntry> entries;
    CDirReader::readAll(folder, entries); // an unreadable folder appends nothing
    for (const CDirEntry& entry : entries) {
        if (entry.isDirectory())
            continue;
        node.m_files.push_back(CFileItem{CString(entry.name), sizeOnDisk(entry, m_clusterSize),
                                         entry.sizeBytes, factsOf(entry)});
    }
}

bool CAnalyzeManager::_CImp_::sameFilterSet(const CFilter* filter, const CCacheCalc::CFilterMap& stored)
{
    if (!filter)
        return stored.empty();
    const CCacheCalc::CFilterMap& own = filter->getFilterMap();
    if (own.size() != stored.size())
        return false;
    for (const auto& entry : own) {
        if (!stored.contains(entry.first))
            return false;
    }
    return true;
}

bool CAnalyzeManager::_CImp_::_cacheKnowsEveryFile(const CInfoNode& node)
{
    if (!node.m_children)
        return node.m_fileCount == 0;
    std::uint32_t fileNodes = 0;
    for (const CInfoNode* child : *node.m_children) {
        if (!child->isDirectory())
            ++fileNodes;
        else if (!_cacheKnowsEveryFile(*child))
            return false;
    }
    return fileNodes == node.m_fileCount;
}

bool CAnalyzeManager::_CImp_::_usesCachedSums() const
{
    return m_minimalFileSize != 0 && m_filter->isEmpty();
}
