// CDPanel: see CDPanel.h. Child positions are set with the children's SetRect;
// nothing moves on screen until each child's own Pack. Divisions round toward zero.
#include "CDPanel.h"

#include <QGroupBox>
#include <QWidget>

#include <algorithm>
#include <cctype>

namespace {

// Searches control's visible children (all but excluded) for a tab control and
// moves its selection; other visible children are searched the same way.
bool s_switchTabBelow(IDControl* control, IDControl* excluded, bool backwards, bool walkUp)
{
    if (!control)
        return false;
    CComPtr<IDispatch> childrenDispatch;
    CComPtr<IControlItems> children;
    // A control that offers no child collection counts as having no children, so the search goes
    // on to its parent when walkUp is set.
    if (control->get_children(&childrenDispatch) == S_OK && childrenDispatch)
        childrenDispatch->QueryInterface(IID_IControlItems, reinterpret_cast<void**>(&children.p));
    LONG count = 0;
    if (children)
        children->GetCount(&count);
    for (LONG i = 0; i < count; ++i) {
        CComVariant item;
        CComPtr<IDControl> child;
        if (children->GetItem(i, &item) != S_OK || item.vt != VT_DISPATCH || !item.pdispVal ||
            FAILED(item.pdispVal->QueryInterface(IID_IDControl, reinterpret_cast<void**>(&child.p))))
            continue;
        // The subtree that the search has just climbed out of is skipped, so it is not searched a
        // second time.
        if (excluded && static_cast<IUnknown*>(child.p) == static_cast<IUnknown*>(excluded))
            continue;
        VARIANT_BOOL visible = VARIANT_FALSE;
        // A hidden child is skipped with everything below it, which keeps tab controls on hidden
        // tab pages out of the search.
        if (child->get_visible(&visible) != S_OK || visible != VARIANT_TRUE)
            continue;
        CComPtr<IDTabCtrl> tabs;
        if (SUCCEEDED(child->QueryInterface(IID_IDTabCtrl, reinterpret_cast<void**>(&tabs.p))) && tabs) {
            CComPtr<IDispatch> itemsDispatch;
            CComPtr<IControlItems> items;
            LONG tabCount = 0, selected = -1;
            if (tabs->get_items(&itemsDispatch) == S_OK && itemsDispatch &&
                SUCCEEDED(itemsDispatch->QueryInterface(IID_IControlItems, reinterpret_cast<void**>(&items.p))))
                items->GetCount(&tabCount);
            if (tabCount > 0) {
                tabs->get_selected(&selected);
                // The selection wraps at both ends. With three tabs, going forward from 2 gives 0
                // and going back from 0 gives 2; with nothing selected (-1), forward gives 0 and
                // back gives 2.
                const LONG next = backwards ? (selected <= 0 ? tabCount - 1 : selected - 1)
                                            : (selected + 1 >= tabCount ? 0 : selected + 1);
                tabs->put_selected(next); // fires OnTabChange
            }
            // The first visible tab control ends the search even when it has no tabs, and the
            // caller reports the key as handled.
            return true;
        }
        // Calls into children pass walkUp as false. If they climbed too, each would return to this
        // control and the recursion would not end.
        if (s_switchTabBelow(child, nullptr, backwards, false))
            return true;
    }
    if (!walkUp)
        return false;
    CComPtr<IDControl> parent;
    if (control->get_parent(&parent) != S_OK || !parent)
        return false;
    return s_switchTabBelow(parent, control, backwards, true);
}

} // namespace

bool CDPanel::_switchTab(bool backwards)
{
    try {
        IDControl* self = static_cast<IDPanel*>(this);
        if (s_switchTabBelow(self, nullptr, backwards, false))
            return true;
        // Nothing was found below this panel, so its siblings come next and then the surroundings
        // of each ancestor, until a control has no parent.
        return m_parent && s_switchTabBelow(m_parent, self, backwards, true);
    } catch (...) {
        return false; // a key press never ends in an exception
    }
}

CDPanel::CDPanel() { m_type = CComBSTR(u"panel"); }

CDPanel::~CDPanel()
{
    // Qt deletes child widgets with their parent, so the window may be gone already; the QPointer
    // is then null and the delete does nothing.
    delete m_panel.data(); // its group frame goes with it
}

// An unchanged value costs no layout. A changed one is stored first, because Pack(VARIANT_TRUE)
// places the children from m_layout. Before Create there is no window, so the value is just kept.
template <class V>
HRESULT CDPanel::_set(V& field, V value)
{
    if (field == value)
        return S_OK;
    field = value;
    return Pack(VARIANT_TRUE);
}

