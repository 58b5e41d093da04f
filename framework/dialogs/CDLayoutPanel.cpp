// CDLayoutPanel: see CDLayoutPanel.h.
#include "CDLayoutPanel.h"

#include <algorithm>

// Arranges child controls within an area of the parent's window, where group style also shows a
// frame. Pack() with false measures: _measure() collects the children's extent and _grow() turns
// it into m_width and m_height. Pack() with true goes to _layout(), which places the children in
// the rectangle already assigned to the panel. Enabled and visible states are kept here and handed
// down to the children. Most property setters only store a value for the next Pack(), but a change
// of panel style packs the panel and its ancestors at once.
CDLayoutPanel::CDLayoutPanel() { m_type = CComBSTR(u"Panel"); }

// The parent window may have deleted the frame already as its Qt child. The QPointer then reads
// null and the delete does nothing.
CDLayoutPanel::~CDLayoutPanel() { delete m_frame.data(); }

QWidget* CDLayoutPanel::_parentWindow() const
{
    if (!m_parent)
        return nullptr;
    LONG_PTR handle = 0;
    m_parent->get_element(&handle);
    return CHandleTable::instance().window(std::uint32_t(handle));
}

HRESULT CDLayoutPanel::get_element(LONG_PTR* out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = 0;
    // the children of this panel live in its parent's window
    return m_parent ? m_parent->get_element(out) : S_OK;
}

HRESULT CDLayoutPanel::get_enabled(VARIANT_BOOL* out) noexcept { return s_value(out, m_enabled); }

HRESULT CDLayoutPanel::put_enabled(VARIANT_BOOL value) noexcept
{
    if (m_frame)
        m_frame->setEnabled(value != 0);
    // The value replaces whatever state each child had; the panel keeps no record of the earlier
    // ones.
    for (const CComPtr<IDControl>& child : m_children)
        child->put_enabled(value);
    m_enabled = value;
    return S_OK;
}

HRESULT CDLayoutPanel::get_visible(VARIANT_BOOL* out) noexcept { return s_value(out, m_visible); }

HRESULT CDLayoutPanel::put_visible(VARIANT_BOOL value) noexcept
{
    // In the other styles the frame stays hidden whatever the value; put_PanelStyle() shows it
    // when the style becomes group.
    if (m_frame && m_layout.style == PanelGroup)
        m_frame->setVisible(value != 0);
    for (const CComPtr<IDControl>& child : m_children)
        child->put_visible(value);
    m_visible = value;
    return S_OK;
}

HRESULT CDLayoutPanel::put_text(BSTR value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        m_text = CComBSTR(KvBstrView(value));
        if (m_frame)
            m_frame->setTitle(toQString(KvBstrToUtf8(value)));
        return IDControlImpl<IDPanel>::put_text(value); // no window of its own: S_FALSE
    });
}

HRESULT CDLayoutPanel::Create(IDispatch* descriptor, IDControl* parent, int, VARIANT_BOOL* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CreateCommonStep(result);
        const XmlNode element = KvDescriptorNode(descriptor);
        if (element) {
            ReadDescriptor(element);
            KvReadPanelLayout(*this, element, m_layout);
            m_keepZOrder = m_layout.tabPage == -1;
        }
        if (parent) {
            m_parent = parent;
            if (QWidget* window = _parentWindow()) {
                // The frame is made in every style and merely hidden outside group style, so that
                // a later style change only has to show it. Coordinates and sizes below zero are
                // raised to 0 until _layout() sets the real geometry.
                m_frame = new QGroupBox(toQString(KvBstrToUtf8(m_text)), window);
                m_frame->setGeometry(std::max(m_left, 0), std::max(m_top, 0), std::max(m_width, 0),
                                     std::max(m_height, 0));
                m_frame->setEnabled(m_enabledAttr);
                m_frame->setVisible(m_visibleAttr && m_layout.style == PanelGroup);
                ApplyMessageFont(m_frame);
            }
        }
        if (result)
            *result = VARIANT_TRUE;
        return S_OK;
    });
}

HRESULT CDLayoutPanel::AddControl(IDControl* child) noexcept
{
    const HRESULT hr = IDControlImpl<IDPanel>::AddControl(child);
    if (FAILED(hr))
        return hr;
    // Only a false state is passed on. Passing true as well would enable or show a child that was
    // itself created disabled or hidden.
    if (m_enabled == VARIANT_FALSE)
        child->put_enabled(VARIANT_FALSE);
    if (m_visible == VARIANT_FALSE)
        child->put_visible(VARIANT_FALSE);
    return S_OK;
}

