// CDColorPicker: see CDColorPicker.h.
#include "CDColorPicker.h"

#include "FennickControlSupport.h"

#include <framework/controls-simple/SimpleControlSupport.h>

#include <QAbstractButton>

namespace {

constexpr UINT kClicked = 0; // BN_CLICKED
constexpr int kWindowColor = 5, kWindowTextColor = 8; // COLOR_WINDOW, COLOR_WINDOWTEXT
constexpr std::uint32_t kTabStop = 0x00010000;        // WS_TABSTOP

HRESULT s_copyText(const QString& text, BSTR* out)
{
    // A null out pointer is refused before anything is allocated; on success the caller owns the
    // new string.
    if (!out)
        return E_POINTER;
    *out = KvBstrFromUtf8(fromQString(text));
    return *out ? S_OK : E_OUTOFMEMORY;
}

} // namespace

CDColorPicker::CDColorPicker() { m_type = CComBSTR(u"ColorPicker"); }

// The picker's notification calls back into this object, and m_onColorChanged is declared after
// m_picker, so it would be destroyed first. Resetting here ends the picker while every member is
// still alive.
CDColorPicker::~CDColorPicker() { m_picker.reset(); }

std::string CDColorPicker::_windowText() const
{
    QAbstractButton* button = m_picker ? m_picker->GetWidget() : nullptr;
    return button ? fromQString(button->text()) : std::string();
}

void CDColorPicker::_setWindowText(const std::string& text)
{
    if (QAbstractButton* button = m_picker ? m_picker->GetWidget() : nullptr)
        button->setText(toQString(text));
}

HRESULT CDColorPicker::Create(IDispatch* descriptor, IDControl* parent, int commandID, VARIANT_BOOL* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CreateCommonStep(result);
        const XmlNode element = KvDescriptorNode(descriptor);
        if (element)
            ReadDescriptor(element);
        CComBSTR colorText, defaultText, defaultCaption, moreCaption;
        const bool hasColor = GetStringAttribute(element, "Color", colorText, "", false);
        const bool hasDefault = GetStringAttribute(element, "DefaultColor", defaultText, "", false);
        // A missing attribute counts as 0, which is black as a COLORREF, so a picker without
        // colour attributes starts black with a black default.
        const LONG color = hasColor ? KvFennick::parseColor(KvBstrToUtf8(colorText)) : 0;
        const LONG defaultColor = hasDefault ? KvFennick::parseColor(KvBstrToUtf8(defaultText)) : 0;
        m_picker = std::make_unique<DHColorPicker>();
        GetStringAttribute(element, "DefaultColorCaption", defaultCaption, "", true);
        GetStringAttribute(element, "MoreColorsCaption", moreCaption, "", true);
        // The captions are written straight into the picker because put_DefaultColorCaption and
        // put_MoreColorsCaption do nothing until the widget exists.
        m_picker->m_defaultColorCaption = toQString(KvBstrToUtf8(defaultCaption));
        m_picker->m_moreColorsCaption = toQString(KvBstrToUtf8(moreCaption));

        m_parent = parent;
        m_picker->Create(KvSimple::parentWindowOf(parent), toQString(KvBstrToUtf8(m_text)),
                         m_tabStopAttr ? kTabStop : 0, QRect(), UINT(commandID));
        QAbstractButton* button = m_picker->GetWidget();
        KvSimple::applyCommonBits(button, m_left, m_top, PackWidth(), PackHeight(), m_visibleAttr, m_enabledAttr, true,
                                  m_tabStopAttr);
        // Clicks and popup choices reach OnCommand through this callback. It captures the bare
        // object pointer, so the picker must not outlive this object; the handled flag is not
        // passed back to the kit.
        m_picker->SetNotify([this](UINT code) {
            VARIANT_BOOL handled = VARIANT_FALSE;
            OnCommand(code, &handled);
        });
        m_window = button;
        // The default goes in before the colour, because put_color with -1 or -2 copies the
        // picker's current default. With Color -1 and DefaultColor 255, the button starts at 255.
        put_defaultColor(defaultColor);
        put_color(color);
        m_picker->ShowText(true);
        ApplyMessageFont(button);
        // put_color above has already raised OnColorChanged, so binding last keeps a handler named
        // in the descriptor from hearing the initial colour.
        BindEvents(descriptor);
        if (result)
            *result = VARIANT_TRUE;
        return S_OK;
    });
}

HRESULT CDColorPicker::BindEvents(IDispatch* descriptor) noexcept
{
    return KvComCall([&]() -> HRESULT {
        BindScriptHandler(KvDescriptorNode(descriptor), "OnColorChanged", m_onColorChanged);
        return S_OK;
    });
}

HRESULT CDColorPicker::CleanUp() noexcept
{
    // Once the picker is gone, the colour getters answer -1 and the setters succeed without
    // effect.
    m_picker.reset();
    const HRESULT hr = IDControlImpl::CleanUp();
    m_parent = nullptr; // not counted: the parent may go once it is cleaned up
    return hr;
}

