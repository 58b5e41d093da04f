// CCacheItem: one cached root of the scan cache: the folder tree of an earlier
// scan and the time it was stored. Owned by a CKVDiskCache and guarded by its lock.
#pragma once

#include "CInfoNode.h"

#include <KvExport.h>

#include <cstdint>
#include <memory>

class CSerializeHelper;
class _CThreadSerializeHelper;

class KV_EXPORT CCacheItem {
public:
    // The default form is what the reader fills: time 0, no root.
    CCacheItem() = default;
    // Time in seconds since 1970.
    CCacheItem(std::unique_ptr<CInfoNode> root, std::int64_t time) : m_time(time), m_root(std::move(root)) {}
    virtual ~CCacheItem() = default;
    CCacheItem(const CCacheItem&) = delete; // owns its tree
    CCacheItem& operator=(const CCacheItem&) = delete;

    virtual CInfoNode* getNode() { return m_root.get(); }
    virtual std::int64_t getTime() { return m_time; }
    // The time, then the root node (levels as in CInfoNode::serialize).
    virtual void serialize(CSerializeHelper& helper, _CThreadSerializeHelper* progress, int level);
    // Hands the root over and forgets it.
    virtual std::unique_ptr<CInfoNode> detachNode() { return std::move(m_root); }
    // Deletes the old root and takes the new one.
    virtual void setNode(std::unique_ptr<CInfoNode> root) { m_root = std::move(root); }
    virtual void setTime(std::int64_t time) { m_time = time; }

private:
    std::int64_t m_time = 0;
    std::unique_ptr<CInfoNode> m_root;
};
