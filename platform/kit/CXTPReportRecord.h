// CXTPReportRecord: one row's data: its cells in column order (cell i shows in
// the column of item index i). A record may make its cells only when they are
// first needed (CreateItems: drawn, asked for, sorted by a record that gives no
// key of its own), so rows never shown cost no cells. CXTPReportRecords: the
// control's records; it tells the control whether a populate finds the same
// records (then rows move with their records and the selection stays) and
// which records were replaced by newer figures. Emptying a long list frees its
// records a slice at a time from the event loop, so the window keeps answering.
// User-interface thread.
#pragma once

#include "CXTPReportRecordItem.h"

#include <memory>
#include <vector>

class CXTPReportRecords;
class QTimer;

class KV_EXPORT CXTPReportRecord {
public:
    CXTPReportRecord() = default;
    CXTPReportRecord(const CXTPReportRecord&) = delete;
    CXTPReportRecord& operator=(const CXTPReportRecord&) = delete;
    virtual ~CXTPReportRecord() = default;

    CXTPReportRecordItem* AddItem(std::unique_ptr<CXTPReportRecordItem> item);
    // Removes the cell of that item index (the later cells move down one
    // index) or every cell; the control shows it after UpdateRecord.
    void RemoveItem(int index);
    void RemoveAllItems();
    int GetItemCount() const;
    // The cell of that item index (made first when the record makes its cells late).
    CXTPReportRecordItem* GetItem(int index) const;
    // The key the record sorts by in the column of that item index: its cell's
    // by default; a record may answer from its own data without making cells.
    virtual void GetSortKey(int itemIndex, CXTPReportColumn* column, CXTPReportSortKey& key) const;
    // True once the cells exist.
    bool HasItems() const { return m_parts && !m_parts->items.empty(); }
    // Drops the cells of a record that makes them late (CreateItems): they are
    // made anew, from the record's newer data, when next needed.
    void ResetItems();
    // The preview text shown below the cells in preview mode (null: none).
    CXTPReportRecordItemPreview* SetPreviewItem(std::unique_ptr<CXTPReportRecordItemPreview> preview);
    CXTPReportRecordItemPreview* GetItemPreview() const { return m_parts ? m_parts->preview.get() : nullptr; }
    // Position in the records, -1 outside them.
    int GetIndex() const { return m_index; }
    CXTPReportRecords* GetRecords() const { return m_records; }

protected:
    // Makes the cells (AddItem) the first time they are needed; a record that
    // added its cells itself never gets this call.
    virtual void CreateItems() {}

private:
    friend class CXTPReportRecords;
    void _ensureItems() const;
    // What a record holds only once it is shown or given a preview: a long
    // list of records never drawn pays one pointer per record for both.
    struct CParts {
        std::vector<std::unique_ptr<CXTPReportRecordItem>> items;
        std::unique_ptr<CXTPReportRecordItemPreview> preview;
    };
    CParts& _parts();
    // made with the first cell or the preview
    std::unique_ptr<CParts> m_parts;
    CXTPReportRecords* m_records = nullptr;
    int m_index = -1;
    mutable bool m_isCreating = false;
    mutable bool m_isCreated = false;
};

class KV_EXPORT CXTPReportRecords {
public:
    CXTPReportRecords();
    ~CXTPReportRecords();
    CXTPReportRecords(const CXTPReportRecords&) = delete;
    CXTPReportRecords& operator=(const CXTPReportRecords&) = delete;

    CXTPReportRecord* Add(std::unique_ptr<CXTPReportRecord> record);
    int GetCount() const { return int(m_records.size()); }
    CXTPReportRecord* GetAt(int index) const;
    // Puts record in the place of the one at index (same row, newer figures):
    // the next populate keeps the rows and redraws only the replaced ones.
    CXTPReportRecord* SetAt(int index, std::unique_ptr<CXTPReportRecord> record);
    void RemoveAt(int index);
    void RemoveAll();
    // Room for that many records without moving the list as they are added.
    void Reserve(std::size_t count) { m_records.reserve(count); }
    // Counts additions and removals (not replacements).
    unsigned GetStructureVersion() const { return m_structureVersion; }
    // The record indexes replaced since the last call, each once.
    std::vector<int> TakeReplaced();
    void SetCaseSensitive(bool caseSensitive) { m_isCaseSensitive = caseSensitive; }
    bool IsCaseSensitive() const { return m_isCaseSensitive; }

private:
    void _renumber();
    // Takes the removed records; they are freed by _freeRetiredSlice.
    void _retire(std::vector<std::unique_ptr<CXTPReportRecord>> removed);
    void _freeRetiredSlice();
    std::vector<std::unique_ptr<CXTPReportRecord>> m_records;
    std::vector<int> m_replaced;
    // Removed records not freed yet (no row points at them any more); the
    // timer frees a slice of them each time the event loop comes round.
    std::vector<std::unique_ptr<CXTPReportRecord>> m_retired;
    std::unique_ptr<QTimer> m_releaseTimer;
    unsigned m_structureVersion = 0;
    bool m_isCaseSensitive = false;
};
