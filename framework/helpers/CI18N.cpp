// CI18N: the code-page service over CodePageConvert and CodePageTable; the
// locale questions over QLocale.
//
// Choices for this system:
// - A character that the code page cannot carry fails ConvertFromUnicode with
//   HRESULT_FROM_WIN32(1113), never success with a substitute; for HTML and
//   XML it is written as a numeric character reference (which keeps it).
// - ConvertToUnicode refuses bytes that are not valid in the page (1113), and
//   drops a leading byte-order mark of the page it decodes.
// - Numeric references in markup decode only to a space or printable scalar
//   values outside ASCII (above U+FFFF as surrogate pairs); references to
//   control characters and to ASCII stay as text.
// - An unknown code page or charset name answers E_INVALIDARG with a text.
// - The system's ANSI code page is 65001; ConvertString reads the converted
//   bytes back as UTF-8, losslessly (bytes that are not UTF-8 keep their values).
#include "CI18N.h"

#include "CCharsetInfo.h"
#include "CCodePageInfo.h"
#include "CCodePages.h"
#include "CodePageConvert.h"
#include "CodePageTable.h"

#include <TextConv.h>
#include <shared/OmnivellDiagnostics.h>

#include <QLocale>

#include <cstring>
#include <string>

namespace {

HRESULT copyBool(bool value, VARIANT_BOOL* out)
{
    if (!out)
        return E_POINTER;
    *out = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// The length is passed explicitly, so an empty text becomes an empty BSTR and not null. The caller
// owns the string and frees it.
HRESULT copyText(const QString& text, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = SysAllocStringLen(reinterpret_cast<const char16_t*>(text.utf16()), UINT(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// The bytes a script handed over: a byte array, a script array of numbers or
// a string whose characters are byte values.
bool scriptBytes(const VARIANT& source, std::string& bytes)
{
    // One level of VARIANT by reference is unwrapped, the form in which script engines may pass a
    // variable. When the function returns false, bytes can already hold a part of the data and
    // must be thrown away.
    const VARIANT* value = &source;
    if ((source.vt & VT_BYREF) && source.pvarVal && source.vt == (VT_BYREF | VT_VARIANT))
        value = source.pvarVal;
    if (value->vt == VT_BSTR) {
        for (char16_t unit : KvBstrView(value->bstrVal)) {
            // A character stands for one byte, so U+00E9 gives the byte E9, while U+20AC does not
            // fit and the whole input is refused.
            if (unit > 0xFF)
                return false;
            bytes.push_back(char(unit));
        }
        return true;
    }
    if (value->vt & VT_ARRAY) {
        SAFEARRAY* array = (value->vt & VT_BYREF) ? *value->pparray : value->parray;
        // Only the first dimension is read. The bounds are inclusive and need not start at 0; an
        // empty array has an upper bound one below the lower, so the loop does not run and the
        // result is no bytes with success.
        LONG lower = 0, upper = -1;
        VARTYPE type = VT_EMPTY;
        if (!array || FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper)) ||
            FAILED(SafeArrayGetVartype(array, &type)))
            return false;
        for (LONG i = lower; i <= upper; ++i) {
            CComVariant item, number;
            if (type == VT_UI1) {
                BYTE byte = 0;
                if (FAILED(SafeArrayGetElement(array, &i, &byte)))
                    return false;
                bytes.push_back(char(byte));
                continue;
            }
            // Elements that are not plain bytes must be variants that convert to VT_UI1. A value
            // outside 0 to 255, such as 300, fails the conversion and with it the whole array.
            if (type != VT_VARIANT || FAILED(SafeArrayGetElement(array, &i, &item)) ||
                FAILED(VariantChangeType(&number, &item, 0, VT_UI1)))
                return false;
            bytes.push_back(char(number.bVal));
        }
        return true;
    }
    if (value->vt == VT_DISPATCH && value->pdispVal) {
        IDispatch* list = value->pdispVal;
        // A script array is an object here: its length and its elements are properties that are
        // looked up by name, the elements under "0", "1" and so on.
        auto member = [list](const std::u16string& name, CComVariant& out) {
            LPOLESTR names[] = {const_cast<LPOLESTR>(name.c_str())};
            DISPID id = 0;
            DISPPARAMS none{nullptr, nullptr, 0, 0};
            return SUCCEEDED(list->GetIDsOfNames(IID_NULL, names, 1, 0, &id)) &&
                   SUCCEEDED(list->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &out, nullptr, nullptr));
        };
        CComVariant length, count;
        if (!member(u"length", length) || FAILED(VariantChangeType(&count, &length, 0, VT_I4)) || count.lVal < 0)
            return false;
        for (LONG i = 0; i < count.lVal; ++i) {
            CComVariant item, number;
            std::u16string name;
            for (char c : std::to_string(i))
                name += char16_t(c);
            if (!member(name, item) || FAILED(VariantChangeType(&number, &item, 0, VT_UI1)))
                return false;
            bytes.push_back(char(number.bVal));
        }
        return true;
    }
    return false;
}

} // namespace

// ERROR_INVALID_PARAMETER from the converter means the page itself cannot be used and becomes
// E_ABORT. Another code is wrapped as a Win32 HRESULT, 1113 giving 0x80070459. Error also stores
// the text for the caller to fetch as error information.
HRESULT CI18N::_conversionError(DWORD error, LONG codePage)
{
    const std::string text = error == ERROR_INVALID_PARAMETER
                                 ? "Code page " + std::to_string(codePage) + " cannot be converted."
                                 : "The text holds characters that code page " + std::to_string(codePage) +
                                       " cannot represent.";
    return Error(text.c_str(), IID_II18N, error == ERROR_INVALID_PARAMETER ? E_ABORT : HRESULT_FROM_WIN32(error));
}

// The data type has no influence on decoding, so its parameter is left unnamed. Success with a
// null destination is possible and means empty text; _ConvertToUnicodeDisp relies on that.
HRESULT CI18N::ConvertToUnicode(tagEConversionDataType, LONG codePage, const BYTE* source, LONG sourceSize,
                                BSTR* destination) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!destination)
            return E_POINTER;
        *destination = nullptr;
        // A null source is accepted only together with size 0.
        if (sourceSize < 0 || (sourceSize > 0 && !source))
            return E_INVALIDARG;
        std::u16string text;
        const DWORD error =
            decodeCodePage(UINT(codePage), std::string_view(reinterpret_cast<const char*>(source), std::size_t(sourceSize)), text);
        if (error)
            return _conversionError(error, codePage);
        if (text.empty())
            return S_OK; // no text: the destination stays unset
        *destination = SysAllocStringLen(text.data(), UINT(text.size()));
        return *destination ? S_OK : E_OUTOFMEMORY;
    });
}

