// Choosing the current filter and the "FILTER_MANAGER" block.
#include "CFilterManager.h"

#include "CSerializeInterface.h"

// Holds the filter in force and the user's custom filters side by side. applyCurrentFilter()
// builds a new current filter from flags, taking a custom list by name if asked; replacing the
// custom filters later does not rebuild it.
void CFilterManager::setCurrentFilter(const CPredefinedFilter& filter)
{
    if (&filter != &m_currentFilter)
        m_currentFilter = filter;
}

void CFilterManager::setCustomFilters(const CFilterContainer& filters)
{
    if (&filters != &m_customFilters)
        m_customFilters = filters;
}

void CFilterManager::applyCurrentFilter(unsigned long flags, const CString& name)
{
    const CString filterName = name.IsEmpty() ? m_currentFilter.getName() : name;
    if (flags & CPredefinedFilter::kCustom) {
        if (const CFilter* custom = m_customFilters.getFilter(filterName)) {
            setCurrentFilter(CPredefinedFilter(*custom, flags));
            return;
        }
    }
    // Also reached when kCustom is set but no custom filter has the name: that bit is cleared, the
    // other flags stay.
    CPredefinedFilter filter(flags & ~static_cast<unsigned long>(CPredefinedFilter::kCustom));
    filter.setName(filterName);
    setCurrentFilter(filter);
}

void CFilterManager::serialize(CSerializeInterface& serializer)
{
    if (serializer.openBlock("FILTER_MANAGER")) {
        m_currentFilter.serialize(serializer);
        m_customFilters.serialize(serializer);
    }
    serializer.closeBlock();
}
