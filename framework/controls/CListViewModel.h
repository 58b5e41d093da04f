// CListViewModel: the item model behind a list view window: one row per
// native entry of the list, its caption, tooltip and check state asked of the
// list's tiles (IListViewTiles) only for what the view draws, so a list of
// 100,000 items costs one count. Rows are appended, inserted and removed by
// the list window only. User-interface thread.
#pragma once

#include <QAbstractListModel>
#include <QPoint>
#include <QSize>
#include <QString>

#include <functional>

class QPainter;

// One item as the list draws it.
struct CListViewTile {
    QString caption;
    QString tooltip;
    bool isChecked = false;
    QSize imageSize; // invalid: the item has no image
};

// What the list window asks of its owner about the items it shows.
class IListViewTiles {
public:
    virtual ~IListViewTiles() = default;
    virtual CListViewTile TileAt(int row) const = 0;
    // Draws the item's image with its top-left corner at `at` (nothing without one).
    virtual void DrawImage(int row, QPainter& painter, const QPoint& at) const = 0;
    virtual void SetTileChecked(int row, bool checked) = 0;
    // Checks the row and unchecks every other (-1: unchecks all).
    virtual void CheckOnly(int row) = 0;
};

class CListViewModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit CListViewModel(const IListViewTiles& tiles) : m_tiles(tiles) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Each change runs `change` (which changes what the tiles answer) between
    // the model's begin and end notifications, so views see the rows move.
    void appendRows(int count, const std::function<void()>& change);
    // At row (appended when row is negative or not below the count); the row used.
    int insertRow(int row, const std::function<void(int row)>& change);
    bool removeRow(int row, const std::function<void()>& change);
    void removeAll(const std::function<void()>& change);
    // The shown rows' figures changed.
    void refresh();
    // The check state is served (the report layout's check boxes) only while set.
    void setCheckStates(bool serve) { m_isServingCheckStates = serve; }

private:
    const IListViewTiles& m_tiles; // the list window's owner, which outlives the window and this model
    int m_count = 0;
    bool m_isServingCheckStates = false;
};
