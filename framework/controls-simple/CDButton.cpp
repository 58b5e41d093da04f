// CDButton: see CDButton.h.
#include "CDButton.h"

#include "SimpleControlSupport.h"

#include <QEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QPushButton>

#include <algorithm>

namespace {

// Forwards a widget's focus changes to a callback.
class CFocusWatch : public QObject {
public:
    // The callback gets 6 when focus is gained and 7 when it is lost, the two codes
    // CDButton::OnCommand tells apart from a click.
    explicit CFocusWatch(std::function<void(UINT)> notify) : m_notify(std::move(notify)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            m_notify(6);
        else if (event->type() == QEvent::FocusOut)
            m_notify(7);
        // The base filter returns false, so the event still reaches the widget. Returning true
        // here would keep the button from handling its own focus change.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(UINT)> m_notify;
};

// The button type sits in the low bits and the notify bit is ORed on top, so a default button is
// created with 0x4001 and a plain one with 0x4000.
constexpr std::uint32_t kPushButton = 0x0;     // BS_PUSHBUTTON
constexpr std::uint32_t kDefPushButton = 0x1;  // BS_DEFPUSHBUTTON
constexpr std::uint32_t kNotify = 0x4000;      // BS_NOTIFY

} // namespace

CDButton::CDButton() = default;

CDButton::~CDButton()
{
    // The watch goes first because its callback holds a bare pointer to this object: a focus loss
    // raised while the button is torn down must not come back into OnCommand.
    m_focusWatch.reset();
    m_button.reset();
}

// The result is the word's place in the table counted from 1, so the order of the table is the
// numbering: "OK" gives 1, "retry" at index 6 gives 7 and "Custom5" gives 15. Inserting a word
// anywhere but at the end renumbers those after it.
KvDialogResult CDButton::dialogResultOfWord(const CString& word)
{
    static const char* const kWords[] = {"OK",        "Cancel",  "Yes",     "No",      "Abort",
                                         "Ignore",    "Retry",   "YesToAll", "NoToAll", "IgnoreAll",
                                         "Custom1",   "Custom2", "Custom3", "Custom4", "Custom5"};
    for (std::size_t i = 0; i < std::size(kWords); ++i)
        if (word.CompareNoCase(kWords[i]) == 0)
            return KvDialogResult(i + 1);
    return 0;
}

// Reads the caption from the live widget, not from m_text, so it is empty before Create and after
// CleanUp.
std::string CDButton::_windowText() const
{
    auto* button = m_button ? m_button->as<QPushButton>() : nullptr;
    return button ? fromQString(button->text()) : std::string();
}

void CDButton::_setWindowText(const std::string& text)
{
    if (auto* button = m_button ? m_button->as<QPushButton>() : nullptr)
        button->setText(toQString(text));
}

// Reads the descriptor into the fields first, then builds the widget from them, and attaches the
// focus watch near the end. The command number is not used.
HRESULT CDButton::Create(IDispatch* descriptor, IDControl* parent, int, VARIANT_BOOL* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CreateCommonStep(result);
        const XmlNode element = KvDescriptorNode(descriptor);
        if (element) {
            // A descriptor that cannot be read ends the call before a widget is made; the methods
            // that need the button check for it and do nothing.
            if (!ReadDescriptor(element))
                return S_FALSE;
            bool flag = false;
            GetBoolAttribute(element, "Default", flag, false);
            m_default = flag ? VARIANT_TRUE : VARIANT_FALSE;
            GetBoolAttribute(element, "Shield", flag, false);
            m_shield = flag ? VARIANT_TRUE : VARIANT_FALSE;
            CComBSTR word;
            GetStringAttribute(element, "DialogResult", word, "", false);
            m_dialogResult = dialogResultOfWord(CString(KvBstrToUtf8(word).c_str()));
        }
        ReadAutoSize(m_autoWidth, m_autoHeight, {.onlyIntegralSides = false, .dockedSidesFollowTheParent = true});

        m_parent = parent;
        auto* button = new QPushButton(toQString(KvBstrToUtf8(m_text)), KvSimple::parentWindowOf(parent));
        button->setDefault(m_default == VARIANT_TRUE);
        // In a dialog Qt would otherwise make a button the default one as soon as it gets focus;
        // with this off, only the "Default" attribute decides.
        button->setAutoDefault(false);
        // m_button has to be set before sizes are asked for, since get_width and get_height
        // measure the caption only when it holds a widget.
        m_button = std::make_unique<CSimpleWindow>("Button", kNotify | (m_default ? kDefPushButton : kPushButton),
                                                   button);
        KvSimple::applyCommonBits(button, m_left, m_top, PackWidth(), PackHeight(), m_visibleAttr, m_enabledAttr,
                                  true, m_tabStopAttr);
        ApplyMessageFont(button);
        _showShield();
        // OnCommand refuses a null pointer, so a local takes the answer, which is then dropped:
        // the focus event goes on to the widget whether or not a script handler ran.
        m_focusWatch = std::make_unique<CFocusWatch>([this](UINT code) {
            VARIANT_BOOL handled = VARIANT_FALSE;
            OnCommand(code, &handled);
        });
        // Installed after the widget is set up, so focus changes during creation fire no script
        // event. Qt does not take ownership of a filter; m_focusWatch keeps it alive.
        button->installEventFilter(m_focusWatch.get());
        m_window = button;
        if (result)
            *result = VARIANT_TRUE;
        return S_OK;
    });
}

