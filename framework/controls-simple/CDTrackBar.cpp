// CDTrackBar: see CDTrackBar.h.
#include "CDTrackBar.h"

#include "SimpleControlSupport.h"

#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>

namespace {

// These bits are a record of the native style kept in CSimpleWindow. The Qt slider never reads
// them itself: _applyTicks turns kNoTicks into a tick position, and get_noTicks answers from the
// same bit.
constexpr std::uint32_t kAutoTicks = 0x1; // TBS_AUTOTICKS
constexpr std::uint32_t kVert = 0x2;      // TBS_VERT
constexpr std::uint32_t kTop = 0x4;       // TBS_TOP, TBS_LEFT
constexpr std::uint32_t kNoTicks = 0x10;  // TBS_NOTICKS
// Smallest width and height, in pixels, that get_width and get_height report while the slider
// exists.
constexpr int kMinimumSize = 18;

} // namespace

CDTrackBar::CDTrackBar() { m_type = CComBSTR(u"TrackBar"); }

// Members are destroyed in reverse order of declaration, so without this reset m_onPositionChanged
// would go before the slider. Deleting the slider first also ends the connections whose lambdas
// hold this.
CDTrackBar::~CDTrackBar() { m_slider.reset(); }

// Null before Create, after CleanUp, and also when the parent window has already destroyed the
// widget while m_slider still exists. Callers therefore test this result rather than m_slider.
QSlider* CDTrackBar::_slider() const { return m_slider ? m_slider->as<QSlider>() : nullptr; }

// Reads the descriptor, builds the slider, and only then connects its signals and binds the script
// handler. Because of that order, the range and position set here fire no event.
HRESULT CDTrackBar::Create(IDispatch* descriptor, IDControl* parent, int, VARIANT_BOOL* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CreateCommonStep(result);
        const XmlNode element = KvDescriptorNode(descriptor);
        // The same values are passed as defaults to the attribute reads below, giving a range of 0
        // to 5 at position 0 when the descriptor says nothing.
        int start = 0, end = 5, position = 0;
        CComBSTR orientation, marks;
        if (element)
            ReadDescriptor(element);
        GetIntAttribute(element, "Start", start, 0);
        GetIntAttribute(element, "End", end, 5);
        GetIntAttribute(element, "Position", position, 0);
        GetStringAttribute(element, "Orientation", orientation, "Horizontal", false);
        GetStringAttribute(element, "MarksDirection", marks, "bottom", false);
        // Only "vertical", in any case, makes a vertical bar; any other word gives a horizontal
        // one.
        m_verticalBar = CString(KvBstrToUtf8(orientation).c_str()).CompareNoCase("vertical") == 0;
        const CString marksWord(KvBstrToUtf8(marks).c_str());
        const bool noTicks = marksWord.CompareNoCase("noticks") == 0;
        // One flag serves both orientations: "top" on a vertical bar means right, and "right" on a
        // horizontal bar means above. Unknown words leave it false, which means below or left.
        m_ticksOnTopOrRight = marksWord.CompareNoCase("top") == 0 || marksWord.CompareNoCase("right") == 0;
        // Worked values: a horizontal bar with default marks gets 0x1, a vertical one 0x1 | 0x2 |
        // 0x4 = 0x7, a vertical one with "right" 0x3, and a horizontal one with "noticks" 0x11.
        std::uint32_t style = kAutoTicks | (m_verticalBar ? kVert : 0) | (noTicks ? kNoTicks : 0);
        // TBS_TOP on a horizontal bar; a vertical bar takes TBS_LEFT for the default side
        if (!noTicks && (m_verticalBar ? !m_ticksOnTopOrRight : m_ticksOnTopOrRight))
            style |= kTop;

        m_parent = parent;
        auto* slider = new QSlider(m_verticalBar ? Qt::Vertical : Qt::Horizontal, KvSimple::parentWindowOf(parent));
        m_slider = std::make_unique<CSimpleWindow>("msctls_trackbar32", style, slider);
        slider->setTickInterval(1);
        _applyTicks();
        KvSimple::applyCommonBits(slider, m_left, m_top, PackWidth(), PackHeight(), m_visibleAttr, m_enabledAttr, true,
                                  m_tabStopAttr);
        // The range must come before the value, because QSlider limits a value to its current
        // range, 0 to 99 at first. With Start 100, End 200 and Position 150, the other order would
        // end at 100. An End below Start is raised to it: 10 and 5 give 10 to 10.
        slider->setRange(start, std::max(start, end));
        slider->setValue(position);
        // Read back from the slider, since Position may have been limited: 9 in a range of 0 to 5
        // is remembered as 5. OnCommand compares against this value.
        m_lastPosition = slider->value();
        ApplyMessageFont(slider);
        m_window = slider;
        // movements by mouse or keys reach OnCommand as the system's scroll commands would
        QObject::connect(slider, &QSlider::valueChanged, slider, [this, slider](int) {
            if (slider->isSliderDown())
                return; // thumb tracking: reported when it is let go
            VARIANT_BOOL handled = VARIANT_FALSE;
            OnCommand(0, &handled);
        });
        // Dragging from 0 to 3 skips the changes to 1, 2 and 3 above, then fires once here. A
        // press and release without movement reaches OnCommand too, but the value equals
        // m_lastPosition and nothing fires.
        QObject::connect(slider, &QSlider::sliderReleased, slider, [this] {
            VARIANT_BOOL handled = VARIANT_FALSE;
            OnCommand(0, &handled);
        });
        BindEvents(descriptor);
        if (result)
            *result = VARIANT_TRUE;
        return S_OK;
    });
}

