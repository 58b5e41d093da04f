#include "CXTPReportControl.h"

#include <Prefetch.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <numeric>
#include <utility>

namespace {

// Tells each run of neighbouring rows of rows (ascending, each once) as its
// first and last row: the view looks every change up among its rows, so one
// call per row of a long list would cost it dearly.
template <typename Tell>
void forEachRunOfRows(const std::vector<int>& rows, Tell tell)
{
    for (std::size_t first = 0; first < rows.size();) {
        std::size_t last = first;
        while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1)
            ++last;
        tell(rows[first], rows[last]);
        first = last + 1;
    }
}

} // namespace

// One record's sort key as _sortedOrder takes it.
struct CXTPReportControl::CSortEntry {
    std::uint64_t rank;
    std::uint64_t number;
    std::uint64_t prefix;
    std::uint32_t text; // index into the texts of the sort, 0 for none
    int record;
};

void CXTPReportControl::_radixSort(std::vector<CSortEntry>& entries, bool ascending)
{
    // least significant byte first over (rank, number, prefix); a descending
    // sort sorts the complemented keys, so equal keys stay in record order too
    if (entries.size() < 2)
        return;
    const std::uint64_t flip = ascending ? 0 : ~std::uint64_t(0);
    // the bits in which some key differs from the first, found in one scan:
    // a pass over a byte every key shares is skipped without counting (sizes
    // differ in two or three bytes of 24, so most passes go)
    std::uint64_t prefixBits = 0, numberBits = 0, rankBits = 0;
    const CSortEntry& first = entries.front();
    for (const CSortEntry& entry : entries) {
        prefixBits |= entry.prefix ^ first.prefix;
        numberBits |= entry.number ^ first.number;
        rankBits |= entry.rank ^ first.rank;
    }
    std::vector<CSortEntry> other;
    for (int pass = 0; pass < 24; ++pass) {
        const int shift = (pass % 8) * 8;
        const std::uint64_t differing = pass < 8 ? prefixBits : pass < 16 ? numberBits : rankBits;
        if (((differing >> shift) & 0xFF) == 0)
            continue; // every key has the same byte here
        const auto byteOf = [&](const CSortEntry& entry) {
            const std::uint64_t key = (pass < 8 ? entry.prefix : pass < 16 ? entry.number : entry.rank) ^ flip;
            return std::size_t((key >> shift) & 0xFF);
        };
        std::array<std::size_t, 256> counts{};
        for (const CSortEntry& entry : entries)
            ++counts[byteOf(entry)];
        if (other.empty())
            other.resize(entries.size());
        std::size_t start = 0;
        for (std::size_t& count : counts)
            start += std::exchange(count, start);
        for (const CSortEntry& entry : entries)
            other[counts[byteOf(entry)]++] = entry;
        entries.swap(other);
    }
}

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

    // A line editor the size of the cell's text area (Qt's own grows over the
    // cells beside it as the text gets longer); the view owns it as its child.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        return editor;
    }

    // Enter commits at once and is kept from the window around (a dialog's
    // default button); Tab commits and moves on as Tab on the control does.
    // Escape and leaving the editor are the standard ones (drop, commit).
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* editor = qobject_cast<QWidget*>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                return true;
            }
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
                const bool forward =
                    key == Qt::Key_Tab && !(static_cast<QKeyEvent*>(event)->modifiers() & Qt::ShiftModifier);
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                m_control->focusNextPrevChild(forward);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

    // In preview mode a row is taller by its preview strip (the first column asks).
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (index.column() == 0)
            size.rheight() += m_control->_previewHeight(index.row());
        return size;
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
    return index >= 0 && index < GetCount() ? &m_rows[std::size_t(index)] : nullptr;
}

CXTPReportRow* CXTPReportRows::Find(const CXTPReportRecord* record) const
{
    if (!record || record->GetIndex() < 0 || record->GetIndex() >= int(m_rowOfRecord.size()))
        return nullptr;
    CXTPReportRow* row = GetAt(m_rowOfRecord[std::size_t(record->GetIndex())]);
    return row && row->GetRecord() == record ? row : nullptr;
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
    // F2 and double clicks; Enter and clicks on the focused cell are the control's own
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_onSelectionChanged)
            m_onSelectionChanged();
    });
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

