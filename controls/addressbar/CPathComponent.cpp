// CPathComponent: segments, layout, painting, mouse, popups and context menu.
#include "CPathComponent.h"

#include "CGalleryPopup.h"
#include "TrelliqItems.h"
#include "TrelliqUi.h"

#include <HandleTable.h>
#include <TextConv.h>
#include <gdi/CDC.h>
#include <kit/CXTPPaintManager.h>
#include <shell/PopupMenu.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace nspPathComponent {

namespace {

// Shows a path as a row of segments with chevrons between them and turns mouse input into
// commands, popups or a request for edit mode. refresh() reads the segments from the support and
// measures them, _layout() decides how many leading ones are hidden, and painting and hit testing
// both work from that layout. Hot items are numbered in pairs, a segment being even and its
// chevron odd. Popups and the context menu block in loops of their own, so the code after them
// checks that the widget still exists.
constexpr int kChevronWidth = kBreadcrumbChevronWidth;

COLORREF colorRefOf(const QColor& color)
{
    return makeColorRef(color.red(), color.green(), color.blue());
}

// A single & in a menu caption marks the next letter as a shortcut; doubled it shows as itself, so
// "R&D" goes in as "R&&D".
QString escapeMnemonic(QString text)
{
    return text.replace(u'&', QStringLiteral("&&"));
}

} // namespace

CPathComponent::CPathComponent(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TrelliqBreadcrumb"));
    m_backgroundColor = colorRefOf(palette().color(QPalette::Base));
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover, false);
    m_clickTimer.setSingleShot(true);
    // Runs once the double-click time has passed after a click beside the items. Leaving the area
    // or a double click clears the pending flag, and the pointer must still be over the widget.
    connect(&m_clickTimer, &QTimer::timeout, this, [this] {
        if (!m_isClickPending)
            return;
        m_isClickPending = false;
        if (rect().contains(mapFromGlobal(QCursor::pos())))
            emit editModeRequested();
    });
    m_clock.start();
}

CPathComponent::~CPathComponent() = default;

// Only stores the support; the segments shown stay as they are until refresh() is called.
void CPathComponent::setSupport(ITrelliqSupport* support)
{
    m_support = support;
}

void CPathComponent::setBackgroundColor(COLORREF color)
{
    if (color == m_backgroundColor)
        return;
    m_backgroundColor = color;
    update();
}

void CPathComponent::refresh()
{
    m_allSegments.clear();
    m_hasLastChevron = true;
    if (m_support) {
        // Must be the font paintEvent() draws with, otherwise the names would not fit the widths
        // used for layout and hit testing.
        const QFontMetrics metrics(CXTPPaintManager::instance().GetRegularFont());
        for (const std::u16string& name : trelliqReadSegments(m_support)) {
            CPathSegment segment;
            segment.name = QString::fromStdU16String(name);
            segment.width = metrics.horizontalAdvance(segment.name);
            m_allSegments.push_back(std::move(segment));
        }
        if (trelliqLastChevronStyle(m_support) & kTrelliqStyleNoLastChevron)
            m_hasLastChevron = false;
    }
    _layout();
    update();
}

void CPathComponent::_layout()
{
    std::vector<int> widths;
    widths.reserve(m_allSegments.size());
    for (const CPathSegment& segment : m_allSegments)
        widths.push_back(segment.width);
    m_layout = layoutBreadcrumb(widths, width(), m_hasLastChevron);
    // The visible lists start at the first segment not hidden, so the support's index is the
    // visible index plus hiddenCount: with 2 hidden, visible index 1 is segment 3.
    m_visibleSegments.assign(m_allSegments.begin() + m_layout.hiddenCount, m_allSegments.end());
    m_visibleWidths.assign(widths.begin() + m_layout.hiddenCount, widths.end());
    // the full path in a tooltip only while part of it is hidden
    setToolTip(m_layout.hasHidden() ? trelliqInfoText(m_support, UIT_CONTEXT) : QString());
    // The hot item was numbered for the old layout and may now name another segment.
    m_hotItem = -1;
    m_hotEnd = -1;
}

