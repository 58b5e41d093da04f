// CInfoNode: one cached folder or file of a scan-cache tree. A plain record,
// tuned for size: a drive holds millions of them. A folder keeps the totals of
// the files directly inside it only; subtree totals are recomputed by the analysis.
// Not locked itself: every tree belongs to a CKVDiskCache and is guarded by its lock.
#pragma once

#include <CString.h>
#include <DirIterator.h>
#include <KvExport.h>

#include <cstdint>
#include <memory>
#include <vector>

class CSerializeHelper;
class _CThreadSerializeHelper;

class KV_EXPORT CInfoNode {
public:
    // The children are owned raw pointers: a vector of unique_ptr would cost
    // the same, but the merge re-points one entry in place.
    using CChildList = std::vector<CInfoNode*>;

    // Packed attribute bits (stored in the cache file).
    static constexpr std::uint32_t kPackedArchive = 0x001;
    static constexpr std::uint32_t kPackedCompressed = 0x002;
    static constexpr std::uint32_t kPackedDirectory = 0x004;
    static constexpr std::uint32_t kPackedHidden = 0x008;
    static constexpr std::uint32_t kPackedNormal = 0x010;
    static constexpr std::uint32_t kPackedReadOnly = 0x020;
    static constexpr std::uint32_t kPackedSystem = 0x040;
    static constexpr std::uint32_t kPackedTemporary = 0x080;
    static constexpr std::uint32_t kPackedReparsePoint = 0x100;

    explicit CInfoNode(bool withChildren = false);
    ~CInfoNode();
    // A node owns its subtree; copying would have to deep-copy or double-free.
    CInfoNode(const CInfoNode&) = delete;
    CInfoNode& operator=(const CInfoNode&) = delete;

    // Deletes the subtree and resets every field.
    void clear();
    // true: an empty child list when there is none; false: drops the list
    // without deleting the children (the caller took them).
    void enableChildren(bool enable);
    bool isDirectory() const { return (m_attributes & kPackedDirectory) != 0; }
    bool hasChildList() const { return m_children != nullptr; }
    // A file's number of names (hard links) when above one, else 0; it is kept
    // in the file count, which a file node has no other use for (the cache
    // file's form is unchanged). Such a file's sums count once per folder
    // (CLinkedFiles), so every one of its names keeps a node.
    std::uint32_t linkCount() const { return isDirectory() ? 0 : m_fileCount; }
    // Whether an entry of a folder gets a node of its own: every folder, every
    // file of at least the minimal size and every file with several names.
    static bool s_keepsNode(const CDirEntry& entry, std::uint64_t minimalFileSize)
    {
        return entry.isDirectory() || entry.sizeBytes >= minimalFileSize || entry.linkCount > 1;
    }

    // First child with exactly this name (byte-exact); null when none.
    CInfoNode* findChild(const CString& name) const;
    void setParentLinks();
    // Appends the child unless it is null or a child of that name exists (then
    // it is deleted and null returned); a file child's sizes join this node's.
    CInfoNode* addChild(std::unique_ptr<CInfoNode> child);
    // Removes and deletes the first child with that name; a file child's sizes
    // leave this node's. False when absent.
    bool removeChild(const CString& name);
    // Takes the child out of the list without deleting it and without touching
    // the sums. Null when it is not a child of this node.
    std::unique_ptr<CInfoNode> detachChild(const CInfoNode* child);
    // Puts replacement in old's place (same position, sums untouched) and hands
    // old back; when old is not a child of this node, nothing changes and
    // replacement comes back instead.
    std::unique_ptr<CInfoNode> replaceChild(const CInfoNode* old, std::unique_ptr<CInfoNode> replacement);
    // Full path: names from the root down, "/" between them where the upper
    // one does not end with it.
    CString getPath() const;

    // Packs Win32-style attribute bits (CDirEntry::attributes) into the 9 bits.
    static std::uint32_t packRawAttributes(std::uint32_t rawAttributes);
    static std::uint32_t packAttributes(const CDirEntry& entry) { return packRawAttributes(entry.attributes); }

    // Appends a child for an entry found in this node's folder: a folder node
    // (with a child list, sizes 0: a directory's own length is no content) or a
    // file node whose size on disk is compressedSize when the entry is
    // compressed, else its size, rounded up to clusterSize (the cluster size of
    // entryPath's volume when 0). No duplicate test; this node's sums unchanged.
    CInfoNode* addChildFromFindData(const CDirEntry& entry, std::uint64_t compressedSize,
                                    const CString& entryPath, std::uint32_t clusterSize);
    // The existing child of the entry's name gets the entry's size and size on
    // disk (allocated bytes when compressed), else a new child is appended; this
    // node's sums follow the change. Returns the child.
    CInfoNode* updateChildFromFind(const CDirEntry& entry, const CString& entryPath);

    // Writes or reads this node and its subtree (the direction is the helper's).
    // Reading checks every count against the bytes left and the nesting depth.
    void serialize(CSerializeHelper& helper, _CThreadSerializeHelper* progress, int level);

    // The size on disk of an entry by the platform rule: allocated bytes when
    // compressed or sparse, else its size, rounded up to the cluster size.
    static std::uint64_t s_sizeOnDisk(const CDirEntry& entry, std::uint32_t clusterSize);

    std::uint64_t m_size = 0;        // file: bytes; folder: sum of its direct files
    std::uint64_t m_sizeOnDisk = 0;  // same, rounded up to clusters
    std::uint32_t m_fileCount = 0;   // folder: direct files, also those without a node; file: linkCount()
    std::uint32_t m_folderCount = 0; // set by the scan only
    CString m_name;                  // root: full folder path with "/"; else one component
    std::unique_ptr<CChildList> m_children; // present exactly for folders
    CInfoNode* m_parent = nullptr;
    std::uint32_t m_attributes = 0;  // kPacked* bits
};
