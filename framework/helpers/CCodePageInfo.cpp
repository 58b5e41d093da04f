// CCodePageInfo, CCharsetInfo and CCodePages: the small record objects the
// code-page service hands to scripts.
#include "CCodePageInfo.h"

#include "CCharsetInfo.h"
#include "CCodePages.h"

namespace {

// Builds the code-page and charset objects and answers their property reads. s_createAll makes one
// CCodePageInfo for each record of allCodePages and keeps them in a list that scripts read by
// count and index; a CCharsetInfo is made on its own from a number and a name. The factories clear
// the out pointer before creating anything, so a later failure leaves null there. Strings leave
// through copyOut as fresh BSTRs that the caller frees, with a null member turned into an empty
// string, and numbers leave through copyScalar.
HRESULT copyOut(const CComBSTR& text, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = SysAllocStringLen(text.m_str ? text.m_str : u"", text.Length());
    return *out ? S_OK : E_OUTOFMEMORY;
}

// T is deduced from both arguments, so the value and the pointer target must have exactly the same
// type.
template <class T>
HRESULT copyScalar(T value, T* out)
{
    if (!out)
        return E_POINTER;
    *out = value;
    return S_OK;
}

} // namespace

HRESULT CCodePageInfo::s_create(const CodePageRecord& record, ICodePageInfo** info)
{
    if (!info)
        return E_POINTER;
    *info = nullptr;
    CComObject<CCodePageInfo>* object = nullptr;
    const HRESULT hr = CComObject<CCodePageInfo>::CreateInstance(&object);
    if (FAILED(hr))
        return hr;
    // Filled before QueryInterface, so no caller can hold an interface to an object without its
    // data.
    object->init(record);
    // A new CComObject starts with a reference count of zero; this QueryInterface takes the first
    // reference, which belongs to the caller.
    return object->QueryInterface(IID_ICodePageInfo, reinterpret_cast<void**>(info));
}

void CCodePageInfo::init(const CodePageRecord& record)
{
    m_codePage = record.codePage;
    m_familyCodePage = record.familyCodePage;
    m_description = CComBSTR(record.description);
    m_webCharset = CComBSTR(record.webCharset);
    m_headerCharset = CComBSTR(record.headerCharset);
    m_bodyCharset = CComBSTR(record.bodyCharset);
    m_windowsCharset = record.windowsCharset;
}

HRESULT CCodePageInfo::get_codePage(ULONG* value) noexcept
{
    return KvComCall([&] { return copyScalar(m_codePage, value); });
}
HRESULT CCodePageInfo::get_familyCodePage(ULONG* value) noexcept
{
    return KvComCall([&] { return copyScalar(m_familyCodePage, value); });
}
HRESULT CCodePageInfo::get_description(BSTR* value) noexcept
{
    return KvComCall([&] { return copyOut(m_description, value); });
}
HRESULT CCodePageInfo::get_webCharset(BSTR* value) noexcept
{
    return KvComCall([&] { return copyOut(m_webCharset, value); });
}
HRESULT CCodePageInfo::get_headerCharset(BSTR* value) noexcept
{
    return KvComCall([&] { return copyOut(m_headerCharset, value); });
}
HRESULT CCodePageInfo::get_bodyCharset(BSTR* value) noexcept
{
    return KvComCall([&] { return copyOut(m_bodyCharset, value); });
}
HRESULT CCodePageInfo::get_windowsCharset(BYTE* value) noexcept
{
    return KvComCall([&] { return copyScalar(m_windowsCharset, value); });
}

// ---------------------------------------------------------------- CCharsetInfo

HRESULT CCharsetInfo::s_create(ULONG codePage, std::u16string_view name, ICharsetInfo** info)
{
    if (!info)
        return E_POINTER;
    *info = nullptr;
    CComObject<CCharsetInfo>* object = nullptr;
    const HRESULT hr = CComObject<CCharsetInfo>::CreateInstance(&object);
    if (FAILED(hr))
        return hr;
    // Both numbers come from the one argument: 1252 reads back as 1252 from get_codePage and from
    // get_internetEncoding.
    object->m_codePage = codePage;
    object->m_internetEncoding = codePage; // our table names every page by what it is on the wire
    object->m_name = CComBSTR(name);
    return object->QueryInterface(IID_ICharsetInfo, reinterpret_cast<void**>(info));
}

HRESULT CCharsetInfo::get_codePage(ULONG* value) noexcept
{
    return KvComCall([&] { return copyScalar(m_codePage, value); });
}
HRESULT CCharsetInfo::get_internetEncoding(ULONG* value) noexcept
{
    return KvComCall([&] { return copyScalar(m_internetEncoding, value); });
}
HRESULT CCharsetInfo::get_charsetName(BSTR* value) noexcept
{
    return KvComCall([&] { return copyOut(m_name, value); });
}

// ---------------------------------------------------------------- CCodePages

HRESULT CCodePages::s_createAll(ICodePages** list)
{
    if (!list)
        return E_POINTER;
    *list = nullptr;
    CComObject<CCodePages>* object = nullptr;
    HRESULT hr = CComObject<CCodePages>::CreateInstance(&object);
    if (FAILED(hr))
        return hr;
    CComPtr<ICodePages> keep; // owns the object while it is filled
    hr = object->QueryInterface(IID_ICodePages, reinterpret_cast<void**>(&keep));
    if (FAILED(hr))
        return hr;
    // The list is handed out only when complete. If one record fails, keep releases the object
    // with the items added so far and the caller's pointer stays null.
    for (const CodePageRecord& record : allCodePages()) {
        CComPtr<ICodePageInfo> info;
        hr = CCodePageInfo::s_create(record, &info);
        if (FAILED(hr))
            return hr;
        object->m_items.push_back(info);
    }
    *list = keep.Detach();
    return S_OK;
}

HRESULT CCodePages::get_count(LONG* count) noexcept
{
    // The cast gives copyScalar the same type as the LONG target.
    return KvComCall([&] { return copyScalar(LONG(m_items.size()), count); });
}

HRESULT CCodePages::get_item(LONG index, ICodePageInfo** item) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!item)
            return E_POINTER;
        *item = nullptr;
        // Indexes start at zero: with 3 items, 0 to 2 are accepted, while -1 and 3 give
        // E_INVALIDARG and a null item.
        if (index < 0 || std::size_t(index) >= m_items.size())
            return E_INVALIDARG;
        *item = m_items[std::size_t(index)];
        (*item)->AddRef();
        // The caller receives its own reference and must release it; the item therefore outlives
        // the list if it is still held.
        return S_OK;
    });
}
