// CControlItems: see CControlItems.h.
#include "CControlItems.h"

#include <cwctype>
#include <string>

namespace {

// GetDispID hands these ids out and _invoke acts on them. The named ids must stay below
// kIndexBase, because _invoke reads every id from kIndexBase up as an item index: the name "2"
// becomes 1002 and reads item 2.
enum : DISPID {
    kAddItem = 101,
    kRemoveItem = 102,
    kRemoveAll = 103,
    kItem = 104,
    kCount = 105,
    kInsert = 106,
    kIndexBase = 1000, // "n" reads item n
};

constexpr LCID kEventLocale = 1024;

// Folds only A-Z, so the result does not depend on a locale; other characters must be equal as
// they stand. "COUNT" matches "Count".
bool s_sameNoCase(std::u16string_view a, const char* b)
{
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char16_t x = a[i];
        char y = b[i];
        if (x >= u'A' && x <= u'Z')
            x = char16_t(x - u'A' + u'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != char16_t(y))
            return false;
    }
    // Both strings must end together, otherwise "Items" would match "Item".
    return i == a.size() && !b[i];
}

// The leading decimal number of a name ("3", "12abc"); -1 when it has none.
long long s_leadingNumber(std::u16string_view name)
{
    // -1 also means "no digit seen yet"; the first digit turns it into 0 before it is added.
    // "12abc" goes -1, 1, 12 and stops at the "a".
    long long value = -1;
    for (char16_t c : name) {
        if (c < u'0' || c > u'9')
            break;
        value = (value < 0 ? 0 : value) * 10 + (c - u'0');
        // Tested after each digit, so the next multiplication cannot overflow, and the sum with
        // kIndexBase in GetDispID still fits a DISPID.
        if (value > 0x7FFFFFF)
            return -1;
    }
    return value;
}

} // namespace

CControlItems::~CControlItems() = default;

// Drops the items first, then disconnects the sinks that are still advised, so the connection
// point keeps no reference to them.
void CControlItems::FinalRelease()
{
    m_items.clear();
    if (CKvConnectionPoint* point = ConnectionPoint(DIID__IControlItemsEvents)) {
        CComPtr<IEnumConnections> connections;
        if (SUCCEEDED(point->EnumConnections(&connections)) && connections) {
            // The cookies are gathered first, so no connection is removed while the enumerator is
            // still walking them.
            std::vector<DWORD> cookies;
            CONNECTDATA data{};
            while (connections->Next(1, &data, nullptr) == S_OK) {
                cookies.push_back(data.dwCookie);
                // Next hands out a reference of its own on pUnk; it is given back here because
                // only the cookie is needed.
                if (data.pUnk)
                    data.pUnk->Release();
            }
            for (DWORD cookie : cookies)
                point->Unadvise(cookie);
        }
    }
}

// ---- IControlItems

HRESULT CControlItems::RemoveAll() noexcept
{
    // Fires no event itself; the script path in _invoke fires kItemsOnRemoveAll before it calls
    // this.
    m_items.clear();
    return S_OK;
}

// Asks the sinks before it erases. S_FALSE means only that the index is out of range; a refused
// removal still answers S_OK, so a caller must compare counts to learn whether the item went.
HRESULT CControlItems::Remove(LONG index) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (index < 0 || std::size_t(index) >= m_items.size())
            return S_FALSE;
        VARIANT arg;
        VariantInit(&arg);
        arg.vt = VT_I4;
        arg.lVal = index;
        // Starts as a refusal: without a sink, or without a VT_BOOL answer, the item stays.
        VARIANT_BOOL allow = VARIANT_FALSE;
        const HRESULT hr = _fire(kItemsOnRemoveItem, &arg, 1, &allow);
        // The index is tested again because a handler may have changed the list during the event.
        // With three items and index 2, a handler that removes one leaves two, and nothing more is
        // erased.
        if (hr == S_OK && allow != VARIANT_FALSE && std::size_t(index) < m_items.size())
            m_items.erase(m_items.begin() + index);
        return S_OK;
    });
}

