// CCJSlider: placement, sizing and scrolling of the zoom slider control.
// The trackbar is a widget of the control's action, so the toolbar places,
// shows, hides and enables it with the control; it is destroyed with the
// control when that leaves its bar.
#include "CCJSlider.h"

#include "CCJSliderCtrl.h"

#include <kit/CXTPCommandBar.h>
#include <kit/CXTPCommandBars.h>
#include <kit/CXTPPaintManager.h>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QMainWindow>
#include <QToolBar>

#include <algorithm>

QEvent::Type CCJSliderScrollEvent::type()
{
    static const QEvent::Type s_type = QEvent::Type(QEvent::registerEventType());
    return s_type;
}

CCJSlider::CCJSlider(CXTPCommandBar* parent, UINT id) : CXTPControl(parent, xtpControlCustom, id)
{
    auto slider = std::make_unique<CCJSliderCtrl>(this);
    m_slider = slider.get();
    SetCustomWidget(std::move(slider));
    if (auto* bar = parent ? qobject_cast<QToolBar*>(parent->GetWidget()) : nullptr) {
        // docking the bar on a side turns the trackbar with it
        QObject::connect(bar, &QToolBar::orientationChanged, m_slider.data(),
                         [this](Qt::Orientation orientation) { _setVertical(orientation == Qt::Vertical); });
        _setVertical(bar->orientation() == Qt::Vertical);
    }
    SetWidth(kDefaultWidth);
}

CCJSlider::~CCJSlider() = default;

void CCJSlider::SetWidth(int width)
{
    if (width == GetWidth())
        return;
    CXTPControl::SetWidth(width);
    _applySize();
}

QSize CCJSlider::GetSize() const
{
    const int height = QFontMetrics(CXTPPaintManager::instance().GetIconFont()).size(0, QStringLiteral(" ")).height() + 10;
    return isVertical() ? QSize(height, GetWidth()) : QSize(GetWidth(), height);
}

bool CCJSlider::isVertical() const
{
    return m_slider && m_slider->orientation() == Qt::Vertical;
}

void CCJSlider::_setVertical(bool vertical)
{
    if (!m_slider)
        return;
    m_slider->setOrientation(vertical ? Qt::Vertical : Qt::Horizontal);
    _applySize();
}

void CCJSlider::_applySize()
{
    if (!m_slider)
        return;
    m_slider->setFixedSize(GetSize());
    m_slider->updateGeometry(); // the bar lays itself out again
}

void CCJSlider::onScroll(int code, int position)
{
    CXTPCommandBars* bars = GetParent() ? GetParent()->GetCommandBars() : nullptr;
    QMainWindow* site = bars ? bars->GetSite() : nullptr;
    if (!site || !m_slider)
        return;
    const int current = m_slider->value();
    const int minimum = m_slider->minimum();
    const int maximum = m_slider->maximum();
    int next = current;
    switch (code) {
    case LineUp: next = std::max(minimum, current - m_slider->singleStep()); break;
    case LineDown: next = std::min(maximum, current + m_slider->singleStep()); break;
    case PageUp: next = std::max(minimum, current - m_slider->pageStep()); break;
    case PageDown: next = std::min(maximum, current + m_slider->pageStep()); break;
    case ThumbPosition:
    case ThumbTrack: next = std::clamp(position, minimum, maximum); break;
    case Top: next = minimum; break;
    case Bottom: next = maximum; break;
    default: break;
    }
    m_slider->moveTo(next);
    // a horizontal scroll message also for a vertical slider; the frame only receives it
    CCJSliderScrollEvent event(code, next, m_slider);
    QCoreApplication::sendEvent(site, &event);
}

void CCJSlider::onCustomizeLButtonDown(const QPoint& /*point*/)
{
    CXTPCommandBars* bars = GetParent() ? GetParent()->GetCommandBars() : nullptr;
    if (bars && bars->IsCustomizeMode())
        bars->BeginCustomizeDrag(this);
}

std::unique_ptr<CXTPControl> CCJSlider::Clone(CXTPCommandBar* parent) const
{
    auto copy = std::make_unique<CCJSlider>(parent, GetID());
    copy->CopyFrom(*this);
    copy->m_rangeMin = m_rangeMin;
    copy->m_rangeMax = m_rangeMax;
    if (copy->m_slider && m_slider)
        copy->m_slider->setValue(m_slider->value());
    return copy;
}
