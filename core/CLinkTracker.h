// CLinkTracker: for a depth-first walk, which folders on the walk's way have
// not yet counted a file with several names (hard links). Each file (device,
// inode) counts once in a folder's sums, at the first of its names the walk
// meets below that folder; every name still counts as an entry. One tracker
// per walk, on the walking thread.
#pragma once

#include <KvExport.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

class KV_EXPORT CLinkTracker {
public:
    // The walk enters a folder at depth (0: the walked folder); the folders at
    // depth and below that were on the way before are done.
    void enterFolder(unsigned depth);
    // A name of the file (device, inode) in the folder entered last, at depth:
    // the shallowest depth whose folder has not counted the file yet (0 when
    // the walk meets it first); depth + 1 when every folder on the way has.
    unsigned firstUncounted(std::uint64_t device, std::uint64_t inode, unsigned depth);

private:
    struct CFileId {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        bool operator==(const CFileId&) const = default;
    };
    struct CFileIdHash {
        std::size_t operator()(const CFileId& id) const { return std::size_t(id.inode * 0x9E3779B97F4A7C15ull ^ id.device); }
    };

    // Folders are numbered in the order the walk enters them, so the folders
    // below one still on the way are exactly those numbered from it on.
    std::vector<std::uint64_t> m_way; // m_way[d]: number of the folder at depth d
    std::uint64_t m_nextFolder = 0;
    // per file: the number of the folder where its last name was met; the
    // deepest folder on the way that holds it is the one that holds that name
    std::unordered_map<CFileId, std::uint64_t, CFileIdHash> m_lastFolder;
};