HRESULT CDColorPicker::OnCommand(UINT code, VARIANT_BOOL* pbHandled) noexcept
{
    if (!pbHandled)
        return E_POINTER;
    *pbHandled = VARIANT_FALSE;
    if (!m_picker || !m_picker->GetWidget())
        return S_OK;
    return KvComCall([&]() -> HRESULT {
        if (code == kClicked) {
            // The colour is noted before the popup opens, as the choice arrives later in a
            // separate notification and is compared with it. Both sides are resolved, so system
            // colours compare by the value they currently show.
            m_openedWith = KvResolveColor(m_picker->GetColor());
            m_picker->ShowPopupWindow();
            *pbHandled = VARIANT_TRUE;
        } else if (code == CXTColorPicker::kColorChosen) {
            const COLORREF now = KvResolveColor(m_picker->GetColor());
            // Choosing the colour that was already set raises no event: opened with 255 and chosen
            // 255 stays silent, while choosing 0 reports (255, 0). The notification counts as
            // handled either way.
            if (now != m_openedWith)
                OnColorChanged(LONG(m_openedWith), LONG(now));
            *pbHandled = VARIANT_TRUE;
        }
        return S_OK;
    });
}

HRESULT CDColorPicker::get_color(LONG* out) noexcept
{
    if (!out)
        return E_POINTER;
    return KvComCall([&]() -> HRESULT {
        *out = m_picker && m_picker->GetWidget() ? LONG(KvResolveColor(m_picker->GetColor())) : -1;
        return S_OK;
    });
}

HRESULT CDColorPicker::put_color(LONG value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!m_picker || !m_picker->GetWidget())
            return S_OK;
        // Of the negative values only -1 and -2 pass; -3, for example, returns S_OK with no change
        // and no event.
        if (value < 0 && value != KvFennick::kWindowColorSelector && value != KvFennick::kWindowTextColorSelector)
            return S_OK; // not a colour
        // The old colour has to be read before SetColor replaces it.
        const LONG before = LONG(KvResolveColor(m_picker->GetColor()));
        m_picker->SetColor(value < 0 ? m_picker->GetDefaultColor() : COLORREF(value));
        // Unlike a choice in the popup, setting a colour raises the event even when nothing
        // changed: putting 255 twice reports (255, 255) the second time. A handler that sets the
        // colour itself therefore comes back here.
        OnColorChanged(before, LONG(KvResolveColor(m_picker->GetColor())));
        return S_OK;
    });
}

HRESULT CDColorPicker::get_defaultColor(LONG* out) noexcept
{
    if (!out)
        return E_POINTER;
    return KvComCall([&]() -> HRESULT {
        *out = m_picker && m_picker->GetWidget() ? LONG(KvResolveColor(m_picker->GetDefaultColor())) : -1;
        return S_OK;
    });
}

HRESULT CDColorPicker::put_defaultColor(LONG value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!m_picker || !m_picker->GetWidget())
            return S_OK;
        // The mask keeps the three colour bytes and clears the top one, so 0x010000FF is stored as
        // 0x000000FF. Negatives other than the two selectors match no branch and leave the default
        // as it was.
        if (value >= 0)
            m_picker->SetDefaultColor(COLORREF(value) & 0x00FFFFFFu);
        else if (value == KvFennick::kWindowColorSelector)
            m_picker->SetDefaultColor(KvSystemColor(kWindowColor));
        else if (value == KvFennick::kWindowTextColorSelector)
            m_picker->SetDefaultColor(KvSystemColor(kWindowTextColor));
        return S_OK;
    });
}

HRESULT CDColorPicker::OnColorChanged(LONG oldColor, LONG newColor) noexcept
{
    // Handlers receive the old colour first, then the new one.
    return FireScriptEvent(m_onColorChanged, {CComVariant(oldColor), CComVariant(newColor)});
}

HRESULT CDColorPicker::SetOnColorChanged(IDispatch* handler) noexcept
{
    return SetScriptHandler(m_onColorChanged, handler);
}

HRESULT CDColorPicker::get_DefaultColorCaption(BSTR* out) noexcept
{
    // Without a window the caption reads as a null string with S_OK; a null out pointer is still
    // refused. With a window, s_copyText makes that check.
    if (!m_picker || !m_picker->GetWidget()) {
        if (out)
            *out = nullptr;
        return out ? S_OK : E_POINTER;
    }
    return s_copyText(m_picker->m_defaultColorCaption, out);
}

HRESULT CDColorPicker::put_DefaultColorCaption(BSTR value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        // The text goes into the picker's own field, so a caption put before Create is dropped and
        // the descriptor's caption applies.
        if (m_picker && m_picker->GetWidget())
            m_picker->m_defaultColorCaption = toQString(KvBstrToUtf8(value));
        return S_OK;
    });
}

HRESULT CDColorPicker::get_MoreColorsCaption(BSTR* out) noexcept
{
    if (!m_picker || !m_picker->GetWidget()) {
        if (out)
            *out = nullptr;
        return out ? S_OK : E_POINTER;
    }
    return s_copyText(m_picker->m_moreColorsCaption, out);
}

HRESULT CDColorPicker::put_MoreColorsCaption(BSTR value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        // As with the default colour's caption, only a picker with a widget takes the text.
        if (m_picker && m_picker->GetWidget())
            m_picker->m_moreColorsCaption = toQString(KvBstrToUtf8(value));
        return S_OK;
    });
}
