// CFilterManager: the current filter applied to analyses and the custom
// filters the user keeps; owned by the configuration and stored as its
// "FILTER_MANAGER" block. A new manager filters nothing. Value type.
#pragma once

#include "CFilterContainer.h"
#include "CPredefinedFilter.h"

class KV_EXPORT CFilterManager {
public:
    CFilterManager() = default;
    CFilterManager(const CFilterManager&) = default;
    CFilterManager& operator=(const CFilterManager&) = default;
    virtual ~CFilterManager() = default;

    virtual void setCurrentFilter(const CPredefinedFilter& filter);
    virtual const CPredefinedFilter& getCurrentFilter() const { return m_currentFilter; }
    virtual bool isInFilter(const CString& extension) const { return m_currentFilter.findFilter(extension); }
    virtual const CFilterContainer& getCustomFilters() const { return m_customFilters; }
    virtual void setCustomFilters(const CFilterContainer& filters);
    virtual bool isEmpty() const { return m_currentFilter.isEmpty(); }
    // Makes the current filter from flags; with kCustom and a custom filter of
    // that name, its list joins the predefined lists. An empty name keeps the
    // current filter's name.
    virtual void applyCurrentFilter(unsigned long flags, const CString& name);
    virtual void serialize(CSerializeInterface& serializer);

private:
    CPredefinedFilter m_currentFilter;
    CFilterContainer m_customFilters;
};
