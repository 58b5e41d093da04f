// CSystemFont: the font object and the shell service's list of installed
// fonts.
//
// Choices for this system: every family the font database knows is listed
// once, in its regular style, with the default charset (fontconfig has no
// per-charset faces) and the application font's point size.
#include "CSystemFont.h"

#include "CShellService.h"

#include <QApplication>
#include <QFontDatabase>

#include <cmath>

// Builds font objects that answer property reads from a stored face, and lists the installed font
// families as an array of such objects. GetSystemFonts fills one Face per family and passes it to
// s_create, which copies it into a new object and hands back its IDispatch. The getters then only
// read that copy, so a font object does not follow later changes to the application font.
HRESULT CSystemFont::s_create(const Face& face, IDispatch** font)
{
    if (!font)
        return E_POINTER;
    *font = nullptr;
    CComObject<CSystemFont>* object = nullptr;
    const HRESULT hr = CComObject<CSystemFont>::CreateInstance(&object);
    if (FAILED(hr))
        return hr;
    object->m_face = face;
    return object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(font));
}

HRESULT CSystemFont::get_Name(BSTR* name) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!name)
            return E_POINTER;
        *name = SysAllocStringLen(m_face.name.data(), UINT(m_face.name.size()));
        return *name ? S_OK : E_OUTOFMEMORY;
    });
}

HRESULT CSystemFont::get_Size(CY* size) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!size)
            return E_POINTER;
        // Scaling by 10000 gives the fixed-point form of CY: 9 points become 90000 and 10.5 become
        // 105000.
        size->int64 = std::llround(m_face.points * 10000); // currency: units of 1/10000 point
        return S_OK;
    });
}

// The value expression is pasted into a member function body, which is why it can name m_face.
// VARIANT_TRUE is -1, not 1, so a plain bool must not be stored here.
#define KV_FONT_FLAG(member, value)                                                                                \
    HRESULT CSystemFont::member(VARIANT_BOOL* out) noexcept                                                        \
    {                                                                                                              \
        if (!out)                                                                                                  \
            return E_POINTER;                                                                                      \
        *out = (value) ? VARIANT_TRUE : VARIANT_FALSE;                                                             \
        return S_OK;                                                                                               \
    }
// Weight 600 and above counts as bold: the default 400 gives false, 700 gives true. Underline and
// strikethrough are fixed, since Face has no field for them.
KV_FONT_FLAG(get_Bold, m_face.weight >= 600)
KV_FONT_FLAG(get_Italic, m_face.italic)
KV_FONT_FLAG(get_Underline, false)
KV_FONT_FLAG(get_Strikethrough, false)
#undef KV_FONT_FLAG

HRESULT CSystemFont::get_Weight(SHORT* weight) noexcept
{
    if (!weight)
        return E_POINTER;
    *weight = m_face.weight;
    return S_OK;
}

HRESULT CSystemFont::get_Charset(SHORT* charset) noexcept
{
    if (!charset)
        return E_POINTER;
    *charset = m_face.charset;
    return S_OK;
}

HRESULT CShellService::GetSystemFonts(VARIANT* fonts) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!fonts)
            return E_POINTER;
        VariantInit(fonts);
        const QStringList families = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                         ? QFontDatabase::families()
                                         : QStringList();
        // Without a GUI application the family list is empty, and the call still succeeds with an
        // array of no elements.
        const double points = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                  ? QGuiApplication::font().pointSizeF()
                                  : 9.0;
        SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, ULONG(families.size()));
        if (!array)
            return E_OUTOFMEMORY;
        for (LONG i = 0; i < LONG(families.size()); ++i) {
            CSystemFont::Face face;
            const QString& family = families[i];
            face.name.assign(reinterpret_cast<const char16_t*>(family.utf16()), std::size_t(family.size()));
            // Qt reports a point size of -1 for a font sized in pixels, so 9 stands in for it.
            face.points = points > 0 ? points : 9.0;
            CComPtr<IDispatch> font;
            HRESULT hr = CSystemFont::s_create(face, &font);
            if (SUCCEEDED(hr)) {
                CComVariant item(font.p);
                // The array stores its own copy with its own reference, so item and font may
                // release theirs at the end of each pass.
                hr = SafeArrayPutElement(array, &i, &item);
            }
            if (FAILED(hr)) {
                // Destroying the array also releases the fonts already put in it; the caller's
                // variant is still empty here.
                SafeArrayDestroy(array);
                return hr;
            }
        }
        fonts->vt = VT_ARRAY | VT_VARIANT;
        fonts->parray = array;
        return S_OK;
    });
}