QRect CPathComponent::_segmentArea() const
{
    // Both corner points belong to the rectangle, hence height() - 1.
    return QRect(QPoint(kBreadcrumbLeft, 0), QPoint(m_layout.segmentAreaRight, height() - 1));
}

QRect CPathComponent::segmentRect(int visibleIndex) const
{
    // A bad index gives a null rectangle, which chevronRect() tests for.
    if (visibleIndex < 0 || visibleIndex >= static_cast<int>(m_visibleWidths.size()))
        return {};
    const int x = m_layout.startX + _widthUpTo(visibleIndex);
    return QRect(x, 0, m_visibleWidths[static_cast<std::size_t>(visibleIndex)], height());
}

QStringList CPathComponent::segmentNames() const
{
    QStringList names;
    for (const CPathSegment& segment : m_allSegments)
        names << segment.name;
    return names;
}

QRect CPathComponent::chevronRect(int visibleIndex) const
{
    const QRect segment = segmentRect(visibleIndex);
    if (segment.isNull())
        return {};
    // QRect::right() is the last pixel inside the name, so the chevron starts one further on.
    return QRect(segment.right() + 1, 0, kChevronWidth, height());
}

QRect CPathComponent::frontChevronRect() const
{
    return QRect(kBreadcrumbLeft, 0, kBreadcrumbFrontChevronEnd - kBreadcrumbLeft, height());
}

// Sums the first visibleCount names, each with the chevron behind it: names of 40 and 60 give 100
// plus two chevron widths. A count beyond the list stops at its end.
int CPathComponent::_widthUpTo(int visibleCount) const
{
    int sum = 0;
    for (int i = 0; i < visibleCount && i < static_cast<int>(m_visibleWidths.size()); ++i)
        sum += m_visibleWidths[static_cast<std::size_t>(i)] + kChevronWidth;
    return sum;
}

bool CPathComponent::_isInFrontChevron(const QPoint& pos) const
{
    // With nothing hidden the front chevron is not drawn and must not react to the mouse.
    return m_layout.hasHidden() && pos.x() >= kBreadcrumbLeft && pos.x() < kBreadcrumbFrontChevronEnd &&
           pos.y() >= 0 && pos.y() < height();
}

bool CPathComponent::_trackHot(const QPoint& pos)
{
    const int previous = m_hotItem;
    // Item 2 is the second visible segment and item 3 its chevron; a negative result means
    // neither. m_hotEnd receives the item's right end counted from startX, which is why painting
    // adds startX back.
    m_hotItem = hitTestBreadcrumb(m_visibleWidths, m_layout.startX, pos.x(), &m_hotEnd);
    return previous != m_hotItem;
}

void CPathComponent::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    _layout();
    update();
}

void CPathComponent::mouseMoveEvent(QMouseEvent* event)
{
    // The hot item stays frozen while a popup or the menu is open.
    if (m_isChevronPopupOpen || m_isContextMenuOpen || m_isFrontChevronPressed)
        return QWidget::mouseMoveEvent(event);
    const QPoint pos = event->position().toPoint();
    if (_segmentArea().contains(pos)) {
        const bool wasFrontHot = m_isFrontChevronHot;
        m_isFrontChevronHot = _isInFrontChevron(pos);
        setCursor(Qt::PointingHandCursor);
        const bool isFirstMove = !m_isTracking;
        m_isTracking = true;
        // _trackHot() stands first because it updates the hot item; behind another condition the
        // || could skip it.
        if (_trackHot(pos) || isFirstMove || wasFrontHot != m_isFrontChevronHot)
            update();
    } else {
        _leave();
    }
    QWidget::mouseMoveEvent(event);
}

void CPathComponent::leaveEvent(QEvent* event)
{
    _leave();
    QWidget::leaveEvent(event);
}

void CPathComponent::_leave()
{
    // The cursor is reset even when nothing was being tracked, since the rest of the clean-up is
    // skipped in that case.
    unsetCursor();
    if (!m_isTracking)
        return;
    m_isFrontChevronHot = false;
    m_isClickPending = false;
    m_isTracking = false;
    m_hotItem = -1;
    m_hotEnd = -1;
    update();
}

