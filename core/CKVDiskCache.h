// CKVDiskCache: the scan cache: folder trees of earlier scans (CCacheItem roots
// of CInfoNode trees) and computed largest-items results (CCacheCalc) by folder.
// Shared by the user-interface thread, the all-drives worker, the cache updater
// and the load/store worker; one binary semaphore guards everything below it.
//
// Locking: operations beginning with "_" and those with a trailing lock argument
// take the lock only when asked; callers already holding it (lockUnlock, or from
// inside another operation) pass false, and debug builds check that the calling
// thread is the holder. The lock is not re-entrant.
// Ownership: items and trees enter and leave through std::unique_ptr.
// Paths use "/" and compare byte-exact. An item covers a path when its root name
// (with a trailing "/") is a prefix of the path and both lie on the same volume
// (longest mount-point prefix): a scan of /home, when /home is a volume of its
// own, is never answered from the tree of "/". A change drops the stored results
// of its own volume only.
#pragma once

#include "CCacheCalc.h"
#include "CCacheItem.h"
#include "CInfoNode.h"
#include "CKVDiskCacheLock.h"
#include "CSerializeHelper.h"

#include <CString.h>
#include <KvExport.h>
#include <Sync.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <vector>

// Scoped wait on a synchronisation object without time-out; nothing for null.
class KV_EXPORT _CSemaphoreLock_ {
public:
    explicit _CSemaphoreLock_(CSyncObject* object) : m_object(object)
    {
        if (m_object)
            m_object->Lock();
    }
    ~_CSemaphoreLock_()
    {
        if (m_object)
            m_object->Unlock();
    }
    _CSemaphoreLock_(const _CSemaphoreLock_&) = delete;
    _CSemaphoreLock_& operator=(const _CSemaphoreLock_&) = delete;

private:
    CSyncObject* m_object;
};

class KV_EXPORT CKVDiskCache {
public:
    // Version of the cache file, the only one written or read.
    static constexpr std::uint32_t kFileVersion = 3;
    // Size of the file header: version, minimal file size, progress total, item count.
    static constexpr std::uint64_t kHeaderBytes = 24;

    CKVDiskCache();
    virtual ~CKVDiskCache();
    CKVDiskCache(const CKVDiskCache&) = delete; // a cache is never copied
    CKVDiskCache& operator=(const CKVDiskCache&) = delete;

    virtual bool isEmpty();
    // The stored result whose key equals path exactly, or null; valid until that
    // entry is replaced or removed.
    virtual CCacheCalc* getCalc(const CString& path);
    virtual CInfoNode* findNode(CCacheItem* item, const CString& path);
    virtual CCacheItem* findItem(const CString& path);
    // Stores a copy under its total's name, replacing an entry of that key.
    virtual void setCalc(const CCacheCalc& calc);
    // See _addItem.
    virtual void addItem(std::unique_ptr<CCacheItem> item);
    virtual void clearCalcs();
    // Deletes items stored more than days * 86,400 seconds ago.
    virtual void purgeOlderThan(std::int32_t days);
    virtual void clear();
    // Writes (store) or reads the cache file: the file must be open at the
    // position where the data begins. True when written, or read (version 3) to
    // its end. A damaged file loads as false and leaves the cache as it was; a
    // cancelled load leaves the items read completely before the cancel and the
    // header's minimal file size. The lock is held throughout.
    virtual bool serialize(ISerializeFile* file, bool store, _CThreadSerializeHelper* progress);
    // Takes every item out of other and merges it here; nothing when other is this.
    virtual void moveItemsFrom(CKVDiskCache& other, bool lock);
    // See _mergeItem.
    virtual void mergeItem(std::unique_ptr<CCacheItem> item, bool deleteSource);
    virtual void removeCalcs(const CString& path);
    // Detaches and returns the first item; null when none.
    virtual std::unique_ptr<CCacheItem> popFirstItem();
    // Detaches the item; null when the cache does not hold it.
    virtual std::unique_ptr<CCacheItem> detachItem(CCacheItem* item);
    virtual std::uint32_t getItemCount();
    // No lock: the item at that position, null past the end.
    virtual CCacheItem* getItem(std::uint32_t index);

    // Change operations, applied by the cache updater for changes on disk.
    virtual bool removeFile(const CString& path, bool lock);
    virtual bool removeFolder(const CString& path, bool lock);
    virtual bool renameFile(const CString& oldPath, const CString& newPath, bool lock);
    virtual bool updateFile(const CString& path, bool lock);
    virtual bool renameFolder(const CString& oldPath, const CString& newPath, bool lock);
    virtual void addFile(const CString& path);

    // Grafts every item of other under its cached parent folder (else drops it),
    // dropping the stored results of the item's volume first.
    virtual void mergeCache(CKVDiskCache& other);
    // true: waits for the lock; false: releases it.
    virtual void lockUnlock(bool lock);
    virtual std::uint64_t getMinimalFileSize() { return m_minimalFileSize; }
    virtual void setMinimalFileSize(std::uint64_t size) { m_minimalFileSize = size; }

