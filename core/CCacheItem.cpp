// CCacheItem: file form of one cached root.
#include "CCacheItem.h"

#include "CSerializeHelper.h"

void CCacheItem::serialize(CSerializeHelper& helper, _CThreadSerializeHelper* progress, int level)
{
    if (helper.isWriting()) {
        helper.writeQword(std::uint64_t(m_time));
        if (m_root) {
            m_root->serialize(helper, progress, level);
        } else {
            // an item without a tree still has to keep the file readable
            CInfoNode empty(true);
            empty.m_attributes = CInfoNode::kPackedDirectory;
            empty.serialize(helper, progress, level);
        }
        return;
    }
    m_time = std::int64_t(helper.readQword());
    auto root = std::make_unique<CInfoNode>(true);
    root->serialize(helper, progress, level);
    root->m_parent = nullptr;
    m_root = std::move(root);
}
