// CCJSliderCtrl: the zoom slider's trackbar. Range 0..1000, no ticks, a page
// a fifth of the range, as a trackbar has by default; its background is the
// bar's own (the widget paints no background of its own).
#include "CCJSliderCtrl.h"

#include "CCJSlider.h"

#include <kit/CXTPCommandBar.h>
#include <kit/CXTPCommandBars.h>

#include <QCoreApplication>
#include <QMouseEvent>

namespace {

// The kit's control flag that keeps a control where it is while customising.
constexpr DWORD kFlagNoMovable = 0x10;

} // namespace

CCJSliderCtrl::CCJSliderCtrl(CCJSlider* control) : QSlider(Qt::Horizontal), m_control(control)
{
    setObjectName(QStringLiteral("ZoomSlider"));
    setRange(control->getRangeMin(), control->getRangeMax());
    setTickPosition(QSlider::NoTicks);
    setSingleStep(1);
    setPageStep((control->getRangeMax() - control->getRangeMin()) / 5);
    setAutoFillBackground(false);
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) { _onAction(action); });
    // letting the thumb go ends a drag as a scroll bar's thumb does
    connect(this, &QAbstractSlider::sliderReleased, this,
            [this] { m_control->onScroll(CCJSlider::ThumbPosition, sliderPosition()); });
}

CCJSliderCtrl::~CCJSliderCtrl() = default;

void CCJSliderCtrl::moveTo(int position)
{
    if (m_isInAction)
        setSliderPosition(position); // the action sets the value from it when it ends
    else
        setValue(position);
}

QSize CCJSliderCtrl::sizeHint() const
{
    return m_control->GetSize();
}

QSize CCJSliderCtrl::minimumSizeHint() const
{
    return m_control->GetSize();
}

void CCJSliderCtrl::_onAction(int action)
{
    // Qt has already moved the position for the action; the control computes
    // it again from the value the action started at, as a scroll bar would
    int code = -1;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: code = CCJSlider::LineUp; break;
    case QAbstractSlider::SliderSingleStepAdd: code = CCJSlider::LineDown; break;
    case QAbstractSlider::SliderPageStepSub: code = CCJSlider::PageUp; break;
    case QAbstractSlider::SliderPageStepAdd: code = CCJSlider::PageDown; break;
    case QAbstractSlider::SliderMove: code = CCJSlider::ThumbTrack; break;
    case QAbstractSlider::SliderToMinimum: code = CCJSlider::Top; break;
    case QAbstractSlider::SliderToMaximum: code = CCJSlider::Bottom; break;
    default: return;
    }
    m_isInAction = true;
    m_control->onScroll(code, sliderPosition());
    m_isInAction = false;
}

void CCJSliderCtrl::mousePressEvent(QMouseEvent* event)
{
    CXTPCommandBar* bar = m_control->GetParent();
    CXTPCommandBars* bars = bar ? bar->GetCommandBars() : nullptr;
    if (!bars || !bars->IsCustomizeMode()) {
        QSlider::mousePressEvent(event);
        return;
    }
    event->accept();
    if (event->button() == Qt::LeftButton) {
        // customising: the click picks the control, the thumb stays
        if (bars->IsCustomizable() && !(m_control->GetFlags() & kFlagNoMovable))
            m_control->onCustomizeLButtonDown(event->position().toPoint());
    } else if (event->button() == Qt::RightButton && bar->GetWidget()) {
        // the bar's own right-button handling, at the same place of the bar
        const QPointF at = mapTo(bar->GetWidget(), event->position().toPoint());
        QMouseEvent mapped(event->type(), at, event->globalPosition(), event->button(), event->buttons(),
                           event->modifiers());
        QCoreApplication::sendEvent(bar->GetWidget(), &mapped);
    }
}
