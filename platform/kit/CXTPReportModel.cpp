/*
 * Answers the view's questions by looking straight through to the control's rows, shown columns
 * and cells, with no copy kept here. An index becomes a cell in itemAt, on which data, flags and
 * setData rest. Check marks and edited texts travel the other way: into the cell first, then out
 * as dataChanged. For a new row order the persistent indexes are moved before layoutChanged goes
 * out, so selection and focus stay with their rows.
 */
#include "CXTPReportModel.h"

#include "CXTPReportControl.h"

#include <TextConv.h>

#include <QApplication>
#include <QFont>
#include <QPalette>

CXTPReportModel::CXTPReportModel(CXTPReportControl* control) : m_control(control) {}

int CXTPReportModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_control->GetRows()->GetCount();
}

int CXTPReportModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_control->GetShownColumns().size());
}

CXTPReportRecordItem* CXTPReportModel::itemAt(const QModelIndex& index) const
{
    // Checked against the counts of this moment, so an index kept from before rows or columns went
    // away gives null instead of reading past the shown columns.
    if (!index.isValid() || index.model() != this || index.row() >= rowCount() || index.column() >= columnCount())
        return nullptr;
    CXTPReportRow* row = m_control->GetRows()->GetAt(index.row());
    CXTPReportColumn* column = m_control->GetShownColumns()[std::size_t(index.column())];
    // A shown column's place is not its item index: with item indexes 2 and 0 shown, model column
    // 1 reads item 0. The record makes its cells on the first such request, so a query about one
    // cell can create them all.
    return row && row->GetRecord() ? row->GetRecord()->GetItem(column->GetItemIndex()) : nullptr;
}

QVariant CXTPReportModel::data(const QModelIndex& index, int role) const
{
    CXTPReportRecordItem* item = itemAt(index);
    if (!item)
        return QVariant();
    CXTPReportColumn* column = m_control->GetShownColumns()[std::size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return toQString(item->GetCaption(column).view());
    case Qt::EditRole:
        return toQString(item->GetEditText(column).view());
    case Qt::ToolTipRole:
        return toQString(item->GetTooltip(column).view());
    case Qt::DecorationRole: {
        const QIcon icon = item->GetIcon();
        // A variant around a null icon would still count as valid data, hence the empty one.
        return icon.isNull() ? QVariant() : QVariant(icon);
    }
    case Qt::TextAlignmentRole:
        return column->GetAlignment();
    case Qt::CheckStateRole:
        // An invalid value means no check box at all; Unchecked would draw an empty box.
        if (!item->GetHasCheckbox())
            return QVariant();
        return item->IsChecked() ? Qt::Checked : Qt::Unchecked;
    case Qt::FontRole: {
        if (item->GetHyperlinksCount() == 0)
            return QVariant();
        QFont font = m_control->font();
        font.setUnderline(true);
        return font;
    }
    case Qt::ForegroundRole:
        if (item->GetHyperlinksCount() == 0)
            return QVariant();
        return (qApp ? QApplication::palette() : QPalette()).color(QPalette::Link);
    default:
        return QVariant();
    }
}

Qt::ItemFlags CXTPReportModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (!m_control->IsCheckboxCellsEnabled() && !m_control->IsAllowEdit())
        return flags;
    CXTPReportRecordItem* item = itemAt(index);
    if (!item)
        return flags;
    if (m_control->IsCheckboxCellsEnabled() && item->GetHasCheckbox())
        flags |= Qt::ItemIsUserCheckable;
    if (m_control->IsAllowEdit() && item->IsEditable())
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool CXTPReportModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    CXTPReportRecordItem* item = itemAt(index);
    if (!item)
        return false;
    if (role == Qt::EditRole) {
        // an editor's text; the cell may have stopped being editable while it was open
        if (!m_control->IsAllowEdit() || !item->IsEditable())
            return false;
        CXTPReportColumn* column = m_control->GetShownColumns()[std::size_t(index.column())];
        item->OnEditChanged(column, CString(fromQString(value.toString())));
        // No roles are named, since a new text may change whatever the cell shows.
        emit dataChanged(index, index);
        return true;
    }
    if (role != Qt::CheckStateRole || !item->GetHasCheckbox())
        return false;
    // A partly checked value (1) counts as unchecked; just Qt::Checked (2) sets the mark.
    item->SetChecked(value.toInt() == Qt::Checked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    // Told last, when cell and view already have the new state; the index is not used afterwards,
    // so rows may change in this call.
    m_control->_onItemChecked(index);
    return true;
}

QVariant CXTPReportModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QVariant();
    CXTPReportColumn* column = m_control->GetShownColumns()[std::size_t(section)];
    if (role == Qt::DisplayRole)
        return toQString(column->GetCaption().view());
    if (role == Qt::TextAlignmentRole)
        return column->GetAlignment();
    return QVariant();
}

// Closes what beginLayout opened, with the same hint. Qt wants the persistent indexes updated
// between the two signals.
void CXTPReportModel::endLayout(const std::vector<int>& rowMoves)
{
    _movePersistentRows(rowMoves);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CXTPReportModel::_movePersistentRows(const std::vector<int>& rowMoves)
{
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from) {
        const int row = index.row();
        // With rowMoves {2, 0, 1} an index in old row 0 goes to row 2. A row outside the vector
        // gets an invalid index instead of being skipped, because both lists must match entry by
        // entry.
        const int moved = row >= 0 && row < int(rowMoves.size()) ? rowMoves[std::size_t(row)] : -1;
        to.push_back(moved >= 0 ? createIndex(moved, index.column()) : QModelIndex());
    }
    changePersistentIndexList(from, to);
}

// The rows are not checked against the row count, so the caller passes existing ones; an empty
// range is ignored.
void CXTPReportModel::rowsChanged(int first, int last)
{
    if (first > last || columnCount() == 0)
        return;
    emit dataChanged(index(first, 0), index(last, columnCount() - 1));
}

// The column is a place among the shown columns, not an item index; -1 does nothing.
void CXTPReportModel::cellsChanged(int first, int last, int column)
{
    if (first < 0 || first > last || last >= rowCount() || column < 0 || column >= columnCount())
        return;
    emit dataChanged(index(first, column), index(last, column));
}