HRESULT CDLayoutPanel::Pack(VARIANT_BOOL bResize) noexcept
{
    return KvComCall([&]() -> HRESULT { return bResize ? _layout(bResize) : _measure(bResize); });
}

HRESULT CDLayoutPanel::_layout(VARIANT_BOOL bResize)
{
    m_left = std::max(m_left, 0);
    m_top = std::max(m_top, 0);
    // A width of -1 means not yet known and is taken from the edges: left 10 and right 110 give
    // 100. The height works the same way.
    if (m_width == -1)
        m_width = m_right - m_left;
    if (m_height == -1)
        m_height = m_bottom - m_top;
    PanelRect rc{m_left, m_top, m_right, m_bottom};
    if (m_layout.style == PanelGroup && m_frame) {
        m_frame->setGeometry(m_left, m_top, std::max(m_right - m_left, 0), std::max(m_bottom - m_top, 0));
        // A group at 0, 0, 200, 100 leaves its children the area 10, 15, 190, 92.
        rc = PanelRect{m_left + 10, m_top + 15, m_right - 10, m_bottom - 8}; // inside the frame, below its caption
    }
    // Children get their rectangles before they are packed, because a nested panel lays out its
    // own children inside the edges it has at that moment.
    KvPlaceChildren(m_children, rc, m_layout, true);
    for (const CComPtr<IDControl>& child : m_children)
        child->Pack(bResize);
    return S_OK;
}

void CDLayoutPanel::_grow(const PanelExtent& e)
{
    const int g = m_layout.style == PanelGroup ? 1 : 0;
    const int hp = m_layout.hPadding, vp = m_layout.vPadding, hs = int(m_layout.hSpacing), vs = int(m_layout.vSpacing);
    // The width never shrinks here, while the height below is computed afresh. With e.w 100,
    // hPadding 5 and hSpacing 4 the second term is 106; if it is the larger one, group style adds
    // the two 10-pixel side margins and gives 126. For the height, e.h 50, vPadding 5 and vSpacing
    // 4 give 56, and group style adds 15 above and 8 below, making 79.
    m_width = std::max(m_width, std::max(e.x - 10 * g - m_right - hs, e.w + 2 * hp - hs) + 20 * g);
    m_height = std::max(e.y - 15 * g - m_bottom - vs, e.h + 2 * vp - vs) + 23 * g;
}

HRESULT CDLayoutPanel::_measure(VARIANT_BOOL bResize)
{
    bool childStretched = false;
    for (const CComPtr<IDControl>& child : m_children)
        if (child->Pack(bResize) == S_FALSE)
            childStretched = true;
    PanelStretch stretch;
    PanelExtent e;
    KvMeasureLayoutChildren(m_children, 0, m_layout, stretch, e);
    for (int rounds = 0; rounds < 8; ++rounds) { // each round settles one cause; eight is far beyond need
        _grow(e);
        stretch.panelWidth = m_width;
        stretch.panelHeight = m_height;
        // Stretching children need the panel's size, known only after _grow(), so they are
        // measured again with pass set. found is cleared after each repeat, and childStretched
        // after its own, so each branch runs at most once. With both causes present, round one
        // takes this branch, round two the docked children, and round three grows the panel and
        // leaves.
        if (stretch.found) {
            stretch.pass = true;
            e = PanelExtent();
            KvMeasureLayoutChildren(m_children, 0, m_layout, stretch, e);
            stretch.found = false;
            continue;
        }
        if (childStretched) {
            // a child that stretched wants its container's width for the docked children first
            for (const CComPtr<IDControl>& child : m_children) {
                tagEDockStyle dock = DockNone;
                child->get_dock(&dock);
                if (dock == DockTop || dock == DockBottom) {
                    child->SetSize(m_width, -1);
                    child->Pack(VARIANT_FALSE);
                }
            }
            stretch.pass = false;
            e = PanelExtent();
            KvMeasureLayoutChildren(m_children, 0, m_layout, stretch, e);
            stretch.found = false;
            childStretched = false;
            continue;
        }
        break;
    }
    // Tells a containing panel whether the last measurement was a stretch pass, which that panel
    // reads as childStretched.
    return stretch.pass ? S_FALSE : S_OK;
}