void CPathComponent::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // The press that closes a popup may also arrive here. Marking it lets _mayOpen() keep the
    // matching release from opening the same popup again.
    if (m_dismissedKind != PopupKind::None &&
        m_clock.elapsed() - m_dismissedMs < QApplication::doubleClickInterval())
        m_isDismissalSuppressed = true;
    const QPoint pos = event->position().toPoint();
    if (_segmentArea().contains(pos)) {
        // Remembers that the press began in the segment area; a release then acts on an item only
        // if it also ends there.
        m_isCaptured = true;
        _trackHot(pos);
        m_isFrontChevronHot = _isInFrontChevron(pos);
        return;
    }
    QWidget::mousePressEvent(event);
}

void CPathComponent::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    const QPoint pos = event->position().toPoint();
    if (!m_isCaptured) {
        if (rect().contains(pos))
            emit editModeRequested();
        else
            QWidget::mouseReleaseEvent(event);
        return;
    }
    m_isCaptured = false;
    if (!_segmentArea().contains(pos))
        return;
    _trackHot(pos);
    m_isFrontChevronHot = _isInFrontChevron(pos);
    if (m_isFrontChevronHot) {
        if (_mayOpen(PopupKind::FrontChevron, 0))
            _openFrontChevron();
        return;
    }
    // Even items are segments. The last one has no command: with three visible segments, items 0
    // and 2 invoke theirs and item 4 does nothing.
    if (m_hotItem >= 0 && m_hotItem % 2 == 0) {
        const int visibleIndex = m_hotItem / 2;
        if (visibleIndex + 1 < static_cast<int>(m_visibleSegments.size()) && m_support)
            m_support->InvokeCommand(visibleIndex + m_layout.hiddenCount);
        return;
    }
    if (m_hotItem >= 0) {
        const int visibleIndex = m_hotItem / 2;
        // A last chevron that is switched off is not painted but is still hit, so its click is
        // dropped here.
        const bool isLastChevron = visibleIndex + 1 == static_cast<int>(m_visibleSegments.size());
        if (isLastChevron && !m_hasLastChevron)
            return;
        if (_mayOpen(PopupKind::Chevron, m_hotItem))
            _openChevron(m_hotItem);
        return;
    }
    // The click fell beside the items. It waits for the double-click time, so that a double click
    // can stop the timer and ask for edit mode itself.
    m_isClickPending = true;
    m_clickTimer.start(QApplication::doubleClickInterval());
}

void CPathComponent::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() != Qt::LeftButton || !rect().contains(pos))
        return;
    const bool isOnItem = _segmentArea().contains(pos) &&
                          hitTestBreadcrumb(m_visibleWidths, m_layout.startX, pos.x(), nullptr) >= 0;
    // Items have their own click action, so a double click on them is not taken as a wish to edit.
    if (isOnItem || _isInFrontChevron(pos))
        return;
    m_clickTimer.stop();
    m_isClickPending = false;
    emit editModeRequested();
}

// Answers whether a click may open this popup and uses up the record of the last dismissal, so it
// must be called once per click. If the popup of item 3 was dismissed by a press on item 3, that
// click gets false and the next one true, while a click on item 5 gets true at once.
bool CPathComponent::_mayOpen(PopupKind kind, int index)
{
    const bool isSame = m_dismissedKind == kind && m_dismissedIndex == index;
    const bool mayOpen = !(m_isDismissalSuppressed && isSame);
    m_dismissedKind = PopupKind::None;
    m_dismissedIndex = -2;
    m_dismissedMs = 0;
    m_isDismissalSuppressed = false;
    return mayOpen;
}

void CPathComponent::_noteDismissed(PopupKind kind, int index)
{
    m_dismissedKind = kind;
    m_dismissedIndex = index;
    m_dismissedMs = m_clock.elapsed();
    // Dismissal alone suppresses nothing; a press soon afterwards has to set the flag.
    m_isDismissalSuppressed = false;
}

