// CActivationThreadList: starting, reaping and joining activator threads.
#include "CActivationThreadList.h"

#include <shared/OmnivellDiagnostics.h>

#include <vector>

// Runs one process activator per thread and keeps a list entry for each thread until it has been
// joined. start first joins threads that have already ended, then adds a new one; joinAll takes
// over the rest, asks them to stop and waits. The activators share one stop object, so a single
// request reaches them all, and joinAll replaces it so that a later start is not stopped at birth.
CActivationThreadList::CActivationThreadList(BackendFactory backendFactory)
    : m_backendFactory(std::move(backendFactory)), m_stop(std::make_shared<CActivatorStop>())
{
}

CActivationThreadList::~CActivationThreadList() { joinAll(); }

// Joining under m_lock cannot deadlock, because the thread body never takes that lock.
void CActivationThreadList::_joinEnded()
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->hasEnded.load()) {
            if (it->thread.joinable())
                it->thread.join(); // it has left its work: this returns at once
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

bool CActivationThreadList::start(std::uint32_t processId, std::uint32_t timeoutMs)
{
    std::lock_guard guard(m_lock);
    _joinEnded();
    m_entries.emplace_back();
    // The thread holds this reference for its whole life. std::list keeps nodes in place when
    // others are erased or spliced, so the address stays valid; a vector would break it.
    Entry& entry = m_entries.back();
    try {
        std::shared_ptr<CActivatorStop> stop = m_stop;
        BackendFactory factory = m_backendFactory;
        entry.thread = std::thread([&entry, processId, timeoutMs, stop, factory, this] {
            try {
                CProcessActivatorBase activator(processId, timeoutMs, factory ? factory() : nullptr, stop);
                activator.run();
            } catch (...) {
                // nothing leaves a thread: the attempt just ends
            }
            DebugLog("CActivationThreadRemover: [%p] removing thread: %p", static_cast<void*>(this),
                     static_cast<void*>(&entry));
            // Must stay the thread's last use of entry: once the flag is seen, _joinEnded may join
            // and erase it.
            entry.hasEnded.store(true);
        });
    } catch (...) {
        m_entries.pop_back();
        return false;
    }
    DebugLog("CShellService::ExecuteEx(): [%p] adding activation thread: %p", static_cast<void*>(this),
             static_cast<void*>(&entry));
    return true;
}

void CActivationThreadList::joinAll()
{
    std::list<Entry> entries;
    std::shared_ptr<CActivatorStop> stop;
    {
        std::lock_guard guard(m_lock);
        if (m_entries.empty())
            return;
        // Waiting happens on a local list, outside the lock; runningCount no longer counts these
        // threads meanwhile.
        entries.splice(entries.end(), m_entries);
        stop = m_stop;
        m_stop = std::make_shared<CActivatorStop>(); // later starts get a fresh request
    }
    DebugLog("CShellService::joinActivationThreads(): [%p] waiting for %d threads to finish...",
             static_cast<void*>(this), int(entries.size()));
    stop->request();
    for (Entry& entry : entries)
        if (entry.thread.joinable())
            entry.thread.join();
    DebugLog("CShellService::joinActivationThreads(): [%p] OK", static_cast<void*>(this));
}

std::size_t CActivationThreadList::runningCount()
{
    std::lock_guard guard(m_lock);
    std::size_t count = 0;
    for (const Entry& entry : m_entries)
        if (!entry.hasEnded.load())
            ++count;
    return count;
}