// Hiding comes from the style bit and the side from m_ticksOnTopOrRight, which put_noTicks leaves
// alone. Ticks that are hidden and shown again therefore return to the side they had.
void CDTrackBar::_applyTicks()
{
    QSlider* slider = _slider();
    if (!slider)
        return;
    if (m_slider->style() & kNoTicks)
        slider->setTickPosition(QSlider::NoTicks);
    else if (m_verticalBar)
        slider->setTickPosition(m_ticksOnTopOrRight ? QSlider::TicksRight : QSlider::TicksLeft);
    else
        slider->setTickPosition(m_ticksOnTopOrRight ? QSlider::TicksAbove : QSlider::TicksBelow);
    slider->update();
}

// Reading can change the stored size: a width of 10 becomes 18 in m_width and stays so. Without a
// slider the stored width is left as it is.
HRESULT CDTrackBar::get_width(int* out) noexcept
{
    if (_slider() && m_width < kMinimumSize)
        m_width = kMinimumSize;
    return IDControlImpl::get_width(out);
}

HRESULT CDTrackBar::get_height(int* out) noexcept
{
    if (_slider() && m_height < kMinimumSize)
        m_height = kMinimumSize;
    return IDControlImpl::get_height(out);
}

HRESULT CDTrackBar::BindEvents(IDispatch* descriptor) noexcept
{
    return KvComCall([&]() -> HRESULT {
        BindScriptHandler(KvDescriptorNode(descriptor), "OnPositionChanged", m_onPositionChanged);
        return S_OK;
    });
}

// Once the slider is deleted _slider() is null, so the position and range getters answer 0 and
// their setters succeed without effect.
HRESULT CDTrackBar::CleanUp() noexcept
{
    m_slider.reset();
    const HRESULT hr = IDControlImpl::CleanUp();
    m_parent = nullptr; // not counted: the parent may go once it is cleaned up
    return hr;
}

HRESULT CDTrackBar::OnCommand(UINT code, VARIANT_BOOL* pbHandled) noexcept
{
    if (!pbHandled)
        return E_POINTER;
    *pbHandled = VARIANT_FALSE;
    QSlider* slider = _slider();
    // A code other than 0 is left unhandled but still succeeds, so the caller must look at
    // pbHandled, not at the result.
    if (!slider || code != 0)
        return S_OK;
    if (slider->value() != m_lastPosition) {
        // Remembered before the event fires: if the script's handler leads to another command 0,
        // that one finds no difference and does not fire again.
        m_lastPosition = slider->value();
        OnPositionChanged();
    }
    *pbHandled = VARIANT_TRUE;
    return S_OK;
}

// Needs a live slider; the callers check for one. It fires even when the value is the current one,
// unlike OnCommand. Without the blocker, valueChanged would reach OnCommand and the move would be
// reported twice.
void CDTrackBar::_moveTo(LONG value)
{
    QSlider* slider = _slider();
    {
        const QSignalBlocker quiet(slider); // the script's own move is reported once, below
        slider->setValue(value);
    }
    m_lastPosition = slider->value();
    OnPositionChanged();
}

HRESULT CDTrackBar::OnPositionChanged() noexcept { return FireScriptEvent(m_onPositionChanged, {}); }

HRESULT CDTrackBar::get_Position(LONG* out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = _slider() ? _slider()->value() : 0;
    return S_OK;
}

// A value outside the range is moved to the nearest end, so 9 in a range of 0 to 5 sets 5. The
// LONG casts give std::clamp three arguments of one type.
HRESULT CDTrackBar::put_Position(LONG value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (QSlider* slider = _slider())
            _moveTo(std::clamp(value, LONG(slider->minimum()), LONG(slider->maximum())));
        return S_OK;
    });
}

HRESULT CDTrackBar::get_start(LONG* out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = _slider() ? _slider()->minimum() : 0;
    return S_OK;
}

// Qt raises the maximum too when the new minimum is above it, so the range never turns over.
HRESULT CDTrackBar::put_start(LONG value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        QSlider* slider = _slider();
        if (!slider)
            return S_OK;
        {
            const QSignalBlocker quiet(slider);
            slider->setMinimum(value);
        }
        // Raising the start can push the thumb, and the blocker hid that change. With position 2
        // and a new start of 3 the slider already stands at 3; _moveTo records it and fires once.
        if (m_lastPosition < value)
            _moveTo(value);
        return S_OK;
    });
}

HRESULT CDTrackBar::get_end(LONG* out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = _slider() ? _slider()->maximum() : 0;
    return S_OK;
}

// Mirror of put_start: a maximum below the minimum pulls the minimum down with it, and a position
// beyond the new end is moved to it and reported once.
HRESULT CDTrackBar::put_end(LONG value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        QSlider* slider = _slider();
        if (!slider)
            return S_OK;
        {
            const QSignalBlocker quiet(slider);
            slider->setMaximum(value);
        }
        if (value < m_lastPosition)
            _moveTo(value);
        return S_OK;
    });
}

HRESULT CDTrackBar::get_noTicks(VARIANT_BOOL* out) noexcept
{
    return s_bool(out, m_slider && (m_slider->style() & kNoTicks));
}

HRESULT CDTrackBar::put_noTicks(VARIANT_BOOL value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!_slider())
            return S_OK;
        // Only VARIANT_TRUE, which is -1, hides the ticks; other values, 1 included, show them.
        // Showing turns 0x11 into 0x1 and keeps the orientation and side bits.
        m_slider->setStyle(value == VARIANT_TRUE ? (m_slider->style() | kNoTicks) : (m_slider->style() & ~kNoTicks));
        _applyTicks();
        return S_OK;
    });
}

HRESULT CDTrackBar::SetOnPositionChanged(IDispatch* handler) noexcept
{
    return SetScriptHandler(m_onPositionChanged, handler);
}