// This is meant to be called twice: with a null destination it only reports the byte count, then
// with a buffer whose capacity is in destinationSize. The conversion runs in full both times. The
// bytes are written without a terminating zero.
HRESULT CI18N::ConvertFromUnicode(tagEConversionDataType destinationType, LONG codePage, BSTR source, LONG sourceSize,
                                  BYTE* destination, LONG* destinationSize) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!destinationSize)
            return E_POINTER;
        const std::u16string_view all = KvBstrView(source);
        // A negative size, such as -1, or one beyond the end of the string means the whole string.
        // The size counts UTF-16 units, not characters or bytes.
        if (sourceSize < 0 || std::size_t(sourceSize) > all.size())
            sourceSize = LONG(all.size());
        const bool markup = destinationType == CDT_HTML || destinationType == CDT_XML;
        std::u16string decoded;
        std::u16string_view text = all.substr(0, std::size_t(sourceSize));
        if (markup) {
            // References are decoded before encoding, so a character that the page has is written
            // directly: "&#8364;" becomes the single byte 80 in page 1252, and a reference again
            // in a page without the euro sign. decoded is declared outside this block because text
            // is a view into it.
            decoded = decodeNumericReferences(text);
            text = decoded;
        }
        std::string bytes;
        const DWORD error = encodeCodePage(UINT(codePage), text, markup, bytes);
        if (error)
            return _conversionError(error, codePage);
        if (!destination) {
            *destinationSize = LONG(bytes.size());
            return S_OK;
        }
        // A buffer that is too small receives nothing; the caller gets the needed size and can try
        // again.
        if (*destinationSize < 0 || std::size_t(*destinationSize) < bytes.size()) {
            *destinationSize = LONG(bytes.size());
            return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
        }
        std::memcpy(destination, bytes.data(), bytes.size());
        *destinationSize = LONG(bytes.size());
        return S_OK;
    });
}

