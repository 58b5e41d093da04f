// DHListView: the window of a dialog list view: a QListView over
// CListViewModel whose items are drawn as tiles (the icon layout: image,
// caption, a frame showing the checked and hot items, optional check boxes)
// or as a one-column report. It keeps the hot item (under the mouse or last
// reached by keyboard) and the selected item, and reports clicks, check
// changes and double clicks to its owner. User-interface thread.
//
// Choices for this system:
// - The tiles are painted into Qt's backing store and shown in one step, so
//   the icon layout does not flicker without an off-screen bitmap of our own.
// - The report layout always has its one column (146 pixels), also when the
//   layout is chosen after the window was made.
// - An item without an image still shows its frame and caption.
#pragma once

#include "CListViewModel.h"

#include <QListView>

#include <functional>
#include <memory>

class DHListView : public QListView {
    Q_OBJECT
public:
    static constexpr int kReportColumnWidth = 146;

    DHListView(IListViewTiles& tiles, QWidget* parent);
    ~DHListView() override;

    CListViewModel* listModel() const { return m_model.get(); }

    void setCheckBoxMode(bool checkBoxes);
    bool isCheckBoxMode() const { return m_isCheckBoxMode; }
    // The icon layout (tiles) or the report layout (one column).
    void setIconLayout(bool icon);
    bool isIconLayout() const { return m_isIconLayout; }
    // The width of the report layout's column (0 in the icon layout).
    int reportColumnWidth() const { return m_isIconLayout ? 0 : kReportColumnWidth; }

    // The size of the item images; the tiles' spacing follows it and the font.
    void setIconSize(const QSize& size);
    QSize tileSize() const { return m_tileSize; }

    int hotItem() const { return m_hotItem; }
    int selectedItem() const { return m_selectedItem; }
    void setSelectedItem(int row) { m_selectedItem = row; }
    // Moves the native (single) selection to the row.
    void selectNatively(int row);
    // Draws every item again.
    void redrawItems();

    // The size of one item in the current layout.
    QSize itemSize() const;

    std::function<void(int)> onListViewClick;
    std::function<void(int)> onCheckStateChanged;
    std::function<void(int)> onDoubleClick;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    class CTileDelegate;
    void _setHotItem(int row);
    void _onClicked(const QModelIndex& index);
    void _onItemChanged(int row);
    void _applyLayout();

    IListViewTiles& m_tiles; // the owner, which outlives its window
    std::unique_ptr<CListViewModel> m_model;
    std::unique_ptr<CTileDelegate> m_delegate;
    QSize m_iconSize{32, 32};
    QSize m_tileSize;
    int m_hotItem = -1;
    int m_selectedItem = -1;
    bool m_isCheckBoxMode = false;
    bool m_isIconLayout = true;
};
