// CAnalyzeManager: the result model (tree nodes, largest lists, percentages) and
// the manager's interface. The walk itself is in CAnalyzeScan.cpp.
#include "CAnalyzeManager.h"

#include "CAnalyzeManager_p.h"
#include "CCommonUtils.h"
#include "CDrivesEnumeration.h"
#include "CFilter.h"
#include "CKVDiskCache.h"

#include <Win32Error.h>
#include <Volumes.h>

#include <cassert>
#include <map>
#include <tuple>

// ---- CAnalyzeItem, CTreeNode ----------------------------------------------

void CAnalyzeManager::CAnalyzeItem::zero()
{
    m_share = 0.0;
    m_size = 0;
    m_sizeOnDisk = 0;
    m_fileCount = 0;
    m_folderCount = 0;
}

// Frees the children only when this node owns them; a view made by makeTemporary() leaves them to
// the node it was taken from.
CAnalyzeManager::CTreeNode::~CTreeNode()
{
    empty();
}

void CAnalyzeManager::CTreeNode::empty()
{
    // zero() leaves the name alone, so the name is emptied separately.
    zero();
    m_name.Empty();
    m_facts = CEntryFacts{};
    m_files.clear();
    // Deleting a child runs its destructor, which calls empty() in turn, so the whole subtree
    // goes. For a view the pointers are only forgotten.
    if (m_ownsChildren) {
        for (CTreeNode* child : m_children)
            delete child;
    }
    m_children.clear();
}

CAnalyzeManager::CTreeNode& CAnalyzeManager::CTreeNode::addChild(std::unique_ptr<CTreeNode> child)
{
    assert(m_ownsChildren); // a temporary view must not gain children it would leak
    // The reference is taken first because release() leaves the unique_ptr null.
    CTreeNode& added = *child;
    m_children.push_back(child.release()); // freed by empty()
    return added;
}

void CAnalyzeManager::CTreeNode::makeTemporary(const CTreeNode& other)
{
    // Copies only the item part; the child pointers stay shared, so other must keep its children
    // for as long as this view is used.
    static_cast<CAnalyzeItem&>(*this) = other;
    // Pointers are appended, not replaced: the target is expected to have no children yet.
    m_children.insert(m_children.end(), other.m_children.begin(), other.m_children.end());
    m_files = other.m_files;
    m_facts = other.m_facts;
    m_ownsChildren = false;
}

CAnalyzeManager::CTreeNode* CAnalyzeManager::CTreeNode::findParent(const CString& name)
{
    // Starts with a null parent, which is what a match on this very node returns.
    return _findParent(nullptr, this, name);
}

CAnalyzeManager::CTreeNode* CAnalyzeManager::CTreeNode::_findParent(CTreeNode* parent, CTreeNode* node,
                                                                    const CString& name)
{
    if (node->m_name.view() == name.view())
        return parent;
    // Depth first, in child order. With children A (holding C) and B, a search for C descends into
    // A and returns A before B is looked at.
    for (CTreeNode* child : node->m_children) {
        if (child->m_name.view() == name.view())
            return node;
        if (CTreeNode* found = _findParent(node, child, name))
            return found;
    }
    return nullptr;
}

// ---- largest lists --------------------------------------------------------

void CAnalyzeManager::CLargestFiles::mergeFrom(const CLargestFiles& source)
{
    // Keyed by path, so files of equal size stay apart while a path known to both lists is offered
    // once. The map holds its own copies, which lets m_entries be cleared before the entries are
    // added again.
    std::map<std::string, std::uint64_t> byPath; // byte-wise order
    for (const auto& [size, file] : m_entries)
        byPath[file.m_path.str()] = size;
    for (const auto& [size, file] : source.m_entries)
        byPath[file.m_path.str()] = size;
    m_entries.clear();
    for (const auto& [path, size] : byPath)
        add(CString(path), size);
}

CAnalyzeManager::CLargestDirs::~CLargestDirs()
{
    // The entries are raw pointers into m_owned, so they go before the nodes they point to are
    // destroyed.
    m_entries.clear();
}

CAnalyzeManager::CTreeNode* CAnalyzeManager::CLargestDirs::adopt(std::unique_ptr<CTreeNode> node)
{
    CTreeNode* raw = node.get();
    m_owned.push_back(std::move(node));
    return raw;
}

bool CAnalyzeManager::CLargestDirs::addCopy(const CAnalyzeItem& item, std::uint64_t size)
{
    // Only the item part is copied: the new node has no children, files or facts. It stays in
    // m_owned even when add() turns it down, until clear() or destruction.
    auto node = std::make_unique<CTreeNode>();
    static_cast<CAnalyzeItem&>(*node) = item;
    CTreeNode* raw = node.get();
    m_owned.push_back(std::move(node));
    return add(raw, size);
}