HRESULT CI18N::get_codePages(ICodePages** list) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!list)
            return E_POINTER;
        *list = nullptr;
        // A failed creation answers S_FALSE, which passes a SUCCEEDED test, so a caller has to
        // compare with S_OK before using the list. GetCodePageInfo and GetCharsetInfo do the same.
        if (FAILED(CCodePages::s_createAll(list)))
            return S_FALSE;
        return S_OK;
    });
}

HRESULT CI18N::get_activeCodePage(ULONG* codePage) noexcept
{
    if (!codePage)
        return E_POINTER;
    *codePage = kActiveCodePage;
    return S_OK;
}

HRESULT CI18N::GetCodePageInfo(ULONG codePage, ICodePageInfo** info) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!info)
            return E_POINTER;
        *info = nullptr;
        const CodePageRecord* record = findCodePage(codePage);
        if (!record)
            return Error(("Code page " + std::to_string(codePage) + " is not known.").c_str(), IID_II18N, E_INVALIDARG);
        return FAILED(CCodePageInfo::s_create(*record, info)) ? S_FALSE : S_OK;
    });
}

// Page 0 from codePageOfCharset means that the name is unknown. The name is given to the new
// object along with the page, since the page alone does not tell which charset name was asked for.
HRESULT CI18N::GetCharsetInfo(BSTR charset, ICharsetInfo** info) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!info)
            return E_POINTER;
        *info = nullptr;
        const std::u16string_view name = KvBstrView(charset);
        const UINT codePage = codePageOfCharset(utf16ToUtf8(name));
        if (!codePage)
            return Error(("The charset \"" + utf16ToUtf8(name) + "\" is not known.").c_str(), IID_II18N, E_INVALIDARG);
        return FAILED(CCharsetInfo::s_create(codePage, name, info)) ? S_FALSE : S_OK;
    });
}

HRESULT CI18N::CanConvertString(BSTR src, ULONG codePage, VARIANT_BOOL* canConvert) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!canConvert)
            return E_POINTER;
        *canConvert = VARIANT_FALSE;
        std::string bytes;
        // Markup is false, so a character missing from the page counts as a failure and is not
        // rescued by a numeric reference. An unusable page is an error, whereas text that does not
        // fit is a normal answer of VARIANT_FALSE with S_OK.
        const DWORD error = encodeCodePage(codePage, KvBstrView(src), false, bytes);
        if (error == ERROR_INVALID_PARAMETER)
            return E_FAIL;
        *canConvert = error ? VARIANT_FALSE : VARIANT_TRUE;
        return S_OK;
    });
}

// The result is a string made from the encoded bytes, not the bytes themselves. With page 65001,
// U+00E9 becomes C3 A9 and reads back as the same character; other pages can give a different
// text. A failed encoding is a plain E_FAIL without an error text.
HRESULT CI18N::ConvertString(BSTR src, ULONG codePage, BSTR* converted) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!converted)
            return E_POINTER;
        *converted = nullptr;
        std::string bytes;
        if (encodeCodePage(codePage, KvBstrView(src), false, bytes))
            return E_FAIL;
        const std::u16string text = utf8ToUtf16(bytes);
        *converted = SysAllocStringLen(text.data(), UINT(text.size()));
        return *converted ? S_OK : E_OUTOFMEMORY;
    });
}

// Both imperial systems that Qt knows, the US and the UK one, answer false.
bool CI18N::s_isMetric(const QLocale& locale) { return locale.measurementSystem() == QLocale::MetricSystem; }

bool CI18N::s_isNorthAmerican(const QLocale& locale)
{
    const QLocale::Territory territory = locale.territory();
    return territory == QLocale::Canada || territory == QLocale::Mexico || territory == QLocale::UnitedStates;
}

