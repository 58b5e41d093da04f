// DHListView: see DHListView.h.
#include "DHListView.h"

#include <gdi/CDC.h>
#include <kit/CXTPPaintManager.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// The kit's shades of the tiles (see CXTPPaintManager), read at each paint so a theme change shows.
constexpr UINT kHotFill = 31;
// Fill of a tile that is both checked and hot, used only without check boxes; with them the hot
// state is shown by a second frame instead.
constexpr UINT kHotCheckedFill = 33;
constexpr UINT kCheckedFill = 36;
constexpr UINT kMarkedText = 45;
constexpr int kCheckBoxSize = 16;

// Asks the application's palette at each call, so a palette change shows at the next paint without
// anything to refresh here.
COLORREF s_systemColor(QPalette::ColorRole role)
{
    const QColor c = QApplication::palette().color(role);
    return makeColorRef(c.red(), c.green(), c.blue());
}

} // namespace

// Draws the tiles of the icon layout; the report layout gets the standard look.
class DHListView::CTileDelegate : public QStyledItemDelegate {
public:
    explicit CTileDelegate(DHListView& list) : m_list(list) {}

    // Must agree with the grid set in _applyLayout: tiles take the full tile size, while report
    // rows keep the standard height and get the fixed column width.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (m_list.isIconLayout())
            return m_list.tileSize();
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setWidth(kReportColumnWidth);
        return size;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!m_list.isIconLayout()) {
            // the report's one column; the list's width beyond it stays empty
            QStyleOptionViewItem column = option;
            column.rect.setWidth(std::min(option.rect.width(), kReportColumnWidth));
            QStyledItemDelegate::paint(painter, column, index);
            return;
        }
        // _paintTile changes the font and pen, and the view uses one painter for many items, so
        // the state is put back after each tile.
        painter->save();
        _paintTile(*painter, option, index.row());
        painter->restore();
    }

