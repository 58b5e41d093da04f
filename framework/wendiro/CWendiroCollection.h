// CWendiroCollection: "Omnivell.Collection" of Wendiro, an ordered list of
// variants for scripts and the framework's services (file searches, item
// lists). Apartment-threaded, no locking; made through the object loader only.
#pragma once

#include "IWendiro.h"

#include <vector>

class CWendiroCollection : public CComObjectRoot,
                           public CComCoClass<CWendiroCollection>,
                           public IDispatchImpl<IWendiroCollection> {
public:
    BEGIN_COM_MAP(CWendiroCollection)
    COM_INTERFACE_ENTRY(IWendiroCollection)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    HRESULT get__NewEnum(IUnknown** enumerator) noexcept override;
    HRESULT Clear() noexcept override;
    HRESULT Remove(LONG index) noexcept override;
    HRESULT Insert(LONG index, VARIANT value) noexcept override;
    HRESULT IndexOf(VARIANT value, LONG* index) noexcept override;
    HRESULT put_Item(LONG index, VARIANT value) noexcept override;
    HRESULT ToArray(VARIANT* array) noexcept override;
    HRESULT Join(BSTR separator, BSTR* text) noexcept override;
    HRESULT get_Item(LONG index, VARIANT* value) noexcept override;
    HRESULT Exists(VARIANT value, VARIANT_BOOL* exists) noexcept override;
    HRESULT Copy(IDispatch** copy) noexcept override;
    HRESULT get_Count(LONG* count) noexcept override;
    HRESULT Add(VARIANT value) noexcept override;

    std::vector<CComVariant> m_items; // in order; values, never references
};

// The stored form of a value: by-reference values are copied out, so the
// collection never points into a caller's variables.
HRESULT KvWendiroStoredValue(const VARIANT& value, CComVariant& stored);
// Whether two stored values are equal: same type and value (strings exactly,
// objects by identity); numbers of different types compare by value.
bool KvWendiroSameValue(const VARIANT& a, const VARIANT& b);
// A one-dimensional array of variants holding copies of values.
HRESULT KvWendiroMakeArray(const std::vector<const VARIANT*>& values, VARIANT* array);
