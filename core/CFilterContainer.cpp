// Lookups and the "FILTERS_CONTAINER" block of CFilterContainer.
#include "CFilterContainer.h"

#include "CSerializeInterface.h"

#include <iterator>
#include <string>

// Keeps filters in a map keyed by name, whose order also defines the numeric indexes. The lookups
// return pointers into that map, valid until the entry is removed or the whole map is replaced or
// reloaded. serialize() wraps each filter's own block in a numbered one.
const CFilter* CFilterContainer::getFilter(const CString& name) const
{
    auto it = m_filters.find(name);
    return it == m_filters.end() ? nullptr : &it->second;
}

// The key was copied when the filter was added: renaming the filter through this pointer does not
// move its entry.
CFilter* CFilterContainer::getFilter(const CString& name)
{
    auto it = m_filters.find(name);
    return it == m_filters.end() ? nullptr : &it->second;
}

const CFilter* CFilterContainer::getFilter(unsigned index) const
{
    if (index >= m_filters.size())
        return nullptr;
    // Walks from the first name, so an index is valid only until a filter is added or removed
    // before it.
    return &std::next(m_filters.begin(), index)->second;
}

CFilter* CFilterContainer::getFilter(unsigned index)
{
    if (index >= m_filters.size())
        return nullptr;
    return &std::next(m_filters.begin(), index)->second;
}

const CFilter* CFilterContainer::existsFilter(const CFilter& filter) const
{
    // The comparison includes the name, so the same extensions under another name do not match.
    for (const auto& entry : m_filters)
        if (entry.second == filter)
            return &entry.second;
    return nullptr;
}

void CFilterContainer::addFilter(const CFilter& filter)
{
    // An existing entry is assigned in place, so pointers to it stay valid and show the new
    // contents.
    m_filters[filter.getName()] = filter;
}

void CFilterContainer::removeFilter(const CString& name)
{
    m_filters.erase(name);
}

void CFilterContainer::serialize(CSerializeInterface& serializer)
{
    if (serializer.openBlock("FILTERS_CONTAINER")) {
        std::uint32_t count = getNumFilters();
        serializer.setName("num_items");
        serializer.serializeDword(count);
        if (serializer.getMode() == CSerializeInterface::kModeLoad) {
            m_filters.clear();
            CFilter filter;  // a "dta" block without its filter re-adds the one before
            // stop at the first missing block: a damaged count must not loop for ever
            for (std::uint32_t index = 0; index < count; ++index) {
                const bool present = serializer.openBlock(CString("dta") + CString(std::to_string(index)));
                if (present) {
                    filter.serialize(serializer);
                    addFilter(filter);
                }
                // Closed before the break, so a failed openBlock() is paired with a closeBlock()
                // too.
                serializer.closeBlock();
                if (!present)
                    break;
            }
        } else {
            unsigned index = 0;
            for (auto& entry : m_filters) {
                // Blocks are numbered from "dta0" without gaps, as loading stops at the first
                // missing number.
                if (serializer.openBlock(CString("dta") + CString(std::to_string(index++))))
                    entry.second.serialize(serializer);
                serializer.closeBlock();
            }
        }
    }
    serializer.closeBlock();
}
