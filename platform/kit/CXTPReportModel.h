// CXTPReportModel: the item model behind a report control: one row per shown
// row, one column per visible column; captions, icons and alignments come from
// the cells, asked for only for what the view draws; check states, and the
// underlined link colour of cells with hyperlinks. Only the control changes
// it (around its Populate: a reset for other records or columns, a layout
// change that moves the rows with their records otherwise, or, when the rows
// keep their places, the persistent indexes moved and the changed rows named). UI thread.
#pragma once

#include <KvExport.h>

#include <QAbstractTableModel>

#include <vector>

class CXTPReportControl;
class CXTPReportRecordItem;

class KV_EXPORT CXTPReportModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CXTPReportModel(CXTPReportControl* control);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Cells with a check box are user-checkable (while the control enables
    // check-box cells); setting their check state changes the cell and tells
    // the control. Editable cells are editable while the control allows
    // editing; an editor's text goes to the cell's OnEditChanged.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The cell shown at the index, or null.
    CXTPReportRecordItem* itemAt(const QModelIndex& index) const;

    // Around a change of rows or columns (the control's Populate).
    void beginReset() { beginResetModel(); }
    void endReset() { endResetModel(); }
    // Around a new order of the same rows: rowMoves[old row] is the new row;
    // the persistent indexes (selection, focus) follow their rows. Told as a
    // sort of the rows, so the header keeps its sections as they are (instead
    // of taking them apart and laying them out again, which draws every row twice).
    void beginLayout() { emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint); }
    void endLayout(const std::vector<int>& rowMoves);
    // A new order of the same rows of one height without a layout change:
    // the persistent indexes (selection, focus) follow their rows, and the
    // control names the rows that show other data now (rowsChanged).
    void moveRowsInPlace(const std::vector<int>& rowMoves) { _movePersistentRows(rowMoves); }
    // The rows' figures changed (drawn again when shown).
    void rowsChanged(int first, int last);
    // The figures of one column's cells in rows first to last changed.
    void cellsChanged(int first, int last, int column);

private:
    // rowMoves[old row] is the new row; an index of a row without one becomes invalid.
    void _movePersistentRows(const std::vector<int>& rowMoves);

    CXTPReportControl* m_control; // owns this model
};
