/*
 * Filters selection commands before QItemSelectionModel carries them out. _nextRow reduces a
 * command to the row it would newly select, and _allowed puts that row to the callback. The base
 * setCurrentIndex calls the virtual select, which lands back here, so m_asking marks a question
 * already answered.
 */
#include "CXTVetoSelectionModel.h"

CXTVetoSelectionModel::CXTVetoSelectionModel(QAbstractItemModel* model, QObject* parent)
    : QItemSelectionModel(model, parent)
{
}

QModelIndex CXTVetoSelectionModel::_nextRow(const QItemSelection& selection,
                                            QItemSelectionModel::SelectionFlags command) const
{
    if (!(command & (QItemSelectionModel::Select | QItemSelectionModel::Toggle)) || selection.isEmpty())
        return {};
    const QModelIndex first = selection.indexes().value(0);
    if (!first.isValid())
        return {};
    // Column 0 matches what selectedRows() returns, so the comparison below holds whichever column
    // was hit. Toggling off the only selected row also ends there and is not asked about.
    const QModelIndex row = first.sibling(first.row(), 0);
    const QModelIndexList selected = selectedRows();
    if (selected.size() == 1 && selected.first() == row)
        return {}; // already the selected row: nothing moves
    return row;
}

bool CXTVetoSelectionModel::_allowed(const QModelIndex& next)
{
    if (!next.isValid() || !onChanging || m_asking)
        return true;
    m_asking = true;
    const bool allowed = onChanging(next);
    m_asking = false;
    return allowed;
}

void CXTVetoSelectionModel::select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command)
{
    select(QItemSelection(index, index), command);
}

void CXTVetoSelectionModel::select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command)
{
    if (!_allowed(_nextRow(selection, command))) {
        // a view moves the current index before it selects: put it back on the selected row
        const QModelIndexList selected = selectedRows();
        // NoUpdate moves the current index alone, so this does not lead back into select.
        QItemSelectionModel::setCurrentIndex(selected.isEmpty() ? QModelIndex() : selected.first(),
                                             QItemSelectionModel::NoUpdate);
        return;
    }
    QItemSelectionModel::select(selection, command);
}

void CXTVetoSelectionModel::setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command)
{
    // A refusal here comes before the current index has moved, so nothing needs putting back.
    if (command != QItemSelectionModel::NoUpdate && !_allowed(_nextRow(QItemSelection(index, index), command)))
        return;
    // the answer was given here: the selection that follows is not asked again
    m_asking = true;
    QItemSelectionModel::setCurrentIndex(index, command);
    m_asking = false;
}
