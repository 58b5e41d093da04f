// CDPanel: see CDPanel.h. Child positions are set with the children's SetRect;
// nothing moves on screen until each child's own Pack. Divisions round toward zero.
#include "CDPanel.h"

#include <QGroupBox>
#include <QWidget>

#include <algorithm>
#include <cctype>

namespace {

struct Rc {
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct Child {
    CComPtr<IDControl> control;
    tagEDockStyle dock = DockNone;
    int left = -1, top = -1, right = -1, bottom = -1, w = -1, h = -1;
};

Child s_read(IDControl* control)
{
    Child c;
    c.control = control;
    control->get_dock(&c.dock);
    control->get_left(&c.left);
    control->get_top(&c.top);
    control->get_right(&c.right);
    control->get_bottom(&c.bottom);
    control->get_width(&c.w);
    control->get_height(&c.h);
    return c;
}

void s_refresh(Child& c)
{
    const CComPtr<IDControl> control = c.control;
    c = s_read(control);
}

CString s_lowerText(CString word)
{
    word.MakeLower();
    return word;
}

} // namespace

void KvParseHorizontalAlign(CString word, tagEHorizontalAlign& value)
{
    word = s_lowerText(word);
    if (word == "right")
        value = HorzAlignRight;
    else if (word == "left")
        value = HorzAlignLeft;
    else if (word == "center" || word == "centre")
        value = HorzAlignCenter;
}

void KvParseVerticalAlign(CString word, tagEVerticalAlign& value)
{
    word = s_lowerText(word);
    if (word == "top")
        value = VertAlignTop;
    else if (word == "bottom")
        value = VertAlignBottom;
    else if (word == "center" || word == "centre")
        value = VertAlignCenter;
}

void KvParseControlFlow(CString word, tagEControlFlow& value)
{
    word = s_lowerText(word);
    if (word == "vertical")
        value = ControlFlowVertical;
    else if (word == "horizontal")
        value = ControlFlowHorizontal;
}

void KvParsePanelStyle(CString word, tagEPanelStyle& value)
{
    if (s_lowerText(word) == "group")
        value = PanelGroup;
}

void KvParsePadding(CString text, std::uint16_t& value)
{
    std::string s(text.GetString());
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front()))
        s.erase(s.begin());
    while (!s.empty() && blank(s.back()))
        s.pop_back();
    if (s.empty() || s.size() > 9 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return;
    value = std::uint16_t(std::stoul(s) & 0xFFFFu);
}

CDPanel::CDPanel() { m_type = CComBSTR(u"panel"); }

CDPanel::~CDPanel()
{
    delete m_panel.data(); // its group frame goes with it
}

template <class V>
HRESULT CDPanel::_set(V& field, V value)
{
    if (field == value)
        return S_OK;
    field = value;
    return Pack(VARIANT_TRUE);
}

void CDPanel::_readLayoutAttributes(const XmlNode& element)
{
    CComBSTR text;
    GetStringAttribute(element, "HorizontalAlign", text, "left", true);
    KvParseHorizontalAlign(KvBstrToUtf8(text), m_hAlign);
    GetStringAttribute(element, "HorizontalPadding", text, "5", true);
    KvParsePadding(KvBstrToUtf8(text), m_hPadding);
    GetStringAttribute(element, "VerticalAlign", text, "top", true);
    KvParseVerticalAlign(KvBstrToUtf8(text), m_vAlign);
    GetStringAttribute(element, "VerticalPadding", text, "5", true);
    KvParsePadding(KvBstrToUtf8(text), m_vPadding);
    GetStringAttribute(element, "PanelStyle", text, "simple", true);
    KvParsePanelStyle(KvBstrToUtf8(text), m_style);
    GetStringAttribute(element, "ControlFlow", text, "horizontal", true);
    KvParseControlFlow(KvBstrToUtf8(text), m_flow);
    if (GetStringAttribute(element, "Padding", text, "5", true)) {
        KvParsePadding(KvBstrToUtf8(text), m_hPadding);
        KvParsePadding(KvBstrToUtf8(text), m_vPadding);
    }
    int number = 5;
    GetIntAttribute(element, "VerticalSpacing", number, 5);
    m_vSpacing = number;
    GetIntAttribute(element, "HorizontalSpacing", number, 5);
    m_hSpacing = number;
    if (GetIntAttribute(element, "Spacing", number, 5)) {
        m_vSpacing = number;
        m_hSpacing = number;
    }
    GetIntAttribute(element, "__4Tab", m_tabPage, -1);
    m_keepZOrder = m_tabPage == -1;
}

