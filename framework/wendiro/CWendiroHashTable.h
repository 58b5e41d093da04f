// CWendiroHashTable: "Omnivell.HashTable" of Wendiro, variants by string key
// (exact, case-sensitive comparison) kept in the order keys were first added.
// Apartment-threaded, no locking; made through the object loader only.
#pragma once

#include "IWendiro.h"

#include <string>
#include <unordered_map>
#include <vector>

class CWendiroHashTable : public CComObjectRoot,
                          public CComCoClass<CWendiroHashTable>,
                          public IDispatchImpl<IWendiroHashTable> {
public:
    BEGIN_COM_MAP(CWendiroHashTable)
    COM_INTERFACE_ENTRY(IWendiroHashTable)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    HRESULT get__NewEnum(IUnknown** enumerator) noexcept override;
    HRESULT Clear() noexcept override;
    HRESULT Remove(BSTR key) noexcept override;
    HRESULT Exists(BSTR key, VARIANT_BOOL* exists) noexcept override;
    HRESULT get_Keys(VARIANT* array) noexcept override;
    HRESULT get_Values(VARIANT* array) noexcept override;
    HRESULT put_Item(BSTR key, VARIANT value) noexcept override;
    HRESULT get_Item(BSTR key, VARIANT* value) noexcept override;
    HRESULT get_Count(LONG* count) noexcept override;
    HRESULT KeyAt(LONG index, BSTR* key) noexcept override;
    HRESULT ItemAt(LONG index, VARIANT* value) noexcept override;
    HRESULT Lookup(BSTR key, VARIANT fallback, VARIANT* value) noexcept override;
    HRESULT IndexOfKey(BSTR key, LONG* index) noexcept override;
    HRESULT Copy(IDispatch** copy) noexcept override;
    HRESULT Add(BSTR key, VARIANT value) noexcept override;

private:
    struct Entry {
        std::u16string key;
        CComVariant value;
    };
    // The position of key, or -1.
    LONG _find(BSTR key) const;
    void _reindex();

    std::vector<Entry> m_entries;                              // in order of first addition
    std::unordered_map<std::u16string, std::size_t> m_index;   // key -> position
};
