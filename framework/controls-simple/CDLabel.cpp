// CDLabel: see CDLabel.h.
#include "CDLabel.h"

#include "CLabelWindow.h"
#include "SimpleControlSupport.h"

#include <QApplication>

#include <algorithm>

namespace {

// Builds a static text widget from a dialog descriptor and reports sizes that follow the text it
// shows. Create reads the attributes, makes a CLabelWindow owned through m_label and hands it on
// as m_window. The other methods reach it through _label(), which is null before Create and after
// CleanUp, so they then leave the widget alone. The size getters measure when asked, while
// put_text stores the new text first and then refits the label.
constexpr long long kLargestFontPixels = 1000; // larger sizes are clamped to this

} // namespace

CDLabel::CDLabel() { m_type = CComBSTR(u"Label"); }

CDLabel::~CDLabel() { m_label.reset(); }

CLabelWindow* CDLabel::_label() const { return m_label ? m_label->as<CLabelWindow>() : nullptr; }

std::string CDLabel::_windowText() const { return _label() ? fromQString(_label()->fullText()) : std::string(); }

void CDLabel::_setWindowText(const std::string& text)
{
    if (CLabelWindow* label = _label())
        label->setFullText(toQString(text));
}

HRESULT CDLabel::Create(IDispatch* descriptor, IDControl* parent, int, VARIANT_BOOL* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CreateCommonStep(result);
        const XmlNode element = KvDescriptorNode(descriptor);
        // Without a descriptor element the members keep their defaults, so both sides are sized to
        // the text.
        if (element) {
            ReadDescriptor(element);
            GetBoolAttribute(element, "Filename", m_fileName, false);
            ReadAutoSize(m_autoWidth, m_autoHeight, {.onlyIntegralSides = true, .dockedSidesFollowTheParent = true});
        }

        m_parent = parent;
        QWidget* parentWindow = KvSimple::parentWindowOf(parent);
        auto* label = new CLabelWindow(toQString(KvBstrToUtf8(m_text)), parentWindow);
        m_label = std::make_unique<CSimpleWindow>("Static", 0, label);
        KvSimple::applyCommonBits(label, m_left, m_top, PackWidth(), PackHeight(), m_visibleAttr, m_enabledAttr, false,
                                  false);
        if (parentWindow) {
            ApplyMessageFont(label);
            // This comes after ApplyMessageFont so that a font named in the descriptor replaces
            // the message font; in the other order it would be lost.
            _readFont(element, label);
        }
        label->setFileName(m_fileName);
        m_window = label;
        BindEvents(descriptor);
        if (result)
            *result = VARIANT_TRUE;
        return S_OK;
    });
}

void CDLabel::_readFont(const XmlNode& element, QWidget* window)
{
    int size = -1;
    GetIntAttribute(element, "Font.Size", size, -1);
    // The size decides whether the descriptor has a font at all: with Font.Bold but no positive
    // Font.Size, the label keeps the message font.
    if (size < 1)
        return;
    bool italic = false, bold = false, underline = false, strikeOut = false;
    GetBoolAttribute(element, "Font.Italic", italic, false);
    GetBoolAttribute(element, "Font.Bold", bold, false);
    GetBoolAttribute(element, "Font.Underline", underline, false);
    GetBoolAttribute(element, "Font.StrikeOut", strikeOut, false);
    CComBSTR face;
    GetStringAttribute(element, "Font.FaceName", face, "", false);
    QFont font = QApplication::font();
    // points to pixels of this screen, computed wide: a descriptor may name any size
    const long long pixels = (long long)size * window->logicalDpiY() / 72;
    // At 96 dots per inch, 9 points give 9 * 96 / 72 = 12 pixels, and 10 points give 13 because
    // the division truncates. Clamping happens before the cast, so a huge size cannot overflow the
    // int, and the lower bound keeps the size above zero, as setPixelSize requires.
    font.setPixelSize(int(std::clamp(pixels, 1LL, kLargestFontPixels)));
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strikeOut);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    if (face.Length())
        font.setFamily(toQString(KvBstrToUtf8(face)));
    window->setFont(font);
}

HRESULT CDLabel::put_dock(tagEDockStyle value) noexcept
{
    m_dock = value;
    ApplyDockRule(m_dock, m_autoWidth, m_autoHeight);
    return S_OK;
}

HRESULT CDLabel::get_width(int* out) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CLabelWindow* label = _label();
        // A label of fixed width is measured only while its width is below 1; once a positive
        // width is stored here, later calls keep it. An auto-width label is measured on each call.
        if (label && (m_autoWidth || m_width < 1)) {
            KvSimple::TextSize size;
            KvSimple::measureWindowText(size, label->font(), label->text(), m_autoWidth, m_width);
            m_width = size.width;
        }
        return IDControlImpl::get_width(out);
    });
}

HRESULT CDLabel::get_height(int* out) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CLabelWindow* label = _label();
        if (label && (m_autoHeight || m_height < 1)) {
            KvSimple::TextSize size;
            // The height is measured against m_width as last stored, without refreshing it first,
            // and from the text shown rather than the full text.
            KvSimple::measureWindowText(size, label->font(), label->text(), m_autoWidth, m_width);
            m_height = size.height;
        }
        return IDControlImpl::get_height(out);
    });
}

HRESULT CDLabel::put_text(BSTR value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        // The base class takes the text first because the refit depends on it. Its result is what
        // the caller gets, whatever the refit does.
        const HRESULT hr = IDControlImpl::put_text(value);
        KvSimple::refitToText(this, m_autoWidth, m_autoHeight, m_parent);
        if (m_window)
            m_window->update();
        return hr;
    });
}

HRESULT CDLabel::CleanUp() noexcept
{
    // From here on _label() answers null, so the size getters stop measuring and work from the
    // last stored values.
    m_label.reset();
    const HRESULT hr = IDControlImpl::CleanUp();
    m_parent = nullptr; // not counted: the parent may go once it is cleaned up
    return hr;
}

HRESULT CDLabel::get_Filename(VARIANT_BOOL* out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = m_fileName ? 1 : 0;
    return S_OK;
}

HRESULT CDLabel::put_Filename(VARIANT_BOOL value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        m_fileName = value != 0;
        if (CLabelWindow* label = _label())
            label->setFileName(m_fileName);
        return S_OK;
    });
}
