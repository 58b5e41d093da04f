// CAutoBar: see CAutoBar.h. The QScrollBar's own stepping is overridden: every
// action goes to the owner as a scroll message, and onScroll decides the
// position, so line and page steps are ours and callbacks see each move.
#include "CAutoBar.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>

#include <cmath>

CScrollMessage::CScrollMessage(bool horizontal, UINT code, UINT position, QScrollBar* bar)
    : QEvent(eventType()), m_horizontal(horizontal), m_code(code), m_position(position), m_bar(bar) {}

QEvent::Type CScrollMessage::eventType() {
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType()); // one number per process
    return type;
}

// Ends every mouse interaction with the bar the way the system's bars do: a
// thumb drag with its final position, then the end-scroll code.
class CAutoBar::CBarFilter : public QObject {
public:
    explicit CBarFilter(CAutoBar& bar) : m_owner(bar) {}

    // The filter sees the release before the bar does, so isSliderDown still tells whether a thumb
    // drag is ending. Other left releases send the end-scroll code alone.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease && watched == m_owner.m_bar.data() &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            if (m_owner.m_bar->isSliderDown())
                m_owner._sendScroll(SB_THUMBPOSITION, UINT(m_owner.m_bar->sliderPosition()));
            m_owner._sendScroll(SB_ENDSCROLL, 0);
        }
        // Not consumed, since the bar needs the release to end its own pressed state.
        return false;
    }

private:
    CAutoBar& m_owner;
};

CAutoBar::CAutoBar(IEventRegistration& events, QWidget* owner, bool horizontal)
    : m_thickness(QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent)),
      m_owner(owner),
      m_isHorizontal(horizontal),
      m_filter(std::make_unique<CBarFilter>(*this)) {
    setWheelModifiers(horizontal ? 0 : 1);
    connect(events);
}

// The bar goes first, while the filter installed on it still exists. The connections are cut here
// and not left to the base destructor, because their handlers use members that are gone by then.
CAutoBar::~CAutoBar() {
    destroyBar();
    m_posChanged = nullptr;
    m_thumbPosition = nullptr;
    m_endScroll = nullptr;
    disconnectAll();
}

bool CAutoBar::create() {
    if (!m_owner)
        return false;
    // A repeated creation event replaces the bar, so there is one at most. The new one stays
    // hidden and without size until it is shown and laid out.
    destroyBar();
    auto* bar = new QScrollBar(m_isHorizontal ? Qt::Horizontal : Qt::Vertical, m_owner); // owned by m_owner, destroyed by destroyBar
    bar->hide();
    bar->setGeometry(0, 0, 0, 0);
    bar->setRange(0, kRangeMax);
    // Starting values for Qt only: onScroll moves by m_lineStep and m_pageStep, so a step set
    // later still takes effect.
    bar->setSingleStep(m_lineStep);
    bar->setPageStep(m_pageStep);
    bar->installEventFilter(m_filter.get());
    // With the bar as context object, the connection ends when the bar is deleted.
    QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [this](int action) { _onAction(action); });
    m_bar = bar;
    return true;
}

void CAutoBar::_onAction(int action) {
    if (!m_bar)
        return;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: _sendScroll(SB_LINEDOWN, 0); break;
    case QAbstractSlider::SliderSingleStepSub: _sendScroll(SB_LINEUP, 0); break;
    case QAbstractSlider::SliderPageStepAdd: _sendScroll(SB_PAGEDOWN, 0); break;
    case QAbstractSlider::SliderPageStepSub: _sendScroll(SB_PAGEUP, 0); break;
    case QAbstractSlider::SliderToMinimum: _sendScroll(SB_TOP, 0); break;
    case QAbstractSlider::SliderToMaximum: _sendScroll(SB_BOTTOM, 0); break;
    // During a drag sliderPosition already holds the new place, while value is still the old one.
    case QAbstractSlider::SliderMove: _sendScroll(SB_THUMBTRACK, UINT(m_bar->sliderPosition())); break;
    default: return;
    }
    // the position onScroll chose is what the bar ends the action with
    m_bar->setSliderPosition(m_bar->value());
}

void CAutoBar::_sendScroll(UINT code, UINT position) {
    if (!m_owner || !m_bar)
        return;
    CScrollMessage message(m_isHorizontal, code, position, m_bar.data());
    // sendEvent returns after delivery, so the message can live on the stack and a position set by
    // onScroll is in place when _onAction reads it.
    QCoreApplication::sendEvent(m_owner, &message);
}

void CAutoBar::setVisible(bool visible) {
    show(visible);
    if (m_partner) {
        // The length of each bar depends on whether the other shows, so both are laid out again in
        // the last area. If a needed function is set, layout applies its answer in place of the
        // argument.
        const CRect area = m_lastLayout;
        layout(area);
        m_partner->layout(area);
    }
}

// isHidden tests the bar's own flag, so a shown bar counts as visible even while its owner is not
// on screen yet.
bool CAutoBar::isVisible() { return m_bar && !m_bar->isHidden(); }

// Lets a partner learn the coming state: during a resize the other bar may not have been laid out
// yet, so its present visibility could be stale.
bool CAutoBar::isNeeded() { return m_needed ? m_needed() : isVisible(); }

int CAutoBar::getPos() { return m_bar ? m_bar->value() : 0; }

float CAutoBar::getRelativePos() {
    const int maximum = getRangeMax();
    // Without a bar, or with an empty range, the result is 0 instead of a division by zero.
    // Position 500 of 2000 gives 0.25.
    return maximum == 0 ? 0.0f : float(getPos()) / float(maximum);
}

void CAutoBar::setPos(int position) {
    if (!m_bar)
        return;
    m_bar->setValue(position); // the bar clamps to its range
    m_bar->update();
}

