/*
 * Shows a stack of shortcut buttons, a row of small icons for the items that do not fit, and above
 * them the selected item's client widget. _layout works out all the rectangles from the current
 * size and settings, and painting, hit testing and Reposition each call it afresh, so they agree
 * without a stored layout. Changes to items or settings that affect the layout end in Reposition,
 * which also shows the right client. The selected, hot and pressed items are plain pointers into
 * the owned list, so _forgetItem must clear them before an item is destroyed.
 */
#include "CXTPShortcutBar.h"

#include "CXTPImageManager.h"

#include <TextConv.h>

#include <QHelpEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace {

// The kit's shades of the shortcut buttons (top and bottom of each gradient).
struct Shade {
    QColor top, bottom;
};
constexpr int kLargeIcon = 24;
constexpr int kSmallIcon = 16;

// The order of the tests is the precedence: pressed wins over selected, and selected with hot has
// its own shade before either alone. Only the idle shade follows the palette.
Shade s_shade(const QPalette& palette, bool selected, bool hot, bool pressed)
{
    if (pressed)
        return {QColor(254, 142, 75), QColor(255, 207, 139)};
    if (selected && hot)
        return {QColor(255, 189, 105), QColor(254, 144, 70)};
    if (selected)
        return {QColor(255, 217, 170), QColor(255, 174, 90)};
    if (hot)
        return {QColor(255, 244, 204), QColor(255, 208, 145)};
    const QColor button = palette.color(QPalette::Button);
    return {button.lighter(112), button.darker(106)};
}

} // namespace

CXTPShortcutBar::CXTPShortcutBar(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true); // the hot shortcut follows the mouse
    setAttribute(Qt::WA_Hover);
}

CXTPShortcutBar::~CXTPShortcutBar() = default;

bool CXTPShortcutBar::Create(const QRect& rect, QWidget* parent, UINT id)
{
    // Qt hides a widget when its parent changes, so a bar moved to another parent here has to be
    // shown again by the caller.
    if (parent && parentWidget() != parent)
        setParent(parent);
    setGeometry(rect);
    m_id = id;
    return true;
}

CXTPShortcutBarItem* CXTPShortcutBar::AddItem(UINT id, QWidget* client)
{
    // The list holds pointers, so the returned item stays at its address when the list grows or is
    // reordered. The id is not checked for duplicates; FindItem then finds the first in list
    // order.
    m_items.push_back(std::make_unique<CXTPShortcutBarItem>(this, id, client));
    adoptClient(client);
    Reposition();
    return m_items.back().get();
}

CXTPShortcutBarItem* CXTPShortcutBar::GetItem(int index) const
{
    if (index < 0 || index >= GetItemCount())
        return nullptr;
    return m_items[std::size_t(index)].get();
}

// Compares addresses only and never reads through item, so it can also tell whether a pointer kept
// across a callback is still in the list. Null gives -1.
int CXTPShortcutBar::IndexOf(const CXTPShortcutBarItem* item) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == item)
            return int(i);
    return -1;
}

CXTPShortcutBarItem* CXTPShortcutBar::FindItem(UINT id) const
{
    for (const auto& item : m_items)
        if (item->GetID() == id)
            return item.get();
    return nullptr;
}

// Call it while the item still exists, since it reads the item's client. Removing the selected
// item leaves nothing selected; no neighbour takes its place.
void CXTPShortcutBar::_forgetItem(const CXTPShortcutBarItem* item)
{
    if (m_selected == item)
        m_selected = nullptr;
    if (m_hot == item)
        m_hot = nullptr;
    if (m_pressed == item)
        m_pressed = nullptr;
    if (QWidget* client = item->GetClientWindow())
        client->hide();
}

bool CXTPShortcutBar::RemoveItem(UINT id)
{
    // An unknown id makes FindItem return null, which IndexOf turns into -1.
    const int index = IndexOf(FindItem(id));
    if (index < 0)
        return false;
    _forgetItem(m_items[std::size_t(index)].get());
    m_items.erase(m_items.begin() + index);
    Reposition();
    return true;
}

