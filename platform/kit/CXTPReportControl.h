// CXTPReportControl: the report control, a QTreeView over CXTPReportModel with
// one delegate that lets each cell draw itself: columns, records of cells,
// rows in sort order (Populate), sorting by header clicks, icons, check boxes,
// hyperlinks, preview texts below the rows, single or multiple selection, the
// focused row (or cell), in-place editing of editable cells, grid lines, and
// the notifications the lists act on
// (double click, right click, hyperlink click, check box, selection change,
// key preview).
// CXTPReportView is the window hosting one. User-interface thread.
#pragma once

#include "CXTPReportColumn.h"
#include "CXTPReportModel.h"
#include "CXTPReportRecord.h"
#include "CXTPReportRow.h"

#include <QBasicTimer>
#include <QPersistentModelIndex>
#include <QTreeView>

#include <functional>
#include <memory>

// Grid line styles.
enum XTPReportGridStyle { xtpReportGridNoLines = 0, xtpReportGridSolid = 1 };

class KV_EXPORT CXTPReportControl : public QTreeView {
    Q_OBJECT
public:
    explicit CXTPReportControl(QWidget* parent = nullptr);
    ~CXTPReportControl() override;

    CXTPReportColumns* GetColumns() { return &m_columns; }
    CXTPReportColumn* AddColumn(std::unique_ptr<CXTPReportColumn> column);
    CXTPReportRecords* GetRecords() { return &m_records; }
    CXTPReportRecord* AddRecord(std::unique_ptr<CXTPReportRecord> record);
    CXTPReportRows* GetRows() { return &m_rows; }
    CXTPReportSelectedRows* GetSelectedRows() { return &m_selectedRows; }
    const std::vector<CXTPReportColumn*>& GetShownColumns() const { return m_shownColumns; }
    CXTPReportModel* GetModel() const { return m_model.get(); }

    // Rebuilds the rows from the records in the sort order (each record's sort
    // key taken once) and shows them. With other records or columns than the
    // last populate the selection and focus are lost (callers restore them);
    // with the same records (some perhaps replaced by SetAt) the rows move
    // with their records, the selection and focus stay, and only replaced
    // rows and rows that show another record than before are drawn again.
    void Populate();
    // The record's row is drawn again (its cells changed).
    void UpdateRecord(CXTPReportRecord* record);
    // Only the records' cells of that item index are drawn again (their
    // figures changed in place), in whichever column shows them.
    void UpdateRecordItems(const std::vector<CXTPReportRecord*>& records, int itemIndex);
    // The rows are measured and laid out again (a preview text came or went).
    void AdjustLayout() { scheduleDelayedItemsLayout(); }
    // Changes between Begin and End are shown once, at the end.
    void BeginUpdate();
    void EndUpdate();

    CXTPReportRow* GetFocusedRow() const;
    void SetFocusedRow(CXTPReportRow* row);
    void EnsureVisible(CXTPReportRow* row);
    // The row at a point of the viewport, and the cell there.
    CXTPReportRow* HitTest(const QPoint& point, CXTPReportRecordItem** item = nullptr) const;
    // The rectangle (viewport coordinates) of the row's cell in the shown column.
    QRect GetItemRect(CXTPReportRow* row, CXTPReportColumn* column) const;

    void SetMultipleSelection(bool multiple);
    // The focus goes to single cells (the focused cell is drawn alone) instead of whole rows.
    void FocusSubItems(bool subItems);
    bool IsFocusSubItems() const { return m_isFocusSubItems; }
    // The cell with the focus, or null.
    CXTPReportRecordItem* GetFocusedItem() const;
    // Cells may carry check boxes: the model then asks a cell whether it is
    // checkable (off by default, so a control without them never makes a
    // cell only to answer Qt's flag queries).
    void EnableCheckboxCells(bool enable) { m_isCheckboxCells = enable; }
    bool IsCheckboxCellsEnabled() const { return m_isCheckboxCells; }
    // Cells marked editable are edited in place (off by default, for the same
    // reason): a click on the focused cell, F2, Enter or a double click opens
    // a line editor over the cell holding its text; Enter or leaving the
    // editor commits it into the cell (OnEditChanged), Escape drops it.
    void AllowEdit(bool allow) { m_isEditAllowed = allow; }
    bool IsAllowEdit() const { return m_isEditAllowed; }
    // Rows of records with a preview item show its text below their cells.
    void EnablePreviewMode(bool enable);
    bool IsPreviewModeEnabled() const { return m_isPreviewMode; }
    void SetGridStyle(bool vertical, XTPReportGridStyle style);
    XTPReportGridStyle GetGridStyle(bool vertical) const { return vertical ? m_verticalGrid : m_horizontalGrid; }
    void AllowColumnRemove(bool allow) { m_isColumnRemoveAllowed = allow; }
    void AllowColumnReorder(bool allow);

