// GUID text form: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case when
// written, any case when read.
#include "ComTypes.h"
#include "ComMemory.h"

#include <cstdio>
#include <cstring>

// Converts GUIDs to and from text, in narrow and 16-bit strings and in the COM calls built on
// them. Writing goes through KvGuidToString, which the 16-bit and buffer versions reuse, and
// reading goes through parseGuid. The text has 38 characters, so buffers need 39 with the
// terminator.
std::string KvGuidToString(REFGUID g)
{
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(g.Data1),
                  unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                  g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

std::u16string KvGuidToString16(REFGUID guid)
{
    const std::string text = KvGuidToString(guid);
    // The text is plain ASCII, so widening each character gives correct UTF-16.
    return std::u16string(text.begin(), text.end());
}

std::optional<GUID> KvGuidFromString(std::string_view text) { return kvcom_detail::parseGuid(text); }
std::optional<GUID> KvGuidFromString(std::u16string_view text) { return kvcom_detail::parseGuid(text); }

int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int capacity)
{
    // Too small a buffer answers 0 and stays untouched; success answers 39, terminator included.
    if (!buffer || capacity < 39)
        return 0;
    const std::u16string text = KvGuidToString16(guid);
    std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    return int(text.size() + 1);
}

HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text)
{
    if (!text)
        return E_INVALIDARG;
    *text = static_cast<LPOLESTR>(CoTaskMemAlloc(39 * sizeof(OLECHAR)));
    if (!*text)
        return E_OUTOFMEMORY;
    StringFromGUID2(clsid, *text, 39);
    return S_OK;
}

HRESULT StringFromIID(REFIID iid, LPOLESTR* text) { return StringFromCLSID(iid, text); }

// Shared by the two parsers below, which differ only in the failure code for malformed text.
// Malformed text also sets the result to GUID_NULL, while a null argument returns before anything
// is written.
static HRESULT s_parseBraced(LPCOLESTR text, GUID* guid, HRESULT failure)
{
    if (!text || !guid)
        return E_INVALIDARG;
    const std::u16string_view view(text);
    if (view.size() != 38) {
        *guid = GUID_NULL;
        return failure;
    }
    const auto parsed = kvcom_detail::parseGuid(view);
    if (!parsed) {
        *guid = GUID_NULL;
        return failure;
    }
    *guid = *parsed;
    return S_OK;
}

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid) { return s_parseBraced(text, clsid, CO_E_CLASSSTRING); }
HRESULT IIDFromString(LPCOLESTR text, IID* iid) { return s_parseBraced(text, iid, E_INVALIDARG); }