private:
    // Paints from back to front: frame and fill, then image, then caption. The checked state is
    // tested before the hot one, so a tile that is both takes the first branch, which also picks
    // the text colour to suit the fill.
    void _paintTile(QPainter& painter, const QStyleOptionViewItem& option, int row) const
    {
        const CListViewTile tile = m_list.m_tiles.TileAt(row);
        const CXTPPaintManager& paint = CXTPPaintManager::instance();
        // GDI edges: right and bottom exclusive
        const int L = option.rect.left(), T = option.rect.top(), R = option.rect.right() + 1,
                  B = option.rect.bottom() + 1;
        // The 6-pixel margin at the left, top and right leaves a gap between neighbours; the
        // bottom has none. A 71 x 75 item at 0,0 gives frame 6,6,65,75 and inner 7,7,64,74, one
        // pixel inside the frame line.
        const CRect frame{L + 6, T + 6, R - 6, B};
        const CRect inner{L + 7, T + 7, R - 7, B - 1};
        const bool isHot = row == m_list.hotItem();
        CDC dc(painter);
        COLORREF text = s_systemColor(QPalette::Text);
        if (tile.isChecked) {
            dc.Rectangle(frame);
            const UINT fill = m_list.isCheckBoxMode() || !isHot ? kCheckedFill : kHotCheckedFill;
            dc.FillSolidRect(inner, paint.GetXtremeColorRef(fill));
            if (m_list.isCheckBoxMode() && isHot) {
                // Without the null brush this second rectangle would paint over the fill just laid
                // down.
                dc.SetNullBrush();
                dc.Rectangle(L + 8, T + 8, R - 8, B - 2);
            }
            text = paint.GetXtremeColorRef(kMarkedText);
        } else if (isHot) {
            dc.Rectangle(frame);
            // With check boxes a hot, unchecked tile gets only the frame, so its text keeps the
            // palette colour; the marked colour goes with a fill.
            if (!m_list.isCheckBoxMode()) {
                dc.FillSolidRect(inner, paint.GetXtremeColorRef(kHotFill));
                text = paint.GetXtremeColorRef(kMarkedText);
            }
        } else {
            dc.FillSolidRect(frame, s_systemColor(QPalette::Base));
        }
        // The caption starts below the list's icon size, not the tile's own image size, so
        // captions line up across tiles with smaller images or none. For the 71 x 75 tile with 32
        // x 32 icons the room runs from 8,44 to 62,73, which is 55 x 30 pixels.
        const QSize icon = m_list.iconSize();
        if (tile.imageSize.isValid())
            m_list.m_tiles.DrawImage(row, painter,
                                     QPoint(inner.left + (inner.right - inner.left - tile.imageSize.width()) / 2,
                                            inner.top + 4));
        painter.setFont(m_list.font());
        painter.setPen(colorRefToQColor(text));
        const QRect captionRoom(QPoint(inner.left + 1, inner.top + icon.height() + 5),
                                QPoint(inner.right - 2, inner.bottom - 1));
        if (m_list.isCheckBoxMode())
            _paintCheckedCaption(painter, captionRoom, tile);
        else
            _paintCaption(painter, captionRoom, tile.caption);
    }

    // A 16 x 16 check box and the caption, centred as a group (left-aligned when the caption is too wide).
    void _paintCheckedCaption(QPainter& painter, const QRect& room, const CListViewTile& tile) const
    {
        const QFontMetrics metrics(m_list.font());
        const int textWidth = metrics.horizontalAdvance(tile.caption);
        // The box and a one-pixel gap take 17 pixels. In a room 55 wide, a 30-pixel caption makes
        // a group of 47 and moves it (55 - 47) / 2 = 4 pixels to the right; a caption over 38
        // pixels starts at the left edge.
        int x = room.left();
        if (textWidth <= room.width() - (kCheckBoxSize + 1))
            x += (room.width() - (kCheckBoxSize + 1 + textWidth)) / 2;
        QStyleOptionButton box;
        box.initFrom(&m_list);
        box.rect = QRect(x, room.top(), kCheckBoxSize, kCheckBoxSize);
        // Replaces the state initFrom took from the list, so the box is drawn enabled and without
        // focus or hover marks whatever state the list is in.
        box.state = QStyle::State_Enabled | (tile.isChecked ? QStyle::State_On : QStyle::State_Off);
        m_list.style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &painter, &m_list);
        const QRect text(QPoint(x + kCheckBoxSize + 1, room.top()), room.bottomRight());
        // word-broken; what does not fit ends in an ellipsis
        const int flags = int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
        // Both directions are checked: too many lines exceed the bottom, and a single long word,
        // which cannot be broken, exceeds the width.
        const QRect needed = metrics.boundingRect(text, flags, tile.caption);
        if (needed.width() <= text.width() && needed.bottom() <= text.bottom())
            painter.drawText(text, flags, tile.caption);
        else
            painter.drawText(text, int(Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine),
                             metrics.elidedText(tile.caption, Qt::ElideRight, text.width()));
    }

    // Word-broken and centred when it (nearly) fits, else one centred line with an ellipsis.
    void _paintCaption(QPainter& painter, const QRect& room, const QString& caption) const
    {
        const QFontMetrics metrics(m_list.font());
        const int flags = int(Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap);
        const QRect needed = metrics.boundingRect(room, flags, caption);
        // Up to 4 pixels too many are absorbed by moving the text up 4. In a room ending at 73,
        // text ending at 76 overflows by 3 and is drawn ending at 72; from 5 pixels on, the
        // caption falls back to one shortened line.
        const int overflow = needed.bottom() - room.bottom();
        // a word wider than the tile is never cut at both ends: it gets the ellipsis
        if (overflow < 5 && needed.width() <= room.width()) {
            painter.drawText(overflow > 0 ? room.translated(0, -4) : room, flags, caption);
            return;
        }
        painter.drawText(room, int(Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine),
                         metrics.elidedText(caption, Qt::ElideRight, room.width()));
    }

    DHListView& m_list;
};

// The order matters: setModel creates the selection model, so the selectionChanged connection has
// to come after it. A later setModel with another model would leave that connection on the old
// selection model.
DHListView::DHListView(IListViewTiles& tiles, QWidget* parent)
    : QListView(parent), m_tiles(tiles), m_model(std::make_unique<CListViewModel>(tiles)),
      m_delegate(std::make_unique<CTileDelegate>(*this))
{
    setObjectName(QStringLiteral("DHListView"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setMovement(QListView::Static);
    viewport()->setMouseTracking(true); // the hot item follows the mouse
    setModel(m_model.get());
    setItemDelegate(m_delegate.get());
    setIconSize(m_iconSize);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) { _onClicked(index); });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && onDoubleClick)
            onDoubleClick(index.row());
    });
    // An emptied selection is ignored, so m_selectedItem keeps the last row.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList selected = selectionModel()->selectedIndexes();
        if (!selected.isEmpty())
            _onItemChanged(selected.front().row());
    });
    _applyLayout();
}

// The members are destroyed before the QListView base, which does not own the model or delegate
// and would otherwise still point at them.
DHListView::~DHListView()
{
    // the view lets go of the model and delegate before they go
    setModel(nullptr);
    setItemDelegate(nullptr);
}

void DHListView::setCheckBoxMode(bool checkBoxes)
{
    m_isCheckBoxMode = checkBoxes;
    m_model->setCheckStates(checkBoxes);
    viewport()->update();
}

void DHListView::setIconLayout(bool icon)
{
    m_isIconLayout = icon;
    _applyLayout();
}

