/*
 * Owns a report's columns in the order they were added and hands out plain pointers, valid until
 * Remove or Clear destroys the column. Add links each column back to its collection, where the
 * column reads the one sort direction they share.
 */
#include "CXTPReportColumn.h"

CXTPReportColumn::CXTPReportColumn(int itemIndex, const CString& caption, int width, bool autoSize, int iconId,
                                   bool sortable, bool visible)
    : m_itemIndex(itemIndex), m_caption(caption), m_width(width), m_isAutoSize(autoSize), m_iconId(iconId),
      m_isSortable(sortable), m_isVisible(visible), m_alignment(0x1 | 0x80) // Qt::AlignLeft | Qt::AlignVCenter
{
}

bool CXTPReportColumn::IsSortAscending() const
{
    return !m_columns || m_columns->IsSortAscending();
}

CXTPReportColumn* CXTPReportColumns::Add(std::unique_ptr<CXTPReportColumn> column)
{
    if (!column)
        return nullptr;
    column->m_columns = this;
    m_columns.push_back(std::move(column));
    return m_columns.back().get();
}

CXTPReportColumn* CXTPReportColumns::GetAt(int index) const
{
    return index >= 0 && index < GetCount() ? m_columns[std::size_t(index)].get() : nullptr;
}

CXTPReportColumn* CXTPReportColumns::Find(int itemIndex) const
{
    // With duplicate item indexes the first added column wins, hidden ones included.
    for (const auto& column : m_columns)
        if (column->GetItemIndex() == itemIndex)
            return column.get();
    return nullptr;
}

std::vector<CXTPReportColumn*> CXTPReportColumns::GetVisibleColumns() const
{
    std::vector<CXTPReportColumn*> visible;
    for (const auto& column : m_columns)
        if (column->IsVisible())
            visible.push_back(column.get());
    return visible;
}

void CXTPReportColumns::Remove(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    // Compared before the erase destroys the column, or the sort pointer would dangle; the
    // direction stays as last set.
    if (m_sortColumn == m_columns[std::size_t(index)].get())
        m_sortColumn = nullptr;
    m_columns.erase(m_columns.begin() + index);
}

void CXTPReportColumns::Clear()
{
    m_sortColumn = nullptr;
    m_columns.clear();
}

void CXTPReportColumns::SetSortColumn(CXTPReportColumn* column, bool ascending)
{
    // Null turns sorting off: the control then lists records in their own order. Rows move only at
    // its next Populate.
    m_sortColumn = column;
    m_isSortAscending = ascending;
}
