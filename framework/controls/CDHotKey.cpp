// CDHotKey: see CDHotKey.h.
#include "CDHotKey.h"

#include <framework/controls-simple/SimpleControlSupport.h>

#include <QFontMetrics>

#include <algorithm>

namespace {

// Puts a key-capturing line edit behind the script interface of a dialog control. Each text change
// in the box runs through OnCommand with the change code to OnTextChanged and so to the script's
// handler. The combination is kept in the box alone: the getters read it there, and SetHotKey,
// SetInitState and LockModifiers write to it. Without a box, before Create or after CleanUp, the
// getters answer false or 0 and the setters do nothing.
constexpr UINT kChangeCode = 0x300;           // EN_CHANGE
constexpr std::uint32_t kAutoHScroll = 0x80;  // ES_AUTOHSCROLL

// Only VARIANT_TRUE, which is -1, sets a flag; a plain 1 counts as not pressed. Ctrl and Shift
// true give kCtrl | kShift.
BYTE s_modifiers(VARIANT_BOOL ctrl, VARIANT_BOOL alt, VARIANT_BOOL shift, VARIANT_BOOL win)
{
    return BYTE((ctrl == VARIANT_TRUE ? CEditHotKeyControl::kCtrl : 0) |
                (alt == VARIANT_TRUE ? CEditHotKeyControl::kAlt : 0) |
                (shift == VARIANT_TRUE ? CEditHotKeyControl::kShift : 0) |
                (win == VARIANT_TRUE ? CEditHotKeyControl::kWin : 0));
}

} // namespace

CDHotKey::CDHotKey() { m_type = CComBSTR(u"HotKey"); }

// Members are destroyed in reverse order of declaration, which would take m_onTextChanged before
// the box whose signal leads to it. The reset removes the box while the handler still exists.
CDHotKey::~CDHotKey() { m_edit.reset(); }

CEditHotKeyControl* CDHotKey::edit() const { return m_edit ? m_edit->as<CEditHotKeyControl>() : nullptr; }

std::string CDHotKey::_windowText() const
{
    CEditHotKeyControl* box = edit();
    return box ? fromQString(box->text()) : std::string();
}

void CDHotKey::_setWindowText(const std::string& text)
{
    if (CEditHotKeyControl* box = edit())
        box->setText(toQString(text));
}

HRESULT CDHotKey::Create(IDispatch* descriptor, IDControl* parent, int, VARIANT_BOOL* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CreateCommonStep(result);
        const XmlNode element = KvDescriptorNode(descriptor);
        if (element)
            ReadDescriptor(element);
        ReadAutoSize(m_autoWidth, m_autoHeight, {.onlyIntegralSides = false, .dockedSidesFollowTheParent = false});
        m_parent = parent;
        auto* box = new CEditHotKeyControl(KvSimple::parentWindowOf(parent));
        m_edit = std::make_unique<CSimpleWindow>("edit", kAutoHScroll, box);
        // The box is sender and context at once, so the connection ends with it.
        QObject::connect(box, &QLineEdit::textChanged, box, [this] {
            VARIANT_BOOL handled = VARIANT_FALSE;
            OnCommand(kChangeCode, &handled);
        });
        ApplyMessageFont(box);
        // Called for what they store: automatic sides put their values in m_width and m_height
        // before the box is placed. The font has to be set by then, because get_height measures
        // it.
        int width = 0, height = 0;
        get_width(&width);
        get_height(&height);
        KvSimple::applyCommonBits(box, m_left, m_top, PackWidth(), PackHeight(), m_visibleAttr, m_enabledAttr, true,
                                  m_tabStopAttr);
        // The connection is already in place, so a text that changes the box reaches OnCommand
        // from here; Create itself binds no handler.
        _setWindowText(KvBstrToUtf8(m_text));
        m_window = box;
        if (result)
            *result = VARIANT_TRUE;
        return S_OK;
    });
}

HRESULT CDHotKey::get_width(int* out) noexcept
{
    // A minimum, not a fixed width: 60 becomes 100 and 140 stays. Before Create a declared width
    // is left as it is.
    if (m_autoWidth && edit() && m_width < 100)
        m_width = 100;
    return IDControlImpl::get_width(out);
}

