// CXTPReportRecord: one row's data: its cells in column order (cell i shows in
// the column of item index i). CXTPReportRecords: the control's records.
// User-interface thread.
#pragma once

#include "CXTPReportRecordItem.h"

#include <memory>
#include <vector>

class CXTPReportRecords;

class KV_EXPORT CXTPReportRecord {
public:
    CXTPReportRecord() = default;
    CXTPReportRecord(const CXTPReportRecord&) = delete;
    CXTPReportRecord& operator=(const CXTPReportRecord&) = delete;
    virtual ~CXTPReportRecord() = default;

    CXTPReportRecordItem* AddItem(std::unique_ptr<CXTPReportRecordItem> item);
    int GetItemCount() const { return int(m_items.size()); }
    CXTPReportRecordItem* GetItem(int index) const;
    // Position in the records, -1 outside them.
    int GetIndex() const { return m_index; }
    CXTPReportRecords* GetRecords() const { return m_records; }

private:
    friend class CXTPReportRecords;
    std::vector<std::unique_ptr<CXTPReportRecordItem>> m_items;
    CXTPReportRecords* m_records = nullptr;
    int m_index = -1;
};

class KV_EXPORT CXTPReportRecords {
public:
    CXTPReportRecords() = default;
    CXTPReportRecords(const CXTPReportRecords&) = delete;
    CXTPReportRecords& operator=(const CXTPReportRecords&) = delete;

    CXTPReportRecord* Add(std::unique_ptr<CXTPReportRecord> record);
    int GetCount() const { return int(m_records.size()); }
    CXTPReportRecord* GetAt(int index) const;
    void RemoveAt(int index);
    void RemoveAll();
    void SetCaseSensitive(bool caseSensitive) { m_isCaseSensitive = caseSensitive; }
    bool IsCaseSensitive() const { return m_isCaseSensitive; }

private:
    void _renumber();
    std::vector<std::unique_ptr<CXTPReportRecord>> m_records;
    bool m_isCaseSensitive = false;
};