void CXTPShortcutBar::RemoveAllItems()
{
    for (const auto& item : m_items)
        _forgetItem(item.get());
    m_items.clear();
    Reposition();
}

bool CXTPShortcutBar::MoveItem(int from, int to)
{
    if (from < 0 || from >= GetItemCount() || to < 0 || to >= GetItemCount())
        return false;
    std::unique_ptr<CXTPShortcutBarItem> moved = std::move(m_items[std::size_t(from)]);
    m_items.erase(m_items.begin() + from);
    // The target is the position in the finished list: moving 0 to 2 in A, B, C first leaves B, C
    // and then gives B, C, A. The item object itself stays put, so the selection is unaffected.
    m_items.insert(m_items.begin() + to, std::move(moved));
    Reposition();
    return true;
}

// Null clears the selection, and an item of another bar is ignored. OnSelectionChanging is not
// asked here, only when the user releases the mouse on an item.
void CXTPShortcutBar::SelectItem(CXTPShortcutBarItem* item)
{
    if (item && IndexOf(item) < 0)
        return;
    m_selected = item;
    Reposition();
}

void CXTPShortcutBar::ClearHotAndPressed()
{
    m_hot = nullptr;
    m_pressed = nullptr;
    update();
}

void CXTPShortcutBar::SetItemSize(QSize size)
{
    // At least one pixel each way, because SetExpandedLinesHeight divides by the height.
    m_itemSize = QSize(std::max(size.width(), 1), std::max(size.height(), 1));
    Reposition();
}

void CXTPShortcutBar::SetClientPaneVisible(bool visible)
{
    m_clientPaneVisible = visible;
    Reposition();
}

void CXTPShortcutBar::ShowActiveItemOnTop(bool show)
{
    m_activeOnTop = show;
    Reposition();
}

void CXTPShortcutBar::SetExpandedLinesCount(int count)
{
    // This is the wanted number of lines. _layout may show fewer for lack of items or room but
    // leaves this value alone, so the lines come back when the bar grows.
    m_expandedLines = std::max(count, 0);
    Reposition();
}

void CXTPShortcutBar::SetExpandedLinesHeight(int height)
{
    // Only whole lines count: with items 32 high, a height of 100 gives 3 lines and a height of 31
    // gives none.
    SetExpandedLinesCount(height < m_itemSize.height() ? 0 : height / m_itemSize.height());
}

void CXTPShortcutBar::SetImageManager(CXTPImageManager* manager)
{
    m_images = manager;
    update();
}

void CXTPShortcutBar::adoptClient(QWidget* client)
{
    if (!client)
        return;
    if (client->parentWidget() != this)
        client->setParent(this);
    // A client that is not the selected item's must not show over the bar; the selected one is
    // left for Reposition to place.
    if (!m_selected || m_selected->GetClientWindow() != client)
        client->hide();
}

CXTPShortcutBar::Layout CXTPShortcutBar::_layout() const
{
    Layout layout;
    std::vector<CXTPShortcutBarItem*> shown;
    for (const auto& item : m_items)
        if (item->IsVisible())
            shown.push_back(item.get());
    const int total = int(shown.size());
    const int h = m_itemSize.height();
    const int width = this->width(), height = this->height();
    int expanded = std::min(m_expandedLines, total);
    // The icon row takes up height only when some visible item has no full button.
    const auto lastRow = [&](int lines) { return total > lines ? h : 0; };
    // Buttons give way until the client has its minimum height. Take a height of 300, items 32
    // high, five of them wanted, and a minimum of 200: five buttons leave 140, four plus the icon
    // row also leave 140, three leave 172 and two leave 204, so two stay as buttons and three
    // become icons.
    if (m_clientPaneVisible)
        while (expanded > 0 && height - expanded * h - lastRow(expanded) < m_minimumClientHeight)
            --expanded;
    const int buttonsHeight = expanded * h + lastRow(expanded);
    // with a client pane the buttons stand at the bottom, without one they start at the top
    int y = m_clientPaneVisible ? std::max(height - buttonsHeight, 0) : 0;
    if (m_clientPaneVisible) {
        layout.client = QRect(0, 0, width, y);
        const int titleHeight = fontMetrics().height() + 10;
        // The title is left out when it would use up the whole client area.
        if (m_activeOnTop && m_selected && layout.client.height() > titleHeight)
            layout.title = QRect(0, 0, width, titleHeight);
    }
    for (int i = 0; i < expanded; ++i, y += h)
        layout.buttons.emplace_back(shown[std::size_t(i)], QRect(0, y, width, h));
    if (total > expanded) {
        // y already stands below the last button after the loop above. The icons are squares as
        // high as a button, laid side by side from the left.
        int x = 4;
        for (int i = expanded; i < total; ++i, x += h)
            layout.icons.emplace_back(shown[std::size_t(i)], QRect(x, y, h, h));
    }
    return layout;
}

