// CXTPReportRow: a shown row of a report control (a record at a position, in
// sort order); CXTPReportRows: the rows of the last Populate, held by value
// with the row of each record; CXTPReportSelectedRows: the selection as rows.
// Rows are made anew by every Populate (pointers to them last until the next
// one). User-interface thread.
#pragma once

#include <KvExport.h>

#include <memory>
#include <vector>

class CXTPReportControl;
class CXTPReportRecord;

class KV_EXPORT CXTPReportRow {
public:
    CXTPReportRow(CXTPReportControl* control, CXTPReportRecord* record, int index)
        : m_control(control), m_record(record), m_index(index)
    {
    }
    CXTPReportRecord* GetRecord() const { return m_record; }
    int GetIndex() const { return m_index; }
    bool IsFocused() const;
    bool IsSelected() const;
    CXTPReportControl* GetControl() const { return m_control; }

private:
    CXTPReportControl* m_control;
    CXTPReportRecord* m_record;
    int m_index;
};

class KV_EXPORT CXTPReportRows {
public:
    int GetCount() const { return int(m_rows.size()); }
    CXTPReportRow* GetAt(int index) const;
    // The row showing the record, or null.
    CXTPReportRow* Find(const CXTPReportRecord* record) const;

private:
    friend class CXTPReportControl;
    mutable std::vector<CXTPReportRow> m_rows; // handed out as pointers, changed only by Populate
    std::vector<int> m_rowOfRecord;            // by record index
};

class KV_EXPORT CXTPReportSelectedRows {
public:
    explicit CXTPReportSelectedRows(CXTPReportControl* control) : m_control(control) {}
    int GetCount() const;
    // Selected rows in row order.
    CXTPReportRow* GetAt(int index) const;
    CXTPReportRow* GetFirstSelectedRow() const { return GetAt(0); }
    bool Contains(const CXTPReportRow* row) const;
    void Clear();
    void Add(CXTPReportRow* row);

private:
    std::vector<CXTPReportRow*> _rows() const;
    CXTPReportControl* m_control;
};
