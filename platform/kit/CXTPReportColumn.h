// CXTPReportColumn: one column of a report control: the item index of the
// cells it shows, caption, width, auto-size, icon, sortable, visible and
// alignment. CXTPReportColumns: the control's columns with the sort column and
// direction. User-interface thread.
#pragma once

#include <CString.h>
#include <KvExport.h>

#include <memory>
#include <vector>

class CXTPReportColumns;

class KV_EXPORT CXTPReportColumn {
public:
    CXTPReportColumn(int itemIndex, const CString& caption, int width, bool autoSize = true, int iconId = -1,
                     bool sortable = true, bool visible = true);
    CXTPReportColumn(const CXTPReportColumn&) = delete;
    CXTPReportColumn& operator=(const CXTPReportColumn&) = delete;
    virtual ~CXTPReportColumn() = default;

    int GetItemIndex() const { return m_itemIndex; }
    CString GetCaption() const { return m_caption; }
    void SetCaption(const CString& caption) { m_caption = caption; }
    int GetWidth() const { return m_width; }
    void SetWidth(int width) { m_width = width; }
    bool IsAutoSize() const { return m_isAutoSize; }
    int GetIconID() const { return m_iconId; }
    bool IsSortable() const { return m_isSortable; }
    void SetSortable(bool sortable) { m_isSortable = sortable; }
    bool IsVisible() const { return m_isVisible; }
    void SetVisible(bool visible) { m_isVisible = visible; }
    // Qt alignment flags of the captions (left and vertically centred by default).
    int GetAlignment() const { return m_alignment; }
    void SetAlignment(int alignment) { m_alignment = alignment; }
    // The direction of the columns this one belongs to (ascending outside any).
    virtual bool IsSortAscending() const;

private:
    friend class CXTPReportColumns;
    const CXTPReportColumns* m_columns = nullptr; // the owner, once added
    int m_itemIndex;
    CString m_caption;
    int m_width;
    bool m_isAutoSize;
    int m_iconId;
    bool m_isSortable;
    bool m_isVisible;
    int m_alignment;
};

class KV_EXPORT CXTPReportColumns {
public:
    CXTPReportColumns() = default;
    CXTPReportColumns(const CXTPReportColumns&) = delete;
    CXTPReportColumns& operator=(const CXTPReportColumns&) = delete;

    CXTPReportColumn* Add(std::unique_ptr<CXTPReportColumn> column);
    int GetCount() const { return int(m_columns.size()); }
    CXTPReportColumn* GetAt(int index) const;
    // The column showing the cells of that item index, or null.
    CXTPReportColumn* Find(int itemIndex) const;
    // The visible columns in order (what the control shows).
    std::vector<CXTPReportColumn*> GetVisibleColumns() const;
    // Removes the column at that position (the sort column too, when it is that one).
    void Remove(int index);
    void Clear();

    void SetSortColumn(CXTPReportColumn* column, bool ascending);
    CXTPReportColumn* GetSortColumn() const { return m_sortColumn; }
    bool IsSortAscending() const { return m_isSortAscending; }

private:
    std::vector<std::unique_ptr<CXTPReportColumn>> m_columns;
    CXTPReportColumn* m_sortColumn = nullptr;
    bool m_isSortAscending = true;
};
