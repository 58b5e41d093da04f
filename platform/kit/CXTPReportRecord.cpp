#include "CXTPReportRecord.h"

CXTPReportRecordItem* CXTPReportRecord::AddItem(std::unique_ptr<CXTPReportRecordItem> item)
{
    if (!item)
        return nullptr;
    item->m_record = this;
    m_items.push_back(std::move(item));
    return m_items.back().get();
}

CXTPReportRecordItem* CXTPReportRecord::GetItem(int index) const
{
    return index >= 0 && index < GetItemCount() ? m_items[std::size_t(index)].get() : nullptr;
}

CXTPReportRecord* CXTPReportRecords::Add(std::unique_ptr<CXTPReportRecord> record)
{
    if (!record)
        return nullptr;
    record->m_records = this;
    record->m_index = GetCount();
    m_records.push_back(std::move(record));
    return m_records.back().get();
}

CXTPReportRecord* CXTPReportRecords::GetAt(int index) const
{
    return index >= 0 && index < GetCount() ? m_records[std::size_t(index)].get() : nullptr;
}

void CXTPReportRecords::RemoveAt(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    m_records.erase(m_records.begin() + index);
    _renumber();
}

void CXTPReportRecords::RemoveAll()
{
    m_records.clear();
}

void CXTPReportRecords::_renumber()
{
    for (std::size_t i = 0; i < m_records.size(); ++i)
        m_records[i]->m_index = int(i);
}
