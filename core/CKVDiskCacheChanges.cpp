// CKVDiskCache: change operations that keep cached trees in step with the disk
// (applied by the cache updater) and the re-reading of one folder's files.
// Each corrects only the folder node holding the changed entry (size, size on
// disk, direct file count) and drops the stored results of that volume.
#include "CKVDiskCache.h"

#include "CKVDiskCache_p.h"

#include <DirIterator.h>

#include <map>
#include <optional>
#include <set>

#include <sys/stat.h>

using NCacheUtils::volumeRootOf;
using NCacheUtils::withSeparator;

namespace {

// The entry of one path, with the attribute and size rules of the directory
// reader, so a single-file update computes what a re-read of its folder would.
std::optional<CDirEntry> statEntry(const CString& path)
{
    CDirEntry entry;
    if (!CDirReader::statPath(path.str(), entry))
        return std::nullopt;
    return entry;
}

// Splits at the last "/": folder with its "/", and the name after it.
bool splitPath(const CString& path, CString& folder, CString& name)
{
    const int slash = path.ReverseFind('/');
    if (slash < 0)
        return false;
    folder = path.Left(slash + 1);
    name = path.Mid(slash + 1);
    return true;
}

void decrementFileCount(CInfoNode& folder)
{
    if (folder.m_fileCount > 0)
        --folder.m_fileCount;
}

// Takes a file child out of its folder, with its sizes and its count.
std::unique_ptr<CInfoNode> takeFileChild(CInfoNode& folder, CInfoNode* child)
{
    std::unique_ptr<CInfoNode> taken(folder.detachChild(child));
    if (taken) {
        folder.m_size -= std::min(folder.m_size, taken->m_size);
        folder.m_sizeOnDisk -= std::min(folder.m_sizeOnDisk, taken->m_sizeOnDisk);
        decrementFileCount(folder);
    }
    return taken;
}

// Removes whatever node of that name the folder holds: a file with its sizes
// and count, a folder with its subtree (an entry replaced by a rename).
void removeAnyChild(CInfoNode& folder, const CString& name)
{
    CInfoNode* existing = folder.findChild(name);
    if (!existing)
        return;
    if (existing->isDirectory())
        folder.detachChild(existing); // deleted here
    else
        takeFileChild(folder, existing);
}

// A symbolic link to a folder: the scan keeps it as a folder node that is never
// entered and adds no size; the kernel reports it as a file (no IN_ISDIR), so
// only a re-read of its folder can bring such a node in or take it out.
bool isFolderLink(const CDirEntry& entry)
{
    return entry.isDirectory() && entry.isReparsePoint() && S_ISLNK(entry.mode);
}

// Brings the folder nodes of symbolic links in line with the entries just read:
// a link node whose entry is gone or no longer a folder goes, a folder link
// without a node gets one (in place of a folder node of that name, which the
// disk says is a link now). Real folders are left to their own change records.
void syncFolderLinks(CInfoNode& node, const std::vector<CDirEntry>& entries, const CString& path,
                     std::uint32_t cluster)
{
    std::map<CString, const CDirEntry*> folders; // the entries that are folders, links or not
    for (const CDirEntry& entry : entries)
        if (entry.isDirectory())
            folders.emplace(CString(entry.name), &entry);
    std::erase_if(*node.m_children, [&](CInfoNode* child) {
        if (!child->isDirectory())
            return false;
        const auto it = folders.find(child->m_name);
        const bool isGone = it == folders.end() ? (child->m_attributes & CInfoNode::kPackedReparsePoint) != 0
                                                : isFolderLink(*it->second)
                                                      && (child->m_attributes & CInfoNode::kPackedReparsePoint) == 0;
        if (isGone)
            delete child;
        return isGone;
    });
    for (const auto& [name, entry] : folders)
        if (isFolderLink(*entry) && !node.findChild(name))
            node.addChildFromFindData(*entry, 0, path + name, cluster);
}

bool isInSubtree(const CInfoNode* node, const CInfoNode* top)
{
    for (; node; node = node->m_parent)
        if (node == top)
            return true;
    return false;
}

} // namespace

CInfoNode* CKVDiskCache::_folderNodeOf(const CString& folder)
{
    CInfoNode* node = _findNode(_findItem(folder, false), folder, false);
    return node && node->isDirectory() && node->hasChildList() ? node : nullptr;
}

void CKVDiskCache::refreshFolder(const CString& folder, bool lock)
{
    rereadFolder(folder, lock);
}

