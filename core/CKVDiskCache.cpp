// CKVDiskCache: items, stored results, lookups and merges. The file form is in
// CKVDiskCacheFile.cpp, the change operations in CKVDiskCacheChanges.cpp.
#include "CKVDiskCache.h"

#include "CKVDiskCache_p.h"

#include <algorithm>

using NCacheUtils::startsWith;
using NCacheUtils::volumeRootOf;
using NCacheUtils::withSeparator;

namespace {

// Whether a root name (or key) lies at or below base on base's volume.
bool isUnderOnSameVolume(const CString& name, const CString& base, const CString& baseVolume)
{
    // The volume test matters because a name prefix alone also matches mounts below base: with
    // base "/" and a separate volume mounted at /home, "/home/" has the prefix but another volume
    // root, so the answer is false. The caller passes baseVolume in, so it is worked out once for
    // a whole sweep.
    return name.GetLength() >= base.GetLength() && startsWith(name, base) && volumeRootOf(name) == baseVolume;
}

} // namespace

CKVDiskCache::CKVDiskCache() = default;

CKVDiskCache::~CKVDiskCache()
{
    // _clear asserts that the lock is held, so even the destructor takes it. The guard is a local
    // and lets go before m_lock itself is destroyed.
    _CSemaphoreLock_ guard(&m_lock);
    _clear();
}

void CKVDiskCache::setStaleRoots(std::set<CString> roots)
{
    _CSemaphoreLock_ guard(&m_lock);
    // The new set replaces the old one whole, so roots missing from it count as current again. An
    // empty set marks nothing stale.
    m_staleRoots = std::move(roots);
}

std::set<CString> CKVDiskCache::staleRoots()
{
    _CSemaphoreLock_ guard(&m_lock);
    return m_staleRoots;
}

bool CKVDiskCache::_isStale(CCacheItem* item, bool lock)
{
    CKVDiskCacheGuard guard(m_lock, lock);
    // Only the item's own root is looked up, with its "/" added because the set's keys carry one.
    // A null item or one without a tree is not stale.
    return item && item->getNode() && !m_staleRoots.empty()
           && m_staleRoots.count(withSeparator(item->getNode()->m_name)) != 0;
}

bool CKVDiskCache::isEmpty()
{
    _CSemaphoreLock_ guard(&m_lock);
    return m_items.empty();
}

CCacheCalc* CKVDiskCache::getCalc(const CString& path)
{
    return _getCalc(path, true);
}

CCacheCalc* CKVDiskCache::_getCalc(const CString& path, bool lock)
{
    CKVDiskCacheGuard guard(m_lock, lock);
    const auto it = m_calcs.find(path);
    // Map nodes do not move when other keys are added or erased, so the pointer survives changes
    // to other entries. A setCalc for the same key assigns into the same object, and a holder of
    // the pointer then sees the new values.
    return it == m_calcs.end() ? nullptr : &it->second;
}

CInfoNode* CKVDiskCache::findNode(CCacheItem* item, const CString& path)
{
    return _findNode(item, path, true);
}

CCacheItem* CKVDiskCache::findItem(const CString& path)
{
    return _findItem(path, true);
}

void CKVDiskCache::setCalc(const CCacheCalc& calc)
{
    _CSemaphoreLock_ guard(&m_lock);
    m_calcs[calc.m_total.m_name] = calc;
}

void CKVDiskCache::addItem(std::unique_ptr<CCacheItem> item)
{
    _addItem(std::move(item), true);
}

void CKVDiskCache::clearCalcs()
{
    _CSemaphoreLock_ guard(&m_lock);
    m_calcs.clear();
}

void CKVDiskCache::purgeOlderThan(std::int32_t days)
{
    purgeOlderThan(days, std::int64_t(std::time(nullptr)));
}

void CKVDiskCache::purgeOlderThan(std::int32_t days, std::int64_t now)
{
    _CSemaphoreLock_ guard(&m_lock);
    // Widening days before multiplying keeps large values from overflowing 32 bits, which would
    // happen from 24,856 days on. With days 7 and now 1,000,000 the threshold is 395,200: an item
    // stored at 395,200 stays, one at 395,199 goes.
    const std::int64_t threshold = now - std::int64_t(days) * 86400;
    std::erase_if(m_items, [threshold](const std::unique_ptr<CCacheItem>& item) { return item->getTime() < threshold; });
}

