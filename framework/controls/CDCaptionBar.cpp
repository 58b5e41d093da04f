// CDCaptionBar: see CDCaptionBar.h.
#include "CDCaptionBar.h"

#include <framework/controls-simple/SimpleControlSupport.h>

#include <kit/CXTPPaintManager.h>

#include <QApplication>
#include <QFontMetrics>

namespace {

// The kit colour indexes of the bar's border, face and text.
constexpr UINT kBorderColor = 15, kFaceColor = 16, kTextColor = 5;
constexpr int kBorderSize = 1;     // the style setter's value
constexpr DWORD kCaptionStyle = 2; // the kit's caption style of the bar

} // namespace

CDCaptionBar::CDCaptionBar() { m_type = CComBSTR(u"CaptionBar"); }

std::string CDCaptionBar::_windowText() const { return fromQString(m_caption.GetCaptionText()); }

// The caption window holds the text itself, so _windowText reads it back from there and not from
// m_text.
void CDCaptionBar::_setWindowText(const std::string& text) { m_caption.UpdateCaption(toQString(text), nullptr); }

HRESULT CDCaptionBar::put_text(BSTR value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        // Without a window the call succeeds and changes nothing; Create passes m_text on once the
        // window exists.
        if (m_window)
            _setWindowText(KvBstrToUtf8(value));
        return S_OK;
    });
}

HRESULT CDCaptionBar::Create(IDispatch* descriptor, IDControl* parent, int commandID, VARIANT_BOOL* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CreateCommonStep(result);
        const XmlNode element = KvDescriptorNode(descriptor);
        if (element)
            ReadDescriptor(element);
        m_parent = parent;
        const QString text = toQString(KvBstrToUtf8(m_text));
        // A failed creation returns S_FALSE, a success code to FAILED(), with m_window not set by
        // this call and result not raised to VARIANT_TRUE.
        if (!m_caption.Create(KvSimple::parentWindowOf(parent), text, kCaptionStyle, QRect(), UINT(commandID)))
            return S_FALSE;
        QWidget* window = m_caption.GetWidget();
        window->setFocusPolicy(Qt::NoFocus);
        // A bar without a parent widget would open as a top-level window of its own if shown, so
        // it is only ever hidden here.
        if (window->parentWidget())
            window->setVisible(m_visibleAttr);
        else if (!m_visibleAttr)
            window->hide();
        // put_text ignores its value while m_window is unset, so this has to come before the
        // put_text call below.
        m_window = window;
        UpdateTheme();
        const QFont auxiliary = CXTPPaintManager::instance().GetRegularFont();
        m_caption.ModifyCaptionStyle(kBorderSize, &auxiliary, nullptr, nullptr);
        put_text(m_text);
        // measured as a fresh display context of the window would: in the application's font
        const QFontMetrics metrics(QApplication::font());
        // An unset width with empty text stays negative. A text measuring 120 pixels gives a width
        // of 120.
        if (m_width < 0 && !text.isEmpty())
            m_width = metrics.horizontalAdvance(text);
        // A line height of 16 gives 24.
        if (m_height < 0)
            m_height = metrics.height() + 8;
        if (result)
            *result = VARIANT_TRUE;
        return S_OK;
    });
}

HRESULT CDCaptionBar::UpdateTheme() noexcept
{
    return KvComCall([&]() -> HRESULT {
        const CXTPPaintManager& paint = CXTPPaintManager::instance();
        // The caption gets its colours before the base class runs its own theme step; Create calls
        // this too, so a new bar starts with the current colours.
        m_caption.SetCaptionColors(paint.GetXtremeColorRef(kBorderColor), paint.GetXtremeColorRef(kFaceColor),
                                   paint.GetXtremeColorRef(kTextColor));
        return IDControlImpl::UpdateTheme();
    });
}

HRESULT CDCaptionBar::CleanUp() noexcept
{
    // The base class cleans up first, while m_parent is still set.
    const HRESULT hr = IDControlImpl::CleanUp();
    m_parent = nullptr; // not counted: the parent may go once it is cleaned up
    return hr;
}