void CPathComponent::_openChevron(int item)
{
    if (!m_support)
        return;
    // The menu, the popup and the command run further events that may destroy this widget, so
    // members are touched afterwards only if this pointer still holds.
    QPointer<CPathComponent> self(this);
    const int segmentIndex = item / 2 + m_layout.hiddenCount;
    // Saved apart from the hot end, which a new layout resets while the popup is open;
    // paintEvent() draws the pressed chevron from it.
    m_popupAnchor = m_hotEnd;
    m_isChevronPopupOpen = true;
    update();

    CComPtr<IContextMenu> menu;
    CComPtr<IItemCollection> collection;
    // A context menu from the support is preferred; an item collection is asked for only when
    // there is none.
    if (SUCCEEDED(m_support->GetUIObject(UIT_CHEVRON, segmentIndex, IID_IContextMenu, reinterpret_cast<void**>(&menu))) &&
        menu) {
        m_tracker.show(CHandleTable::instance().windowHandle(this), QCursor::pos(), menu);
    } else if (SUCCEEDED(m_support->GetUIObject(UIT_CHEVRON, segmentIndex, IID_IItemCollection,
                                                reinterpret_cast<void**>(&collection))) &&
               collection) {
        // under the chevron: its left edge a little before the chevron's start
        const QPoint at = mapToGlobal(QPoint(m_layout.startX + m_popupAnchor - kChevronWidth - 1, height() - 1));
        CGalleryPopup popup(collection, at, this, m_galleryClock);
        connect(&popup, &CGalleryPopup::closedWithoutPick, this, [this, item] { _noteDismissed(PopupKind::Chevron, item); });
        // Blocks until the popup closes. The result counts from 1, and 0 means nothing was picked.
        const int result = popup.track();
        if (!self)
            return;
        if (result >= 1 && result <= popup.itemCount())
            trelliqRunCommand(popup.items()[static_cast<std::size_t>(result - 1)]);
    }
    if (!self)
        return;
    m_isChevronPopupOpen = false;
    m_popupAnchor = -1;
    update();
}

void CPathComponent::_openFrontChevron()
{
    if (!m_support)
        return;
    QPointer<CPathComponent> self(this);
    m_isFrontChevronPressed = true;
    update();
    CComPtr<IItemCollection> collection;
    if (SUCCEEDED(m_support->GetUIObject(UIT_FRONTCHEVRON, m_layout.hiddenCount, IID_IItemCollection,
                                         reinterpret_cast<void**>(&collection))) &&
        collection) {
        CGalleryPopup popup(collection, mapToGlobal(QPoint(kBreadcrumbLeft, height() - 3)), this, m_galleryClock);
        connect(&popup, &CGalleryPopup::closedWithoutPick, this, [this] { _noteDismissed(PopupKind::FrontChevron, 0); });
        // Subtracting the result from the item count reverses the order: of three items, result 1
        // invokes segment 2 and result 3 invokes segment 0.
        const int result = popup.track();
        if (!self)
            return;
        // the items run from the nearest hidden segment back to the first
        if (result > 0)
            m_support->InvokeCommand(popup.itemCount() - result);
    }
    if (!self)
        return;
    m_isFrontChevronPressed = false;
    update();
}