void CAutoBar::setRelativePos(float position) { setPos(int(float(getRangeMax()) * position)); }

void CAutoBar::destroyBar() {
    // Deleting the bar clears the QPointer, as does its deletion by the owner, so a second call
    // does nothing.
    if (m_bar)
        delete m_bar.data();
}

void CAutoBar::setRangeMax(int maximum) {
    if (!m_bar)
        return;
    m_bar->setRange(0, maximum);
    m_bar->update();
}

int CAutoBar::getRangeMax() { return m_bar ? m_bar->maximum() : 0; }

void CAutoBar::layout(const CRect& area) {
    m_lastLayout = area;
    if (!m_bar)
        return;
    // Visibility is settled first because the corner test below reads it.
    if (m_needed)
        show(m_needed());
    // With area 0, 0, 400, 300 and thickness 16 the horizontal strip is 0, 284, 400, 300; a needed
    // partner of equal thickness cuts its right edge to 384.
    CRect strip = m_isHorizontal ? CRect(area.left, area.bottom - m_thickness, area.right, area.bottom)
                                 : CRect(area.right - m_thickness, area.top, area.right, area.bottom);
    // the corner belongs to neither bar when both show
    if (isVisible() && m_partner && m_partner->isNeeded()) {
        if (m_isHorizontal)
            strip.right -= m_partner->getThickness();
        else
            strip.bottom -= m_partner->getThickness();
    }
    // An area too small for the bar and the corner gives an empty rectangle, not a negative size.
    if (strip.right <= strip.left || strip.bottom <= strip.top)
        strip = CRect();
    m_bar->setGeometry(strip.left, strip.top, strip.Width(), strip.Height());
}

void CAutoBar::setThickness(int thickness) {
    // Zero keeps the present thickness.
    if (thickness != 0)
        m_thickness = thickness;
}

// Turns the option bits into MK_ flags and returns the argument unchanged: 3 gives MK_CONTROL and
// MK_SHIFT, 0x000C. Higher bits are ignored.
int CAutoBar::setWheelModifiers(int modifiers) {
    UINT mask = 0;
    if (modifiers & 1)
        mask |= MK_CONTROL;
    if (modifiers & 2)
        mask |= MK_SHIFT;
    if (modifiers & 4)
        mask |= MK_LBUTTON;
    if (modifiers & 8)
        mask |= MK_RBUTTON;
    if (modifiers & 16)
        mask |= MK_MBUTTON;
    m_wheelModifiers = mask;
    return modifiers;
}

void CAutoBar::onScroll(UINT code, UINT position, QScrollBar* control) {
    // The owner's scroll event can carry another bar's message, so the sender is compared. The
    // code is unsigned, so one upper limit is enough.
    if (!m_bar || control != m_bar.data() || code > SB_ENDSCROLL)
        return;
    const int p = getPos();
    Callback* callback = &m_posChanged;
    switch (code) {
    case SB_LINEUP:
    case SB_TOP: setPos(p - m_lineStep); break;
    case SB_LINEDOWN:
    case SB_BOTTOM: setPos(p + m_lineStep); break;
    case SB_PAGEUP: setPos(p - m_pageStep); break;
    case SB_PAGEDOWN: setPos(p + m_pageStep); break;
    case SB_THUMBPOSITION:
        setPos(int(position));
        callback = &m_thumbPosition;
        break;
    case SB_THUMBTRACK: setPos(int(position)); break;
    case SB_ENDSCROLL: callback = &m_endScroll; break;
    }
    // Called even if the position stayed the same, for instance at the end of the range; onWheel
    // reports real moves only.
    if (*callback)
        (*callback)(*this);
}

QScrollBar* CAutoBar::getScrollBar() const { return m_bar.data(); }

void CAutoBar::onOwnerCreated() { create(); }

void CAutoBar::onWheel(UINT keys, short delta, QPoint) {
    constexpr UINT kAnyKey = MK_LBUTTON | MK_RBUTTON | MK_SHIFT | MK_CONTROL | MK_MBUTTON;
    // With no modifiers set, any held key or button blocks the wheel. With some set, all of them
    // must be held and others do no harm.
    if (m_wheelModifiers == 0 && (keys & kAnyKey) != 0)
        return;
    if (!isVisible() || !m_isWheelEnabled)
        return;
    if ((keys & m_wheelModifiers) != m_wheelModifiers)
        return;
    int step = m_wheelStep;
    if (step == 0) {
        // A quarter of the delta, rounded up so that the smallest turn still moves: 120 gives 30,
        // which is -30 for the vertical bar, and 1 gives 1.
        step = int(std::ceil(std::abs(double(delta)) * 0.25));
        // a forward turn moves the vertical bar up and the horizontal bar right
        const int sign = delta < 0 ? -1 : 1;
        step = m_isHorizontal ? sign * step : -sign * step;
    }
    const int before = getPos();
    setPos(before + step);
    if (getPos() != before && m_posChanged)
        m_posChanged(*this);
}

// Each subscription goes through addConnection, so disconnectAll can cut the handlers that hold
// this object.
void CAutoBar::connect(IEventRegistration& events) {
    addConnection(events.connectInit([this] { onOwnerCreated(); }));
    addConnection(events.connectResize([this](const CRect& area) { layout(area); }));
    auto scroll = [this](UINT code, UINT position, QScrollBar* control) { onScroll(code, position, control); };
    addConnection(m_isHorizontal ? events.connectHScroll(scroll) : events.connectVScroll(scroll));
    addConnection(events.connectMouseWheel([this](UINT keys, short delta, QPoint point) { onWheel(keys, delta, point); }));
}

void CAutoBar::show(bool visible) {
    if (m_bar)
        m_bar->setVisible(visible);
}
