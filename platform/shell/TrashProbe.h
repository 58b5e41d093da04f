// CTrashProbe: whether the Trash holds items, for the state of a command
// ("Empty Trash") that the user-interface thread asks for many times a second.
// The count runs on a worker thread of the probe's own, at most once per
// spacing; hasItems() answers at once with the last count (false until the
// first is in, true when a count failed). Any thread; the destructor waits for
// a count that is running (the count never blocks: see itemsOf in Trash.cpp).
#pragma once

#include "KvExport.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class KV_EXPORT CTrashProbe {
public:
    explicit CTrashProbe(std::chrono::milliseconds spacing = std::chrono::seconds(1));
    ~CTrashProbe();
    CTrashProbe(const CTrashProbe&) = delete; // owns its worker
    CTrashProbe& operator=(const CTrashProbe&) = delete;

    // The last count's answer; asks for a new count when that one is older
    // than the spacing and none is running.
    bool hasItems();
    // The Trash changed (emptied, an item put in): the next hasItems() asks again.
    void invalidate();
    // Counts finished since construction (tests wait for one).
    std::uint64_t countsDone() const;
    // Waits until countsDone() exceeds count (tests).
    void waitForCountAfter(std::uint64_t count);

private:
    void _run();

    const std::chrono::milliseconds m_spacing;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;  // a count asked for, or the end
    std::condition_variable m_done;  // a count finished
    bool m_isAsked = false;
    bool m_isStopping = false;
    bool m_hasItems = false;
    bool m_isCounted = false;        // a count finished since the last invalidate()
    std::chrono::steady_clock::time_point m_countedAt;
    std::uint64_t m_countsDone = 0;
    std::thread m_worker;            // last: starts when the state above exists
};
