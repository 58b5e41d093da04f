#include "CXTPReportControl.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

// The one delegate: a cell that draws itself is left to do so; others get the
// standard look (icon and caption).
class CXTPReportControl::CDelegate : public QStyledItemDelegate {
public:
    explicit CDelegate(CXTPReportControl* control) : m_control(control) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        CXTPReportRecordItem* item = m_control->GetModel()->itemAt(index);
        if (item) {
            CXTPReportDrawArgs args;
            args.painter = painter;
            args.rect = option.rect;
            args.isSelected = option.state & QStyle::State_Selected;
            args.isFocused = option.state & QStyle::State_HasFocus;
            args.column = m_control->GetShownColumns()[std::size_t(index.column())];
            painter->save();
            const bool drawn = item->Draw(args);
            painter->restore();
            if (drawn)
                return;
        }
        QStyledItemDelegate::paint(painter, option, index);
    }

private:
    CXTPReportControl* m_control;
};

bool CXTPReportRow::IsFocused() const
{
    return m_control && m_control->GetFocusedRow() == this;
}

bool CXTPReportRow::IsSelected() const
{
    return m_control && m_control->GetSelectedRows()->Contains(this);
}

CXTPReportRow* CXTPReportRows::GetAt(int index) const
{
    return index >= 0 && index < GetCount() ? m_rows[std::size_t(index)].get() : nullptr;
}

CXTPReportRow* CXTPReportRows::Find(const CXTPReportRecord* record) const
{
    for (const auto& row : m_rows)
        if (row->GetRecord() == record)
            return row.get();
    return nullptr;
}

std::vector<CXTPReportRow*> CXTPReportSelectedRows::_rows() const
{
    std::vector<CXTPReportRow*> rows;
    if (!m_control->selectionModel())
        return rows;
    for (const QModelIndex& index : m_control->selectionModel()->selectedRows())
        if (CXTPReportRow* row = m_control->GetRows()->GetAt(index.row()))
            rows.push_back(row);
    std::sort(rows.begin(), rows.end(), [](CXTPReportRow* a, CXTPReportRow* b) { return a->GetIndex() < b->GetIndex(); });
    return rows;
}

int CXTPReportSelectedRows::GetCount() const
{
    return int(_rows().size());
}

CXTPReportRow* CXTPReportSelectedRows::GetAt(int index) const
{
    const std::vector<CXTPReportRow*> rows = _rows();
    return index >= 0 && index < int(rows.size()) ? rows[std::size_t(index)] : nullptr;
}

bool CXTPReportSelectedRows::Contains(const CXTPReportRow* row) const
{
    const std::vector<CXTPReportRow*> rows = _rows();
    return std::find(rows.begin(), rows.end(), row) != rows.end();
}

void CXTPReportSelectedRows::Clear()
{
    if (m_control->selectionModel())
        m_control->selectionModel()->clearSelection();
}

void CXTPReportSelectedRows::Add(CXTPReportRow* row)
{
    if (!row || !m_control->selectionModel())
        return;
    const QModelIndex index = m_control->GetModel()->index(row->GetIndex(), 0);
    const auto flags = QItemSelectionModel::Rows |
                       (m_control->selectionMode() == QAbstractItemView::SingleSelection ? QItemSelectionModel::ClearAndSelect
                                                                                          : QItemSelectionModel::Select);
    m_control->selectionModel()->select(index, flags);
}

CXTPReportControl::CXTPReportControl(QWidget* parent)
    : QTreeView(parent), m_selectedRows(this), m_model(std::make_unique<CXTPReportModel>(this)),
      m_delegate(std::make_unique<CDelegate>(this))
{
    setObjectName(QStringLiteral("KitReportControl"));
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setModel(m_model.get());
    setItemDelegate(m_delegate.get());
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int section) { _onHeaderClicked(section); });
}

CXTPReportControl::~CXTPReportControl()
{
    // the view lets go of the model and delegate before they go
    setModel(nullptr);
    setItemDelegate(nullptr);
}

CXTPReportColumn* CXTPReportControl::AddColumn(std::unique_ptr<CXTPReportColumn> column)
{
    CXTPReportColumn* added = m_columns.Add(std::move(column));
    Populate();
    return added;
}

CXTPReportRecord* CXTPReportControl::AddRecord(std::unique_ptr<CXTPReportRecord> record)
{
    return m_records.Add(std::move(record)); // shown at the next Populate
}