    // Folders that walks into this cache could not read (folder with "/" ->
    // Win32 code), so that the answers the cache gives mark them as a walk does.
    // Kept in memory only: the cache file has no place for them, and a loaded
    // tree shows such a folder as empty until it is walked again.
    using CUnreadFolders = std::map<CString, std::uint32_t>;
    // What a walk of folder found: replaces every entry at or below it.
    void setUnreadFolders(const CString& folder, const CUnreadFolders& unread);
    // The entries at or below folder (the caller holds the lock).
    CUnreadFolders _unreadFoldersUnder(const CString& folder) const;

    // Inner operations (lock already held, or taken when the flag asks).
    virtual void _clear();
    // Deletes every item whose root name begins with path on path's volume.
    virtual void removeItemsUnder(const CString& path);
    virtual CInfoNode* _findNode(CCacheItem* item, const CString& path, bool lock);
    // getCalc for callers that hold the lock while they read the result (the
    // analysis builds from it): the pointer is only safe while the lock is held.
    CCacheCalc* _getCalc(const CString& path, bool lock);
    virtual CCacheItem* _findItem(const CString& path, bool lock);
    // Appends the item when no item covers its root (items under it are dropped
    // first); otherwise deletes it.
    virtual void _addItem(std::unique_ptr<CCacheItem> item, bool lock);
    // Removes every stored result whose key begins with path on path's volume.
    virtual void _removeCalcs(const CString& path, bool lock);
    virtual std::unique_ptr<CCacheItem> _detachItem(CCacheItem* item, bool lock);
    // Puts a tree into the cache: replaces the covering item's node for the
    // item's path, grafts it under its cached parent, or adds it. The item is
    // always consumed, whatever deleteSource says (kept for its callers).
    virtual void _mergeItem(std::unique_ptr<CCacheItem> item, bool deleteSource, bool lock);
    // Hangs the item's tree under its cached parent folder, else deletes it.
    virtual void graftItem(std::unique_ptr<CCacheItem> item);

    // Re-reads the direct files of one cached folder from disk.
    void refreshFolder(const CString& folder, bool lock);
    // DoneNewLink: done, and a name of a file with several names came in that
    // the folder did not hold: its other names may lie in folders whose sums
    // count it as a file of its own, so the tree holding it must be read again.
    enum class EReread { Done, NotCached, Failed, DoneNewLink };
    // refreshFolder that says what happened. The folder is read before the
    // node is touched: one that cannot be read (renamed or removed meanwhile,
    // unreadable) is left as it was and gives Failed (*win32Error: why).
    EReread rereadFolder(const CString& folder, bool lock, std::uint32_t* win32Error = nullptr);
    // Updates the cached node of one file from disk, nothing else; false when
    // the file has no node or is no longer a file (its folder must be re-read).
    bool updateFileNode(const CString& path, bool lock);
    // purgeOlderThan with an explicit "now" (seconds since 1970).
    void purgeOlderThan(std::int32_t days, std::int64_t now);

    // Trees whose changes are not seen (not watched: beyond the watch budget, on
    // a network volume, a watcher that failed), by root path with "/". They stay
    // cached, but are never served as current: a scan inside one walks the disk
    // and puts what it read in the tree's place. Set by the cache updater; not
    // part of the cache file.
    void setStaleRoots(std::set<CString> roots);
    std::set<CString> staleRoots();
    // Whether the item is one of those trees.
    bool _isStale(CCacheItem* item, bool lock);

    // The cache file on disk. storeFile writes atomically (a temporary file
    // beside it, fsync, rename; a new file gets mode 0600, an existing one keeps
    // its mode, a symbolic link is followed) and refuses to replace a file that
    // is not a cache file; a failed or cancelled store leaves the old file as it
    // was. loadFile reads through serialize.
    bool storeFile(const CString& path, _CThreadSerializeHelper* progress);
    bool loadFile(const CString& path, _CThreadSerializeHelper* progress);
    // True for a regular file that starts with a version-3 cache header.
    static bool s_isCacheFile(const CString& path);
    // Deletes the file when it is a cache file; true when no such file is left.
    static bool s_deleteCacheFile(const CString& path);

private:
    bool _store(ISerializeFile* file, _CThreadSerializeHelper* progress);
    bool _load(ISerializeFile* file, _CThreadSerializeHelper* progress);
    CInfoNode* _folderNodeOf(const CString& folder);
    // Drops the entries at or below folder (with "/") and takes unread's there.
    void _replaceUnreadUnder(const CString& folder, const CUnreadFolders& unread);

    std::vector<std::unique_ptr<CCacheItem>> m_items; // in the order they were added
    std::map<CString, CCacheCalc> m_calcs;              // byte-wise key order
    CUnreadFolders m_unreadFolders;                     // byte-wise: a folder's subtree is contiguous
    std::set<CString> m_staleRoots;                     // see setStaleRoots
    CKVDiskCacheLock m_lock;                            // not re-entrant; knows its holder
    // read without the lock by design (the getter and setter never lock)
    std::atomic<std::uint64_t> m_minimalFileSize{0};
};