    // Notifications (the kit's NM_DBLCLK, NM_RCLICK, hyperlink click, preview key down).
    void SetDoubleClickHandler(std::function<void(CXTPReportRow*, CXTPReportRecordItem*)> handler)
    {
        m_onDoubleClick = std::move(handler);
    }
    void SetRightClickHandler(std::function<void(CXTPReportRow*, CXTPReportRecordItem*, QPoint global)> handler)
    {
        m_onRightClick = std::move(handler);
    }
    void SetHyperlinkHandler(std::function<void(CXTPReportRow*, CXTPReportRecordItem*, int link)> handler)
    {
        m_onHyperlink = std::move(handler);
    }
    // Sees every key first; true cancels the control's own handling of it.
    void SetPreviewKeyDownHandler(std::function<bool(QKeyEvent*)> handler) { m_onPreviewKey = std::move(handler); }
    // A cell's check box changed by a click or by Space (after the change).
    void SetItemCheckedHandler(std::function<void(CXTPReportRow*, CXTPReportRecordItem*)> handler)
    {
        m_onItemChecked = std::move(handler);
    }
    // The selected rows changed (after the change).
    void SetSelectionChangedHandler(std::function<void()> handler) { m_onSelectionChanged = std::move(handler); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    void resizeEvent(QResizeEvent* event) override;

private:
    friend class CXTPReportModel;
    // The model toggled the check box of the cell at the index.
    void _onItemChecked(const QModelIndex& index);
    // Whether the cell at the index opens an editor now.
    bool _isEditableAt(const QModelIndex& index) const;
    // The height of the row's preview strip (0 outside preview mode or without a preview).
    int _previewHeight(int rowIndex) const;
    void _onHeaderClicked(int section);
    void _applyColumnWidths();
    // Rows and scroll bars laid out at once (a shown control), so the first
    // paint after a new fill is at the width the rows keep.
    void _layOutNow();
    // Record indexes in the sort order.
    std::vector<int> _sortedOrder() const;
    struct CSortEntry;
    // Orders the entries by (rank, number, text prefix), equal ones kept in their order.
    static void _radixSort(std::vector<CSortEntry>& entries, bool ascending);
    void _setRows(const std::vector<int>& order);
    // A new order can keep the rows in place (no layout change): the
    // persistent indexes are moved with their records and only the rows
    // that show another record are drawn again.
    bool _canMoveRowsInPlace(const std::vector<int>& rowMoves) const;

    class CDelegate;
    CXTPReportColumns m_columns;
    CXTPReportRecords m_records;
    CXTPReportRows m_rows;
    CXTPReportSelectedRows m_selectedRows;
    std::vector<CXTPReportColumn*> m_shownColumns;
    std::unique_ptr<CXTPReportModel> m_model;
    std::unique_ptr<CDelegate> m_delegate;
    int m_updateDepth = 0;
    unsigned m_populatedVersion = 0; // the records' structure version of the last populate
    bool m_hasPopulated = false;
    bool m_isPopulatePending = false;
    bool m_isColumnRemoveAllowed = true;
    bool m_isFocusSubItems = false;
    bool m_isCheckboxCells = false;
    bool m_isEditAllowed = false;
    // A click on the focused cell edits it once the double-click time has
    // passed without a second click (a double click edits at once).
    QPersistentModelIndex m_pressedFocused; // the focused cell the button went down on
    bool m_pressedChecked = false;          // its check state then: a click that toggles a box does not edit
    QPersistentModelIndex m_clickEdit;      // the cell the timer edits
    QBasicTimer m_clickEditTimer;
    bool m_isPreviewMode = false;
    XTPReportGridStyle m_verticalGrid = xtpReportGridNoLines;
    XTPReportGridStyle m_horizontalGrid = xtpReportGridNoLines;
    std::function<void(CXTPReportRow*, CXTPReportRecordItem*)> m_onDoubleClick;
    std::function<void(CXTPReportRow*, CXTPReportRecordItem*, QPoint)> m_onRightClick;
    std::function<void(CXTPReportRow*, CXTPReportRecordItem*, int)> m_onHyperlink;
    std::function<bool(QKeyEvent*)> m_onPreviewKey;
    std::function<void(CXTPReportRow*, CXTPReportRecordItem*)> m_onItemChecked;
    std::function<void()> m_onSelectionChanged;
};

// The window that hosts a report control and fills itself with it.
class KV_EXPORT CXTPReportView : public QWidget {
public:
    explicit CXTPReportView(QWidget* parent = nullptr);
    // Hands the control over (the view becomes its parent).
    void SetReportCtrl(CXTPReportControl* control);
    CXTPReportControl* GetReportCtrl() const { return m_control; }

private:
    CXTPReportControl* m_control = nullptr; // a child of this view
};
