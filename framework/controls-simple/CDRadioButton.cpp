// CDRadioButton: see CDRadioButton.h.
#include "CDRadioButton.h"

#include "CRadioWindow.h"
#include "SimpleControlSupport.h"

namespace {

// Shows a radio button whose checked state lives in the widget, and keeps its group exclusive by
// talking to the sibling controls. A click arrives in OnCommand and a script's change in
// put_Checked; both use _clearGroup, which walks the parent's children, unchecks those with the
// same group name and fires their handlers. The button then fires its own OnStateChanged. Before
// Create and after CleanUp there is no widget, and these paths do nothing.
constexpr std::uint32_t kRadioButton = 0x4;  // BS_RADIOBUTTON
constexpr std::uint32_t kMultiline = 0x2000; // BS_MULTILINE

// Folds case so that "Size" and "SIZE" name one group. A null name becomes an empty string, so
// buttons without a group name form a group together.
QString lowered(const CComBSTR& name)
{
    return name ? toQString(KvBstrToUtf8(name)).toCaseFolded() : QString();
}

} // namespace

CDRadioButton::CDRadioButton() { m_type = CComBSTR(u"RadioButton"); }

// Drops the window while the other members still exist; left to member order, m_onStateChanged
// would be destroyed before it.
CDRadioButton::~CDRadioButton() { m_button.reset(); }

CRadioWindow* CDRadioButton::_radio() const { return m_button ? m_button->as<CRadioWindow>() : nullptr; }

std::string CDRadioButton::_windowText() const { return _radio() ? fromQString(_radio()->text()) : std::string(); }

void CDRadioButton::_setWindowText(const std::string& text)
{
    if (CRadioWindow* radio = _radio())
        radio->setText(toQString(text));
}

HRESULT CDRadioButton::Create(IDispatch* descriptor, IDControl* parent, int, VARIANT_BOOL* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CreateCommonStep(result);
        const XmlNode element = KvDescriptorNode(descriptor);
        bool checked = false;
        if (element) {
            if (!ReadDescriptor(element))
                return S_FALSE;
            GetBoolAttribute(element, "Checked", checked, false);
            GetStringAttribute(element, "GroupName", m_groupName, "", true);
        }
        ReadAutoSize(m_autoWidth, m_autoHeight, {.onlyIntegralSides = false, .dockedSidesFollowTheParent = true});

        m_parent = parent;
        auto* radio = new CRadioWindow(toQString(KvBstrToUtf8(m_text)), KvSimple::parentWindowOf(parent));
        m_button = std::make_unique<CSimpleWindow>("Button", kMultiline | kRadioButton, radio);
        KvSimple::applyCommonBits(radio, m_left, m_top, PackWidth(), PackHeight(), m_visibleAttr, m_enabledAttr, true,
                                  m_tabStopAttr);
        // Set on the widget rather than through put_Checked, so creation neither clears the group
        // nor fires OnStateChanged from here.
        radio->setChecked(checked);
        ApplyMessageFont(radio);
        m_window = radio;
        if (result)
            *result = VARIANT_TRUE;
        return S_OK;
    });
}

HRESULT CDRadioButton::get_width(int* out) noexcept
{
    return KvComCall([&]() -> HRESULT {
        // Measures on request, from the caption the widget holds now, before the base answers.
        KvSimple::sizeOptionWidth(_radio(), toQString(_windowText()), m_autoWidth, m_width);
        return IDControlImpl::get_width(out);
    });
}

HRESULT CDRadioButton::get_height(int* out) noexcept
{
    return KvComCall([&]() -> HRESULT {
        KvSimple::sizeOptionHeight(_radio(), toQString(_windowText()), m_autoWidth, m_autoHeight, m_width, m_height);
        return IDControlImpl::get_height(out);
    });
}

HRESULT CDRadioButton::put_text(BSTR value) noexcept
{
    const HRESULT hr = IDControlImpl::put_text(value);
    KvSimple::refitToText(this, m_autoWidth, m_autoHeight, m_parent);
    return hr;
}

HRESULT CDRadioButton::BindEvents(IDispatch* descriptor) noexcept
{
    return KvComCall([&]() -> HRESULT {
        BindScriptHandler(KvDescriptorNode(descriptor), "OnStateChanged", m_onStateChanged);
        return S_OK;
    });
}

