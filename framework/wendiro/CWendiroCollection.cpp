// CWendiroCollection: the list and the value helpers Wendiro's objects share.
#include "CWendiroCollection.h"

#include <new>

// VariantCopyInd follows a by-reference variant to its value, so nothing stored points into the
// caller's variables. The copy is made in a local first: on failure the target keeps its old
// value, which put_Item relies on.
HRESULT KvWendiroStoredValue(const VARIANT& value, CComVariant& stored)
{
    CComVariant copy;
    const HRESULT hr = VariantCopyInd(&copy, &value);
    if (FAILED(hr))
        return hr;
    stored = std::move(copy);
    return S_OK;
}

namespace {

// Booleans and dates are not numbers here, so a VT_BOOL never equals an integer in
// KvWendiroSameValue.
bool isNumber(VARTYPE type)
{
    switch (type) {
    case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_UI1: case VT_UI2: case VT_UI4: case VT_UI8:
    case VT_INT: case VT_UINT: case VT_R4: case VT_R8:
        return true;
    default:
        return false;
    }
}

} // namespace

// Numbers of different types compare by value as doubles, so a VT_I4 of 3 equals a VT_R8 of 3.0.
// Otherwise the types have to agree: the text "3" does not equal the number 3.
bool KvWendiroSameValue(const VARIANT& a, const VARIANT& b)
{
    if (isNumber(a.vt) && isNumber(b.vt)) {
        CComVariant x, y;
        if (FAILED(VariantChangeType(&x, &a, 0, VT_R8)) || FAILED(VariantChangeType(&y, &b, 0, VT_R8)))
            return false;
        return x.dblVal == y.dblVal;
    }
    if (a.vt != b.vt)
        return false;
    switch (a.vt) {
    case VT_EMPTY: case VT_NULL:
        return true;
    case VT_BOOL:
        // Any nonzero value counts as true, so 1 and VARIANT_TRUE (-1) are equal.
        return (a.boolVal != 0) == (b.boolVal != 0);
    case VT_BSTR:
        return KvBstrView(a.bstrVal) == KvBstrView(b.bstrVal);
    case VT_DATE:
        return a.date == b.date;
    case VT_DISPATCH: case VT_UNKNOWN: {
        // identity goes through IUnknown, as for any COM object
        CComPtr<IUnknown> x, y;
        // A null pointer is not asked and leaves its side null, so two null objects are equal and
        // a null never equals a real object.
        if (a.punkVal)
            a.punkVal->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&x));
        if (b.punkVal)
            b.punkVal->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&y));
        return x.p == y.p;
    }
    // Arrays end up here too, so an array is not found by its contents.
    default:
        return false;
    }
}

// Borrows the values and copies each into a new array, which the caller then owns through the
// VARIANT. An empty list gives an array without elements, not an error.
HRESULT KvWendiroMakeArray(const std::vector<const VARIANT*>& values, VARIANT* array)
{
    if (!array)
        return E_POINTER;
    // Makes the output a valid empty VARIANT for the error returns below. VariantInit frees
    // nothing, so the caller must not pass a VARIANT that still holds something.
    VariantInit(array);
    SAFEARRAY* made = SafeArrayCreateVector(VT_VARIANT, 0, ULONG(values.size()));
    if (!made)
        return E_OUTOFMEMORY;
    for (LONG i = 0; i < LONG(values.size()); ++i) {
        const HRESULT hr = SafeArrayPutElement(made, &i, values[std::size_t(i)]);
        if (FAILED(hr)) {
            // Frees the elements copied so far together with the array.
            SafeArrayDestroy(made);
            return hr;
        }
    }
    array->vt = VT_ARRAY | VT_VARIANT;
    array->parray = made;
    return S_OK;
}

HRESULT CWendiroCollection::get__NewEnum(IUnknown** enumerator) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!enumerator)
            return E_POINTER;
        *enumerator = nullptr;
        IEnumVARIANT* made = nullptr;
        const HRESULT hr = KvCreateEnumVariant(m_items.data(), ULONG(m_items.size()), &made);
        *enumerator = made;
        return hr;
    });
}

HRESULT CWendiroCollection::Clear() noexcept
{
    return KvComCall([&]() -> HRESULT {
        m_items.clear();
        return S_OK;
    });
}

// Valid indexes run from 0 to the count minus 1. The items behind the removed one move down by
// one.
HRESULT CWendiroCollection::Remove(LONG index) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (index < 0 || std::size_t(index) >= m_items.size())
            return DISP_E_BADINDEX;
        m_items.erase(m_items.begin() + index);
        return S_OK;
    });
}

