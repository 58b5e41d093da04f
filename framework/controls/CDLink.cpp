// CDLink: see CDLink.h.
#include "CDLink.h"

#include "FennickControlSupport.h"

#include <framework/controls-simple/SimpleControlSupport.h>

#include <QApplication>

// Shows a link text and hands every activation to the script, without opening the target itself.
// The window's callback and a click command through OnCommand both end in OnClick. Create reads
// the descriptor, builds the window, gives it its font and binds the handler; text and target are
// then read from the window, so they are empty once it is gone. Automatic sides are measured from
// the window's text each time a size is asked for.
CDLink::CDLink() { m_type = CComBSTR(u"Link"); }

CDLink::~CDLink() { _destroyWindow(); }

void CDLink::_destroyWindow()
{
    delete m_link.data(); // null when the parent window took it along already
    m_link = nullptr;
}

std::string CDLink::_windowText() const { return m_link ? fromQString(m_link->text()) : std::string(); }

void CDLink::_setWindowText(const std::string& text)
{
    if (m_link)
        m_link->setText(toQString(text));
}

HRESULT CDLink::Create(IDispatch* descriptor, IDControl* parent, int commandID, VARIANT_BOOL* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CreateCommonStep(result);
        const XmlNode element = KvDescriptorNode(descriptor);
        CComBSTR href, faceName;
        // Stands for no size given; 0 and negative sizes likewise leave the size of the message
        // font.
        int size = -1;
        bool italic = false, bold = false, underline = false, strikeOut = false;
        if (element) {
            ReadDescriptor(element);
            GetStringAttribute(element, "Href", href, "", true);
            GetIntAttribute(element, "Font.Size", size, -1);
            GetBoolAttribute(element, "Font.Italic", italic, false);
            GetBoolAttribute(element, "Font.Bold", bold, false);
            GetBoolAttribute(element, "Font.Underline", underline, false);
            GetBoolAttribute(element, "Font.StrikeOut", strikeOut, false);
            GetStringAttribute(element, "Font.FaceName", faceName, "", false);
        }
        ReadAutoSize(m_autoWidth, m_autoHeight, {.onlyIntegralSides = false, .dockedSidesFollowTheParent = true});

        m_parent = parent;
        QWidget* parentWindow = KvSimple::parentWindowOf(parent);
        // A repeated Create removes the earlier window before it makes another.
        _destroyWindow();
        m_link = new DHLink(parentWindow, [this] { OnClick(); }); // deleted by _destroyWindow
        m_link->Create(CString(KvBstrToUtf8(m_text).c_str()), QRect(), parentWindow, UINT(commandID));
        m_link->SetURL(CString(KvBstrToUtf8(href).c_str()));
        KvSimple::applyCommonBits(m_link, m_left, m_top, PackWidth(), PackHeight(), m_visibleAttr, m_enabledAttr,
                                  true, m_tabStopAttr);
        // Has to come before the block below, which starts from the window's current font and
        // changes only what the descriptor names.
        ApplyMessageFont(m_link);
        // A face name alone does not lead to a font of its own; it is used only beside a size or
        // one of the styles.
        if (parentWindow && (size > 0 || italic || bold || underline || strikeOut)) {
            QFont font = m_link->font();
            // Adding 36, half of 72, rounds to the nearest pixel: 11 points at 96 dots per inch
            // give (1056 + 36) / 72 = 15. The 64-bit product keeps a huge size from overflowing
            // before the division.
            if (size > 0) // -(size x LOGPIXELSY / 72), rounded as MulDiv does
                font.setPixelSize(int((std::int64_t(size) * m_link->logicalDpiY() + 36) / 72));
            // Italic, underline and strike-out are set either way, but a missing bold keeps the
            // weight of the message font.
            font.setItalic(italic);
            if (bold)
                font.setWeight(QFont::Bold);
            font.setUnderline(underline);
            font.setStrikeOut(strikeOut);
            const QString face = toQString(KvBstrToUtf8(faceName));
            if (!face.isEmpty())
                font.setFamily(face.left(kMaxFaceName));
            m_font = std::make_unique<QFont>(font);
            m_link->setFont(*m_font);
        }
        m_window = m_link.data();
        // The handler is bound here already, so a caller of Create need not do it for the first
        // click to count.
        BindEvents(descriptor);
        if (result)
            *result = VARIANT_TRUE;
        return S_OK;
    });
}

HRESULT CDLink::put_text(BSTR value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        const HRESULT hr = IDControlImpl::put_text(value);
        // Follows the change of text because get_width and get_height measure the text the window
        // shows.
        KvSimple::refitToText(this, m_autoWidth, m_autoHeight, this);
        if (m_link)
            m_link->update();
        return hr;
    });
}

HRESULT CDLink::get_width(int* out) noexcept
{
    return KvComCall([&]() -> HRESULT {
        // Overwrites a declared width; without a window the stored one is answered.
        if (m_autoWidth && m_link)
            m_width = KvFennick::measureText(m_link, nullptr, m_link->text()).width;
        return IDControlImpl::get_width(out);
    });
}

HRESULT CDLink::get_height(int* out) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (m_autoHeight && m_link)
            m_height = KvFennick::measureText(m_link, nullptr, m_link->text()).height;
        return IDControlImpl::get_height(out);
    });
}

HRESULT CDLink::BindEvents(IDispatch* descriptor) noexcept
{
    return KvComCall([&]() -> HRESULT {
        BindScriptHandler(KvDescriptorNode(descriptor), "OnClick", m_onClick);
        return S_OK;
    });
}

HRESULT CDLink::CleanUp() noexcept
{
    // The window goes before its handler, so no click can come in between.
    _destroyWindow();
    m_onClick = nullptr;
    const HRESULT hr = IDControlImpl::CleanUp();
    m_parent = nullptr; // not counted: the parent may go once it is cleaned up
    return hr;
}

HRESULT CDLink::OnCommand(UINT code, VARIANT_BOOL* pbHandled) noexcept
{
    if (!pbHandled)
        return E_POINTER;
    *pbHandled = VARIANT_FALSE;
    if (!m_link || code != 0) // 0: the static's click notification
        return S_OK;
    OnClick();
    *pbHandled = VARIANT_TRUE;
    return S_OK;
}

HRESULT CDLink::OnClick() noexcept { return FireScriptEvent(m_onClick, {}); }

HRESULT CDLink::get_Href(BSTR* out) noexcept
{
    if (!out)
        return E_POINTER;
    return KvComCall([&]() -> HRESULT {
        *out = KvBstrFromUtf8(m_link ? m_link->GetURL().str() : std::string());
        // An empty target is still an allocated string, so null here means that the allocation
        // failed.
        return *out ? S_OK : E_OUTOFMEMORY;
    });
}

HRESULT CDLink::put_Href(BSTR value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        // Before Create there is nowhere to keep a target, and the value is dropped.
        if (m_link)
            m_link->SetURL(CString(KvBstrToUtf8(value).c_str()));
        return S_OK;
    });
}

HRESULT CDLink::SetOnClick(IDispatch* handler) noexcept { return SetScriptHandler(m_onClick, handler); }