void CAnalyzeManager::CLargestDirs::clear()
{
    m_entries.clear();
    m_owned.clear();
}

void CAnalyzeManager::CLargestDirs::mergeFrom(const CLargestDirs& source)
{
    // name -> (size, node, from the source)
    std::map<std::string, std::tuple<std::uint64_t, CTreeNode*, bool>> byName;
    for (const auto& [size, node] : m_entries)
        byName[node->m_name.str()] = {size, node, false};
    // The source comes second and wins for an equal name: 10 bytes here and 12 in the source leave
    // one entry of 12.
    for (const auto& [size, node] : source.m_entries)
        byName[node->m_name.str()] = {size, node, true};
    // clear() would also delete the nodes that byName still points to, so just the entries are
    // dropped.
    m_entries.clear(); // the owned nodes stay
    for (const auto& [name, entry] : byName) {
        const auto& [size, node, fromSource] = entry;
        // Asked before addCopy(), so that a source entry which would not get in costs no copy.
        if (!admits(size))
            continue;
        if (fromSource)
            addCopy(*node, size); // the source keeps its own node
        else
            add(node, size);
    }
}

// ---- the manager ----------------------------------------------------------

CAnalyzeManager::CAnalyzeManager() : m_imp(std::make_unique<_CImp_>(this))
{
}

CAnalyzeManager::~CAnalyzeManager() = default;

void CAnalyzeManager::applyFilter(const CFilter& filter)
{
    *m_imp->m_filter = filter;
}

void CAnalyzeManager::enableVolList(const CVolumeInfoLst* volumes)
{
    // The list is copied, so the caller may change or free its own afterwards; null removes the
    // stored one.
    m_imp->m_volumes.reset();
    if (volumes)
        m_imp->m_volumes = std::make_unique<CVolumeInfoLst>(*volumes);
}

std::uint64_t CAnalyzeManager::getVolumeSize(const CString& path)
{
    std::int64_t total = 0;
    CCommonUtils::getFreeSpaceAndDiskSize(path, &total, nullptr);
    return std::uint64_t(total);
}

std::uint64_t CAnalyzeManager::getVolumeFreeSpace(const CString& path)
{
    std::int64_t free = 0;
    CCommonUtils::getFreeSpaceAndDiskSize(path, nullptr, &free);
    return std::uint64_t(free);
}

bool CAnalyzeManager::isReadonlyVolume(const CString& path)
{
    if (path.IsEmpty())
        return false;
    return CVolumeTable::defaultTable()->isWriteProtected(path.view());
}

void CAnalyzeManager::getSizesOfVolumes(std::uint64_t& total, std::uint64_t& free)
{
    CDrivesEnumeration drives;
    CEnumAllDrives().fillDrivesEnumerator(drives);
    total = drives.getTotalSize();
    free = drives.getTotalFreeSpace();
}

void CAnalyzeManager::setSmallFileSize(std::uint64_t size)
{
    m_imp->m_smallFileSize = size;
}

void CAnalyzeManager::setDiskCache(CKVDiskCache* cache)
{
    // A cache brings its minimal file size along, because that size decides whether folder sums or
    // single files are counted. Setting null keeps the size set before.
    m_imp->m_cache = cache;
    if (cache)
        setMinimalFileSize(cache->getMinimalFileSize());
}

void CAnalyzeManager::setCancelVar(const std::atomic<bool>* cancel)
{
    // Only the pointer is kept: the variable must outlive every scan that reads it.
    m_imp->m_cancel = cancel;
}

void CAnalyzeManager::setPauseVar(const std::atomic<bool>* pause)
{
    m_imp->m_pause = pause;
}

void CAnalyzeManager::setNotify(INotify* notify)
{
    m_imp->m_notify = notify;
}

CAnalyzeManager::CTreeNode& CAnalyzeManager::getAnalyze()
{
    return m_imp->m_root;
}

const CAnalyzeManager::CTreeNode& CAnalyzeManager::getAnalyze() const
{
    return m_imp->m_root;
}

float CAnalyzeManager::getProgress() const
{
    // An answer from the cache tree sets the estimate to 1 and adds 1 for each child, so after
    // three children the quotient is 3 and 1.0 is returned.
    const float progress = m_imp->m_processed.load() / m_imp->m_estimate.load();
    return progress > 1.0f ? 1.0f : progress;
}