HRESULT CControlItems::GetItem(LONG index, VARIANT* item) noexcept
{
    if (!item)
        return E_POINTER;
    if (index < 0 || std::size_t(index) >= m_items.size())
        return S_FALSE;
    // VariantCopy clears its destination first, so the caller's possibly uninitialised variant
    // must be made empty before it. An old value in it is not released.
    VariantInit(item);
    return VariantCopy(item, &m_items[std::size_t(index)]);
}

HRESULT CControlItems::AddItem(VARIANT item) noexcept
{
    return KvComCall([&]() -> HRESULT {
        // The copy is made before the list is touched, so a failed copy leaves the list as it was.
        // No event is fired here.
        CComVariant copy;
        const HRESULT hr = VariantCopy(&copy, &item);
        if (FAILED(hr))
            return hr;
        m_items.push_back(std::move(copy));
        return S_OK;
    });
}

HRESULT CControlItems::GetCount(LONG* count) noexcept
{
    if (!count)
        return E_POINTER;
    *count = LONG(m_items.size());
    return S_OK;
}

HRESULT CControlItems::InsertAt(LONG index, const VARIANT& item)
{
    // The index may equal the size, unlike in Remove and GetItem, because the end is a valid place
    // to insert.
    if (index < 0 || std::size_t(index) > m_items.size())
        return S_FALSE;
    CComVariant copy;
    const HRESULT hr = VariantCopy(&copy, &item);
    if (FAILED(hr))
        return hr;
    m_items.insert(m_items.begin() + index, std::move(copy));
    return S_OK;
}

// ---- firing

HRESULT CControlItems::_fire(DISPID id, VARIANT* rgvarg, UINT count, VARIANT_BOOL* answer)
{
    CKvConnectionPoint* point = ConnectionPoint(DIID__IControlItemsEvents);
    if (!point)
        return S_OK;
    // the sinks as they stand now; one that a handler connects hears the next event
    std::vector<CComPtr<IDispatch>> sinks;
    CComPtr<IEnumConnections> connections;
    if (SUCCEEDED(point->EnumConnections(&connections)) && connections) {
        CONNECTDATA data{};
        while (connections->Next(1, &data, nullptr) == S_OK) {
            CComPtr<IDispatch> sink;
            if (data.pUnk) {
                data.pUnk->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&sink.p));
                // Releases the reference from Next; the sink pointer holds its own, so a sink
                // stays alive through the loop below even if a handler disconnects it.
                data.pUnk->Release();
            }
            if (sink)
                sinks.push_back(sink);
        }
    }
    HRESULT last = S_OK;
    for (const CComPtr<IDispatch>& sink : sinks) {
        // Each sink gets the same rgvarg, so a later sink sees what an earlier one wrote through a
        // by-reference argument such as the new item.
        DISPPARAMS params{rgvarg, nullptr, count, 0};
        CComVariant result;
        last = sink->Invoke(id, IID_NULL, kEventLocale, DISPATCH_METHOD, &params, answer ? &result : nullptr,
                            nullptr, nullptr);
        // Sinks that fail or answer another type leave *answer alone, so the caller's starting
        // value is the default and the last VT_BOOL answer wins.
        if (answer && last == S_OK && result.vt == VT_BOOL)
            *answer = result.boolVal;
    }
    return last;
}

HRESULT CControlItems::s_packArguments(const DISPPARAMS& params, UINT skipFromCallStart, CComVariant& packed)
{
    const UINT total = params.cArgs;
    // Guards the unsigned subtraction: one argument with two to skip gives 0, not a huge count.
    // The skipped arguments are the first of the call, which sit at the end of rgvarg: for f(a, b,
    // c) and a skip of 1, c and b are packed.
    const UINT count = total > skipFromCallStart ? total - skipFromCallStart : 0;
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, count);
    if (!array)
        return E_OUTOFMEMORY;
    // rgvarg holds the call's last argument first, which is the order the sinks expect
    for (UINT i = 0; i < count; ++i) {
        CComVariant value;
        const HRESULT hr = VariantCopyInd(&value, &params.rgvarg[i]);
        const LONG index = LONG(i);
        if (FAILED(hr) || FAILED(SafeArrayPutElement(array, &index, &value))) {
            // Until the end the array belongs to no variant, so it has to be destroyed by hand;
            // packed keeps its old value on failure.
            SafeArrayDestroy(array);
            return FAILED(hr) ? hr : E_OUTOFMEMORY;
        }
    }
    // From here packed owns the array and frees it when it is cleared.
    packed.Clear();
    packed.vt = VT_ARRAY | VT_VARIANT;
    packed.parray = array;
    return S_OK;
}