void CXTPReportControl::Populate()
{
    if (m_updateDepth > 0) {
        m_isPopulatePending = true;
        return;
    }
    m_model->beginReset();
    m_shownColumns = m_columns.GetVisibleColumns();
    std::vector<CXTPReportRecord*> order;
    for (int i = 0; i < m_records.GetCount(); ++i)
        order.push_back(m_records.GetAt(i));
    if (CXTPReportColumn* sort = m_columns.GetSortColumn()) {
        const bool ascending = m_columns.IsSortAscending();
        const int itemIndex = sort->GetItemIndex();
        std::stable_sort(order.begin(), order.end(), [&](CXTPReportRecord* a, CXTPReportRecord* b) {
            CXTPReportRecordItem* x = a->GetItem(itemIndex);
            CXTPReportRecordItem* y = b->GetItem(itemIndex);
            if (!x || !y)
                return ascending ? (!x && y) : (x && !y);
            return ascending ? x->Compare(sort, y) < 0 : y->Compare(sort, x) < 0;
        });
    }
    m_rows.m_rows.clear();
    for (std::size_t i = 0; i < order.size(); ++i)
        m_rows.m_rows.push_back(std::make_unique<CXTPReportRow>(this, order[i], int(i)));
    m_model->endReset();
    _applyColumnWidths();
    const auto sortAt = std::find(m_shownColumns.begin(), m_shownColumns.end(), m_columns.GetSortColumn());
    if (sortAt != m_shownColumns.end())
        header()->setSortIndicator(int(sortAt - m_shownColumns.begin()),
                                   m_columns.IsSortAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    else
        header()->setSortIndicator(-1, Qt::AscendingOrder);
}

void CXTPReportControl::_applyColumnWidths()
{
    for (std::size_t i = 0; i < m_shownColumns.size(); ++i) {
        CXTPReportColumn* column = m_shownColumns[i];
        if (column->GetWidth() > 0)
            header()->resizeSection(int(i), column->GetWidth());
        header()->setSectionResizeMode(int(i), QHeaderView::Interactive);
    }
    // auto-size: the columns share the width left over, as the kit does
    header()->setStretchLastSection(!m_shownColumns.empty() && m_shownColumns.back()->IsAutoSize());
}

void CXTPReportControl::BeginUpdate()
{
    ++m_updateDepth;
    setUpdatesEnabled(false);
}

void CXTPReportControl::EndUpdate()
{
    if (m_updateDepth == 0)
        return;
    if (--m_updateDepth == 0) {
        setUpdatesEnabled(true);
        if (std::exchange(m_isPopulatePending, false))
            Populate();
    }
}

CXTPReportRow* CXTPReportControl::GetFocusedRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? m_rows.GetAt(current.row()) : nullptr;
}

void CXTPReportControl::SetFocusedRow(CXTPReportRow* row)
{
    if (!row)
        return;
    setCurrentIndex(m_model->index(row->GetIndex(), 0));
}

void CXTPReportControl::EnsureVisible(CXTPReportRow* row)
{
    if (row)
        scrollTo(m_model->index(row->GetIndex(), 0));
}

CXTPReportRow* CXTPReportControl::HitTest(const QPoint& point, CXTPReportRecordItem** item) const
{
    const QModelIndex index = indexAt(point);
    if (item)
        *item = m_model->itemAt(index);
    return index.isValid() ? m_rows.GetAt(index.row()) : nullptr;
}

QRect CXTPReportControl::GetItemRect(CXTPReportRow* row, CXTPReportColumn* column) const
{
    const auto at = std::find(m_shownColumns.begin(), m_shownColumns.end(), column);
    if (!row || at == m_shownColumns.end())
        return QRect();
    return visualRect(m_model->index(row->GetIndex(), int(at - m_shownColumns.begin())));
}

void CXTPReportControl::SetMultipleSelection(bool multiple)
{
    setSelectionMode(multiple ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void CXTPReportControl::SetGridStyle(bool vertical, XTPReportGridStyle style)
{
    (vertical ? m_verticalGrid : m_horizontalGrid) = style;
    viewport()->update();
}

void CXTPReportControl::AllowColumnReorder(bool allow)
{
    header()->setSectionsMovable(allow);
}

void CXTPReportControl::_onHeaderClicked(int section)
{
    if (section < 0 || section >= int(m_shownColumns.size()))
        return;
    CXTPReportColumn* column = m_shownColumns[std::size_t(section)];
    if (!column->IsSortable()) {
        Populate(); // the header's own indicator is put back
        return;
    }
    const bool ascending = m_columns.GetSortColumn() == column ? !m_columns.IsSortAscending() : true;
    m_columns.SetSortColumn(column, ascending);
    Populate();
}

void CXTPReportControl::keyPressEvent(QKeyEvent* event)
{
    if (m_onPreviewKey && m_onPreviewKey(event)) {
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void CXTPReportControl::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeView::mouseDoubleClickEvent(event);
    CXTPReportRecordItem* item = nullptr;
    CXTPReportRow* row = HitTest(event->position().toPoint(), &item);
    if (m_onDoubleClick)
        m_onDoubleClick(row, item);
}

void CXTPReportControl::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !m_onHyperlink)
        return;
    const QPoint point = event->position().toPoint();
    CXTPReportRecordItem* item = nullptr;
    CXTPReportRow* row = HitTest(point, &item);
    if (!row || !item)
        return;
    const QRect cell = visualRect(indexAt(point));
    const int link = item->HitTestHyperlink(cell, point - cell.topLeft());
    if (link >= 0)
        m_onHyperlink(row, item, link);
}

void CXTPReportControl::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_onRightClick) {
        QTreeView::contextMenuEvent(event);
        return;
    }
    CXTPReportRecordItem* item = nullptr;
    CXTPReportRow* row = HitTest(event->pos(), &item);
    m_onRightClick(row, item, event->globalPos());
    event->accept();
}

void CXTPReportControl::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QTreeView::drawRow(painter, option, index);
    if (m_verticalGrid == xtpReportGridNoLines && m_horizontalGrid == xtpReportGridNoLines)
        return;
    painter->save();
    painter->setPen(palette().color(QPalette::Mid));
    if (m_horizontalGrid != xtpReportGridNoLines)
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    if (m_verticalGrid != xtpReportGridNoLines)
        for (int section = 0; section < header()->count(); ++section) {
            const int x = header()->sectionViewportPosition(section) + header()->sectionSize(section) - 1;
            painter->drawLine(x, option.rect.top(), x, option.rect.bottom());
        }
    painter->restore();
}

CXTPReportView::CXTPReportView(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this); // owned by this view
    layout->setContentsMargins(0, 0, 0, 0);
}

void CXTPReportView::SetReportCtrl(CXTPReportControl* control)
{
    if (!control)
        return;
    control->setParent(this);
    layout()->addWidget(control);
    m_control = control;
}
