// CViewWindow and its implementation: creation, painting through the double
// buffer, scroll-bar decisions and the routing of window events.
//
// Choice made here: after a resize the bars decide again while one of them
// changed its visibility, so content under a bar that just appeared is
// reachable without another resize (the horizontal bar decides first and
// used to miss a vertical bar shown after it).
#include "CViewWindow_p.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimerEvent>
#include <QWheelEvent>

#include <algorithm>

namespace {
// the elements' changes are collected this often, and only while the window shows
constexpr int kPollMs = 250;
constexpr int kMaxBarPasses = 3; // a bar can flip at most once per pass, two bars: settled by the third
} // namespace

// The flags tell which modifiers and buttons are down at the event: Ctrl with the left button held
// gives MK_CONTROL | MK_LBUTTON, 0x0009. Qt leaves the released button out of buttons(), so a left
// release carries no MK_LBUTTON.
UINT mouseKeyFlags(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    UINT flags = 0;
    if (modifiers & Qt::ControlModifier)
        flags |= MK_CONTROL;
    if (modifiers & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (buttons & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        flags |= MK_MBUTTON;
    return flags;
}

// The flag is read before it is cleared, so a polled change is reported once and a call with clear
// false leaves it for the next poll.
bool CViewWindow::CUIElement::isChanged(bool clear) {
    const bool changed = m_isChanged;
    if (clear)
        m_isChanged = false;
    return changed;
}

// ---- CImp

CViewWindow::CImp::CImp(CViewWindow& owner)
    : COffscreenWnd(&owner),
      m_owner(owner),
      m_horzBar(*this, &owner, true),
      m_vertBar(*this, &owner, false),
      m_background(new CMyClearGradient(makeColorRef(237, 237, 237), makeColorRef(137, 201, 167))) {
    setClear(m_background); // the painter owns the eraser from here on
    m_elements.m_onChanged = [this] { invalidateErase(); };
    m_horzBar.setNeededFunction([this] { return isHorzBarNeeded(); });
    m_vertBar.setNeededFunction([this] { return isVertBarNeeded(); });
    // All three notifications share one handler; it recomputes the offset from both bars, so it
    // does not matter which bar moved or how.
    for (CAutoBar* bar : {&m_horzBar, &m_vertBar}) {
        bar->connectPosChanged([this](IAutoBar& moved) { onScrolled(moved); });
        bar->connectThumbPosition([this](IAutoBar& moved) { onScrolled(moved); });
        bar->connectEndScroll([this](IAutoBar& moved) { onScrolled(moved); });
    }
    m_horzBar.setPartner(&m_vertBar);
    m_vertBar.setPartner(&m_horzBar);
}

CViewWindow::CImp::~CImp() {
    // Cleared first, so nothing during the teardown of the elements can ask the owner for a
    // repaint.
    m_elements.m_onChanged = nullptr;
    m_elements.removeAll();
}

CRect CViewWindow::CImp::_rawClientRect() const { return CRect(0, 0, m_owner.width(), m_owner.height()); }

// The answer depends on whether the vertical bar shows now. With a client 300 wide, content 290
// wide and a bar 17 thick, 300 is enough alone, but beside the vertical bar only 283 remain and
// the bar is needed. An exact fit needs none, nor does content without height.
bool CViewWindow::CImp::isHorzBarNeeded() {
    if (m_contentSize.height() < 1)
        return false;
    CRect client = _rawClientRect();
    excludeVertBar(client);
    return client.Width() < m_contentSize.width();
}

bool CViewWindow::CImp::isVertBarNeeded() {
    if (m_contentSize.width() < 1)
        return false;
    CRect client = _rawClientRect();
    excludeHorzBar(client);
    return client.Height() < m_contentSize.height();
}

// The offset is computed on each call from the bar's relative position, not stored, so it also
// changes with the window or content size. Content 1000 high in a client of 400 overflows by 600;
// a relative position of 0.5 gives y = 300. A hidden bar gives 0 on its axis.
QPoint CViewWindow::CImp::getScrollOffset() {
    CRect client;
    getClientRect(&client);
    int x = 0;
    int y = 0;
    if (m_horzBar.isVisible()) {
        const int overflow = std::max(0, m_contentSize.width() - int(client.Width()));
        x = int(float(overflow) * m_horzBar.getRelativePos());
    }
    if (m_vertBar.isVisible()) {
        const int overflow = std::max(0, m_contentSize.height() - int(client.Height()));
        y = int(float(overflow) * m_vertBar.getRelativePos());
    }
    return {x, y};
}

// Embedded child windows are not part of the painted picture, so they are moved separately from
// the repaint.
void CViewWindow::CImp::onScrolled(IAutoBar&) {
    moveChildWindows();
    m_owner.update();
}

void CViewWindow::CImp::onCreated() {
    fireInit();
    m_elements.attachAll(&m_owner);
}

// The offset is negated because content moves against the scroll direction: an offset of (0, 300)
// is passed on as (0, -300).
void CViewWindow::CImp::moveChildWindows() { m_elements.moveWindows(-getScrollOffset()); }

// Each pass passes on the raw size and lets the bars decide from each other's visibility. Client
// 300 x 200, content 290 x 500, bars 17 thick: pass one shows only the vertical bar, pass two
// finds 283 < 290 and shows the horizontal one, pass three changes nothing and ends the loop.
void CViewWindow::CImp::onSize() {
    for (int pass = 0; pass < kMaxBarPasses; ++pass) {
        const bool horz = m_horzBar.isVisible();
        const bool vert = m_vertBar.isVisible();
        fireResize(_rawClientRect());
        if (horz == m_horzBar.isVisible() && vert == m_vertBar.isVisible())
            break;
    }
    // Only now, since the scroll offset depends on the final visibility of both bars.
    moveChildWindows();
}

void CViewWindow::CImp::excludeVertBar(CRect& rect) {
    if (m_vertBar.isVisible())
        rect.right -= m_vertBar.getThickness();
}

void CViewWindow::CImp::excludeHorzBar(CRect& rect) {
    if (m_horzBar.isVisible())
        rect.bottom -= m_horzBar.getThickness();
}

// The result can have a negative width or height when the window is smaller than its visible bars;
// callers must check before using it as an area.
void CViewWindow::CImp::getClientRect(CRect* rect) {
    if (!rect)
        return;
    *rect = _rawClientRect();
    excludeVertBar(*rect);
    excludeHorzBar(*rect);
}

// Elements draw into the buffer in content coordinates, without an offset; the shifted origin of
// paintDC selects the scrolled part when the buffer is presented. The inner block ends the image's
// painter before present() uses the image.
void CViewWindow::CImp::paint(CDC* paintDC) {
    clearBackground();
    const QPoint offset = getScrollOffset();
    paintDC->SetWindowOrg(offset.x(), offset.y());
    if (QImage* image = getCurrentImage(); image && !image->isNull()) {
        QPainter painter(image);
        CDC imageDC(painter);
        m_owner.onBeforeElementsPaint(&imageDC);
        m_elements.paint(&imageDC);
        m_owner.onAfterElementsPaint(&imageDC);
    }
    present(paintDC);
    // Where both bars show, neither covers the square between their ends. The fill adds the offset
    // to cancel the shifted origin: a corner at client x 283 with an offset of 50 is drawn at 333
    // and lands at 283.
    if (m_horzBar.isVisible() && m_vertBar.isVisible()) {
        const CRect client = _rawClientRect();
        const CRect corner(client.right - m_vertBar.getThickness(), client.bottom - m_horzBar.getThickness(),
                           client.right, client.bottom);
        const QColor color = m_owner.palette().color(QPalette::Window);
        paintDC->painter().fillRect(toQRect(offsetRect(corner, offset.x(), offset.y())), color);
    }
}

void CViewWindow::CImp::invalidateErase() { m_owner.update(); }

// ---- CViewWindow

CViewWindow::CViewWindow(QWidget* parent) : QWidget(parent), m_imp(std::make_unique<CImp>(*this)) {
    setAttribute(Qt::WA_OpaquePaintEvent); // every paint covers the whole client area
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
}

CViewWindow::~CViewWindow() {
    m_timer.stop();
    m_imp.reset(); // elements and bars go before the widget's children are torn down
}

// A second call returns false and leaves parent, geometry and visibility as they are. Negative
// sizes become 0. The elements are set up before the window is shown, so the first paint finds
// them.
bool CViewWindow::create(QWidget* parent, const CRect& rect, bool visible) {
    if (m_imp->m_isCreated)
        return false;
    if (parent)
        setParent(parent);
    setGeometry(rect.left, rect.top, std::max<int>(0, rect.Width()), std::max<int>(0, rect.Height()));
    _ensureCreated();
    setVisible(visible);
    return true;
}

// Reached from create() and from the first paint, so a window that is merely shown gets its
// elements too. Doing this outside the constructor lets a derived class's registerAllElements()
// run.
void CViewWindow::_ensureCreated() {
    if (m_imp->m_isCreated)
        return;
    // Set before the calls below, so a page that comes back here while registering its elements
    // does not start the setup again.
    m_imp->m_isCreated = true;
    registerAllElements();
    m_imp->onCreated();
    // A window still hidden here gets its timer from showEvent().
    if (isVisible())
        m_timer.start(kPollMs, this);
    m_imp->onSize();
}

void CViewWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_imp->m_isCreated && !m_timer.isActive()) {
        pollChanges(); // what changed while hidden shows at once
        m_timer.start(kPollMs, this);
    }
}

void CViewWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_timer.stop(); // a hidden window has nothing to show
}

bool CViewWindow::isCreated() const { return m_imp->m_isCreated; }

// The size serves both the bars' decision and the buffer's minimum size. The bars do not decide
// again here; call updateScrollBars() afterwards.
void CViewWindow::setContentSize(const QSize& size) {
    m_imp->m_contentSize = size;
    m_imp->setMinSize(size);
}

void CViewWindow::setBackgroundColors(COLORREF top, COLORREF bottom) { m_imp->m_background->setColors(top, bottom); }

CViewWindow::IUIElements* CViewWindow::getUIElements() { return &m_imp->m_elements; }

void CViewWindow::paintContent(CDC* paintDC) {
    _ensureCreated();
    CRect client;
    m_imp->getClientRect(&client);
    // A window 10 wide with a visible bar 17 thick has a client width of -7, and nothing is
    // painted.
    if (client.Width() > 0 && client.Height() > 0)
        m_imp->paint(paintDC);
}

// The tick runs first, so changes a page makes in onTimerTick() are collected in the same poll;
// the flags are cleared as they are read.
void CViewWindow::pollChanges() {
    onTimerTick();
    m_imp->m_elements.collectChanges(true);
}

// Before creation this does nothing, as _ensureCreated() ends with the same decision.
void CViewWindow::updateScrollBars() {
    if (m_imp->m_isCreated)
        m_imp->onSize();
}