// ---- IDispatch

HRESULT CControlItems::GetTypeInfoCount(UINT* count) noexcept
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT CControlItems::GetTypeInfo(UINT, LCID, ITypeInfo** info) noexcept
{
    if (info)
        *info = nullptr;
    return E_NOTIMPL;
}

HRESULT CControlItems::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) noexcept
{
    if (!names || !ids || count == 0)
        return E_INVALIDARG;
    CComBSTR name(names[0]);
    // Resolved by GetDispID, so callers of IDispatch and IDispatchEx get the same id for a name.
    return GetDispID(name, 0, ids);
}

HRESULT CControlItems::Invoke(DISPID id, REFIID, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                              EXCEPINFO* exception, UINT*) noexcept
{
    return InvokeEx(id, locale, flags, params, result, exception, nullptr);
}

// ---- IDispatchEx

HRESULT CControlItems::GetDispID(BSTR name, DWORD, DISPID* id) noexcept
{
    if (!id)
        return E_POINTER;
    *id = DISPID_UNKNOWN;
    if (!name)
        return DISP_E_UNKNOWNNAME;
    const std::u16string_view text = KvBstrView(name);
    static const std::pair<const char*, DISPID> kNames[] = {{"AddItem", kAddItem}, {"RemoveItem", kRemoveItem},
                                                            {"RemoveAll", kRemoveAll}, {"Item", kItem},
                                                            {"Count", kCount},     {"Insert", kInsert}};
    // The fixed names come first; only a name that matches none of them is tried as a number.
    for (const auto& [known, number] : kNames)
        if (s_sameNoCase(text, known)) {
            *id = number;
            return S_OK;
        }
    // The id is given without looking at the size of the list: "7" becomes 1007 even when there is
    // no item 7, and reading it then yields an empty value.
    const long long number = s_leadingNumber(text);
    if (number >= 0) {
        *id = DISPID(kIndexBase + number);
        return S_OK;
    }
    return DISP_E_UNKNOWNNAME;
}

HRESULT CControlItems::InvokeEx(DISPID id, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                                IServiceProvider*) noexcept
{
    return KvComCall([&]() -> HRESULT {
        // Stands in for missing parameters, so _invoke can read cArgs without a null test.
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        return _invoke(id, flags, params ? params : &none, result);
    });
}

