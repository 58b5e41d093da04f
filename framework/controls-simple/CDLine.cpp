// CDLine: see CDLine.h.
#include "CDLine.h"

#include "SimpleControlSupport.h"

#include <QFrame>

namespace {

// Shows a separator as a sunken QFrame line whose direction decides the frame shape, the style
// word and which side is fixed at two pixels. _shape carries m_direction over to the widget, both
// at the end of its construction in Create and after each accepted put_direction. The size getters
// look at m_direction alone, so they need no widget.
constexpr std::uint32_t kEtchedHorz = 0x10; // SS_ETCHEDHORZ
constexpr std::uint32_t kEtchedVert = 0x11; // SS_ETCHEDVERT

} // namespace

CDLine::CDLine() = default;

CDLine::~CDLine() { m_line.reset(); }

HRESULT CDLine::Create(IDispatch* descriptor, IDControl* parent, int, VARIANT_BOOL* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CreateCommonStep(result);
        const XmlNode element = KvDescriptorNode(descriptor);
        if (element) {
            ReadDescriptor(element);
            CComBSTR word;
            GetStringAttribute(element, "Direction", word, "horizontal", false);
            // The comparison ignores case, and any word other than "vertical", a misspelt one
            // included, gives a horizontal line.
            m_direction = CString(KvBstrToUtf8(word).c_str()).CompareNoCase("vertical") == 0 ? LineDirVertical
                                                                                           : LineDirHorizontal;
        }
        // On an undocked line only the side along its length loses the integral flag: the height
        // of a vertical line, the width of a horizontal one.
        if (m_dock == DockNone) {
            if (m_direction == LineDirVertical)
                m_integralHeight = VARIANT_FALSE;
            else
                m_integralWidth = VARIANT_FALSE;
        }
        m_parent = parent;
        auto* line = new QFrame(KvSimple::parentWindowOf(parent));
        // The horizontal style is only a starting value. _shape sets the one that fits, and it
        // must run after m_line is filled because it returns at once without it.
        m_line = std::make_unique<CSimpleWindow>("Static", kEtchedHorz, line);
        _shape();
        KvSimple::applyCommonBits(line, m_left, m_top, PackWidth(), PackHeight(), m_visibleAttr, m_enabledAttr, false,
                                  false);
        m_window = line;
        BindEvents(descriptor);
        if (result)
            *result = VARIANT_TRUE;
        return S_OK;
    });
}

void CDLine::_shape()
{
    auto* line = m_line ? m_line->as<QFrame>() : nullptr;
    if (!line)
        return;
    const bool vertical = m_direction == LineDirVertical;
    line->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    m_line->setStyle(vertical ? kEtchedVert : kEtchedHorz);
}

HRESULT CDLine::get_width(int* out) noexcept
{
    // The thickness is 2 whatever width the descriptor gave; only the length comes from the base
    // class.
    if (m_direction == LineDirVertical)
        return s_value(out, 2);
    return IDControlImpl::get_width(out);
}

HRESULT CDLine::get_height(int* out) noexcept
{
    if (m_direction == LineDirHorizontal)
        return s_value(out, 2);
    return IDControlImpl::get_height(out);
}

HRESULT CDLine::CleanUp() noexcept
{
    m_line.reset();
    const HRESULT hr = IDControlImpl::CleanUp();
    m_parent = nullptr; // not counted: the parent may go once it is cleaned up
    return hr;
}

HRESULT CDLine::get_direction(tagELineDirection* out) noexcept { return s_value(out, m_direction); }

HRESULT CDLine::put_direction(tagELineDirection value) noexcept
{
    // Values outside the enumeration are refused before anything is stored. Before Create an
    // accepted value is merely kept, and Create replaces it when there is a descriptor element.
    if (value < 0 || value > LineDir_Last)
        return E_INVALIDARG;
    return KvComCall([&]() -> HRESULT {
        m_direction = value;
        _shape();
        return S_OK;
    });
}