void CDPanel::_showGroup()
{
    if (!m_group)
        return;
    if (m_layout.style == PanelGroup) {
        m_group->setTitle(toQString(KvBstrToUtf8(m_text)));
        m_group->show();
    } else {
        m_group->hide();
    }
}

HRESULT CDPanel::Create(IDispatch* descriptor, IDControl* parent, int, VARIANT_BOOL* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CreateCommonStep(result);
        // The defaults are set before the descriptor is read, so that what KvReadPanelLayout
        // stores is not overwritten.
        m_layout.flow = ControlFlowHorizontal;
        m_layout.tabPage = -1;
        const XmlNode element = KvDescriptorNode(descriptor);
        if (element) {
            ReadDescriptor(element);
            KvReadPanelLayout(*this, element, m_layout);
        }
        // This is decided before the parent's type is looked at, so the tabPage set below for a
        // TabCtrl parent does not affect it. CDTabCtrl::AddControl changes the flag later through
        // DisableZOrder.
        m_keepZOrder = m_layout.tabPage == -1;
        QWidget* parentWindow = nullptr;
        if (parent) {
            m_parent = parent;
            LONG_PTR handle = 0;
            parent->get_element(&handle);
            parentWindow = CHandleTable::instance().window(std::uint32_t(handle));
            CComBSTR parentType;
            parent->get_type(&parentType);
            if (KvBstrView(parentType) == u"TabCtrl")
                m_layout.tabPage = 1;
        }
        m_panel = new CPanelWindow(parentWindow);
        // The lambda holds a bare this, so the window must not outlive the panel; the destructor
        // sees to that.
        m_panel->onCtrlTab = [this](bool backwards) { return _switchTab(backwards); };
        m_panel->setObjectName(QStringLiteral("Panel"));
        m_group = new QGroupBox(m_panel);
        m_group->setGeometry(0, 0, 293, 207); // the frame of the panel's template until the first layout
        if (parentWindow) {
            m_panel->setGeometry(std::max(m_left, 0), std::max(m_top, 0), std::max(m_width, 0),
                                 std::max(m_height, 0));
            ApplyMessageFont(m_panel);
            ApplyMessageFont(m_group);
        }
        _showGroup();
        m_window = m_panel;
        // A widget without a parent would open as a window of its own on the desktop, so it is
        // left hidden.
        if (parentWindow)
            m_panel->setVisible(m_visibleAttr);
        if (result)
            *result = VARIANT_TRUE;
        return S_OK;
    });
}

HRESULT CDPanel::put_text(BSTR value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        // The text is kept in every style, so _showGroup can title the frame if the style becomes
        // PanelGroup later.
        m_text = value;
        if (m_layout.style == PanelGroup && m_group)
            m_group->setTitle(toQString(KvBstrToUtf8(value)));
        return IDControlImpl<IDPanel>::put_text(value);
    });
}

HRESULT CDPanel::AddControl(IDControl* child) noexcept
{
    const HRESULT hr = IDControlImpl<IDPanel>::AddControl(child);
    if (FAILED(hr))
        return hr;
    // Measuring comes first, so that m_width and m_height have grown to hold the new child before
    // the children are placed.
    Pack(VARIANT_FALSE);
    return Pack(VARIANT_TRUE);
}

HRESULT CDPanel::Pack(VARIANT_BOOL bResize) noexcept
{
    // True works downward: this panel's size is given and the children are fitted into it. False
    // works upward: the children are measured and this panel grows to hold them.
    return KvComCall([&]() -> HRESULT { return bResize ? _layout(bResize) : _measure(bResize); });
}

HRESULT CDPanel::_layout(VARIANT_BOOL bResize)
{
    if (!m_panel)
        return S_OK;
    const int hp = m_layout.hPadding, vp = m_layout.vPadding;
    m_panel->setGeometry(std::max(m_left, 0), std::max(m_top, 0), std::max(PackWidth(), 0), std::max(PackHeight(), 0));
    if (!m_keepZOrder)
        m_panel->raise();
    PanelRect rc{0, 0, m_panel->width(), m_panel->height()};
    if (m_layout.style == PanelGroup && m_group) {
        const int gx = rc.left + hp, gy = rc.top;
        // For a 200 by 100 panel with hPadding 4 and vPadding 6, the frame is at 4,0 and measures
        // 192 by 94, and the children get the rectangle from 9,15 to 191,89.
        const int gw = rc.right - rc.left - 2 * hp, gh = rc.bottom - rc.top - vp;
        m_group->setGeometry(gx, gy, std::max(gw, 0), std::max(gh, 0));
        rc = PanelRect{gx + 5, gy + 15, gx + gw - 5, gy + gh - 5}; // the frame's client area below its caption
    }
    KvPlaceChildren(m_children, rc, m_layout, false);
    for (const CComPtr<IDControl>& control : m_children)
        control->Pack(bResize);
    return S_OK;
}

