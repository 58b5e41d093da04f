// CCacheCalc: record form of a computed result.
#include "CCacheCalc.h"

#include "CSerializeHelper.h"

#include <bit>

namespace {

// An entry in the record form takes at least its fixed fields.
constexpr std::uint64_t kMinInfoBytes = 4 + 8 + 8 + 8 + 4 + 4 + 4;

void serializeList(CSerializeHelper& helper, CCacheCalc::CInfoList& list)
{
    if (helper.isWriting()) {
        helper.writeDword(std::uint32_t(list.size()));
        for (CCacheCalc::CInfo& info : list)
            info.serialize(helper);
        return;
    }
    const std::uint32_t count = helper.readDword();
    // Checked before the old list is cleared or anything is allocated: an entry takes at least 40
    // bytes, so with 100 bytes left a count of 2 passes and 3 throws. The 64-bit product cannot
    // overflow.
    if (std::uint64_t(count) * kMinInfoBytes > helper.bytesLeft())
        throw CSerializeHelper::CError();
    list.clear();
    for (std::uint32_t i = 0; i < count; ++i)
        list.emplace_back().serialize(helper);
}

} // namespace

void CCacheCalc::CInfo::serialize(CSerializeHelper& helper)
{
    if (helper.isWriting()) {
        helper.writeString(m_name);
        helper.writeQword(m_size);
        helper.writeQword(m_sizeOnDisk);
        // The double travels as its raw bits, so reading restores exactly the same value.
        helper.writeQword(std::bit_cast<std::uint64_t>(m_share));
        helper.writeDword(0);
        helper.writeDword(m_folderCount);
        helper.writeDword(m_fileCount);
        return;
    }
    helper.readString(m_name);
    m_size = helper.readQword();
    m_sizeOnDisk = helper.readQword();
    m_share = std::bit_cast<double>(helper.readQword());
    // Must be read although the value is dropped, or both counts after it would be taken from the
    // wrong place.
    helper.readDword(); // reserved
    m_reserved = 0;
    m_folderCount = helper.readDword();
    m_fileCount = helper.readDword();
}

void CCacheCalc::serialize(CSerializeHelper& helper)
{
    // The same calls read and write, so their order is the format. Reading leaves m_filterMap as
    // it was.
    m_total.serialize(helper);
    serializeList(helper, m_subfolders);
    serializeList(helper, m_largestFolders);
    serializeList(helper, m_largestFiles);
}
