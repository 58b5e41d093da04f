// CActivationThreadList: the activator threads a service started, one per
// program started without a wait. The owner (the shell service) joins them
// before it goes: joinAll asks every search to stop, so the wait is short.
// Started and joined on the owner's thread; the threads only mark their end.
#pragma once

#include "CProcessActivator.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

class CActivationThreadList {
public:
    using BackendFactory = std::function<std::shared_ptr<IActivationBackend>()>;

    explicit CActivationThreadList(BackendFactory backendFactory = KvCreateDefaultActivationBackend);
    ~CActivationThreadList(); // joinAll
    CActivationThreadList(const CActivationThreadList&) = delete;
    CActivationThreadList& operator=(const CActivationThreadList&) = delete;

    // A new activator thread for the process; false when the thread cannot be made.
    bool start(std::uint32_t processId, std::uint32_t timeoutMs);
    // Asks every running search to stop and waits until all threads have ended.
    void joinAll();
    // Threads started and not yet ended.
    std::size_t runningCount();

private:
    struct Entry {
        std::thread thread;
        std::atomic<bool> hasEnded{false};
    };
    void _joinEnded(); // under m_lock

    BackendFactory m_backendFactory;
    std::mutex m_lock;
    std::list<Entry> m_entries;             // in starting order; guarded by m_lock
    std::shared_ptr<CActivatorStop> m_stop; // shared with the running activators
};
