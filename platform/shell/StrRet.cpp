// STRRET conversions: every kind read, our own always written as STRRET_WSTR.
#include "StrRet.h"

#include "ItemIdList.h"

#include <TextConv.h>
#include <com/ComMemory.h>

#include <cstring>

// Text goes into a STRRET as a UTF-16 copy in task memory and comes out of any of its three kinds
// as UTF-8. The StrRetTo functions read through KvTextOfStrRet, which holds the range checks and
// frees the STRRET's string, then hand the text on in the caller's form. That read uses up a
// STRRET_WSTR, so its text can be taken once.
HRESULT KvStrRetFromText(const std::string& text, STRRET* name)
{
    if (!name)
        return E_POINTER;
    const std::u16string wide = utf8ToUtf16(text);
    auto* copy = static_cast<char16_t*>(CoTaskMemAlloc((wide.size() + 1) * sizeof(char16_t)));
    if (!copy)
        return E_OUTOFMEMORY;
    std::memcpy(copy, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    // Set after the allocation has succeeded, so a failed call leaves the caller's STRRET as it
    // was.
    name->uType = STRRET_WSTR;
    name->pOleStr = copy;
    return S_OK;
}

std::optional<std::string> KvTextOfStrRet(STRRET* name, PCUITEMID_CHILD item)
{
    if (!name)
        return std::nullopt;
    switch (name->uType) {
    case STRRET_WSTR: {
        if (!name->pOleStr)
            return std::nullopt;
        std::string text = utf16ToUtf8(name->pOleStr);
        CoTaskMemFree(name->pOleStr);
        // With the pointer cleared, a second read gives nullopt instead of freeing the same memory
        // twice.
        name->pOleStr = nullptr;
        return text;
    }
    case STRRET_CSTR:
        // The text may fill cStr with no terminator, so the length stops at the array's size.
        return std::string(name->cStr, ::strnlen(name->cStr, sizeof name->cStr));
    case STRRET_OFFSET: {
        const UINT size = ILGetSize(item);
        // The text lies inside the item itself, so an offset at or past its end has nothing to
        // read. With 20 bytes and offset 14, at most 6 bytes are scanned below.
        if (name->uOffset >= size)
            return std::nullopt;
        const char* at = reinterpret_cast<const char*>(item) + name->uOffset;
        return std::string(at, ::strnlen(at, size - name->uOffset));
    }
    default:
        return std::nullopt;
    }
}

HRESULT StrRetToBufA(STRRET* name, PCUITEMID_CHILD item, char* buffer, UINT capacity)
{
    if (!buffer || capacity == 0)
        return E_INVALIDARG;
    // Any failure after this point leaves the caller an empty string.
    buffer[0] = 0;
    const auto text = KvTextOfStrRet(name, item);
    if (!text)
        return E_FAIL;
    // Equality is refused too, since the terminator needs a place: "abc" needs a capacity of 4.
    if (text->size() >= capacity)
        return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(buffer, text->c_str(), text->size() + 1);
    return S_OK;
}

HRESULT StrRetToBufW(STRRET* name, PCUITEMID_CHILD item, char16_t* buffer, UINT capacity)
{
    if (!buffer || capacity == 0)
        return E_INVALIDARG;
    buffer[0] = 0;
    const auto text = KvTextOfStrRet(name, item);
    if (!text)
        return E_FAIL;
    const std::u16string wide = utf8ToUtf16(*text);
    // Capacity counts UTF-16 units, not bytes; a character outside the basic plane takes two.
    if (wide.size() >= capacity)
        return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(buffer, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    return S_OK;
}

HRESULT StrRetToStrA(STRRET* name, PCUITEMID_CHILD item, char** text)
{
    if (!text)
        return E_POINTER;
    *text = nullptr;
    const auto value = KvTextOfStrRet(name, item);
    if (!value)
        return E_FAIL;
    auto* copy = static_cast<char*>(CoTaskMemAlloc(value->size() + 1));
    if (!copy)
        return E_OUTOFMEMORY;
    std::memcpy(copy, value->c_str(), value->size() + 1);
    *text = copy;
    return S_OK;
}

HRESULT StrRetToBSTR(STRRET* name, PCUITEMID_CHILD item, BSTR* text)
{
    if (!text)
        return E_POINTER;
    *text = nullptr;
    const auto value = KvTextOfStrRet(name, item);
    if (!value)
        return E_FAIL;
    const std::u16string wide = utf8ToUtf16(*value);
    *text = SysAllocStringLen(wide.data(), UINT(wide.size()));
    return *text ? S_OK : E_OUTOFMEMORY;
}
