// CFilterContainer: the user's named custom filters, ordered by name
// (byte-wise, case-sensitive); stored as a "FILTERS_CONTAINER" block.
// Value type.
#pragma once

#include "CFilter.h"

#include <map>

class KV_EXPORT CFilterContainer {
public:
    CFilterContainer() = default;
    CFilterContainer(const CFilterContainer&) = default;
    CFilterContainer& operator=(const CFilterContainer&) = default;
    virtual ~CFilterContainer() = default;

    // Null when there is no such filter / index >= getNumFilters().
    virtual const CFilter* getFilter(const CString& name) const;
    virtual const CFilter* getFilter(unsigned index) const;
    virtual CFilter* getFilter(unsigned index);
    virtual CFilter* getFilter(const CString& name);
    virtual unsigned getNumFilters() const { return unsigned(m_filters.size()); }
    // The first stored filter (name order) equal to filter, or null.
    virtual const CFilter* existsFilter(const CFilter& filter) const;
    // Stores a copy under filter's name, replacing one of that name.
    virtual void addFilter(const CFilter& filter);
    virtual void removeFilter(const CString& name);
    virtual void serialize(CSerializeInterface& serializer);

private:
    std::map<CString, CFilter> m_filters;
};
