// CLinkedFiles: hard-link accounting of sums taken from a scan-cache tree.
#include "CLinkedFiles.h"

#include "CInfoNode.h"

#include <DirIterator.h>

#include <algorithm>
#include <utility>

void CLinkedFiles::addName(const CInfoNode& file, std::uint64_t& size, std::uint64_t& sizeOnDisk)
{
    if (file.linkCount() < 2)
        return;
    CDirEntry entry;
    if (!CDirReader::statPath(file.getPath().str(), entry) || entry.linkCount < 2)
        return; // gone, or its other names are: a file of its own
    _add(CFileId{entry.device, entry.inode}, CSizes{file.m_size, file.m_sizeOnDisk}, size, sizeOnDisk);
}

void CLinkedFiles::addName(const CDirEntry& entry, std::uint64_t onDisk, std::uint64_t& size, std::uint64_t& sizeOnDisk)
{
    if (entry.linkCount < 2 || entry.isDirectory())
        return;
    _add(CFileId{entry.device, entry.inode}, CSizes{entry.sizeBytes, onDisk}, size, sizeOnDisk);
}

void CLinkedFiles::addFolder(CLinkedFiles&& sub, std::uint64_t& size, std::uint64_t& sizeOnDisk)
{
    // the smaller set goes into the larger: each file moves O(log n) times
    if (sub.m_files.size() > m_files.size())
        std::swap(sub.m_files, m_files);
    for (const auto& [id, sizes] : sub.m_files)
        _add(id, sizes, size, sizeOnDisk);
    sub.m_files.clear();
}

void CLinkedFiles::_add(const CFileId& id, const CSizes& sizes, std::uint64_t& size, std::uint64_t& sizeOnDisk)
{
    if (m_files.try_emplace(id, sizes).second)
        return;
    size -= std::min(size, sizes.size);
    sizeOnDisk -= std::min(sizeOnDisk, sizes.sizeOnDisk);
}
