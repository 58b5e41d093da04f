// IFilter: the interface of a file-kind filter, a named set of lower-case file
// extensions (with their dot, ".avi") that limits an analysis to those files.
// Value objects; a filter is copied into each worker that applies it.
#pragma once

#include <CString.h>
#include <KvExport.h>

#include <map>

class CSerializeInterface;

class KV_EXPORT IFilter {
public:
    using CFilterMap = std::map<CString, CString>;  // extension -> extension, byte-wise order

    IFilter() = default;
    IFilter(const IFilter&) = default;
    IFilter& operator=(const IFilter&) = default;
    virtual ~IFilter() = default;

    virtual const CFilterMap& getFilterMap() const = 0;
    virtual const CString& getName() const = 0;
    virtual bool isEmpty() const = 0;
    virtual unsigned size() const = 0;
    virtual void setName(const CString& name) = 0;
    virtual bool findFilter(const CString& extension) const = 0;
    virtual void addFilter(const CString& extension) = 0;
    virtual void removeFilter(const CString& extension) = 0;
    virtual void clear() = 0;
    virtual void serialize(CSerializeInterface& serializer) = 0;
    virtual bool operator==(const IFilter& other) const = 0;
};