QSize CViewWindow::getContentSize() const { return m_imp->m_contentSize; }
IAutoBar* CViewWindow::getHorzBar() { return &m_imp->m_horzBar; }
IAutoBar* CViewWindow::getVertBar() { return &m_imp->m_vertBar; }
QPoint CViewWindow::getScrollOffset() const { return m_imp->getScrollOffset(); }

CRect CViewWindow::getPaintClientRect() const {
    CRect rect;
    m_imp->getClientRect(&rect);
    return rect;
}

bool CViewWindow::event(QEvent* event) {
    if (event->type() == CScrollMessage::eventType()) {
        auto* message = static_cast<CScrollMessage*>(event);
        if (message->m_horizontal)
            m_imp->fireHScroll(message->m_code, message->m_position, message->m_bar);
        else
            m_imp->fireVScroll(message->m_code, message->m_position, message->m_bar);
        return true;
    }
    return QWidget::event(event);
}

void CViewWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    CDC dc(painter);
    paintContent(&dc);
}

void CViewWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_imp->onSize();
}

void CViewWindow::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    // Clamped before narrowing: a delta of 40000 would otherwise wrap to -25536 and scroll the
    // other way.
    const short clamped = short(std::clamp(delta, -32768, 32767));
    m_imp->fireMouseWheel(mouseKeyFlags(event->modifiers(), event->buttons()), clamped, event->position().toPoint());
    event->accept();
}

void CViewWindow::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // Qt grabs the mouse for the pressed button itself
    m_imp->m_elements.onLButtonDown(mouseKeyFlags(event->modifiers(), event->buttons()),
                                    event->position().toPoint() + getScrollOffset());
}

void CViewWindow::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    m_imp->m_elements.onLButtonUp(mouseKeyFlags(event->modifiers(), event->buttons()),
                                  event->position().toPoint() + getScrollOffset());
}

void CViewWindow::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    // Elements expect content coordinates: client y 20 at a scroll offset of 300 is content y 320.
    // Mouse tracking delivers moves without a pressed button too.
    const QPoint point = event->position().toPoint() + getScrollOffset();
    m_imp->m_elements.onMouseMove(mouseKeyFlags(event->modifiers(), event->buttons()), point);
    // the cursor follows the element under it, as WM_SETCURSOR did
    if (const std::optional<Qt::CursorShape> shape = m_imp->m_elements.setCursor(this, 1, 0, point))
        setCursor(*shape);
    else
        unsetCursor();
}

void CViewWindow::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_timer.timerId()) {
        pollChanges();
        return;
    }
    QWidget::timerEvent(event);
}
