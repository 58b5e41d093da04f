// CXTVetoSelectionModel: a selection model that asks its owner before the
// selected row moves, so a refused change never happens (nobody sees a
// selection that is then undone). Single selection of rows; clearing the
// selection is never asked about. Used by the kit's tree control.
// User-interface thread.
#pragma once

#include <KvExport.h>

#include <QItemSelectionModel>

#include <functional>

class KV_EXPORT CXTVetoSelectionModel : public QItemSelectionModel {
    Q_OBJECT
public:
    explicit CXTVetoSelectionModel(QAbstractItemModel* model, QObject* parent = nullptr);

    // Asked with the row about to become selected; true lets it move. Unset: every move is allowed.
    std::function<bool(const QModelIndex& next)> onChanging;

    void select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override;
    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;

private:
    // The row a command would select, or an invalid index when it selects no new row.
    QModelIndex _nextRow(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) const;
    bool _allowed(const QModelIndex& next);

    bool m_asking = false; // a change made from inside the owner's answer is not asked again
};