HRESULT CDRadioButton::CleanUp() noexcept
{
    m_button.reset();
    const HRESULT hr = IDControlImpl::CleanUp();
    m_parent = nullptr; // not counted: the parent may go once it is cleaned up
    return hr;
}

// Does nothing without a widget, a parent widget or a parent control, so it is harmless after
// CleanUp, which clears m_parent.
void CDRadioButton::_clearGroup()
{
    CRadioWindow* radio = _radio();
    if (!radio || !radio->parentWidget() || !m_parent)
        return;
    CComPtr<IDispatch> childrenDispatch;
    CComPtr<IControlItems> children;
    if (m_parent->get_children(&childrenDispatch) != S_OK || !childrenDispatch ||
        FAILED(childrenDispatch->QueryInterface(IID_IControlItems, reinterpret_cast<void**>(&children.p))))
        return;
    const QString group = lowered(m_groupName);
    LONG count = 0;
    children->GetCount(&count);
    for (LONG i = 0; i < count; ++i) {
        CComVariant item;
        if (children->GetItem(i, &item) != S_OK || item.vt != VT_DISPATCH || !item.pdispVal)
            continue;
        CComPtr<IDRadioButton> sibling;
        // The COM map hands out this same pointer for IDRadioButton, so comparing pointers is
        // enough to leave this button out.
        if (FAILED(item.pdispVal->QueryInterface(IID_IDRadioButton, reinterpret_cast<void**>(&sibling.p))) ||
            !sibling || sibling.p == static_cast<IDRadioButton*>(this))
            continue;
        CComBSTR name;
        sibling->get_GroupName(&name);
        if (lowered(name) != group)
            continue;
        VARIANT_BOOL wasChecked = VARIANT_FALSE;
        // Must be read before the widget is unchecked below, since the state is kept there.
        sibling->get_Checked(&wasChecked);
        LONG_PTR handle = 0;
        sibling->get_element(&handle);
        // Unchecks through the widget and not through put_Checked, which would fire OnStateChanged
        // even on siblings that were not checked. The handler runs after this, so it already sees
        // its button unchecked.
        if (auto* other = qobject_cast<QAbstractButton*>(CHandleTable::instance().window(std::uint32_t(handle))))
            other->setChecked(false);
        if (wasChecked)
            sibling->OnStateChanged();
    }
}

HRESULT CDRadioButton::OnCommand(UINT code, VARIANT_BOOL* pbHandled) noexcept
{
    if (!pbHandled)
        return E_POINTER;
    *pbHandled = VARIANT_FALSE;
    return KvComCall([&]() -> HRESULT {
        CRadioWindow* radio = _radio();
        if (!radio || code != 0)
            return S_OK;
        // A click on a checked button fires no event of its own. If A is checked and B is clicked,
        // B is checked first, then A is unchecked and fires, then B fires.
        const bool wasChecked = radio->isChecked();
        radio->setChecked(true);
        _clearGroup();
        if (!wasChecked)
            OnStateChanged();
        return S_OK;
    });
}

HRESULT CDRadioButton::OnStateChanged() noexcept { return FireScriptEvent(m_onStateChanged, {}); }

HRESULT CDRadioButton::get_Checked(VARIANT_BOOL* out) noexcept { return s_bool(out, _radio() && _radio()->isChecked()); }

HRESULT CDRadioButton::put_Checked(VARIANT_BOOL value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CRadioWindow* radio = _radio();
        if (!radio)
            return S_OK;
        // The group is cleared before this button changes, so the siblings' handlers still see its
        // old state, unlike after a click. The event below fires even when the value is unchanged.
        if (value == VARIANT_TRUE)
            _clearGroup();
        radio->setChecked(value != 0);
        OnStateChanged();
        return S_OK;
    });
}

HRESULT CDRadioButton::get_GroupName(BSTR* out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = m_groupName.Copy();
    // A null name is a valid answer; only a failed copy of a real name is an error.
    return (*out || !m_groupName) ? S_OK : E_OUTOFMEMORY;
}

HRESULT CDRadioButton::put_GroupName(BSTR value) noexcept
{
    // Copied first, so that a failed allocation leaves the old name in place. Joining another
    // group unchecks nobody until a button is next checked.
    CComBSTR copy(value);
    if (value && !copy)
        return E_OUTOFMEMORY;
    m_groupName.Attach(copy.Detach());
    return S_OK;
}

HRESULT CDRadioButton::SetOnStateChanged(IDispatch* handler) noexcept
{
    return SetScriptHandler(m_onStateChanged, handler);
}