HRESULT CDHotKey::get_height(int* out) noexcept
{
    if (!out)
        return E_POINTER;
    return KvComCall([&]() -> HRESULT {
        // One line of the box's font plus 5 pixels, at least 21: a height of 14 gives 19 and so
        // 21, a height of 20 gives 25.
        if (CEditHotKeyControl* box = edit(); box && m_autoHeight)
            m_height = std::max(QFontMetrics(box->font()).boundingRect(QStringLiteral("A")).height() + 5, 21);
        *out = m_height;
        return S_OK;
    });
}

HRESULT CDHotKey::BindEvents(IDispatch* descriptor) noexcept
{
    return KvComCall([&]() -> HRESULT {
        BindScriptHandler(KvDescriptorNode(descriptor), "OnTextChanged", m_onTextChanged);
        return S_OK;
    });
}

HRESULT CDHotKey::CleanUp() noexcept
{
    // With the box gone first, no text change can arrive while the base class cleans up.
    m_edit.reset();
    const HRESULT hr = IDControlImpl::CleanUp();
    m_parent = nullptr; // not counted: the parent may go once it is cleaned up
    return hr;
}

HRESULT CDHotKey::OnCommand(UINT code, VARIANT_BOOL* pbHandled) noexcept
{
    if (!pbHandled)
        return E_POINTER;
    *pbHandled = VARIANT_FALSE;
    // Other codes answer S_OK with the handled flag left false.
    if (edit() && code == kChangeCode) {
        OnTextChanged();
        *pbHandled = VARIANT_TRUE;
    }
    return S_OK;
}

HRESULT CDHotKey::OnTextChanged() noexcept { return FireScriptEvent(m_onTextChanged, {}); }

HRESULT CDHotKey::SetOnTextChanged(IDispatch* method) noexcept { return SetScriptHandler(m_onTextChanged, method); }

HRESULT CDHotKey::_flag(BYTE flag, VARIANT_BOOL* out) const
{
    CEditHotKeyControl* box = edit();
    return s_bool(out, box && (box->modifiers() & flag));
}

HRESULT CDHotKey::get_Ctrl(VARIANT_BOOL* out) noexcept { return _flag(CEditHotKeyControl::kCtrl, out); }
HRESULT CDHotKey::get_Alt(VARIANT_BOOL* out) noexcept { return _flag(CEditHotKeyControl::kAlt, out); }
HRESULT CDHotKey::get_Shift(VARIANT_BOOL* out) noexcept { return _flag(CEditHotKeyControl::kShift, out); }
HRESULT CDHotKey::get_Win(VARIANT_BOOL* out) noexcept { return _flag(CEditHotKeyControl::kWin, out); }

HRESULT CDHotKey::get_KeyCode(LONG* out) noexcept
{
    CEditHotKeyControl* box = edit();
    return s_value(out, LONG(box ? box->keyCode() : 0));
}

HRESULT CDHotKey::get_Doubled(VARIANT_BOOL* out) noexcept
{
    CEditHotKeyControl* box = edit();
    return s_bool(out, box && box->doubled());
}

HRESULT CDHotKey::SetHotKey(LONG KeyCode, VARIANT_BOOL bCtrl, VARIANT_BOOL bAlt, VARIANT_BOOL bShift,
                            VARIANT_BOOL bWin, VARIANT_BOOL bDoubleKey) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CEditHotKeyControl* box = edit();
        if (!box)
            return S_OK;
        box->setDoubled(bDoubleKey == VARIANT_TRUE); // kept even when the combination is refused
        // Codes outside 1 to 255 leave the combination alone, yet the answer is still S_OK: 0 and
        // 256 are both passed over.
        if (KeyCode > 0 && KeyCode <= 0xFF)
            box->applyCombination(s_modifiers(bCtrl, bAlt, bShift, bWin), WORD(KeyCode), true);
        return S_OK;
    });
}

HRESULT CDHotKey::SetInitState(VARIANT_BOOL bCtrl, VARIANT_BOOL bAlt, VARIANT_BOOL bShift, VARIANT_BOOL bWin) noexcept
{
    if (CEditHotKeyControl* box = edit())
        box->setInitialState(s_modifiers(bCtrl, bAlt, bShift, bWin));
    return S_OK;
}

HRESULT CDHotKey::LockModifiers(VARIANT_BOOL bCtrl, VARIANT_BOOL bAlt, VARIANT_BOOL bShift, VARIANT_BOOL bWin) noexcept
{
    if (CEditHotKeyControl* box = edit())
        box->setLocked(s_modifiers(bCtrl, bAlt, bShift, bWin));
    return S_OK;
}
