// CDProgressBar: see CDProgressBar.h.
#include "CDProgressBar.h"

#include "SimpleControlSupport.h"

#include <QProgressBar>

#include <algorithm>

namespace {

// Shows a range, a position and a step through a Qt bar that lives from Create to CleanUp. Range
// and step are kept in fields, the position in the bar itself. Range changes go through _setRange
// and end, like new positions and steps, in _setPosition, which clamps the value and draws it.
// Without a bar the setters still store range and step, but Create overwrites them.
constexpr std::uint32_t kVertical = 0x4; // PBS_VERTICAL

} // namespace

CDProgressBar::CDProgressBar() = default;

CDProgressBar::~CDProgressBar() { m_progress.reset(); }

QProgressBar* CDProgressBar::_bar() const { return m_progress ? m_progress->as<QProgressBar>() : nullptr; }

HRESULT CDProgressBar::Create(IDispatch* descriptor, IDControl* parent, int, VARIANT_BOOL* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CreateCommonStep(result);
        const XmlNode element = KvDescriptorNode(descriptor);
        if (element && !ReadDescriptor(element))
            return S_FALSE;
        bool vertical = false;
        int start = 0, end = 100, position = 0, step = 1;
        GetBoolAttribute(element, "Vertical", vertical, false);
        GetIntAttribute(element, "StartPos", start, 0);
        GetIntAttribute(element, "EndPos", end, 100);
        GetIntAttribute(element, "Position", position, 0);
        GetIntAttribute(element, "Step", step, 1);
        m_parent = parent;
        auto* bar = new QProgressBar(KvSimple::parentWindowOf(parent));
        bar->setOrientation(vertical ? Qt::Vertical : Qt::Horizontal);
        bar->setTextVisible(false);
        m_progress = std::make_unique<CSimpleWindow>("msctls_progress32", vertical ? kVertical : 0, bar);
        KvSimple::applyCommonBits(bar, m_left, m_top, PackWidth(), PackHeight(), m_visibleAttr, m_enabledAttr, false,
                                  false);
        m_window = bar;
        m_start = start;
        m_end = end;
        m_step = step;
        _setRange();
        _setPosition(position);
        if (result)
            *result = VARIANT_TRUE;
        return S_OK;
    });
}

void CDProgressBar::_setRange()
{
    if (QProgressBar* bar = _bar()) {
        // Read before setRange, because Qt resets a value outside the new range: 80 under a new
        // range of 0 to 50 ends up as 50.
        const LONG position = bar->value();
        // An end below the start gives an empty range at the start (10 and 5 become 10 to 10),
        // while m_end keeps the 5 for a later put_StartPos. The clamps need this minimum <=
        // maximum.
        bar->setRange(m_start, std::max(m_start, m_end));
        _setPosition(position);
    }
}

void CDProgressBar::_setPosition(LONG value)
{
    if (QProgressBar* bar = _bar()) {
        bar->setValue(std::clamp(value, LONG(bar->minimum()), LONG(bar->maximum())));
        // Paints at once instead of waiting for the event loop, so a script that holds the thread
        // still shows its progress.
        bar->repaint();
    }
}

HRESULT CDProgressBar::CleanUp() noexcept
{
    m_progress.reset();
    const HRESULT hr = IDControlImpl::CleanUp();
    m_parent = nullptr; // not counted: the parent may go once it is cleaned up
    return hr;
}

HRESULT CDProgressBar::get_StartPos(LONG* out) noexcept { return s_value(out, m_start); }
HRESULT CDProgressBar::put_StartPos(LONG value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        m_start = value;
        _setRange();
        return S_OK;
    });
}
HRESULT CDProgressBar::get_EndPos(LONG* out) noexcept { return s_value(out, m_end); }
HRESULT CDProgressBar::put_EndPos(LONG value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        m_end = value;
        _setRange();
        return S_OK;
    });
}
// Answers the clamped value, which can differ from the one put; without a bar it is 0, whatever
// the start.
HRESULT CDProgressBar::get_Position(LONG* out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = _bar() ? LONG(_bar()->value()) : 0;
    return S_OK;
}
HRESULT CDProgressBar::put_Position(LONG value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        _setPosition(value);
        return S_OK;
    });
}
HRESULT CDProgressBar::get_Step(LONG* out) noexcept { return s_value(out, m_step); }
HRESULT CDProgressBar::put_Step(LONG value) noexcept
{
    m_step = value;
    return S_OK;
}

HRESULT CDProgressBar::StepIt() noexcept
{
    return KvComCall([&]() -> HRESULT {
        QProgressBar* bar = _bar();
        if (!bar)
            return S_OK;
        const long long low = bar->minimum(), high = bar->maximum(), span = high - low;
        // Added in 64 bits, so a large step cannot overflow. In 0 to 100, 95 plus 10 wraps to 5
        // and 3 minus 10 to 93, while exactly 100 stays. The remainder covers steps longer than
        // the range; an empty range is left to the clamp.
        long long next = (long long)bar->value() + m_step;
        // past either end the bar starts again from the other, as the system's does
        if (span > 0 && next > high)
            next = low + (next - high) % span;
        else if (span > 0 && next < low)
            next = high - (low - next) % span;
        _setPosition(LONG(std::clamp(next, low, high)));
        return S_OK;
    });
}
