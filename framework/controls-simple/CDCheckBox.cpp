// CDCheckBox: see CDCheckBox.h.
#include "CDCheckBox.h"

#include "CCheckWindow.h"
#include "SimpleControlSupport.h"

namespace {

// Both types have the bit 0x2 set, so a test for a three-state box has to compare all the bits of
// kAuto3State, not look for any of them.
constexpr std::uint32_t kAutoCheckBox = 0x3; // BS_AUTOCHECKBOX
constexpr std::uint32_t kAuto3State = 0x6;   // BS_AUTO3STATE
constexpr std::uint32_t kTypeMask = 0xF;
constexpr std::uint32_t kMultiline = 0x2000; // BS_MULTILINE

} // namespace

CDCheckBox::CDCheckBox() { m_type = CComBSTR(u"CheckBox"); }

CDCheckBox::~CDCheckBox() { m_button.reset(); }

// Null before Create and after CleanUp; the methods below rely on that to do nothing or to answer
// false.
CCheckWindow* CDCheckBox::_box() const { return m_button ? m_button->as<CCheckWindow>() : nullptr; }

std::string CDCheckBox::_windowText() const { return _box() ? fromQString(_box()->text()) : std::string(); }

void CDCheckBox::_setWindowText(const std::string& text)
{
    if (CCheckWindow* box = _box())
        box->setText(toQString(text));
}

HRESULT CDCheckBox::Create(IDispatch* descriptor, IDControl* parent, int, VARIANT_BOOL* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CreateCommonStep(result);
        const XmlNode element = KvDescriptorNode(descriptor);
        bool checked = false, advanced = false;
        if (element) {
            if (!ReadDescriptor(element))
                return S_FALSE;
            GetBoolAttribute(element, "Checked", checked, false);
            GetBoolAttribute(element, "AdvancedState", advanced, false);
        }
        ReadAutoSize(m_autoWidth, m_autoHeight, {.onlyIntegralSides = true, .dockedSidesFollowTheParent = true});

        m_parent = parent;
        // The placeholder goes to the widget alone and m_text stays empty. Since _windowText reads
        // the widget, the size is measured from the placeholder too.
        const QString caption = m_text.Length() ? toQString(KvBstrToUtf8(m_text)) : QStringLiteral("[NO TEXT]");
        auto* box = new CCheckWindow(caption, KvSimple::parentWindowOf(parent));
        // The three-state choice is kept twice: Qt's flag steers nextCheckState, the style word
        // below answers get_AdvancedState. They have to be set together, as put_AdvancedState also
        // does.
        box->setTristate(advanced);
        m_button = std::make_unique<CSimpleWindow>("Button", kMultiline | (advanced ? kAuto3State : kAutoCheckBox), box);
        KvSimple::applyCommonBits(box, m_left, m_top, PackWidth(), PackHeight(), m_visibleAttr, m_enabledAttr, true,
                                  m_tabStopAttr);
        // Sets the first state without a script event: OnStateChanged is called only from
        // OnCommand, put_Checked and put_Indeterminate, and the handler is not bound until further
        // down.
        box->setCheckState(checked ? 1 : 0);
        ApplyMessageFont(box);
        m_window = box;
        // Unlike the push button, the check box binds its handler as part of Create.
        BindEvents(descriptor);
        if (result)
            *result = VARIANT_TRUE;
        return S_OK;
    });
}

HRESULT CDCheckBox::get_width(int* out) noexcept
{
    return KvComCall([&]() -> HRESULT {
        // The helper is given m_width to work on, and the base then reports it. The text comes
        // from the widget, so the placeholder counts as well.
        KvSimple::sizeOptionWidth(_box(), toQString(_windowText()), m_autoWidth, m_width);
        return IDControlImpl::get_width(out);
    });
}

HRESULT CDCheckBox::get_height(int* out) noexcept
{
    return KvComCall([&]() -> HRESULT {
        KvSimple::sizeOptionHeight(_box(), toQString(_windowText()), m_autoWidth, m_autoHeight, m_width, m_height);
        return IDControlImpl::get_height(out);
    });
}