// Hides the base's non-virtual setter, so it must be called on a DHListView; through a base
// pointer the tile size would not follow. With 32 x 32 icons and a text height of 16, a tile is 32
// + 23 + 16 = 71 wide and 32 + 27 + 16 = 75 high.
void DHListView::setIconSize(const QSize& size)
{
    m_iconSize = size;
    QListView::setIconSize(size);
    const int h = QFontMetrics(font()).size(Qt::TextSingleLine, QStringLiteral("Mg")).height();
    m_tileSize = QSize(size.width() + 23 + h, size.height() + 27 + h);
    _applyLayout();
}

void DHListView::_applyLayout()
{
    if (m_tileSize.isEmpty()) {
        const int h = QFontMetrics(font()).size(Qt::TextSingleLine, QStringLiteral("Mg")).height();
        m_tileSize = QSize(m_iconSize.width() + 23 + h, m_iconSize.height() + 27 + h);
    }
    if (m_isIconLayout) {
        setViewMode(QListView::IconMode);
        setMovement(QListView::Static);
        setFlow(QListView::LeftToRight);
        setWrapping(true);
        setResizeMode(QListView::Adjust);
        setGridSize(m_tileSize);
    } else {
        setViewMode(QListView::ListMode);
        setFlow(QListView::TopToBottom);
        setWrapping(false);
        // An empty grid size turns the grid off, so report rows are laid out by the delegate's
        // sizeHint.
        setGridSize(QSize());
    }
    setSpacing(0);
    scheduleDelayedItemsLayout();
    viewport()->update();
}

QSize DHListView::itemSize() const
{
    if (m_isIconLayout)
        return m_tileSize;
    return QSize(kReportColumnWidth, QFontMetrics(font()).height() + 4);
}

// A real change of selection runs through _onItemChanged like a user's: without check boxes it
// calls CheckOnly and, if the tile was not checked before, onListViewClick. An invalid index
// changes nothing.
void DHListView::selectNatively(int row)
{
    const QModelIndex index = m_model->index(row);
    if (index.isValid())
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

void DHListView::redrawItems()
{
    viewport()->update();
}

// Mouse moves arrive far more often than the row changes, so an unchanged row returns before the
// repaint.
void DHListView::_setHotItem(int row)
{
    if (row == m_hotItem)
        return;
    m_hotItem = row;
    viewport()->update();
}

// Serves the mouse and the Space key. Without check boxes it only updates state, because the
// selection change has already gone through _onItemChanged; clicking the row already selected
// therefore reports no click.
void DHListView::_onClicked(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    const int row = index.row();
    m_hotItem = -1;
    m_selectedItem = row;
    if (m_isCheckBoxMode) {
        // The click is reported before the check flips and the check change after it, so the two
        // callbacks see the old and the new state. TileAt is read after the first callback, so the
        // flip starts from whatever that callback left.
        if (onListViewClick)
            onListViewClick(row);
        m_tiles.SetTileChecked(row, !m_tiles.TileAt(row).isChecked);
        redrawItems();
        if (onCheckStateChanged)
            onCheckStateChanged(row);
    }
    redrawItems();
}

void DHListView::_onItemChanged(int row)
{
    m_selectedItem = row;
    if (!m_isCheckBoxMode) {
        // Has to be read before CheckOnly changes the marks, or a newly chosen tile could not be
        // told from one already checked.
        const bool wasChecked = m_tiles.TileAt(row).isChecked;
        m_tiles.CheckOnly(row);
        if (!wasChecked && onListViewClick)
            onListViewClick(row);
    } else {
        // Makes the row reached with the arrow keys the one Space toggles, since keyPressEvent
        // acts on the hot item.
        m_hotItem = row;
    }
    redrawItems();
}

void DHListView::mouseMoveEvent(QMouseEvent* event)
{
    QListView::mouseMoveEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    // Over empty space the index is invalid and -1 clears the hot item.
    _setHotItem(index.isValid() ? index.row() : -1);
}

void DHListView::leaveEvent(QEvent* event)
{
    QListView::leaveEvent(event);
    _setHotItem(-1);
}

// Only Space on a hot tile in check box mode is taken here. Arrow keys go to the base, whose
// selection change comes back through _onItemChanged.
void DHListView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && m_isCheckBoxMode && m_hotItem >= 0) {
        _onClicked(m_model->index(m_hotItem));
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void DHListView::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    if (parentWidget())
        parentWidget()->update();
}

void DHListView::focusOutEvent(QFocusEvent* event)
{
    QListView::focusOutEvent(event);
    // With no hot item, Space toggles nothing until the mouse or a selection change sets one
    // again.
    _setHotItem(-1);
    if (parentWidget())
        parentWidget()->update();
}