void CDPanel::_showGroup()
{
    if (!m_group)
        return;
    if (m_style == PanelGroup) {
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
        m_flow = ControlFlowHorizontal;
        m_tabPage = -1;
        const XmlNode element = KvDescriptorNode(descriptor);
        if (element) {
            ReadDescriptor(element);
            _readLayoutAttributes(element);
        }
        QWidget* parentWindow = nullptr;
        if (parent) {
            m_parent = parent;
            LONG_PTR handle = 0;
            parent->get_element(&handle);
            parentWindow = CHandleTable::instance().window(std::uint32_t(handle));
            CComBSTR parentType;
            parent->get_type(&parentType);
            if (KvBstrView(parentType) == u"TabCtrl")
                m_tabPage = 1;
        }
        m_panel = new QWidget(parentWindow);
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
        m_text = value;
        if (m_style == PanelGroup && m_group)
            m_group->setTitle(toQString(KvBstrToUtf8(value)));
        return IDControlImpl<IDPanel>::put_text(value);
    });
}

HRESULT CDPanel::AddControl(IDControl* child) noexcept
{
    const HRESULT hr = IDControlImpl<IDPanel>::AddControl(child);
    if (FAILED(hr))
        return hr;
    Pack(VARIANT_FALSE);
    return Pack(VARIANT_TRUE);
}

HRESULT CDPanel::Pack(VARIANT_BOOL bResize) noexcept
{
    return KvComCall([&]() -> HRESULT { return bResize ? _layout(bResize) : _measure(bResize); });
}