std::vector<int> CXTPReportControl::_sortedOrder() const
{
    const std::size_t count = std::size_t(m_records.GetCount());
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    CXTPReportColumn* sort = m_columns.GetSortColumn();
    if (!sort)
        return order;
    // Each key is taken once, into a small entry that sorts in place (the
    // text's first 8 bytes beside it): no comparison asks a cell or a record
    // anything. Equal keys keep their record order; pinned records go last in
    // either direction, in record order.
    const auto prefixOf = [](const std::string& text) {
        std::uint64_t prefix = 0;
        for (std::size_t i = 0; i < 8; ++i)
            prefix = (prefix << 8) | (i < text.size() ? std::uint64_t(static_cast<unsigned char>(text[i])) : 0);
        return prefix;
    };
    const int itemIndex = sort->GetItemIndex();
    std::vector<CSortEntry> entries;
    entries.reserve(count);
    std::vector<std::string> texts(1); // texts[0]: the empty text of the keys without one
    std::vector<int> pinned;
    CXTPReportSortKey key;
    constexpr std::size_t kAhead = 8; // records far apart in the heap: fetched a few steps ahead
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kAhead < count)
            prefetchForRead(m_records.GetAt(int(i + kAhead)));
        key = CXTPReportSortKey{};
        m_records.GetAt(int(i))->GetSortKey(itemIndex, sort, key);
        if (key.isPinned) {
            pinned.push_back(int(i));
            continue;
        }
        std::uint32_t text = 0;
        if (!key.text.empty()) {
            text = std::uint32_t(texts.size());
            texts.push_back(std::move(key.text));
        }
        entries.push_back({CXTPReportSortKey::orderOf(std::int64_t(key.rank)), key.number, prefixOf(texts[text]), text,
                           int(i)});
    }
    // A stable radix sort by (rank, number, the text's first 8 bytes) keeps
    // equal keys in record order; the few runs that share all three are then
    // ordered by their whole texts, stably.
    const bool ascending = m_columns.IsSortAscending();
    _radixSort(entries, ascending);
    if (texts.size() > 1) {
        const auto sameHead = [](const CSortEntry& a, const CSortEntry& b) {
            return a.rank == b.rank && a.number == b.number && a.prefix == b.prefix;
        };
        const auto byText = [&texts, ascending](const CSortEntry& a, const CSortEntry& b) {
            const int order = texts[a.text].compare(texts[b.text]);
            return ascending ? order < 0 : order > 0;
        };
        for (auto run = entries.begin(); run != entries.end();) {
            auto end = std::next(run);
            while (end != entries.end() && sameHead(*run, *end))
                ++end;
            if (std::distance(run, end) > 1)
                std::stable_sort(run, end, byText);
            run = end;
        }
    }
    for (std::size_t i = 0; i < entries.size(); ++i)
        order[i] = entries[i].record;
    std::copy(pinned.begin(), pinned.end(), order.begin() + std::ptrdiff_t(entries.size()));
    return order;
}

void CXTPReportControl::_setRows(const std::vector<int>& order)
{
    m_rows.m_rows.clear();
    m_rows.m_rows.reserve(order.size());
    m_rows.m_rowOfRecord.assign(order.size(), -1);
    for (std::size_t i = 0; i < order.size(); ++i) {
        m_rows.m_rows.emplace_back(this, m_records.GetAt(order[i]), int(i));
        m_rows.m_rowOfRecord[std::size_t(order[i])] = int(i);
    }
}

