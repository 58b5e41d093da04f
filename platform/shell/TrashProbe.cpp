// CTrashProbe: the Trash's item count on a worker thread.
#include "TrashProbe.h"

#include "Trash.h"

// A worker thread counts the trash while hasItems answers at once from the last finished count. A
// question that finds the count missing or older than the spacing wakes the worker, and the new
// answer shows in a later call. One mutex guards the shared state.
CTrashProbe::CTrashProbe(std::chrono::milliseconds spacing) : m_spacing(spacing), m_worker([this] { _run(); })
{
}

CTrashProbe::~CTrashProbe()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock so the worker cannot miss it between testing and sleeping. The join
        // then waits for a count already running.
        m_isStopping = true;
    }
    m_wake.notify_all();
    m_worker.join();
}

bool CTrashProbe::hasItems()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // While a count is pending, further calls do not ask again.
    if (!m_isAsked && (!m_isCounted || std::chrono::steady_clock::now() - m_countedAt >= m_spacing)) {
        m_isAsked = true;
        m_wake.notify_all();
    }
    return m_hasItems;
}

void CTrashProbe::invalidate()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_isCounted = false;
}

std::uint64_t CTrashProbe::countsDone() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_countsDone;
}

void CTrashProbe::waitForCountAfter(std::uint64_t count)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Stopping also ends the wait.
    m_done.wait(lock, [&] { return m_countsDone > count || m_isStopping; });
}

void CTrashProbe::_run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_isAsked || m_isStopping; });
        if (m_isStopping)
            return;
        // Released during the disk work, so callers of hasItems are not held up by it.
        lock.unlock();
        LONGLONG count = 0;
        const bool isCounted = SUCCEEDED(KvCountRecycleBinItems(nullptr, &count));
        lock.lock();
        // a count that failed leaves the command enabled: emptying says what is wrong
        m_hasItems = !isCounted || count != 0;
        m_isCounted = true;
        m_countedAt = std::chrono::steady_clock::now();
        m_isAsked = false;
        ++m_countsDone;
        m_done.notify_all();
    }
}