void CDButton::_showShield()
{
    auto* button = m_button ? m_button->as<QPushButton>() : nullptr;
    if (!button)
        return;
    // An empty icon removes a shield shown earlier, so this serves for turning it off as well as
    // on.
    button->setIcon(m_shield == VARIANT_TRUE ? QIcon(QStringLiteral(":/fennicksimple/shield.png")) : QIcon());
}

HRESULT CDButton::get_width(int* out) noexcept
{
    return KvComCall([&]() -> HRESULT {
        QWidget* window = m_button ? m_button->widget() : nullptr;
        // A width below 1 is measured even without auto-size, but only once: the result is stored
        // in m_width and is at least 75. An auto-sized button is measured anew on each call.
        if (window && (m_autoWidth || m_width < 1)) {
            int extent = QFontMetrics(window->font()).horizontalAdvance(toQString(_windowText()));
            if (m_shield == VARIANT_TRUE) // the shield stands before the caption
                extent += static_cast<QPushButton*>(window)->iconSize().width() + 4;
            // With a caption of 80 pixels and a 16 pixel shield icon the width is 80 + 16 + 4 + 10
            // = 110; a caption of 40 without a shield gives 50 and is raised to 75.
            m_width = std::max(extent + 10, 75);
        }
        return IDControlImpl::get_width(out);
    });
}

HRESULT CDButton::get_height(int* out) noexcept
{
    return KvComCall([&]() -> HRESULT {
        QWidget* window = m_button ? m_button->widget() : nullptr;
        // A font 18 pixels high gives 28; one of 12 gives 22 and is raised to 25.
        if (window && (m_autoHeight || m_height < 1))
            m_height = std::max(QFontMetrics(window->font()).height() + 10, 25);
        return IDControlImpl::get_height(out);
    });
}

HRESULT CDButton::put_text(BSTR value) noexcept
{
    // The caller gets the result of this call, whatever the refit that follows does.
    const HRESULT hr = IDControlImpl::put_text(value);
    KvSimple::refitToText(this, m_autoWidth, m_autoHeight, this);
    return hr;
}

// Create does not call this, so the descriptor's handlers are in place only after a separate call.
HRESULT CDButton::BindEvents(IDispatch* descriptor) noexcept
{
    return KvComCall([&]() -> HRESULT {
        const XmlNode element = KvDescriptorNode(descriptor);
        BindScriptHandler(element, "OnClick", m_onClick);
        BindScriptHandler(element, "OnSetFocus", m_onSetFocus);
        BindScriptHandler(element, "OnKillFocus", m_onKillFocus);
        return S_OK;
    });
}

HRESULT CDButton::CleanUp() noexcept
{
    // Same order as in the destructor: the watch before the button it watches.
    m_focusWatch.reset();
    m_button.reset();
    const HRESULT hr = IDControlImpl::CleanUp();
    m_parent = nullptr; // not counted: the parent may go once it is cleaned up
    return hr;
}

// Code 0 is a click, 6 a gained and 7 a lost focus. Any other code returns S_OK with *pbHandled
// false, and a failing script handler does not change the result, since the return values of the
// On methods are dropped.
HRESULT CDButton::OnCommand(UINT code, VARIANT_BOOL* pbHandled) noexcept
{
    if (!pbHandled)
        return E_POINTER;
    *pbHandled = VARIANT_FALSE;
    // A command that arrives after CleanUp is reported as not handled instead of firing a handler
    // for a button that is gone.
    if (!m_button || !m_button->widget())
        return S_OK;
    if (code == 0)
        OnClick();
    else if (code == 6)
        OnSetFocus();
    else if (code == 7)
        OnKillFocus();
    else
        return S_OK;
    *pbHandled = VARIANT_TRUE;
    return S_OK;
}

HRESULT CDButton::OnClick() noexcept { return FireScriptEvent(m_onClick, {}); }
HRESULT CDButton::OnSetFocus() noexcept { return FireScriptEvent(m_onSetFocus, {}); }
HRESULT CDButton::OnKillFocus() noexcept { return FireScriptEvent(m_onKillFocus, {}); }

HRESULT CDButton::get_DialogResult(KvDialogResult* out) noexcept { return s_value(out, m_dialogResult); }
HRESULT CDButton::put_DialogResult(KvDialogResult value) noexcept
{
    m_dialogResult = value;
    return S_OK;
}
HRESULT CDButton::get_Default(VARIANT_BOOL* out) noexcept { return s_value(out, m_default); }
HRESULT CDButton::get_Shield(VARIANT_BOOL* out) noexcept { return s_value(out, m_shield); }
HRESULT CDButton::put_Shield(VARIANT_BOOL value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        // The width is not recomputed here; an auto-sized button makes or gives up the room for
        // the shield at the next get_width.
        m_shield = value;
        _showShield();
        return S_OK;
    });
}

HRESULT CDButton::Click() noexcept
{
    return KvComCall([&]() -> HRESULT {
        // Qt ignores a programmed click on a disabled button, so OnClick does not fire for one.
        if (auto* button = m_button ? m_button->as<QPushButton>() : nullptr)
            button->click();
        return S_OK;
    });
}

HRESULT CDButton::SetOnClick(IDispatch* handler) noexcept { return SetScriptHandler(m_onClick, handler); }
HRESULT CDButton::SetOnKillFocus(IDispatch* handler) noexcept { return SetScriptHandler(m_onKillFocus, handler); }
HRESULT CDButton::SetOnSetFocus(IDispatch* handler) noexcept { return SetScriptHandler(m_onSetFocus, handler); }