HRESULT CDPanel::_layout(VARIANT_BOOL bResize)
{
    if (!m_panel)
        return S_OK;
    const int hp = m_hPadding, vp = m_vPadding, hs = int(m_hSpacing), vs = int(m_vSpacing);
    m_panel->setGeometry(std::max(m_left, 0), std::max(m_top, 0), std::max(PackWidth(), 0), std::max(PackHeight(), 0));
    if (!m_keepZOrder)
        m_panel->raise();
    Rc rc{0, 0, m_panel->width(), m_panel->height()};
    if (m_style == PanelGroup && m_group) {
        const int gx = rc.left + hp, gy = rc.top;
        const int gw = rc.right - rc.left - 2 * hp, gh = rc.bottom - rc.top - vp;
        m_group->setGeometry(gx, gy, std::max(gw, 0), std::max(gh, 0));
        rc = Rc{gx + 5, gy + 15, gx + gw - 5, gy + gh - 5};
    }
    rc.left += hp;
    rc.right -= hp;
    rc.top += vp;
    rc.bottom -= vp;

    std::vector<Child> children;
    for (const CComPtr<IDControl>& control : m_children)
        children.push_back(s_read(control));

    // docking, first pass
    for (Child& c : children) {
        switch (c.dock) {
        case DockTop:
            c.control->SetRect(rc.left, rc.top, rc.right, rc.top + c.h);
            rc.top += c.h + vs;
            break;
        case DockBottom:
            rc.bottom -= vs + c.h;
            c.control->SetRect(rc.left, rc.top, rc.right, rc.top + c.h);
            break;
        case DockLeft:
            c.control->SetRect(rc.left, rc.top, rc.left + c.w, rc.bottom);
            rc.left += c.w + hs;
            break;
        case DockRight:
            rc.right -= hs + c.w;
            c.control->SetRect(rc.left, rc.top, rc.left + c.w, rc.bottom);
            break;
        default:
            break;
        }
        s_refresh(c);
    }
    // second pass: bottom-docked children stack downwards, right-docked rightwards
    int y = rc.bottom, x = rc.right;
    for (Child& c : children) {
        if (c.dock == DockBottom) {
            c.control->SetRect(c.left, y + vs, c.right, y + vs + c.h);
            y += vs + c.h;
        } else if (c.dock == DockRight) {
            x += hs + c.w;
            c.control->SetRect(x - c.w, c.top, x, c.bottom);
        }
        s_refresh(c);
    }
    for (Child& c : children)
        if (c.dock == DockFill)
            c.control->SetRect(rc.left, rc.top, rc.right, rc.bottom);

    std::vector<Child*> flow;
    for (Child& c : children)
        if (c.dock == DockNone)
            flow.push_back(&c);
    const auto leftOr = [&](Child& c) {
        s_refresh(c);
        return c.left >= 0 ? c.left : rc.left;
    };
    if (m_flow == ControlFlowVertical) {
        if (m_vAlign == VertAlignTop) {
            for (Child* c : flow) {
                const int cx = leftOr(*c);
                c->control->SetRect(cx, rc.top, cx + c->w, rc.top + c->h);
                rc.top += vs + c->h;
            }
        } else if (m_vAlign == VertAlignCenter) {
            int sum = 0;
            for (Child* c : flow)
                sum += vs + c->h;
            if (sum != 0)
                rc.top += (rc.bottom + vs - sum - rc.top) / 2;
            for (Child* c : flow) {
                s_refresh(*c);
                if (c->left < 0)
                    c->control->SetRect(rc.left, rc.top, c->w == -1 ? rc.right : rc.left + c->w, rc.top + c->h);
                else
                    c->control->SetRect(c->left, rc.top, c->left + c->w, rc.top + c->h);
                rc.top += vs + c->h;
            }
        } else if (m_vAlign == VertAlignBottom) {
            for (auto it = flow.rbegin(); it != flow.rend(); ++it) {
                Child* c = *it;
                const int cx = leftOr(*c);
                c->control->SetRect(cx, rc.bottom - c->h, cx + c->w, rc.bottom);
                rc.bottom -= vs + c->h;
            }
        }
        const int half = (rc.right - rc.left) / 2;
        for (Child* c : flow) {
            s_refresh(*c);
            if (m_hAlign == HorzAlignLeft)
                c->control->SetRect(rc.left, c->top, rc.left + c->w, c->bottom);
            else if (m_hAlign == HorzAlignCenter)
                c->control->SetRect(rc.left + half - c->w / 2, c->top, rc.left + half + c->w / 2, c->bottom);
            else if (m_hAlign == HorzAlignRight)
                c->control->SetRect(rc.right - c->w, c->top, rc.right, c->bottom);
        }
    } else {
        if (m_hAlign == HorzAlignLeft) {
            for (Child* c : flow) {
                c->control->SetRect(rc.left, rc.top, rc.left + c->w, rc.top + c->h);
                rc.left += hs + c->w;
            }
        } else if (m_hAlign == HorzAlignCenter) {
            int sum = 0;
            for (Child* c : flow)
                sum += hs + c->w;
            if (sum != 0)
                rc.left += (rc.right + hs - sum - rc.left) / 2;
            for (Child* c : flow) {
                const int h = c->h == -1 ? rc.bottom - rc.top : c->h;
                c->control->SetRect(rc.left, rc.top, rc.left + c->w, rc.top + h);
                rc.left += hs + c->w;
            }
        } else if (m_hAlign == HorzAlignRight) {
            for (auto it = flow.rbegin(); it != flow.rend(); ++it) {
                Child* c = *it;
                c->control->SetRect(rc.right - c->w, rc.top, rc.right, rc.top + c->h);
                rc.right -= hs + c->w;
            }
        }
        for (auto it = flow.rbegin(); it != flow.rend(); ++it) {
            Child* c = *it;
            const int cx = leftOr(*c);
            if (m_vAlign == VertAlignTop) {
                c->control->SetRect(cx, rc.top, cx + c->w, rc.top + c->h);
            } else if (m_vAlign == VertAlignCenter) {
                const int d = (rc.bottom - rc.top) / 2 - c->h / 2;
                c->control->SetRect(cx, rc.top + d, cx + c->w, rc.top + d + c->h);
            } else if (m_vAlign == VertAlignBottom) {
                c->control->SetRect(cx, rc.bottom - c->h, cx + c->w, rc.bottom);
            }
            rc.left += hs + c->w;
        }
    }
    for (const CComPtr<IDControl>& control : m_children)
        control->Pack(bResize);
    return S_OK;
}

