// CWatchBudget: the watches a group of tree watchers may hold together.
#include "WatchBudget.h"

bool CWatchBudget::take()
{
    std::size_t used = m_used.load();
    do {
        if (used >= m_total)
            return false;
    } while (!m_used.compare_exchange_weak(used, used + 1));
    return true;
}

void CWatchBudget::give(std::size_t count)
{
    std::size_t used = m_used.load();
    while (!m_used.compare_exchange_weak(used, used >= count ? used - count : 0)) {
    }
}