HRESULT CDCheckBox::put_text(BSTR value) noexcept
{
    const HRESULT hr = IDControlImpl::put_text(value);
    // Runs after the base has taken the new text, so that the size follows the new caption and not
    // the old one.
    KvSimple::refitToText(this, m_autoWidth, m_autoHeight, m_parent);
    if (m_window)
        m_window->update();
    return hr;
}

HRESULT CDCheckBox::BindEvents(IDispatch* descriptor) noexcept
{
    return KvComCall([&]() -> HRESULT {
        BindScriptHandler(KvDescriptorNode(descriptor), "OnStateChanged", m_onStateChanged);
        return S_OK;
    });
}

HRESULT CDCheckBox::CleanUp() noexcept
{
    // From here on _box() is null, so a late click is left unhandled and the state reads as false.
    m_button.reset();
    const HRESULT hr = IDControlImpl::CleanUp();
    m_parent = nullptr; // not counted: the parent may go once it is cleaned up
    return hr;
}

HRESULT CDCheckBox::OnCommand(UINT code, VARIANT_BOOL* pbHandled) noexcept
{
    if (!pbHandled)
        return E_POINTER;
    *pbHandled = VARIANT_FALSE;
    // Qt advances the state before it reports the click, so a handler that reads Checked or
    // Indeterminate here sees the new state.
    if (_box() && code == 0) {
        OnStateChanged();
        *pbHandled = VARIANT_TRUE;
    }
    return S_OK;
}

HRESULT CDCheckBox::OnStateChanged() noexcept { return FireScriptEvent(m_onStateChanged, {}); }

// An indeterminate box is not checked: state 2 gives false here and true from get_Indeterminate.
HRESULT CDCheckBox::get_Checked(VARIANT_BOOL* out) noexcept { return s_bool(out, _box() && _box()->checkState() == 1); }

HRESULT CDCheckBox::put_Checked(VARIANT_BOOL value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (CCheckWindow* box = _box()) {
            // Only VARIANT_TRUE, which is -1, checks the box; a plain 1 counts as false. An
            // indeterminate box loses that state either way.
            box->setCheckState(value == VARIANT_TRUE ? 1 : 0);
            OnStateChanged();
        }
        return S_OK;
    });
}

HRESULT CDCheckBox::get_Indeterminate(VARIANT_BOOL* out) noexcept
{
    return s_bool(out, _box() && _box()->checkState() == 2);
}

HRESULT CDCheckBox::put_Indeterminate(VARIANT_BOOL value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (CCheckWindow* box = _box()) {
            if (value == VARIANT_TRUE)
                box->setCheckState(2);
            else if (box->checkState() == 2)
                box->setCheckState(0);
            // Fired without comparing states: putting false on a checked box leaves it at 1 and
            // still calls the handler.
            OnStateChanged();
        }
        return S_OK;
    });
}

HRESULT CDCheckBox::get_AdvancedState(VARIANT_BOOL* out) noexcept
{
    // A two-state style of 0x2003 masked with 0x6 leaves 0x2 and gives false; a three-state style
    // of 0x2006 leaves 0x6 and gives true.
    return s_bool(out, m_button && (m_button->style() & kAuto3State) == kAuto3State);
}

HRESULT CDCheckBox::put_AdvancedState(VARIANT_BOOL value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CCheckWindow* box = _box();
        if (!box)
            return S_OK;
        const bool advanced = value == VARIANT_TRUE;
        // The old type has to be cleared first: 0x2006 becomes 0x2000 and then 0x2003. ORing 0x3
        // onto 0x6 would give 0x7, which get_AdvancedState would still take for three-state.
        m_button->setStyle((m_button->style() & ~kTypeMask) | (advanced ? kAuto3State : kAutoCheckBox));
        // Turning the third state off does not touch the current one: an indeterminate box stays
        // so until the next click, which takes it from 2 to 0.
        box->setTristate(advanced);
        return S_OK;
    });
}

HRESULT CDCheckBox::SetOnStateChanged(IDispatch* handler) noexcept
{
    return SetScriptHandler(m_onStateChanged, handler);
}