CKVDiskCache::EReread CKVDiskCache::rereadFolder(const CString& folder, bool lock, std::uint32_t* win32Error)
{
    const CString path = withSeparator(folder);
    // read before the lock is taken and before the node changes: a read that
    // fails must leave the cached folder as it was
    std::vector<CDirEntry> entries;
    std::uint32_t error = 0;
    const bool isRead = CDirReader::readAll(path.str(), entries, &error);
    if (win32Error)
        *win32Error = isRead ? 0 : error;
    CKVDiskCacheGuard guard(m_lock, lock);
    CInfoNode* node = _folderNodeOf(path);
    if (!node)
        return EReread::NotCached;
    if (!isRead)
        return EReread::Failed;
    const std::uint32_t cluster = NCacheUtils::clusterSizeOf(path);
    node->m_size = node->m_sizeOnDisk = 0;
    node->m_fileCount = 0;
    auto& children = *node->m_children;
    std::set<CString> linkedBefore; // names the folder knew to have other names
    std::erase_if(children, [&linkedBefore](CInfoNode* child) {
        if (child->isDirectory())
            return false;
        if (child->linkCount() > 1)
            linkedBefore.insert(child->m_name);
        delete child;
        return true;
    });
    bool isLinkNew = false;
    const std::uint64_t minimalSize = m_minimalFileSize;
    for (const CDirEntry& entry : entries) {
        if (entry.isDirectory())
            continue;
        const std::uint64_t onDisk = CInfoNode::s_sizeOnDisk(entry, cluster);
        if (CInfoNode::s_keepsNode(entry, minimalSize))
            node->addChildFromFindData(entry, entry.allocatedBytes, path + CString(entry.name), cluster);
        if (entry.linkCount > 1 && !linkedBefore.contains(CString(entry.name)))
            isLinkNew = true;
        ++node->m_fileCount;
        node->m_size += entry.sizeBytes;
        node->m_sizeOnDisk += onDisk;
    }
    syncFolderLinks(*node, entries, path, cluster);
    // the stored lists of this volume were computed from the sums just replaced
    _removeCalcs(volumeRootOf(path), false);
    m_unreadFolders.erase(path); // read now
    return isLinkNew ? EReread::DoneNewLink : EReread::Done;
}

bool CKVDiskCache::updateFileNode(const CString& path, bool lock)
{
    CString folder, name;
    if (!splitPath(path, folder, name) || name.IsEmpty())
        return false;
    const std::optional<CDirEntry> entry = statEntry(path);
    CKVDiskCacheGuard guard(m_lock, lock);
    CInfoNode* node = _folderNodeOf(folder);
    CInfoNode* child = node ? node->findChild(name) : nullptr;
    if (!child || child->isDirectory() || !entry || entry->isDirectory())
        return false;
    if (!CInfoNode::s_keepsNode(*entry, m_minimalFileSize))
        return false; // shrunk below the minimal size: its folder drops the node
    node->updateChildFromFind(*entry, path);
    _removeCalcs(volumeRootOf(path), false);
    return true;
}

bool CKVDiskCache::removeFile(const CString& path, bool lock)
{
    CKVDiskCacheGuard guard(m_lock, lock);
    CString folder, name;
    if (!splitPath(path, folder, name) || name.IsEmpty())
        return false;
    CInfoNode* node = _folderNodeOf(folder);
    if (!node)
        return false;
    bool removed = false;
    CInfoNode* child = node->findChild(name);
    if (child && !child->isDirectory()) {
        takeFileChild(*node, child);
        removed = true;
    } else if (!child) {
        // a file without a node lives only in the sums: count the folder again
        refreshFolder(folder, false);
    }
    _removeCalcs(volumeRootOf(folder), false);
    return removed;
}

bool CKVDiskCache::removeFolder(const CString& path, bool lock)
{
    CKVDiskCacheGuard guard(m_lock, lock);
    const CString target = withSeparator(path);
    CCacheItem* item = _findItem(target, false);
    if (!item)
        return false;
    bool removed = false;
    if (CInfoNode* node = _findNode(item, target, false)) {
        if (CInfoNode* parent = node->m_parent) {
            if (node->isDirectory())
                parent->detachChild(node); // deleted here
            else
                takeFileChild(*parent, node);
        } else {
            _detachItem(item, false); // deleted here
        }
        removed = true;
    }
    _removeCalcs(volumeRootOf(target), false);
    return removed;
}