void CDPanel::_measureFrom(std::size_t first, Extent& e)
{
    const int hs = int(m_hSpacing), vs = int(m_vSpacing);
    const bool horizontal = m_flow == ControlFlowHorizontal;
    for (std::size_t i = first; i < m_children.size(); ++i) {
        tagEDockStyle dock = DockNone;
        m_children[i]->get_dock(&dock);
        InheritDockedSize(m_children[i], dock);
        const Child c = s_read(m_children[i]);
        switch (c.dock) {
        case DockTop:
        case DockBottom: {
            if (c.h != -1)
                e.h += vs + c.h;
            if (c.w != -1 && c.w > e.w)
                e.w = hs + c.w;
            Extent rest;
            _measureFrom(i + 1, rest);
            e.h += std::max(rest.y - vs - c.bottom, rest.h);
            e.w = std::max({e.w, rest.w, rest.x - hs});
            return;
        }
        case DockLeft:
        case DockRight: {
            if (c.w != -1)
                e.w += hs + c.w;
            if (c.h != -1 && c.h > e.h)
                e.h = vs + c.h;
            Extent rest;
            _measureFrom(i + 1, rest);
            e.w += std::max(rest.x - hs - c.right, rest.w);
            e.h = std::max({e.h, rest.h, rest.y - vs});
            return;
        }
        case DockFill:
            e.h = std::max(e.h, c.h + vs);
            e.w = std::max(e.w, c.w + hs);
            break;
        default:
            if (c.right > 0)
                e.x = horizontal ? hs + c.right : std::max(e.x, hs + c.right);
            if (c.bottom > 0)
                e.y = horizontal ? std::max(e.y, vs + c.bottom) : vs + c.bottom;
            if (c.w != -1)
                e.w = horizontal ? e.w + hs + c.w : std::max(e.w, hs + c.w);
            if (c.h != -1)
                e.h = horizontal ? std::max(e.h, vs + c.h) : e.h + vs + c.h;
            break;
        }
    }
}

HRESULT CDPanel::_measure(VARIANT_BOOL bResize)
{
    for (const CComPtr<IDControl>& control : m_children)
        control->Pack(bResize);
    Extent e;
    _measureFrom(0, e);
    const int g = m_style == PanelGroup ? 1 : 0;
    const int hp = m_hPadding, vp = m_vPadding, hs = int(m_hSpacing), vs = int(m_vSpacing);
    const int needWidth = std::max(e.x - hs - 10 * g, e.w + 2 * hp - hs) + 20 * g;
    const int needHeight = std::max(e.y - vs - 15 * g, e.h + 2 * vp - vs) + 23 * g;
    m_width = std::max(m_width, needWidth);
    m_height = std::max(m_height, needHeight);
    return S_OK;
}

// ---- IDPanel

HRESULT CDPanel::get_HorizontalAlign(tagEHorizontalAlign* out) noexcept { return s_value(out, m_hAlign); }
HRESULT CDPanel::put_HorizontalAlign(tagEHorizontalAlign value) noexcept { return _set(m_hAlign, value); }
HRESULT CDPanel::get_HorizontalPadding(UINT* out) noexcept { return s_value(out, UINT(m_hPadding)); }
HRESULT CDPanel::put_HorizontalPadding(UINT value) noexcept { return _set(m_hPadding, std::uint16_t(value & 0xFFFFu)); }
HRESULT CDPanel::get_VerticalAlign(tagEVerticalAlign* out) noexcept { return s_value(out, m_vAlign); }
HRESULT CDPanel::put_VerticalAlign(tagEVerticalAlign value) noexcept { return _set(m_vAlign, value); }
HRESULT CDPanel::get_VerticalPadding(UINT* out) noexcept { return s_value(out, UINT(m_vPadding)); }
HRESULT CDPanel::put_VerticalPadding(UINT value) noexcept { return _set(m_vPadding, std::uint16_t(value & 0xFFFFu)); }
HRESULT CDPanel::get_PanelStyle(tagEPanelStyle* out) noexcept { return s_value(out, m_style); }
HRESULT CDPanel::put_PanelStyle(tagEPanelStyle value) noexcept
{
    if (LONG(value) < 0 || value == m_style)
        return S_OK;
    m_style = value;
    return KvComCall([&]() -> HRESULT {
        _showGroup();
        return Pack(VARIANT_TRUE);
    });
}
HRESULT CDPanel::get_VerticalSpacing(LONG* out) noexcept { return s_value(out, m_vSpacing); }
HRESULT CDPanel::put_VerticalSpacing(LONG value) noexcept { return value < 0 ? S_OK : _set(m_vSpacing, value); }
HRESULT CDPanel::get_HorizontalSpacing(LONG* out) noexcept { return s_value(out, m_hSpacing); }
HRESULT CDPanel::put_HorizontalSpacing(LONG value) noexcept { return value < 0 ? S_OK : _set(m_hSpacing, value); }
HRESULT CDPanel::get_ControlFlow(tagEControlFlow* out) noexcept { return s_value(out, m_flow); }
HRESULT CDPanel::put_ControlFlow(tagEControlFlow value) noexcept { return _set(m_flow, value); }
HRESULT CDPanel::DisableZOrder(VARIANT_BOOL newVal) noexcept
{
    m_keepZOrder = newVal == 0;
    return S_OK;
}
