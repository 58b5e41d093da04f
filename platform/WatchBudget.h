// CWatchBudget: the inotify watches several tree watchers of one owner may hold
// together. The user's limit (fs.inotify.max_user_watches) is shared with every
// other program of the user, so an owner takes a part of what is free when it
// starts watching and its watchers draw on that part, one unit per watch.
// Any thread.
#pragma once

#include "KvExport.h"

#include <atomic>
#include <cstddef>

class KV_EXPORT CWatchBudget {
public:
    explicit CWatchBudget(std::size_t total) : m_total(total) {}
    CWatchBudget(const CWatchBudget&) = delete; // shared by its watchers, never copied
    CWatchBudget& operator=(const CWatchBudget&) = delete;

    // One watch more; false (nothing taken) when the budget is used up.
    bool take();
    void give(std::size_t count);
    std::size_t total() const { return m_total; }
    std::size_t used() const { return m_used; }

private:
    const std::size_t m_total;
    std::atomic<std::size_t> m_used{0};
};
