// CLinkedFiles: the files with several names (hard links) counted in the sums
// of one cached folder's subtree, by identity, so that each counts once there
// however many of its names lie below. A scan-cache tree keeps a node for every
// such name, marked with its link count (CInfoNode::linkCount); the cache file
// does not keep the identity, so a marked node is read again (lstat of its path)
// when a sum needs it. A name whose file is gone counts as a file of its own.
// Not locked: used under the cache's lock by whoever sums the tree.
#pragma once

#include <cstdint>
#include <unordered_map>

struct CDirEntry;
class CInfoNode;

class CLinkedFiles {
public:
    // A name directly in the folder whose sums already hold its size and size
    // on disk: takes them off again when the file was counted here before.
    void addName(const CInfoNode& file, std::uint64_t& size, std::uint64_t& sizeOnDisk);
    // The same for a name read from disk (its identity is in the entry).
    void addName(const CDirEntry& entry, std::uint64_t onDisk, std::uint64_t& size, std::uint64_t& sizeOnDisk);
    // Takes in a sub-folder's files whose sums were added to size and size on
    // disk: the files both count are taken off once.
    void addFolder(CLinkedFiles&& sub, std::uint64_t& size, std::uint64_t& sizeOnDisk);

private:
    struct CFileId {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        bool operator==(const CFileId&) const = default;
    };
    struct CFileIdHash {
        std::size_t operator()(const CFileId& id) const { return std::size_t(id.inode * 0x9E3779B97F4A7C15ull ^ id.device); }
    };
    struct CSizes {
        std::uint64_t size = 0;
        std::uint64_t sizeOnDisk = 0;
    };
    using CFiles = std::unordered_map<CFileId, CSizes, CFileIdHash>;

    void _add(const CFileId& id, const CSizes& sizes, std::uint64_t& size, std::uint64_t& sizeOnDisk);

    CFiles m_files;
};