void CPathComponent::contextMenuEvent(QContextMenuEvent*)
{
    QPointer<CPathComponent> self(this);
    m_isContextMenuOpen = true;
    const int visibleCount = static_cast<int>(m_visibleSegments.size());
    // A name and its chevron lead to the same segment: items 4 and 5 both give 2.
    const int hotSegment = m_hotItem >= 0 ? m_hotItem / 2 : -1;
    // Without a hot segment the anchor spans the whole visible path. It includes the chevron
    // behind the last name, which paintEvent() takes off again.
    m_popupAnchor = _widthUpTo(hotSegment >= 0 ? hotSegment + 1 : visibleCount);
    update();

    const QString editText = QString::fromStdU16String(trelliqEditPathCaption(m_support));
    // Destroys the menu on every way out, including the early return when the widget is gone.
    struct MenuOwner {
        HMENU handle = CreatePopupMenu();
        ~MenuOwner() { DestroyMenu(handle); }
    } menu;
    AppendMenuA(menu.handle, MF_STRING, 1, fromQString(escapeMnemonic(editText)).c_str());
    SetMenuDefaultItem(menu.handle, 1, FALSE);

    // the shell support adds nothing here; another support may add its own commands
    const int segment = hotSegment >= 0 ? hotSegment : visibleCount - 1;
    std::vector<CTrelliqMenuItem> extra;
    if (segment >= 0)
        extra = trelliqMenuOf(m_support, UIT_CONTEXT, segment + m_layout.hiddenCount).value_or(std::vector<CTrelliqMenuItem>{});
    if (!extra.empty())
        AppendMenuA(menu.handle, MF_SEPARATOR, 0, nullptr);
    // Id 1 is the edit entry and 0 means no choice, so the added commands start at 2: a choice of
    // 2 runs extra[0].
    for (std::size_t n = 0; n < extra.size(); ++n)
        AppendMenuA(menu.handle, MF_STRING, static_cast<UINT_PTR>(n + 2),
                    fromQString(escapeMnemonic(QString::fromStdU16String(extra[n].caption))).c_str());
    // The index is -1 when no segment is visible; the menu then opens at the start of the path.
    const int x = m_layout.startX + _widthUpTo(std::max(segment, 0));
    const QPoint at = mapToGlobal(QPoint(x, height() - 2));
    // With TPM_RETURNCMD the chosen id comes back as the result instead of being sent to the
    // window as a command message.
    const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu.handle, TPM_RETURNCMD, at.x(), at.y(), 0,
                                                         CHandleTable::instance().windowHandle(this), nullptr));
    if (!self)
        return;
    if (chosen == 1)
        emit editModeRequested();
    else if (chosen >= 2 && chosen - 2 < extra.size())
        trelliqRunCommand(extra[chosen - 2]);
    // The signal's receivers or the command may have destroyed the widget, so it is checked a
    // second time.
    if (!self)
        return;
    m_isContextMenuOpen = false;
    m_popupAnchor = -1;
    update();
}

} // namespace nspPathComponent

// ---- painting

namespace nspPathComponent {

void CPathComponent::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = _segmentArea();
    painter.fillRect(area.adjusted(0, 2, 0, -2), colorRefToQColor(m_backgroundColor));
    painter.setFont(CXTPPaintManager::instance().GetRegularFont());
    const QColor textColor = palette().color(QPalette::ButtonText);
    painter.setPen(QPen(textColor, 1));
    painter.setBrush(textColor);

    if (m_layout.hasHidden()) {
        const int state = m_isFrontChevronPressed ? 2 : m_isFrontChevronHot ? 1 : 0;
        _drawFrontChevron(painter, frontChevronRect(), state);
    }