void CXTPReportControl::Populate()
{
    if (m_updateDepth > 0) {
        m_isPopulatePending = true;
        return;
    }
    const std::vector<CXTPReportColumn*> shown = m_columns.GetVisibleColumns();
    const std::vector<int> order = _sortedOrder();
    const std::vector<int> replaced = m_records.TakeReplaced();
    const bool sameRecords = m_hasPopulated && shown == m_shownColumns &&
                             m_populatedVersion == m_records.GetStructureVersion() &&
                             int(order.size()) == m_rows.GetCount();
    m_populatedVersion = m_records.GetStructureVersion();
    m_hasPopulated = true;
    if (sameRecords) {
        const std::vector<int>& formerRowOfRecord = m_rows.m_rowOfRecord; // read before the rows are set
        std::vector<int> rowMoves(order.size(), -1); // former row -> new row
        std::size_t movedRows = 0;
        for (std::size_t i = 0; i < order.size(); ++i) {
            const int former = formerRowOfRecord[std::size_t(order[i])];
            rowMoves[std::size_t(former)] = int(i);
            movedRows += former != int(i) ? 1 : 0;
        }
        const bool moved = movedRows > 0;
        // The view does work for every changed row it is told of: past a few
        // thousand (a new sort of a long list) one layout change costs less.
        constexpr std::size_t kMostRowsMovedInPlace = 4096;
        if (moved && (movedRows > kMostRowsMovedInPlace || !_canMoveRowsInPlace(rowMoves))) {
            // a layout change lays out and draws every shown row anyway
            m_model->beginLayout();
            _setRows(order);
            m_model->endLayout(rowMoves);
        } else {
            _setRows(order); // the replaced records' rows point at the new records
            if (moved) {
                // The rows keep their places and the selection and focus move
                // with their records: only the rows that show another record
                // now are drawn again, not the whole list and its header.
                m_model->moveRowsInPlace(rowMoves);
                std::vector<int> changed; // the rows that show another record
                changed.reserve(movedRows);
                for (std::size_t row = 0; row < rowMoves.size(); ++row)
                    if (rowMoves[row] != int(row))
                        changed.push_back(int(row));
                forEachRunOfRows(changed, [this](int first, int last) { m_model->rowsChanged(first, last); });
            }
            for (const int record : replaced)
                if (CXTPReportRow* row = m_rows.Find(m_records.GetAt(record)))
                    m_model->rowsChanged(row->GetIndex(), row->GetIndex());
        }
    } else {
        const bool otherColumns = shown != m_shownColumns;
        m_model->beginReset();
        m_shownColumns = shown;
        _setRows(order);
        m_model->endReset();
        if (otherColumns)
            _applyColumnWidths(); // the header keeps the widths the user gave the same columns
        _layOutNow();
    }
    const auto sortAt = std::find(m_shownColumns.begin(), m_shownColumns.end(), m_columns.GetSortColumn());
    if (sortAt != m_shownColumns.end())
        header()->setSortIndicator(int(sortAt - m_shownColumns.begin()),
                                   m_columns.IsSortAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    else
        header()->setSortIndicator(-1, Qt::AscendingOrder);
}

bool CXTPReportControl::_canMoveRowsInPlace(const std::vector<int>& rowMoves) const
{
    // rows of different heights need a new layout
    if (m_isPreviewMode)
        return false;
    // a range of selected rows is kept by its corners: it can follow its
    // records only while the rows inside it stay where they are
    if (QItemSelectionModel* selection = selectionModel())
        for (const QItemSelectionRange& range : selection->selection())
            for (int row = range.top(); range.top() != range.bottom() && row <= range.bottom(); ++row)
                if (row < int(rowMoves.size()) && rowMoves[std::size_t(row)] != row)
                    return false;
    return true;
}

void CXTPReportControl::UpdateRecord(CXTPReportRecord* record)
{
    if (CXTPReportRow* row = m_rows.Find(record))
        m_model->rowsChanged(row->GetIndex(), row->GetIndex());
}

void CXTPReportControl::UpdateRecordItems(const std::vector<CXTPReportRecord*>& records, int itemIndex)
{
    std::vector<int> rows;
    rows.reserve(records.size());
    for (CXTPReportRecord* record : records)
        if (CXTPReportRow* row = m_rows.Find(record))
            rows.push_back(row->GetIndex());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (std::size_t column = 0; column < m_shownColumns.size(); ++column)
        if (m_shownColumns[column]->GetItemIndex() == itemIndex)
            forEachRunOfRows(rows, [&](int first, int last) { m_model->cellsChanged(first, last, int(column)); });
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

void CXTPReportControl::_layOutNow()
{
    if (!isVisible())
        return; // laid out when shown
    executeDelayedItemsLayout(); // the scroll bars get their ranges
    // Qt shows or hides a scroll bar for its new range on a later turn of the
    // event loop: the rows would be painted once at the old width and again
    // when the bar came. Setting the policy anew places the bars now. The
    // stretched last column follows the new width; the tree view is not told
    // (it would draw every row again later), as the whole viewport is drawn
    // anew after a reset anyway.
    const QSignalBlocker quiet(header());
    setVerticalScrollBarPolicy(verticalScrollBarPolicy());
    setHorizontalScrollBarPolicy(horizontalScrollBarPolicy());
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

void CXTPReportControl::FocusSubItems(bool subItems)
{
    m_isFocusSubItems = subItems;
    setAllColumnsShowFocus(!subItems);
}

CXTPReportRecordItem* CXTPReportControl::GetFocusedItem() const
{
    return m_model->itemAt(currentIndex());
}

void CXTPReportControl::EnablePreviewMode(bool enable)
{
    m_isPreviewMode = enable;
    // rows differ in height only when some show a preview
    setUniformRowHeights(!enable);
    scheduleDelayedItemsLayout();
}

int CXTPReportControl::_previewHeight(int rowIndex) const
{
    if (!m_isPreviewMode)
        return 0;
    const CXTPReportRow* row = m_rows.GetAt(rowIndex);
    const CXTPReportRecordItemPreview* preview = row && row->GetRecord() ? row->GetRecord()->GetItemPreview() : nullptr;
    return preview ? preview->GetPreviewHeight(font(), viewport()->width()) : 0;
}

void CXTPReportControl::_onItemChecked(const QModelIndex& index)
{
    CXTPReportRecordItem* item = m_model->itemAt(index);
    CXTPReportRow* row = m_rows.GetAt(index.row());
    if (item && row && m_onItemChecked)
        m_onItemChecked(row, item);
}

void CXTPReportControl::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    if (m_isPreviewMode) // the previews wrap at the new width
        scheduleDelayedItemsLayout();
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

bool CXTPReportControl::_isEditableAt(const QModelIndex& index) const
{
    return m_isEditAllowed && state() != EditingState && index.isValid() && (m_model->flags(index) & Qt::ItemIsEditable);
}

void CXTPReportControl::keyPressEvent(QKeyEvent* event)
{
    if (m_onPreviewKey && m_onPreviewKey(event)) {
        event->accept();
        return;
    }
    const bool isEnter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isEnter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && _isEditableAt(currentIndex())) {
        m_clickEditTimer.stop();
        edit(currentIndex());
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void CXTPReportControl::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool onFocused = event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier && hasFocus() &&
                           index.isValid() && index == currentIndex() && _isEditableAt(index);
    m_pressedFocused = onFocused ? QPersistentModelIndex(index) : QPersistentModelIndex();
    const CXTPReportRecordItem* item = onFocused ? m_model->itemAt(index) : nullptr;
    m_pressedChecked = item && item->IsChecked();
    QTreeView::mousePressEvent(event);
}

void CXTPReportControl::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_clickEditTimer.timerId()) {
        QTreeView::timerEvent(event);
        return;
    }
    m_clickEditTimer.stop();
    const QModelIndex index = m_clickEdit;
    m_clickEdit = QPersistentModelIndex();
    if (index == currentIndex() && _isEditableAt(index))
        edit(index);
}

void CXTPReportControl::mouseDoubleClickEvent(QMouseEvent* event)
{
    m_clickEditTimer.stop(); // the double click opens the editor itself
    m_pressedFocused = QPersistentModelIndex();
    QTreeView::mouseDoubleClickEvent(event);
    // the view edits only when the double click's press landed on the same
    // cell; a double click without one (synthesised) edits as well
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && _isEditableAt(index)) {
        setCurrentIndex(index);
        edit(index);
    }
    CXTPReportRecordItem* item = nullptr;
    CXTPReportRow* row = HitTest(event->position().toPoint(), &item);
    if (m_onDoubleClick)
        m_onDoubleClick(row, item);
}