void CKVDiskCache::clear()
{
    _CSemaphoreLock_ guard(&m_lock);
    _clear();
}

void CKVDiskCache::moveItemsFrom(CKVDiskCache& other, bool lock)
{
    if (&other == this)
        return;
    CUnreadFolders unread;
    {
        // This lock ends with the block because popFirstItem below takes other's lock for itself,
        // and a second wait by the same thread would never return. The swap leaves other without
        // unread entries.
        _CSemaphoreLock_ otherGuard(&other.m_lock);
        unread.swap(other.m_unreadFolders);
    }
    CKVDiskCacheGuard guard(m_lock, lock);
    while (std::unique_ptr<CCacheItem> item = other.popFirstItem()) {
        // The root's path is read here because _mergeItem consumes the item. Entries in unread
        // that lie under none of the moved roots are dropped with the local map.
        if (CInfoNode* root = item->getNode())
            _replaceUnreadUnder(withSeparator(root->getPath()), unread);
        _mergeItem(std::move(item), true, false);
    }
}

void CKVDiskCache::mergeItem(std::unique_ptr<CCacheItem> item, bool deleteSource)
{
    _mergeItem(std::move(item), deleteSource, true);
}

void CKVDiskCache::removeCalcs(const CString& path)
{
    _removeCalcs(path, true);
}

std::unique_ptr<CCacheItem> CKVDiskCache::popFirstItem()
{
    _CSemaphoreLock_ guard(&m_lock);
    if (m_items.empty())
        return nullptr;
    std::unique_ptr<CCacheItem> item = std::move(m_items.front());
    // Erasing the slot right after the move keeps null pointers out of m_items, which the loops
    // elsewhere dereference without a check.
    m_items.erase(m_items.begin());
    return item;
}

std::unique_ptr<CCacheItem> CKVDiskCache::detachItem(CCacheItem* item)
{
    return _detachItem(item, true);
}

std::uint32_t CKVDiskCache::getItemCount()
{
    _CSemaphoreLock_ guard(&m_lock);
    return std::uint32_t(m_items.size());
}

CCacheItem* CKVDiskCache::getItem(std::uint32_t index)
{
    return index < m_items.size() ? m_items[index].get() : nullptr;
}

void CKVDiskCache::mergeCache(CKVDiskCache& other)
{
    if (&other == this)
        return;
    CUnreadFolders unread;
    {
        _CSemaphoreLock_ otherGuard(&other.m_lock);
        unread.swap(other.m_unreadFolders);
    }
    _CSemaphoreLock_ guard(&m_lock);
    while (std::unique_ptr<CCacheItem> item = other.popFirstItem()) {
        if (CInfoNode* root = item->getNode()) {
            const CString path = withSeparator(root->getPath());
            // The results go before the graft because the item, and with it the path, is consumed
            // there. The whole volume is cleared since the sums of folders above the graft change
            // too.
            _removeCalcs(volumeRootOf(path), false);
            // the grafted tree brings what its walk could not read
            _replaceUnreadUnder(path, unread);
        }
        graftItem(std::move(item));
    }
}

void CKVDiskCache::setUnreadFolders(const CString& folder, const CUnreadFolders& unread)
{
    _CSemaphoreLock_ guard(&m_lock);
    _replaceUnreadUnder(withSeparator(folder), unread);
}

void CKVDiskCache::_replaceUnreadUnder(const CString& folder, const CUnreadFolders& unread)
{
    const auto isUnder = [&folder](const CString& path) { return path.view().starts_with(folder.view()); };
    // In byte order all keys with one prefix are neighbours, so the walk can stop at the first
    // mismatch. For "/a/" it takes "/a/" and "/a/b/" and stops at "/ab/". As this loop empties the
    // range first, the inserts below meet no existing key, and an empty unread simply clears the
    // range.
    for (auto it = m_unreadFolders.lower_bound(folder); it != m_unreadFolders.end() && isUnder(it->first);)
        it = m_unreadFolders.erase(it);
    for (auto it = unread.lower_bound(folder); it != unread.end() && isUnder(it->first); ++it)
        m_unreadFolders.insert(*it);
}