    const QFontMetrics metrics(painter.font());
    // The lower edge of the vertically centred text: a height of 24 with a 16 pixel font gives 20.
    m_underlineY = (height() + metrics.height()) / 2;
    int x = m_layout.startX;
    const int count = static_cast<int>(m_visibleSegments.size());
    for (int i = 0; i < count; ++i) {
        const CPathSegment& segment = m_visibleSegments[static_cast<std::size_t>(i)];
        painter.setPen(textColor);
        painter.drawText(QRect(x, 0, segment.width, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         segment.name);
        if (!(i + 1 == count && !m_hasLastChevron))
            _drawChevron(painter, QRect(x + segment.width, 0, kChevronWidth, height()), 0);
        // Must advance just as _widthUpTo() does, or the drawn names would drift from the areas
        // that react to the mouse.
        x += segment.width + kChevronWidth;
    }

    int underlineEnd = -1;
    // The underline runs from the first visible name to the hot one, marking the path a click
    // would act on. For a hot chevron it stops before the chevron, which is drawn again on a
    // highlighted background.
    if (!m_isChevronPopupOpen && !m_isContextMenuOpen && m_hotItem >= 0 && m_hotEnd >= 0) {
        const bool isChevron = m_hotItem % 2 == 1;
        const bool isLastChevron = m_hotItem / 2 + 1 == count;
        if (!isChevron) {
            underlineEnd = m_layout.startX + m_hotEnd;
        } else if (!(isLastChevron && !m_hasLastChevron)) {
            const int end = m_layout.startX + m_hotEnd;
            _drawChevron(painter, QRect(end - kChevronWidth, 2, kChevronWidth, height() - 4), 1);
            underlineEnd = end - kChevronWidth;
        }
    }
    // Uses the saved anchor, not the hot item, so the chevron stays pressed wherever the mouse
    // goes.
    if (m_isChevronPopupOpen && m_popupAnchor >= 0) {
        const int end = m_layout.startX + m_popupAnchor;
        _drawChevron(painter, QRect(end - kChevronWidth, 0, kChevronWidth, height()), 2);
        underlineEnd = end - kChevronWidth;
    }
    // The anchor is 0 when no segment is visible, which leaves nothing to underline.
    if (m_isContextMenuOpen && m_popupAnchor > 0 && count > 0)
        underlineEnd = m_layout.startX + m_popupAnchor - kChevronWidth;
    if (underlineEnd > m_layout.startX) {
        painter.setPen(QPen(textColor, 1));
        painter.drawLine(m_layout.startX, m_underlineY, underlineEnd, m_underlineY);
    }
}

void CPathComponent::_drawChevronBackground(QPainter& painter, const QRect& rect, int state) const
{
    const QColor highlight = palette().color(QPalette::Highlight);
    QColor fill = highlight;
    // Pressed is filled more strongly than hot; both let the background show through.
    fill.setAlpha(state == 2 ? 110 : 60);
    painter.save();
    painter.setPen(highlight);
    painter.setBrush(fill);
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.restore();
}

void CPathComponent::_drawChevron(QPainter& painter, const QRect& rect, int state) const
{
    // State 0 is the plain arrow without a background, 1 is hot, and 2 is open, with the arrow
    // turned down.
    if (state == 1 || state == 2)
        _drawChevronBackground(painter, rect.adjusted(0, 2, -1, -2), state);
    painter.save();
    painter.setPen(QPen(palette().color(QPalette::ButtonText), 1));
    const QPoint centre = rect.center();
    if (state == 2) {
        // down-pointing: rows of 7, 5, 3 and 1 pixels in a 7 x 4 box
        const int left = centre.x() - 3;
        const int top = centre.y() - 1;
        for (int row = 0; row < 4; ++row)
            painter.drawLine(left + row, top + row, left + 6 - row, top + row);
    } else {
        // right-pointing: columns of 7, 5, 3 and 1 pixels in a 4 x 7 box
        const int left = centre.x() - 1;
        const int top = centre.y() - 3;
        for (int column = 0; column < 4; ++column)
            painter.drawLine(left + column, top + column, left + column, top + 6 - column);
    }
    painter.restore();
}

void CPathComponent::_drawFrontChevron(QPainter& painter, const QRect& rect, int state) const
{
    if (state != 0)
        _drawChevronBackground(painter, rect.adjusted(0, 3, -1, -3), state);
    painter.save();
    painter.setPen(QPen(palette().color(QPalette::ButtonText), 1));
    // Centres the arrows in the rectangle: a width of 20 leaves 6 pixels on the left.
    const int e = rect.left() + (rect.width() - 8) / 2;
    const int f = rect.top() + (rect.height() - 5) / 2;
    // Each row holds three x, y points joined by two lines, with the middle point furthest left.
    // Rows one and two form one left-pointing arrowhead two pixels thick, rows three and four the
    // other.
    const int strokes[4][6] = {{2, 0, 0, 2, 3, 5}, {3, 0, 1, 2, 4, 5}, {6, 0, 4, 2, 7, 5}, {7, 0, 5, 2, 8, 5}};
    for (const auto& s : strokes) {
        painter.drawLine(e + s[0], f + s[1], e + s[2], f + s[3]);
        painter.drawLine(e + s[2], f + s[3], e + s[4], f + s[5]);
    }
    painter.restore();
}

} // namespace nspPathComponent