// An index equal to the count is allowed and appends: with three items, 0 to 3 are valid. The
// value is copied before the list is touched, so a failed copy changes nothing.
HRESULT CWendiroCollection::Insert(LONG index, VARIANT value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (index < 0 || std::size_t(index) > m_items.size())
            return DISP_E_BADINDEX;
        CComVariant stored;
        const HRESULT hr = KvWendiroStoredValue(value, stored);
        if (SUCCEEDED(hr))
            m_items.insert(m_items.begin() + index, std::move(stored));
        return hr;
    });
}

// Returns the position of the first equal item. A value that is not there is no error: the result
// is S_OK with an index of -1.
HRESULT CWendiroCollection::IndexOf(VARIANT value, LONG* index) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!index)
            return E_POINTER;
        *index = -1;
        // A by-reference argument is resolved first; its type would otherwise differ from that of
        // each stored item and nothing would match.
        CComVariant wanted;
        const HRESULT hr = KvWendiroStoredValue(value, wanted);
        if (FAILED(hr))
            return hr;
        for (std::size_t i = 0; i < m_items.size(); ++i)
            if (KvWendiroSameValue(m_items[i], wanted)) {
                *index = LONG(i);
                break;
            }
        return S_OK;
    });
}

// Replaces an existing item only and never lengthens the list. If the value cannot be copied, the
// old item stays.
HRESULT CWendiroCollection::put_Item(LONG index, VARIANT value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (index < 0 || std::size_t(index) >= m_items.size())
            return DISP_E_BADINDEX;
        return KvWendiroStoredValue(value, m_items[std::size_t(index)]);
    });
}

HRESULT CWendiroCollection::ToArray(VARIANT* array) noexcept
{
    return KvComCall([&]() -> HRESULT {
        // These pointers lead into m_items, so the list must not change until KvWendiroMakeArray
        // has copied the values.
        std::vector<const VARIANT*> values;
        for (const CComVariant& item : m_items)
            values.push_back(&item);
        return KvWendiroMakeArray(values, array);
    });
}

// The separator goes before each item but the first, also next to items that have no text: "a", an
// array and "b" joined with "," give "a,,b".
HRESULT CWendiroCollection::Join(BSTR separator, BSTR* text) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!text)
            return E_POINTER;
        *text = nullptr;
        std::u16string joined;
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            if (i > 0)
                joined += KvBstrView(separator);
            // The conversion goes into a separate variant, so the items keep their types.
            CComVariant asText;
            // values without a text form (objects without a value, arrays) stand as empty texts
            if (SUCCEEDED(VariantChangeType(&asText, &m_items[i], 0, VT_BSTR)))
                joined += KvBstrView(asText.bstrVal);
        }
        *text = SysAllocStringLen(joined.data(), UINT(joined.size()));
        // An empty list gives an allocated string of length 0; null only means that memory ran
        // out.
        return *text ? S_OK : E_OUTOFMEMORY;
    });
}

HRESULT CWendiroCollection::get_Item(LONG index, VARIANT* value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!value)
            return E_POINTER;
        // Done before the index check, so the caller gets a valid empty VARIANT with
        // DISP_E_BADINDEX as well.
        VariantInit(value);
        if (index < 0 || std::size_t(index) >= m_items.size())
            return DISP_E_BADINDEX;
        return VariantCopy(value, &m_items[std::size_t(index)]);
    });
}

HRESULT CWendiroCollection::Exists(VARIANT value, VARIANT_BOOL* exists) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!exists)
            return E_POINTER;
        // The index stays at -1 when IndexOf fails, so the answer is then VARIANT_FALSE along with
        // the error code.
        LONG index = -1;
        const HRESULT hr = IndexOf(value, &index);
        *exists = index >= 0 ? VARIANT_TRUE : VARIANT_FALSE;
        return hr;
    });
}

// The new list has its own items, so adding or removing in one does not show in the other. Objects
// among the items are shared, as copying such a variant only adds a reference.
HRESULT CWendiroCollection::Copy(IDispatch** copy) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!copy)
            return E_POINTER;
        *copy = nullptr;
        CComObject<CWendiroCollection>* made = nullptr;
        HRESULT hr = CComObject<CWendiroCollection>::CreateInstance(&made);
        if (FAILED(hr))
            return hr;
        // CreateInstance returns an object without a reference. This pointer takes the first one,
        // so the object is freed if the query below fails.
        CComPtr<IWendiroCollection> owner(made); // owns the new object from here
        made->m_items = m_items;
        return owner.QueryInterface(copy);
    });
}

HRESULT CWendiroCollection::get_Count(LONG* count) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!count)
            return E_POINTER;
        *count = LONG(m_items.size());
        return S_OK;
    });
}

// Appends at the end; equal values may occur more than once. Only a successfully copied value
// reaches the list.
HRESULT CWendiroCollection::Add(VARIANT value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CComVariant stored;
        const HRESULT hr = KvWendiroStoredValue(value, stored);
        if (SUCCEEDED(hr))
            m_items.push_back(std::move(stored));
        return hr;
    });
}