CKVDiskCache::CUnreadFolders CKVDiskCache::_unreadFoldersUnder(const CString& folder) const
{
    const CString prefix = withSeparator(folder);
    CUnreadFolders found;
    for (auto it = m_unreadFolders.lower_bound(prefix);
         it != m_unreadFolders.end() && it->first.view().starts_with(prefix.view()); ++it)
        found.insert(*it);
    return found;
}

// Between the true and the false call the thread must use the operations with a lock argument and
// pass false. Those that lock unconditionally, such as clear or popFirstItem, would wait for the
// thread itself.
void CKVDiskCache::lockUnlock(bool lock)
{
    if (lock)
        m_lock.Lock();
    else
        m_lock.Unlock();
}

// The stale roots and the minimal file size survive a clear, as they are settings rather than
// scanned content.
void CKVDiskCache::_clear()
{
    m_lock.assertHeld();
    m_items.clear();
    m_calcs.clear();
    m_unreadFolders.clear();
}

// The prefix test is textual, so path needs its trailing "/": "/data" would also take
// "/database/". Items without a tree are deleted along the way.
void CKVDiskCache::removeItemsUnder(const CString& path)
{
    m_lock.assertHeld();
    const CString volume = volumeRootOf(path);
    std::erase_if(m_items, [&](const std::unique_ptr<CCacheItem>& item) {
        const CInfoNode* root = item->getNode();
        return !root || isUnderOnSameVolume(withSeparator(root->m_name), path, volume);
    });
}

CInfoNode* CKVDiskCache::_findNode(CCacheItem* item, const CString& path, bool lock)
{
    CKVDiskCacheGuard guard(m_lock, lock);
    CInfoNode* root = item ? item->getNode() : nullptr;
    if (!root || path.IsEmpty())
        return nullptr;
    // Both sides with their trailing "/": the root's own path is found with or
    // without it, and "/data" never matches inside "/database/".
    const CString rootName = withSeparator(root->m_name);
    const CString target = withSeparator(path);
    if (!startsWith(target, rootName))
        return nullptr;
    CInfoNode* node = root;
    // Only the part below the root is walked, one name at a time. For root "/data" and path
    // "/data/a//b" rest is "a//b/": "a" is looked up, the empty piece is skipped, then "b". An
    // empty rest returns the root, and a missing child ends the loop with null. The node found may
    // be a file, so callers that need a folder check isDirectory.
    const std::string_view rest = target.view().substr(std::size_t(rootName.GetLength()));
    std::size_t start = 0;
    while (start < rest.size() && node) {
        const std::size_t slash = rest.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? rest.size() : slash;
        if (end > start) // "//" folds
            node = node->findChild(CString(rest.substr(start, end - start)));
        start = end + 1;
    }
    return node;
}

// A result means only that the item's root covers the path; its tree may still have no node there,
// which _findNode tells.
CCacheItem* CKVDiskCache::_findItem(const CString& path, bool lock)
{
    CKVDiskCacheGuard guard(m_lock, lock);
    if (path.IsEmpty())
        return nullptr;
    const CString target = withSeparator(path);
    CString volume;
    bool haveVolume = false;
    for (const auto& item : m_items) {
        const CInfoNode* root = item->getNode();
        if (!root)
            continue;
        const CString rootName = withSeparator(root->m_name);
        if (!startsWith(target, rootName))
            continue;
        // The volume is worked out at the first prefix match and reused, so a path that no root
        // matches costs no volume lookup.
        if (!haveVolume) {
            volume = volumeRootOf(target);
            haveVolume = true;
        }
        // a nested mount between the root and the path is another volume
        if (volumeRootOf(rootName) == volume)
            return item.get();
    }
    return nullptr;
}

void CKVDiskCache::_addItem(std::unique_ptr<CCacheItem> owned, bool lock)
{
    CKVDiskCacheGuard guard(m_lock, lock);
    if (!owned || !owned->getNode())
        return;
    const CString name = withSeparator(owned->getNode()->m_name);
    // An item with the same root counts as covering, so adding never refreshes an existing tree;
    // _mergeItem does that. With "/data/" cached, a new "/data/a/" on that volume is deleted here.
    // In the reverse order, the cached "/data/a/" is removed below and "/data/" takes its place.
    if (_findItem(name, false))
        return;
    removeItemsUnder(name);
    m_items.push_back(std::move(owned));
}

