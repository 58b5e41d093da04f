// CListViewModel: see CListViewModel.h.
#include "CListViewModel.h"

// Presents a flat list to Qt views while storing only a row count and the check-state flag. Every
// value is fetched from the tiles at the moment a view asks, so the count must change together
// with what the tiles answer.
int CListViewModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_count;
}

QVariant CListViewModel::data(const QModelIndex& index, int role) const
{
    // Stale indexes and those of another model get an empty value, so the tiles are not asked for
    // rows past the count.
    if (!index.isValid() || index.model() != this || index.row() >= m_count)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return m_tiles.TileAt(index.row()).caption;
    case Qt::ToolTipRole: {
        const QString tooltip = m_tiles.TileAt(index.row()).tooltip;
        return tooltip.isEmpty() ? QVariant() : QVariant(tooltip);
    }
    case Qt::CheckStateRole:
        // An empty value, unlike Qt::Unchecked, makes the view draw no check box at all.
        if (!m_isServingCheckStates)
            return QVariant();
        return m_tiles.TileAt(index.row()).isChecked ? Qt::Checked : Qt::Unchecked;
    default:
        return QVariant();
    }
}

void CListViewModel::appendRows(int count, const std::function<void()>& change)
{
    if (count <= 0)
        return;
    // The last row is inclusive: with 3 rows, appending 2 announces rows 3 to 4.
    beginInsertRows(QModelIndex(), m_count, m_count + count - 1);
    change();
    m_count += count;
    endInsertRows();
}

int CListViewModel::insertRow(int row, const std::function<void(int row)>& change)
{
    // With 3 rows, both -1 and 7 become 3, an append; the corrected row goes to change and back to
    // the caller.
    if (row < 0 || row >= m_count)
        row = m_count;
    beginInsertRows(QModelIndex(), row, row);
    change(row);
    ++m_count;
    endInsertRows();
    return row;
}

bool CListViewModel::removeRow(int row, const std::function<void()>& change)
{
    if (row < 0 || row >= m_count)
        return false;
    beginRemoveRows(QModelIndex(), row, row);
    change();
    --m_count;
    endRemoveRows();
    return true;
}

void CListViewModel::removeAll(const std::function<void()>& change)
{
    beginResetModel();
    change();
    m_count = 0;
    endResetModel();
}

void CListViewModel::refresh()
{
    // An empty list has no last row to name, so nothing is emitted.
    if (m_count > 0)
        emit dataChanged(index(0), index(m_count - 1));
}