void CAnalyzeManager::getLargestDirs(std::list<CTreeNode*>& out) const
{
    out.clear();
    // The list receives the nodes themselves, not copies; those the list has adopted are deleted
    // by its clear().
    for (const auto& entry : m_imp->shownDirs().entries())
        out.push_back(entry.second);
}

void CAnalyzeManager::getLargestFiles(std::list<CLargestFile>& out) const
{
    out.clear();
    for (const auto& entry : m_imp->shownFiles().entries())
        out.push_back(entry.second);
}

const CString& CAnalyzeManager::getAnalyzePath() const
{
    // A reference, read without the lock. storeCalc() files the result in the cache under this
    // same path.
    return m_imp->m_analysedPath;
}

CString CAnalyzeManager::getAnalysedPath() const
{
    return m_imp->getCurrentPath();
}

void CAnalyzeManager::lockUnlock(bool lock)
{
    if (lock)
        m_imp->m_lock.acquire();
    else
        m_imp->m_lock.release();
}

void CAnalyzeManager::_applyLargestListFrom(CAnalyzeManager* other)
{
    // Takes the lock itself, and the lock is not re-entrant: the caller must not hold it.
    CSemaphoreScope scope(m_imp->m_lock);
    m_imp->applyLargestListFrom(other ? other->m_imp.get() : nullptr);
}

void CAnalyzeManager::_clearLDF()
{
    // The shown lists can be those of another manager after _applyLargestListFrom(); then that
    // manager's lists are emptied.
    m_imp->shownFiles().clear();
    m_imp->shownDirs().clear();
}

void CAnalyzeManager::_updateLDF(const CAnalyzeManager& other)
{
    const _CImp_& source = *other.m_imp;
    m_imp->shownFiles().mergeFrom(source.shownFiles());
    m_imp->shownDirs().mergeFrom(source.shownDirs());
}

void CAnalyzeManager::calculateLDF(const CInfoNode& node, CFilter* filter)
{
    m_imp->m_ownDirs.clear();
    m_imp->m_ownFiles.clear();
    std::uint64_t size = 0, sizeOnDisk = 0;
    std::uint32_t fileCount = 0;
    // folders' own sums ignore the filter: with one, only the files that pass
    // count, read from disk where the cache keeps only sums
    const bool isFiltered = filter && !filter->isEmpty();
    // At most one of the last two flags is true, and a minimal size of 0 makes both false, since
    // the cache then keeps every file as a node. The sums and the count are not used afterwards.
    _CImp_::collectLargest(node, m_imp->shownFiles(), m_imp->shownDirs(), size, sizeOnDisk, filter, fileCount,
                           m_imp->m_minimalFileSize != 0 && !isFiltered, isFiltered && m_imp->m_minimalFileSize != 0);
}

std::vector<CAnalyzeManager::CUnreadFolder> CAnalyzeManager::getUnreadFolders() const
{
    // The returned copy is complete before the scope releases the lock.
    CSemaphoreScope scope(m_imp->m_lock);
    return m_imp->m_unreadFolders;
}

const std::vector<CAnalyzeManager::CUnreadFolder>& CAnalyzeManager::_getUnreadFolders() const
{
    return m_imp->m_unreadFolders;
}

bool CAnalyzeManager::s_isVanishedError(std::uint32_t error)
{
    // Other codes, such as access denied (5), mean a folder that exists but could not be read.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY;
}

CInfoNode* CAnalyzeManager::getTemporaryCache()
{
    return m_imp->m_temporaryCache;
}

void CAnalyzeManager::setMinimalFileSize(std::uint64_t size)
{
    m_imp->m_minimalFileSize = size;
}

void CAnalyzeManager::calcPercentage(CTreeNode& node, std::uint64_t total)
{
    // Without a given total the children's sum serves: sizes 30 and 10 give 40, hence shares of
    // 0.75 and 0.25.
    if (total == 0) {
        for (const CTreeNode* child : node.m_children)
            total += child->m_size;
    }
    // Avoids dividing by zero; an empty node gives its children a share of 0.
    const bool noShares = node.m_size == 0 || total == 0;
    for (CTreeNode* child : node.m_children)
        child->m_share = noShares ? 0.0 : double(std::uint64_t(child->m_size)) / double(total);
}

std::uint64_t CAnalyzeManager::s_getFilesizeOnDisk(const CString& path, std::uint64_t size)
{
    const std::uint32_t cluster = _CImp_::clusterSizeOfPath(path);
    // With clusters of 4096 bytes, 8192 stays as it is and 5000 becomes (1 + 1) * 4096 = 8192. A
    // size of 0 stays 0.
    if (cluster == 0 || size % cluster == 0)
        return size;
    return (size / cluster + 1) * cluster;
}
