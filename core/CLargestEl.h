// CLargestEl: a bounded list that keeps the 100 largest entries offered to it,
// smallest first, equal sizes in insertion order. Used for the largest files and
// folders of an analysis; guarded by the owning manager's lock, not by itself.
#pragma once

#include <cstdint>
#include <map>

template <class T>
class CLargestEl {
public:
    using Entries = std::multimap<std::uint64_t, T>; // ascending; equal keys keep insertion order

    static constexpr std::uint32_t kCapacity = 100;

    virtual ~CLargestEl() = default;

    // Removes every entry. The recorded minimum stays: it never exceeds the
    // smallest size kept since, so admission stays correct.
    virtual void clear() { m_entries.clear(); }

    // Whether an entry of this size would be taken: producers ask before they
    // build a candidate.
    bool admits(std::uint64_t size) const
    {
        return size != 0 && (m_entries.size() < m_capacity || size > m_recordedMinimum);
    }

    // Offers an entry keyed by size; false when it was not taken.
    bool add(const T& value, std::uint64_t size)
    {
        if (size == 0)
            return false;
        if (m_entries.size() >= m_capacity && size <= m_recordedMinimum)
            return false;
        m_entries.emplace(size, value); // after every entry of equal size
        if (size < m_recordedMinimum)
            m_recordedMinimum = size;
        if (m_entries.size() > m_capacity) {
            m_entries.erase(m_entries.begin()); // smallest; the earliest of equal sizes
            m_recordedMinimum = m_entries.begin()->first;
        }
        return true;
    }

    const Entries& entries() const { return m_entries; }
    std::size_t count() const { return m_entries.size(); }
    std::uint64_t recordedMinimum() const { return m_recordedMinimum; }
    std::uint32_t capacity() const { return m_capacity; }

protected:
    Entries m_entries;
    std::uint64_t m_recordedMinimum = 0; // admission threshold once the list is full
    std::uint32_t m_capacity = kCapacity;
};
