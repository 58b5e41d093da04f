// CAnalyzeManager: the analysis of one path. Owns the result of the last scan
// (a two-level size tree), the 100 largest files and folders, the progress of a
// running scan and the settings the scan reads. Filled by one worker thread and
// read by the user-interface thread under lockUnlock(); see the lock notes below.
#pragma once

#include "CAtomicCounter.h"
#include "CLargestEl.h"
#include "ITranslateInterface.h"

#include <CString.h>
#include <KvExport.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

class CFilter;
class CInfoNode;
class CKVDiskCache;

// One entry of a volume list for the drives overview: a drive's name and used bytes.
struct CVolumeInfoEntry {
    CString m_name;
    std::uint64_t m_usedSize = 0;
};
using CVolumeInfoLst = std::vector<CVolumeInfoEntry>;

class KV_EXPORT CAnalyzeManager : public CTranslateInterfaceWrap {
public:
    // The data of a node. Sizes and counts may be read by another thread while
    // the scan grows them, hence the atomic counters.
    class KV_EXPORT CAnalyzeItem {
    public:
        CAnalyzeItem() = default;
        // Share, sizes and counts to 0; the name stays.
        void zero();

        double m_share = 0.0;                       // 0..1 of the parent's total
        CAtomicCounter<std::uint64_t> m_size;       // bytes of the files counted below
        CAtomicCounter<std::uint64_t> m_sizeOnDisk; // allocated bytes of those files
        CAtomicCounter<std::uint32_t> m_fileCount;
        CAtomicCounter<std::uint32_t> m_folderCount; // at every depth
        CString m_name;                             // full path; empty for a walked root
    };

    // What the walk or the cache knows of an entry besides its sizes, so that
    // the lists never ask the file system while they draw. 0: not known.
    struct CEntryFacts {
        std::uint32_t m_attributes = 0;   // kFileAttribute* bits (DirIterator.h)
        std::uint64_t m_writeTime = 0;    // FILETIME ticks (a walk knows them, a cache tree does not)
        std::uint64_t m_creationTime = 0; // FILETIME ticks
    };

    // A file directly in the analysed folder.
    class CFileItem {
    public:
        // The name within the folder of its node, not a path: a folder of
        // 100,000 files then holds no copy of its own path per file, and
        // most names are short enough to need no memory of their own.
        CString m_name;
        std::uint64_t m_sizeOnDisk = 0;
        std::uint64_t m_size = 0;
        CEntryFacts m_facts;
    };

    // A node of the result: the root, or one of its direct sub-folders.
    class KV_EXPORT CTreeNode : public CAnalyzeItem {
    public:
        CTreeNode() = default;
        ~CTreeNode();
        // Children are raw pointers shared with makeTemporary() copies: not copyable.
        CTreeNode(const CTreeNode&) = delete;
        CTreeNode& operator=(const CTreeNode&) = delete;

        // Zeroes the item, empties the name and files, deletes the children when
        // owned and forgets them; the ownership flag stays.
        void empty();
        // Becomes a view of other: its item, name, child pointers (not owned) and copies of its files.
        void makeTemporary(const CTreeNode& other);
        void disableTemporary() { m_ownsChildren = true; }
        // The parent of the first node (pre-order) named exactly name; null when
        // that is this node or nothing matches.
        CTreeNode* findParent(const CString& name);
        // Appends a child this node owns (only for a node that owns its children).
        CTreeNode& addChild(std::unique_ptr<CTreeNode> child);

        std::vector<CTreeNode*> m_children; // in walk order; owned when m_ownsChildren
        std::vector<CFileItem> m_files;     // in walk order
        CEntryFacts m_facts;                // of the folder itself
        bool m_ownsChildren = true;

    private:
        static CTreeNode* _findParent(CTreeNode* parent, CTreeNode* node, const CString& name);
    };

    class CLargestFile {
    public:
        CString m_path;
        std::uint64_t m_size = 0;
    };

    class KV_EXPORT CLargestFiles : public CLargestEl<CLargestFile> {
    public:
        bool add(const CString& path, std::uint64_t size) { return CLargestEl::add(CLargestFile{path, size}, size); }
        // Target entries, then source entries (replacing equal paths), re-added in path order.
        virtual void mergeFrom(const CLargestFiles& source);
    };

    class KV_EXPORT CLargestDirs : public CLargestEl<CTreeNode*> {
    public:
        CLargestDirs() = default;
        ~CLargestDirs() override;
        CLargestDirs(const CLargestDirs&) = delete; // owns nodes
        CLargestDirs& operator=(const CLargestDirs&) = delete;