bool CI18N::s_is12hClock(const QLocale& locale)
{
    // Qt writes "h" for both clocks; the AM/PM marker is what makes a 12-hour one
    const QString format = locale.timeFormat(QLocale::LongFormat);
    // Text between single quotes is literal in a Qt format, so an "a" inside it is no marker.
    // "h:mm:ss AP" gives true at the "A" and "HH:mm:ss" gives false. A doubled quote flips the
    // flag twice and so leaves it unchanged.
    bool quoted = false;
    for (QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && (c == u'a' || c == u'A'))
            return true;
    }
    return false;
}

// The system locale is asked at each call and not kept in the object; the four methods after this
// one do the same.
HRESULT CI18N::IsMetricMeasures(VARIANT_BOOL* answer) noexcept
{
    return KvComCall([&] { return copyBool(s_isMetric(QLocale::system()), answer); });
}
HRESULT CI18N::IsNorthAmerican(VARIANT_BOOL* answer) noexcept
{
    return KvComCall([&] { return copyBool(s_isNorthAmerican(QLocale::system()), answer); });
}
HRESULT CI18N::Is12hClock(VARIANT_BOOL* answer) noexcept
{
    return KvComCall([&] { return copyBool(s_is12hClock(QLocale::system()), answer); });
}
HRESULT CI18N::GetAMString(BSTR* text) noexcept
{
    return KvComCall([&] { return copyText(QLocale::system().amText(), text); });
}
HRESULT CI18N::GetPMString(BSTR* text) noexcept
{
    return KvComCall([&] { return copyText(QLocale::system().pmText(), text); });
}

// ---------------------------------------------------------------- script forms

HRESULT II18N::_ConvertToUnicodeDisp(tagEConversionDataType sourceType, LONG codePage, VARIANT source, LONG sourceSize,
                                     BSTR* destination)
{
    if (!destination)
        return E_POINTER;
    *destination = nullptr;
    std::string bytes;
    if (!scriptBytes(source, bytes))
        return E_INVALIDARG;
    // The size can only shorten the data. A negative one, or one larger than the byte count, keeps
    // all bytes.
    if (sourceSize >= 0 && std::size_t(sourceSize) < bytes.size())
        bytes.resize(std::size_t(sourceSize));
    const HRESULT hr = ConvertToUnicode(sourceType, codePage, reinterpret_cast<const BYTE*>(bytes.data()),
                                        LONG(bytes.size()), destination);
    if (SUCCEEDED(hr) && !*destination)
        *destination = SysAllocString(u""); // a script reads "no text" as an empty string
    return hr;
}

HRESULT II18N::_ConvertFromUnicodeDisp(tagEConversionDataType destinationType, LONG codePage, BSTR source,
                                       LONG sourceSize, VARIANT* destination)
{
    if (!destination)
        return E_POINTER;
    // The variant is initialised and not cleared, as its old content is treated as undefined. It
    // stays empty on every failure below, because the type is set only at the end.
    VariantInit(destination);
    LONG size = 0;
    // The first call only measures. Its size becomes the length of the array and then the capacity
    // for the second call, so both calls must get the same arguments.
    HRESULT hr = ConvertFromUnicode(destinationType, codePage, source, sourceSize, nullptr, &size);
    if (FAILED(hr))
        return hr;
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, ULONG(size));
    if (!array)
        return E_OUTOFMEMORY;
    void* data = nullptr;
    hr = SafeArrayAccessData(array, &data);
    if (SUCCEEDED(hr)) {
        // An empty result skips the second call, because the data pointer of an empty array may be
        // null and ConvertFromUnicode would take that as a question for the size.
        hr = size ? ConvertFromUnicode(destinationType, codePage, source, sourceSize, static_cast<BYTE*>(data), &size)
                  : S_OK;
        // The array must be unlocked before SafeArrayDestroy, which refuses a locked one, so this
        // runs whether or not the conversion worked.
        SafeArrayUnaccessData(array);
    }
    if (FAILED(hr)) {
        SafeArrayDestroy(array);
        return hr;
    }
    // From here the array belongs to the variant, and the caller frees it by clearing the variant.
    destination->vt = VT_ARRAY | VT_UI1;
    destination->parray = array;
    return S_OK;
}