HRESULT CDPanel::_measure(VARIANT_BOOL bResize)
{
    // The children must measure themselves first, since their sizes feed the sum below.
    for (const CComPtr<IDControl>& control : m_children)
        control->Pack(bResize);
    PanelExtent e;
    KvMeasureFlowChildren(m_children, 0, m_layout, e);
    const int g = m_layout.style == PanelGroup ? 1 : 0;
    const int hp = m_layout.hPadding, vp = m_layout.vPadding, hs = int(m_layout.hSpacing), vs = int(m_layout.vSpacing);
    // With hs 4, hp 6, e.x 50 and e.w 100, a plain panel needs max(46, 108) = 108. With the group
    // frame it needs max(36, 108) + 20 = 128.
    const int needWidth = std::max(e.x - hs - 10 * g, e.w + 2 * hp - hs) + 20 * g;
    const int needHeight = std::max(e.y - vs - 15 * g, e.h + 2 * vp - vs) + 23 * g;
    // Sizes only grow here: the present size is a minimum, and a panel whose children shrink keeps
    // its extent.
    m_width = std::max(m_width, needWidth);
    m_height = std::max(m_height, needHeight);
    return S_OK;
}

// ---- IDPanel

HRESULT CDPanel::get_HorizontalAlign(tagEHorizontalAlign* out) noexcept { return s_value(out, m_layout.hAlign); }
HRESULT CDPanel::put_HorizontalAlign(tagEHorizontalAlign value) noexcept { return _set(m_layout.hAlign, value); }
HRESULT CDPanel::get_HorizontalPadding(UINT* out) noexcept { return s_value(out, UINT(m_layout.hPadding)); }
// The value is cut to 16 bits, so 65540 becomes 4. The cast also gives both arguments of _set the
// same type, which its template needs.
HRESULT CDPanel::put_HorizontalPadding(UINT value) noexcept { return _set(m_layout.hPadding, std::uint16_t(value & 0xFFFFu)); }
HRESULT CDPanel::get_VerticalAlign(tagEVerticalAlign* out) noexcept { return s_value(out, m_layout.vAlign); }
HRESULT CDPanel::put_VerticalAlign(tagEVerticalAlign value) noexcept { return _set(m_layout.vAlign, value); }
HRESULT CDPanel::get_VerticalPadding(UINT* out) noexcept { return s_value(out, UINT(m_layout.vPadding)); }
HRESULT CDPanel::put_VerticalPadding(UINT value) noexcept { return _set(m_layout.vPadding, std::uint16_t(value & 0xFFFFu)); }
HRESULT CDPanel::get_PanelStyle(tagEPanelStyle* out) noexcept { return s_value(out, m_layout.style); }
HRESULT CDPanel::put_PanelStyle(tagEPanelStyle value) noexcept
{
    // A negative or unchanged style is ignored and still reports success. This setter does not go
    // through _set because the frame must be shown or hidden before the layout runs.
    if (LONG(value) < 0 || value == m_layout.style)
        return S_OK;
    m_layout.style = value;
    return KvComCall([&]() -> HRESULT {
        _showGroup();
        return Pack(VARIANT_TRUE);
    });
}
HRESULT CDPanel::get_VerticalSpacing(LONG* out) noexcept { return s_value(out, m_layout.vSpacing); }
HRESULT CDPanel::put_VerticalSpacing(LONG value) noexcept { return value < 0 ? S_OK : _set(m_layout.vSpacing, value); }
HRESULT CDPanel::get_HorizontalSpacing(LONG* out) noexcept { return s_value(out, m_layout.hSpacing); }
HRESULT CDPanel::put_HorizontalSpacing(LONG value) noexcept { return value < 0 ? S_OK : _set(m_layout.hSpacing, value); }
HRESULT CDPanel::get_ControlFlow(tagEControlFlow* out) noexcept { return s_value(out, m_layout.flow); }
HRESULT CDPanel::put_ControlFlow(tagEControlFlow value) noexcept { return _set(m_layout.flow, value); }
HRESULT CDPanel::DisableZOrder(VARIANT_BOOL newVal) noexcept
{
    // A true newVal clears the flag, and each later _layout then raises this panel above its
    // sibling windows. Nothing moves until that next layout.
    m_keepZOrder = newVal == 0;
    return S_OK;
}
