// CAtomicCounter: a copyable counter or size that one worker thread grows while
// other threads read it without a lock (the running totals of a scan). Relaxed
// order: readers want a recent value, not a consistent snapshot of several.
#pragma once

#include <atomic>

template <class T>
class CAtomicCounter {
public:
    CAtomicCounter(T value = T()) : m_value(value) {}
    CAtomicCounter(const CAtomicCounter& other) : m_value(other.load()) {}
    CAtomicCounter& operator=(const CAtomicCounter& other)
    {
        store(other.load());
        return *this;
    }
    CAtomicCounter& operator=(T value)
    {
        store(value);
        return *this;
    }

    operator T() const { return load(); }
    T load() const { return m_value.load(std::memory_order_relaxed); }
    void store(T value) { m_value.store(value, std::memory_order_relaxed); }

    // Only the one writing thread adds, so load-then-store cannot lose an update;
    // fetch_add is used anyway where T allows it (it costs the same here).
    CAtomicCounter& operator+=(T delta)
    {
        m_value.fetch_add(delta, std::memory_order_relaxed);
        return *this;
    }
    CAtomicCounter& operator++()
    {
        m_value.fetch_add(T(1), std::memory_order_relaxed);
        return *this;
    }

private:
    std::atomic<T> m_value;
};