void CXTPReportControl::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeView::mouseReleaseEvent(event);
    const QModelIndex pressedFocused = std::exchange(m_pressedFocused, QPersistentModelIndex());
    if (event->button() != Qt::LeftButton || (!m_onHyperlink && !pressedFocused.isValid()))
        return;
    const QPoint point = event->position().toPoint();
    CXTPReportRecordItem* item = nullptr;
    CXTPReportRow* row = HitTest(point, &item);
    if (!row || !item)
        return;
    const QRect cell = visualRect(indexAt(point));
    const int link = item->HitTestHyperlink(cell, point - cell.topLeft());
    if (link >= 0) {
        if (m_onHyperlink)
            m_onHyperlink(row, item, link);
        return; // a link click follows the link and edits nothing
    }
    if (pressedFocused.isValid() && indexAt(point) == pressedFocused && item->IsChecked() == m_pressedChecked &&
        _isEditableAt(pressedFocused)) {
        m_clickEdit = pressedFocused;
        m_clickEditTimer.start(QApplication::doubleClickInterval(), this);
    }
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
    const int preview = _previewHeight(index.row());
    if (preview > 0) {
        // the cells above, the preview strip across the whole row below them
        QStyleOptionViewItem cells = option;
        cells.rect.setHeight(option.rect.height() - preview);
        QTreeView::drawRow(painter, cells, index);
        const CXTPReportRow* row = m_rows.GetAt(index.row());
        CXTPReportDrawArgs args;
        args.painter = painter;
        args.rect = QRect(option.rect.left(), cells.rect.bottom() + 1, option.rect.width(), preview);
        args.isSelected = selectionModel() && selectionModel()->isRowSelected(index.row(), QModelIndex());
        args.isFocused = row && row->IsFocused();
        painter->save();
        painter->fillRect(args.rect, palette().color(args.isSelected ? QPalette::Highlight : QPalette::Base));
        painter->setFont(font());
        row->GetRecord()->GetItemPreview()->Draw(args);
        painter->restore();
    } else {
        QTreeView::drawRow(painter, option, index);
    }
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
