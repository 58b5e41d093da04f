// DialogText: see DialogText.h.
#include "DialogText.h"

#include <FileRead.h>
#include <framework/helpers/CodePageConvert.h>
#include <shared/OmnivellDiagnostics.h>

namespace {

// Decodes text files by their byte-order mark and reads script properties by dotted path.
// ReadTextFile loads the bytes and passes them to DecodeTextBytes, which gets the page and mark
// length from CodePageFromBom and converts what follows the mark. The resulting BSTR belongs to
// the caller. Separately, DispatchPropertyReader resolves a path one part at a time, using
// IDispatchEx where the object offers it.
constexpr UINT kAnsiCodePage = 65001; // the ANSI code page of this system

} // namespace

UINT CodePageFromBom(const unsigned char* bytes, std::size_t length, std::size_t* markLength)
{
    // EF BB BF 41 gives page 65001 and mark 3, leaving only 41 to decode; a lone 41 gives the same
    // page and mark 0.
    std::size_t mark = 0;
    UINT page = kAnsiCodePage;
    if (bytes && length > 1 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        page = 1200;
        mark = 2;
    } else if (bytes && length > 1 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        page = 1201;
        mark = 2;
    } else if (bytes && length > 2 && bytes[0] == 0x2B && bytes[1] == 0x2F && bytes[2] == 0x76) {
        page = 65000;
        mark = 3;
    } else if (bytes && length > 2 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        page = 65001;
        mark = 3;
    }
    if (markLength)
        *markLength = mark;
    return page;
}

HRESULT DecodeTextBytes(const unsigned char* bytes, std::size_t length, BSTR* out)
{
    if (!bytes || !out)
        return E_POINTER;
    *out = nullptr;
    std::size_t mark = 0;
    const UINT page = CodePageFromBom(bytes, length, &mark);
    std::u16string text;
    // Input holding nothing after its mark skips conversion and succeeds with an empty string.
    if (length > mark) {
        const std::string_view raw(reinterpret_cast<const char*>(bytes) + mark, length - mark);
        const DWORD error = decodeCodePage(page, raw, text);
        if (error != 0) {
            ReportError(error, "Failed to convert raw content to unicode.");
            return E_FAIL;
        }
    }
    *out = SysAllocStringLen(text.data(), UINT(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT ReadTextFile(const std::string& path, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    const std::optional<std::string> bytes = readFileBytes(path);
    if (!bytes)
        return E_FAIL;
    // DecodeTextBytes refuses a null pointer, so an empty file passes this byte with length 0 and
    // yields an empty string instead of an error.
    static const unsigned char kNothing = 0;
    const auto* data = bytes->empty() ? &kNothing : reinterpret_cast<const unsigned char*>(bytes->data());
    return DecodeTextBytes(data, bytes->size(), out);
}

DispatchPropertyReader::DispatchPropertyReader(IDispatch* object) : m_object(object)
{
    // When the query fails the pointer stays null, and Get falls back to plain IDispatch.
    if (object)
        object->QueryInterface(IID_IDispatchEx, reinterpret_cast<void**>(&m_objectEx.p));
}

HRESULT DispatchPropertyReader::Get(const std::u16string& path, VARIANT* out) const
{
    if (!out)
        return E_POINTER;
    if (!m_object)
        return E_INVALIDARG;
    // Splits at the first dot: "a.b.c" reads "a" here, then a new reader on that object gets "b.c"
    // and splits again.
    const std::size_t dot = path.find(u'.');
    if (dot != std::u16string::npos) {
        CComVariant head;
        HRESULT hr = Get(path.substr(0, dot), &head);
        if (FAILED(hr))
            return hr;
        // A null object, or one delivered as VT_UNKNOWN, is refused as well as plain values.
        if (head.vt != VT_DISPATCH || !head.pdispVal)
            return DISP_E_BADVARTYPE;
        CComPtr<IDispatch> next;
        hr = head.pdispVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&next.p));
        if (FAILED(hr))
            return hr;
        return DispatchPropertyReader(next).Get(path.substr(dot + 1), out);
    }
    CComBSTR name(path.c_str());
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    DISPID id = DISPID_UNKNOWN;
    if (m_objectEx) {
        // The lookup ignores case and does not ask for creation, so reading a missing property
        // fails without adding it to the object.
        const HRESULT hr = m_objectEx->GetDispID(name, fdexNameCaseInsensitive, &id);
        if (FAILED(hr))
            return hr;
        return m_objectEx->InvokeEx(id, 0, DISPATCH_PROPERTYGET, &none, out, nullptr, nullptr);
    }
    LPOLESTR names[] = {name.m_str};
    // On this route, whether case matters is up to the object's own GetIDsOfNames.
    const HRESULT hr = m_object->GetIDsOfNames(IID_NULL, names, 1, 1024, &id);
    if (FAILED(hr))
        return hr;
    return m_object->Invoke(id, IID_NULL, 1024, DISPATCH_PROPERTYGET, &none, out, nullptr, nullptr);
}