bool CKVDiskCache::renameFile(const CString& oldPath, const CString& newPath, bool lock)
{
    CKVDiskCacheGuard guard(m_lock, lock);
    CString oldFolder, oldName, newFolder, newName;
    if (!splitPath(oldPath, oldFolder, oldName) || !splitPath(newPath, newFolder, newName) || newName.IsEmpty())
        return false;
    CInfoNode* oldNode = _folderNodeOf(oldFolder);
    CInfoNode* newNode = oldFolder == newFolder ? oldNode : _folderNodeOf(newFolder);
    bool renamed = false;
    CInfoNode* child = oldNode ? oldNode->findChild(oldName) : nullptr;
    if (child && !child->isDirectory()) {
        // A rename onto an existing name replaces that entry; one without a
        // node (a small file) is only in the sums, so its folder is read again.
        const bool targetKnown = newNode && newNode->findChild(newName);
        if (oldNode == newNode) {
            if (newName != oldName) {
                removeAnyChild(*oldNode, newName);
                child->m_name = newName;
            }
        } else {
            std::unique_ptr<CInfoNode> moved = takeFileChild(*oldNode, child);
            if (newNode) {
                removeAnyChild(*newNode, newName);
                moved->m_name = newName;
                newNode->addChild(std::move(moved));
                ++newNode->m_fileCount;
            }
        }
        if (newNode && !targetKnown && m_minimalFileSize > 0 && (newNode != oldNode || newName != oldName))
            refreshFolder(newFolder, false);
        renamed = true;
    } else if (!child) {
        if (oldNode)
            refreshFolder(oldFolder, false);
        if (newNode && newNode != oldNode)
            refreshFolder(newFolder, false);
    }
    if (oldNode)
        _removeCalcs(volumeRootOf(oldFolder), false);
    if (newNode && volumeRootOf(newFolder) != volumeRootOf(oldFolder))
        _removeCalcs(volumeRootOf(newFolder), false);
    return renamed;
}

bool CKVDiskCache::updateFile(const CString& path, bool lock)
{
    CKVDiskCacheGuard guard(m_lock, lock);
    CString folder, name;
    if (!splitPath(path, folder, name) || name.IsEmpty() || folder.IsEmpty())
        return false;
    CInfoNode* node = _folderNodeOf(folder);
    if (!node)
        return false;
    const std::optional<CDirEntry> entry = statEntry(path);
    if (!entry || entry->isDirectory())
        return false;
    CInfoNode* child = node->findChild(name);
    if (!child) {
        // a changed file without a node changed only the sums of its folder
        refreshFolder(folder, false);
        return false;
    }
    if (child->isDirectory())
        return false;
    // the same size-on-disk rule as addFile and a re-read of the folder
    node->updateChildFromFind(*entry, path);
    _removeCalcs(volumeRootOf(path), false);
    return true;
}

bool CKVDiskCache::renameFolder(const CString& oldPath, const CString& newPath, bool lock)
{
    CKVDiskCacheGuard guard(m_lock, lock);
    const CString oldTarget = withSeparator(oldPath);
    const CString newTarget = withSeparator(newPath);
    CInfoNode* node = _findNode(_findItem(oldTarget, false), oldTarget, false);
    if (!node || !node->isDirectory() || newTarget.IsEmpty())
        return false;
    if (CInfoNode* parent = node->m_parent) {
        const CString newName(PathRules::lastComponent(newTarget.view()));
        const CString newParentPath(PathRules::parentPath(newTarget.view()));
        if (newName.IsEmpty() || newParentPath.IsEmpty())
            return false;
        if (newParentPath == CString(PathRules::parentPath(oldTarget.view()))) {
            if (newName != node->m_name) {
                removeAnyChild(*parent, newName);
                node->m_name = newName;
            }
        } else {
            // moved to another folder: it leaves the old one and enters the new
            // one when that is cached (folders carry no file sums of their parent)
            CInfoNode* newParent = _folderNodeOf(newParentPath);
            std::unique_ptr<CInfoNode> moved(parent->detachChild(node));
            if (newParent && !isInSubtree(newParent, moved.get())) {
                removeAnyChild(*newParent, newName);
                moved->m_name = newName;
                newParent->addChild(std::move(moved));
            }
        }
    } else {
        // a root keeps its trailing "/", which the covering test relies on
        node->m_name = newTarget;
    }
    _removeCalcs(volumeRootOf(oldTarget), false);
    if (volumeRootOf(newTarget) != volumeRootOf(oldTarget))
        _removeCalcs(volumeRootOf(newTarget), false);
    return true;
}

void CKVDiskCache::addFile(const CString& path)
{
    _CSemaphoreLock_ guard(&m_lock);
    CString folder, name;
    if (!splitPath(path, folder, name))
        return;
    if (CInfoNode* node = name.IsEmpty() ? nullptr : _folderNodeOf(folder)) {
        const std::optional<CDirEntry> entry = statEntry(path);
        CInfoNode* child = node->findChild(name);
        if (entry && !entry->isDirectory()) {
            if (child && !child->isDirectory()) {
                node->updateChildFromFind(*entry, path);
            } else if (!child && m_minimalFileSize == 0) {
                // with every file a node, a missing node means it is not counted yet
                node->updateChildFromFind(*entry, path);
                ++node->m_fileCount;
            } else if (!child) {
                // a small file may already be in the sums without a node
                refreshFolder(folder, false);
            }
        } else if (child && !child->isDirectory()) {
            takeFileChild(*node, child);
        }
    }
    _removeCalcs(volumeRootOf(folder), false);
}