void CXTPShortcutBar::Reposition()
{
    const Layout layout = _layout();
    // Keeps the client inside the one-pixel frame that paintEvent draws, and below the title.
    m_clientRect = layout.client.adjusted(1, layout.title.height() + 1, -1, -1);
    for (const auto& item : m_items) {
        QWidget* client = item->GetClientWindow();
        if (!client)
            continue;
        // Every client but the selected one is hidden on each pass, so changing m_selected and
        // calling this is all it takes to switch clients. A hidden pane or one with no room gives
        // an invalid rectangle, and then the selected client is hidden too.
        if (item.get() == m_selected && m_clientPaneVisible && m_clientRect.isValid()) {
            client->setGeometry(m_clientRect);
            client->show();
            client->raise();
        } else {
            client->hide();
        }
    }
    update();
}

// Only items with a place in the layout can be hit, so hidden items and the client area give null.
CXTPShortcutBarItem* CXTPShortcutBar::HitTest(const QPoint& point) const
{
    const Layout layout = _layout();
    for (const auto& [item, rect] : layout.buttons)
        if (rect.contains(point))
            return item;
    for (const auto& [item, rect] : layout.icons)
        if (rect.contains(point))
            return item;
    return nullptr;
}

QRect CXTPShortcutBar::GetItemRect(const CXTPShortcutBarItem* item) const
{
    const Layout layout = _layout();
    for (const auto& [shown, rect] : layout.buttons)
        if (shown == item)
            return rect;
    for (const auto& [shown, rect] : layout.icons)
        if (shown == item)
            return rect;
    return {};
}

// Returning false keeps a mouse release from changing the selection.
bool CXTPShortcutBar::OnSelectionChanging(CXTPShortcutBarItem*) { return true; }

void CXTPShortcutBar::OnItemClicked(CXTPShortcutBarItem*) {}

void CXTPShortcutBar::_drawButton(QPainter& painter, const CXTPShortcutBarItem* item, const QRect& rect,
                                  bool large) const
{
    // The pressed shade shows only while the mouse is still over the pressed item, which tells the
    // user that letting go elsewhere will not select it.
    const Shade shade = s_shade(palette(), item == m_selected, item == m_hot, item == m_pressed && item == m_hot);
    QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
    fill.setColorAt(0, shade.top);
    fill.setColorAt(1, shade.bottom);
    painter.fillRect(rect, fill);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(rect.topLeft(), rect.topRight());
    const int iconSize = large ? kLargeIcon : kSmallIcon;
    int textLeft = rect.left() + 8;
    if (m_images && item->GetIconId() >= 0) {
        const QIcon icon = m_images->getIcon(UINT(item->GetIconId()));
        if (!icon.isNull()) {
            const int x = large ? rect.left() + 6 : rect.left() + (rect.width() - iconSize) / 2;
            const QRect iconRect(x, rect.top() + (rect.height() - iconSize) / 2, iconSize, iconSize);
            icon.paint(&painter, iconRect);
            // With a button starting at 0 the icon covers 6 to 29 and the text starts at 37;
            // without an icon the text starts at 8.
            textLeft = iconRect.right() + 8;
        }
    }
    if (!large)
        return;
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(palette().color(QPalette::ButtonText));
    const QRect textRect(textLeft, rect.top(), rect.right() - textLeft - 4, rect.height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     QFontMetrics(bold).elidedText(toQString(item->GetCaption().view()), Qt::ElideRight,
                                                   textRect.width()));
}

void CXTPShortcutBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Layout layout = _layout();
    painter.fillRect(rect(), palette().color(QPalette::Window));
    if (layout.client.isValid() && !layout.client.isEmpty()) {
        painter.fillRect(layout.client, palette().color(QPalette::Base));
        painter.setPen(palette().color(QPalette::Mid));
        // A one-pixel pen draws the right and bottom edges one pixel outside the rectangle, so it
        // is shrunk to keep the frame within the client area.
        painter.drawRect(layout.client.adjusted(0, 0, -1, -1));
    }
    if (!layout.title.isEmpty() && m_selected) {
        const QColor strip = palette().color(QPalette::Highlight);
        QLinearGradient fill(layout.title.topLeft(), layout.title.bottomLeft());
        fill.setColorAt(0, strip.lighter(125));
        fill.setColorAt(1, strip);
        painter.fillRect(layout.title, fill);
        QFont title = font();
        title.setBold(true);
        title.setPointSizeF(title.pointSizeF() * 1.15);
        painter.setFont(title);
        painter.setPen(palette().color(QPalette::HighlightedText));
        painter.drawText(layout.title.adjusted(6, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         toQString(m_selected->GetCaption().view()));
    }
    for (const auto& [item, rect] : layout.buttons)
        _drawButton(painter, item, rect, true);
    if (!layout.icons.empty()) {
        // The strip spans the full width, so the space beside the icons is filled as well; each
        // icon then paints its own shade over it.
        const QRect row(0, layout.icons.front().second.top(), width(), m_itemSize.height());
        const QColor button = palette().color(QPalette::Button);
        QLinearGradient fill(row.topLeft(), row.bottomLeft());
        fill.setColorAt(0, button.lighter(112));
        fill.setColorAt(1, button.darker(106));
        painter.fillRect(row, fill);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(row.topLeft(), row.topRight());
        for (const auto& [item, rect] : layout.icons)
            _drawButton(painter, item, rect, false);
    }
}

void CXTPShortcutBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Reposition();
}

void CXTPShortcutBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Null when the press is on no item, which keeps the later release from selecting
        // anything.
        m_pressed = HitTest(event->position().toPoint());
        update();
    }
    QWidget::mousePressEvent(event);
}

void CXTPShortcutBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    CXTPShortcutBarItem* under = HitTest(event->position().toPoint());
    CXTPShortcutBarItem* pressed = m_pressed;
    // Cleared before the callbacks run, so a repaint they cause no longer shows the item as
    // pressed.
    m_pressed = nullptr;
    // the selection model asks before anything moves; a refusal leaves the selection as it was
    const bool allowed = !under || OnSelectionChanging(under);
    // Press and release must be on the same item. The callback above may have removed it, so its
    // address is looked up again before it is used.
    if (allowed && pressed && pressed == under && IndexOf(pressed) >= 0 && pressed != m_selected)
        SelectItem(pressed);
    update();
    // The click is reported even when the selection was refused or the item was already selected.
    // The second lookup covers an item removed in the meantime.
    if (under && IndexOf(under) >= 0)
        OnItemClicked(under);
    QWidget::mouseReleaseEvent(event);
}

void CXTPShortcutBar::mouseMoveEvent(QMouseEvent* event)
{
    CXTPShortcutBarItem* hot = HitTest(event->position().toPoint());
    // Repaints only when the mouse crosses to another item, not on every move.
    if (hot != m_hot) {
        m_hot = hot;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void CXTPShortcutBar::leaveEvent(QEvent* event)
{
    // The pressed item is kept, so dragging out and back before the release still selects it.
    if (m_hot) {
        m_hot = nullptr;
        update();
    }
    QWidget::leaveEvent(event);
}

bool CXTPShortcutBar::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const CXTPShortcutBarItem* item = HitTest(help->pos());
        // The item's rectangle goes along so that Qt takes the tip away once the mouse leaves that
        // item. Where there is no tooltip, one still showing from a neighbour is hidden.
        if (item && !item->GetTooltip().IsEmpty())
            QToolTip::showText(help->globalPos(), toQString(item->GetTooltip().view()), this,
                               GetItemRect(item));
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}
