// CFilter: a named set of lower-cased file extensions; extensions match ASCII
// case-insensitively (findFilter lower-cases its argument). Stored as an
// "EXTENSION_FILTER" block. Value type; not shared between threads.
#pragma once

#include "IFilter.h"

class KV_EXPORT CFilter : public IFilter {
public:
    CFilter() = default;
    CFilter(const CFilter&) = default;
    CFilter& operator=(const CFilter&) = default;
    ~CFilter() override = default;

    const CFilterMap& getFilterMap() const override { return m_filterMap; }
    const CString& getName() const override { return m_name; }
    bool isEmpty() const override { return m_filterMap.empty(); }
    unsigned size() const override { return unsigned(m_filterMap.size()); }
    void setName(const CString& name) override { m_name = name; }
    bool findFilter(const CString& extension) const override;
    // Inserts the lower-cased extension unless present.
    void addFilter(const CString& extension) override;
    // Erases the entry equal to the argument as given (not lower-cased).
    void removeFilter(const CString& extension) override;
    void clear() override { m_filterMap.clear(); }
    void serialize(CSerializeInterface& serializer) override;
    // Equal sizes and names (case-sensitive), and every extension found in other.
    bool operator==(const IFilter& other) const override;

    // The extension at index in key order; empty beyond the end.
    virtual CString getFilter(unsigned index) const;

protected:
    virtual bool startSerialize(CSerializeInterface& serializer);
    virtual void endSerialize(CSerializeInterface& serializer);
    virtual void insideSerialize(CSerializeInterface& serializer);
    virtual CString makeItemName(unsigned long index);

private:
    CFilterMap m_filterMap;
    CString m_name;
};