void CKVDiskCache::_removeCalcs(const CString& path, bool lock)
{
    CKVDiskCacheGuard guard(m_lock, lock);
    if (path.IsEmpty()) {
        m_calcs.clear();
        return;
    }
    const CString volume = volumeRootOf(path);
    // A key on another volume is stepped over instead of ending the loop, because keys of the
    // wanted volume can follow it in byte order.
    for (auto it = m_calcs.lower_bound(path); it != m_calcs.end() && startsWith(it->first, path);) {
        if (volumeRootOf(it->first) == volume)
            it = m_calcs.erase(it);
        else
            ++it;
    }
}

std::unique_ptr<CCacheItem> CKVDiskCache::_detachItem(CCacheItem* item, bool lock)
{
    CKVDiskCacheGuard guard(m_lock, lock);
    // The search compares addresses and never looks into item, so a pointer the cache does not
    // hold just yields null.
    const auto it = std::find_if(m_items.begin(), m_items.end(),
                                 [item](const std::unique_ptr<CCacheItem>& held) { return held.get() == item; });
    if (!item || it == m_items.end())
        return nullptr;
    std::unique_ptr<CCacheItem> found = std::move(*it);
    m_items.erase(it);
    return found;
}

void CKVDiskCache::_mergeItem(std::unique_ptr<CCacheItem> owned, bool /*deleteSource*/, bool lock)
{
    // Always consumed: the cache takes the tree, and the emptied item is deleted.
    CKVDiskCacheGuard guard(m_lock, lock);
    if (!owned || !owned->getNode())
        return;
    const CString path = withSeparator(owned->getNode()->getPath());
    CCacheItem* covering = _findItem(path, false);
    if (!covering) {
        _addItem(std::move(owned), false);
        return;
    }
    CInfoNode* node = _findNode(covering, path, false);
    // A node with a parent lies inside the covering tree and only that subtree is swapped; the
    // covering item keeps its time, since the rest of its tree is no newer.
    if (node && node->m_parent) {
        CInfoNode* parent = node->m_parent;
        // detached first: the emptied item must not delete the tree it gave away
        std::unique_ptr<CInfoNode> root = owned->detachNode();
        // A root carries its full path as name while a child carries just its own, so "/data/a/"
        // becomes "a" here. The name must be copied before replaceChild deletes node.
        root->m_name = node->m_name;
        parent->replaceChild(node, std::move(root)); // the old subtree is deleted here
    } else if (node) {
        // The covering item's whole tree is replaced, so it takes over the time as well. The
        // emptied item still exists at that point and can be asked for it.
        covering->setNode(owned->detachNode());
        covering->setTime(owned->getTime());
    } else {
        graftItem(std::move(owned));
    }
    _removeCalcs(path, false);
}

void CKVDiskCache::graftItem(std::unique_ptr<CCacheItem> owned)
{
    m_lock.assertHeld();
    if (!owned || !owned->getNode())
        return;
    const CString path = withSeparator(owned->getNode()->getPath());
    CCacheItem* covering = _findItem(path, false);
    if (!covering)
        return;
    // _mergeItem calls back here only when it finds no node for the path, and this call happens
    // only when there is one. With the lock held throughout, the two cannot call each other
    // endlessly.
    if (_findNode(covering, path, false)) {
        _mergeItem(std::move(owned), true, false);
        return;
    }
    // The covering root itself would have been found above, so the parent lies at or below that
    // root. Missing folders in between are not created: without a node for the direct parent the
    // tree is dropped.
    const CString parentFolder(PathRules::parentPath(path.view()));
    CInfoNode* parent = _findNode(covering, parentFolder, false);
    if (!parent || !parent->isDirectory() || parentFolder.IsEmpty())
        return;
    std::unique_ptr<CInfoNode> root = owned->detachNode();
    // With path "/data/a/b/" and parentFolder "/data/a/" this leaves "b/", and the next step cuts
    // it to "b", the form in which _findNode looks up children.
    CString name = path.Mid(parentFolder.GetLength());
    if (name.GetLength() > 0 && name[name.GetLength() - 1] == '/')
        name = name.Left(name.GetLength() - 1);
    root->m_name = name;
    root->setParentLinks();
    parent->addChild(std::move(root));
}