// Tries the call as a method first and then as a property read. An id that is no method, such as
// kItem, falls through to the read when both flags are set.
HRESULT CControlItems::_invoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result)
{
    if (flags & DISPATCH_METHOD) {
        switch (id) {
        case kAddItem: {
            CComVariant packed, item;
            HRESULT hr = s_packArguments(*params, 0, packed);
            if (FAILED(hr))
                return hr;
            // Event arguments are stored last first, so the item the sinks fill is args[0] and the
            // packed script arguments are args[1].
            VARIANT args[2];
            args[0].vt = VT_BYREF | VT_VARIANT; // item
            args[0].pvarVal = &item;
            args[1].vt = VT_BYREF | VT_VARIANT; // params
            args[1].pvarVal = &packed;
            hr = _fire(kItemsOnAddItem, args, 2, nullptr);
            // A sink stores its item through the reference; if it is still empty, nobody built one
            // and the list stays unchanged.
            if (FAILED(hr) || item.vt == VT_EMPTY)
                return S_FALSE;
            if (result) {
                VariantInit(result);
                VariantCopy(result, &item);
            }
            return AddItem(item);
        }
        case kRemoveItem:
            // The script's first argument is the last entry of rgvarg. Its type must be exactly
            // VT_I4; unlike Insert, nothing is converted here.
            if (params->cArgs < 1 || params->rgvarg[params->cArgs - 1].vt != VT_I4)
                return E_INVALIDARG;
            return Remove(params->rgvarg[params->cArgs - 1].lVal);
        case kRemoveAll:
            // Fired before the list is emptied, so handlers can still read the items. Its result
            // is ignored: sinks cannot refuse.
            _fire(kItemsOnRemoveAll, nullptr, 0, nullptr);
            return RemoveAll();
        case kInsert: {
            if (params->cArgs < 1)
                return DISP_E_BADPARAMCOUNT;
            CComVariant index;
            if (FAILED(VariantChangeType(&index, &params->rgvarg[params->cArgs - 1], 0, VT_I4)))
                return DISP_E_TYPEMISMATCH;
            const LONG n = index.lVal;
            if (n < 0 || std::size_t(n) > m_items.size())
                return E_INVALIDARG;
            CComVariant packed, item;
            // Lowering the count by one cuts off the last entry, which is the index. For Insert(1,
            // a, b) rgvarg holds b, a, 1, and b, a remain.
            DISPPARAMS rest{params->rgvarg, nullptr, params->cArgs - 1, 0}; // all but the index (the first)
            HRESULT hr = s_packArguments(rest, 0, packed);
            if (FAILED(hr))
                return hr;
            VARIANT args[3];
            args[0].vt = VT_BYREF | VT_VARIANT;
            args[0].pvarVal = &item;
            args[1].vt = VT_BYREF | VT_VARIANT;
            args[1].pvarVal = &packed;
            args[2].vt = VT_I4;
            args[2].lVal = n;
            // Decided once, before the event, so the event fired and the way of storing agree.
            // With three items, index 1 inserts and index 3 appends; an append sends only the
            // first two arguments, without the index.
            const bool inside = std::size_t(n) < m_items.size();
            hr = inside ? _fire(kItemsOnInsert, args, 3, nullptr) : _fire(kItemsOnAddItem, args, 2, nullptr);
            if (FAILED(hr) || item.vt == VT_EMPTY)
                return S_FALSE;
            // If a handler shortened the list below n, InsertAt checks the range again and answers
            // S_FALSE.
            return inside ? InsertAt(n, item) : AddItem(item);
        }
        default:
            break;
        }
    }
    if (flags & DISPATCH_PROPERTYGET) {
        if (id == kItem || id == kCount || id >= kIndexBase) {
            if (!result)
                return E_POINTER;
            // Makes the result empty up front, so a read that finds no item can return S_OK with
            // an empty value.
            VariantInit(result);
        }
        if (id == kItem) {
            if (params->cArgs == 0)
                return DISP_E_BADPARAMCOUNT; // read without an index: the script sees a method to call
            {
                const VARIANT& arg = params->rgvarg[params->cArgs - 1];
                // An index of another type is treated like one out of range: the answer is S_OK
                // and empty.
                if (arg.vt == VT_I4 && arg.lVal >= 0 && std::size_t(arg.lVal) < m_items.size())
                    return VariantCopy(result, &m_items[std::size_t(arg.lVal)]);
            }
            return S_OK;
        }
        if (id == kCount) {
            result->vt = VT_I4;
            result->lVal = LONG(m_items.size());
            return S_OK;
        }
        if (id >= kIndexBase) {
            // Undoes the offset from GetDispID: id 1002 gives 2.
            const std::size_t n = std::size_t(id - kIndexBase);
            if (n < m_items.size())
                return VariantCopy(result, &m_items[n]);
            return S_OK;
        }
    }
    // Reached by property writes, by unknown ids and by Count called purely as a method.
    return DISP_E_MEMBERNOTFOUND;
}

// The set of members is fixed and cannot be listed: scripts can neither delete members nor
// enumerate them through IDispatchEx.
HRESULT CControlItems::DeleteMemberByName(BSTR, DWORD) noexcept { return E_NOTIMPL; }
HRESULT CControlItems::DeleteMemberByDispID(DISPID) noexcept { return E_NOTIMPL; }
HRESULT CControlItems::GetMemberProperties(DISPID, DWORD, DWORD*) noexcept { return E_NOTIMPL; }
HRESULT CControlItems::GetMemberName(DISPID, BSTR*) noexcept { return E_NOTIMPL; }
HRESULT CControlItems::GetNextDispID(DWORD, DISPID, DISPID*) noexcept { return E_NOTIMPL; }
HRESULT CControlItems::GetNameSpaceParent(IUnknown**) noexcept { return E_NOTIMPL; }
