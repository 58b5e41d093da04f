// CLinkTracker: hard-link accounting of a depth-first walk.
#include "CLinkTracker.h"

void CLinkTracker::enterFolder(unsigned depth)
{
    m_way.resize(depth + 1);
    m_way[depth] = m_nextFolder++;
}

unsigned CLinkTracker::firstUncounted(std::uint64_t device, std::uint64_t inode, unsigned depth)
{
    if (m_way.size() <= depth)
        enterFolder(depth); // a walk that did not say where it is: a folder of its own
    const auto [it, isNew] = m_lastFolder.try_emplace(CFileId{device, inode}, m_way[depth]);
    if (isNew)
        return 0;
    // In a depth-first walk the folder of the last name met shares the deepest
    // ancestor with the current folder that any earlier name does: the folders
    // on the way down to that ancestor have counted the file, those below not.
    const std::uint64_t last = it->second;
    it->second = m_way[depth];
    unsigned counted = 0;
    while (counted <= depth && m_way[counted] <= last)
        ++counted;
    return counted;
}