// ---- IDPanel: the setters only store; layout happens when the form lays out

HRESULT CDLayoutPanel::get_HorizontalAlign(tagEHorizontalAlign* out) noexcept { return s_value(out, m_layout.hAlign); }
HRESULT CDLayoutPanel::put_HorizontalAlign(tagEHorizontalAlign value) noexcept
{
    m_layout.hAlign = value;
    return S_OK;
}
HRESULT CDLayoutPanel::get_HorizontalPadding(UINT* out) noexcept { return s_value(out, UINT(m_layout.hPadding)); }
HRESULT CDLayoutPanel::put_HorizontalPadding(UINT value) noexcept
{
    // Only the low 16 bits are kept, so 65537 is stored as 1.
    m_layout.hPadding = std::uint16_t(value & 0xFFFFu);
    return S_OK;
}
HRESULT CDLayoutPanel::get_VerticalAlign(tagEVerticalAlign* out) noexcept { return s_value(out, m_layout.vAlign); }
HRESULT CDLayoutPanel::put_VerticalAlign(tagEVerticalAlign value) noexcept
{
    m_layout.vAlign = value;
    return S_OK;
}
HRESULT CDLayoutPanel::get_VerticalPadding(UINT* out) noexcept { return s_value(out, UINT(m_layout.vPadding)); }
HRESULT CDLayoutPanel::put_VerticalPadding(UINT value) noexcept
{
    m_layout.vPadding = std::uint16_t(value & 0xFFFFu);
    return S_OK;
}
HRESULT CDLayoutPanel::get_PanelStyle(tagEPanelStyle* out) noexcept { return s_value(out, m_layout.style); }
HRESULT CDLayoutPanel::put_PanelStyle(tagEPanelStyle value) noexcept
{
    // Negative and unchanged values are accepted without effect, which spares the tree a needless
    // layout.
    if (LONG(value) < 0 || value == m_layout.style)
        return S_OK;
    return KvComCall([&]() -> HRESULT {
        m_layout.style = value;
        if (m_frame) // without a parent window there is no frame to show
            m_frame->setVisible(value == PanelGroup && m_visible != VARIANT_FALSE);
        Pack(VARIANT_FALSE);
        // measure every ancestor up to the form, which lays the whole tree out again
        CComPtr<IDControl> ancestor = m_parent;
        while (ancestor) {
            CComBSTR type;
            ancestor->get_type(&type);
            // The walk ends at the form by its type name. If the chain of parents ends before a
            // form is found, the ancestors have been measured but nothing is placed.
            if (KvBstrView(type) == u"Form") {
                ancestor->Pack(VARIANT_TRUE);
                break;
            }
            ancestor->Pack(VARIANT_FALSE);
            CComPtr<IDControl> up;
            if (ancestor->get_parent(&up) != S_OK)
                break;
            ancestor = up;
        }
        return S_OK;
    });
}
HRESULT CDLayoutPanel::get_VerticalSpacing(LONG* out) noexcept { return s_value(out, m_layout.vSpacing); }
HRESULT CDLayoutPanel::put_VerticalSpacing(LONG value) noexcept
{
    // A negative spacing is ignored and the old one stays, yet the caller still gets S_OK.
    if (value >= 0)
        m_layout.vSpacing = value;
    return S_OK;
}
HRESULT CDLayoutPanel::get_HorizontalSpacing(LONG* out) noexcept { return s_value(out, m_layout.hSpacing); }
HRESULT CDLayoutPanel::put_HorizontalSpacing(LONG value) noexcept
{
    if (value >= 0)
        m_layout.hSpacing = value;
    return S_OK;
}
HRESULT CDLayoutPanel::get_ControlFlow(tagEControlFlow* out) noexcept { return s_value(out, m_layout.flow); }
HRESULT CDLayoutPanel::put_ControlFlow(tagEControlFlow value) noexcept
{
    m_layout.flow = value;
    return S_OK;
}
HRESULT CDLayoutPanel::DisableZOrder(VARIANT_BOOL newVal) noexcept
{
    // The argument disables and the field keeps, so the value is inverted.
    m_keepZOrder = newVal == 0;
    return S_OK;
}