        // Keeps a stand-alone node (offered or not, until clear()); returns it for add().
        CTreeNode* adopt(std::unique_ptr<CTreeNode> node);
        // Builds an owned stand-alone copy of item (data and name) and offers it.
        bool addCopy(const CAnalyzeItem& item, std::uint64_t size);
        // Removes every entry and deletes every owned node.
        void clear() override;
        virtual void mergeFrom(const CLargestDirs& source);

    private:
        std::list<std::unique_ptr<CTreeNode>> m_owned;
    };

    // Notifications of a scan, sent on the scanning thread. onFinished is the worker's.
    class INotify {
    public:
        virtual void onProgress(float progress) = 0;
        virtual void onFinished() = 0;
        virtual void onCanceled() = 0;
        virtual void onStarted() = 0;

    protected:
        ~INotify() = default; // not deleted through this interface
    };

    // Thrown by value when a scan is cancelled or its path refused.
    class CCancelException {};

    class _CImp_;

    CAnalyzeManager();
    ~CAnalyzeManager() override;
    CAnalyzeManager(const CAnalyzeManager&) = delete;
    CAnalyzeManager& operator=(const CAnalyzeManager&) = delete;

    // Scans path on the calling thread, or answers it from the scan cache when a
    // cached tree of its volume covers it; leaves by CCancelException when
    // cancelled or refused. Takes the lock itself: the caller must not hold it
    // (nor the scan cache's lock, which it takes after its own).
    virtual const CTreeNode& createAnalyze(const CString& path);
    virtual void applyFilter(const CFilter& filter);
    virtual void enableVolList(const CVolumeInfoLst* volumes);
    virtual std::uint64_t getVolumeSize(const CString& path);
    virtual std::uint64_t getVolumeFreeSpace(const CString& path);
    virtual bool isReadonlyVolume(const CString& path);
    virtual void getSizesOfVolumes(std::uint64_t& total, std::uint64_t& free);
    virtual void setSmallFileSize(std::uint64_t size);
    virtual void setDiskCache(CKVDiskCache* cache);
    // The scan stops when *cancel is true and waits while *pause is true; the
    // variables belong to the caller and are set from other threads.
    virtual void setCancelVar(const std::atomic<bool>* cancel);
    virtual void setPauseVar(const std::atomic<bool>* pause);
    virtual void setNotify(INotify* notify);
    virtual CTreeNode& getAnalyze();
    virtual const CTreeNode& getAnalyze() const;
    // processed / estimate, 1.0 when above 1. Any thread, without the lock.
    virtual float getProgress() const;
    virtual void getLargestDirs(std::list<CTreeNode*>& out) const;
    virtual void getLargestFiles(std::list<CLargestFile>& out) const;
    virtual const CString& getAnalyzePath() const;
    // The path the running scan works on (empty when idle); takes the lock.
    virtual CString getAnalysedPath() const;
    // true waits for and takes the lock, false releases it. Not re-entrant.
    virtual void lockUnlock(bool lock);
    // Under this manager's lock: show (and fill) other's own lists; null: the own lists.
    virtual void _applyLargestListFrom(CAnalyzeManager* other);
    virtual void _clearLDF();
    virtual void _updateLDF(const CAnalyzeManager& other);
    // Recomputes the largest lists from a cache tree (own lists cleared first, the
    // shown lists filled); filter may be null.
    virtual void calculateLDF(const CInfoNode& node, CFilter* filter);
    virtual CInfoNode* getTemporaryCache();
    virtual void setMinimalFileSize(std::uint64_t size);

    static void calcPercentage(CTreeNode& node, std::uint64_t total);

    // A folder the last walk could not read, and the Win32 code of why (206: a
    // name too long to be given to the system). It counts as not read: it adds
    // nothing; one that vanished meanwhile (2, 3, 267) is left out of the cache
    // tree the walk fills, so that it is never stored as an empty folder.
    struct CUnreadFolder {
        CString m_path; // with a trailing "/"
        std::uint32_t m_error = 0;
    };
    // The folders the last walk could not read, in walk order; takes the lock.
    std::vector<CUnreadFolder> getUnreadFolders() const;
    // The same for a reader that holds the lock already (or while no walk runs).
    const std::vector<CUnreadFolder>& _getUnreadFolders() const;
    static bool s_isVanishedError(std::uint32_t error);

    // size rounded up to whole clusters of the path's volume; unchanged when the
    // path has no volume or the volume's cluster size is 0 (network).
    static std::uint64_t s_getFilesizeOnDisk(const CString& path, std::uint64_t size);

private:
    std::unique_ptr<_CImp_> m_imp;
};
