// CWendiroHashTable: the keyed table.
#include "CWendiroHashTable.h"

#include "CWendiroCollection.h"

#include <new>

// Keeps keyed variants in a vector ordered by first addition, with a map from each key to its
// position in that vector. Methods that take a key go through _find, while those that take a
// position, the enumerator and the array getters read the vector directly. Both containers must
// change together: Add appends to each, Clear empties each, and Remove erases from the vector and
// then has _reindex rebuild the map.
LONG CWendiroHashTable::_find(BSTR key) const
{
    const auto it = m_index.find(std::u16string(KvBstrView(key)));
    // Positions start at 0, so -1 cannot be mistaken for a found entry.
    return it == m_index.end() ? -1 : LONG(it->second);
}

// Rebuilds the whole map from the vector, which makes each removal cost time in proportion to the
// table's size.
void CWendiroHashTable::_reindex()
{
    m_index.clear();
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        m_index.emplace(m_entries[i].key, i);
}

HRESULT CWendiroHashTable::get__NewEnum(IUnknown** enumerator) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!enumerator)
            return E_POINTER;
        *enumerator = nullptr;
        // Enumeration yields the keys, not the values; a caller fetches each value by its key.
        std::vector<CComVariant> keys;
        keys.reserve(m_entries.size());
        for (const Entry& e : m_entries)
            keys.emplace_back(e.key.c_str());
        IEnumVARIANT* made = nullptr;
        const HRESULT hr = KvCreateEnumVariant(keys.data(), ULONG(keys.size()), &made);
        *enumerator = made;
        return hr;
    });
}

HRESULT CWendiroHashTable::Clear() noexcept
{
    return KvComCall([&]() -> HRESULT {
        m_entries.clear();
        // A key left in the map would make _find return a position beyond the end of the emptied
        // vector.
        m_index.clear();
        return S_OK;
    });
}

HRESULT CWendiroHashTable::Remove(BSTR key) noexcept
{
    return KvComCall([&]() -> HRESULT {
        const LONG position = _find(key);
        // S_FALSE passes a SUCCEEDED test, so a caller that cares whether the key existed must
        // compare the result itself.
        if (position < 0)
            return S_FALSE;
        m_entries.erase(m_entries.begin() + position);
        // Erasing shifts later entries down: after removing "two" from one, two, three, "three"
        // sits at 1 while the map still says 2.
        _reindex();
        return S_OK;
    });
}

HRESULT CWendiroHashTable::Exists(BSTR key, VARIANT_BOOL* exists) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!exists)
            return E_POINTER;
        *exists = _find(key) >= 0 ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}

HRESULT CWendiroHashTable::get_Keys(VARIANT* array) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!array)
            return E_POINTER;
        std::vector<CComVariant> keys;
        keys.reserve(m_entries.size());
        for (const Entry& e : m_entries)
            keys.emplace_back(e.key.c_str());
        // The pointers are taken only once keys is complete, since growth of that vector could
        // move the variants they point to.
        std::vector<const VARIANT*> values;
        for (const CComVariant& k : keys)
            values.push_back(&k);
        return KvWendiroMakeArray(values, array);
    });
}

HRESULT CWendiroHashTable::get_Values(VARIANT* array) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!array)
            return E_POINTER;
        // Points at the stored values themselves, so m_entries must not change until the array has
        // been made.
        std::vector<const VARIANT*> values;
        for (const Entry& e : m_entries)
            values.push_back(&e.value);
        return KvWendiroMakeArray(values, array);
    });
}

HRESULT CWendiroHashTable::put_Item(BSTR key, VARIANT value) noexcept
{
    return KvComCall([&] { return Add(key, value); });
}

HRESULT CWendiroHashTable::get_Item(BSTR key, VARIANT* value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!value)
            return E_POINTER;
        // VariantInit overwrites without releasing, so the caller must not pass a variant that
        // still owns something.
        VariantInit(value);
        const LONG position = _find(key);
        // An absent key also gives S_OK with an empty variant; Exists tells it apart from a stored
        // empty value.
        return position < 0 ? S_OK : VariantCopy(value, &m_entries[std::size_t(position)].value);
    });
}

HRESULT CWendiroHashTable::get_Count(LONG* count) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!count)
            return E_POINTER;
        *count = LONG(m_entries.size());
        return S_OK;
    });
}

HRESULT CWendiroHashTable::KeyAt(LONG index, BSTR* key) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!key)
            return E_POINTER;
        *key = nullptr;
        if (index < 0 || std::size_t(index) >= m_entries.size())
            return DISP_E_BADINDEX;
        const std::u16string& text = m_entries[std::size_t(index)].key;
        *key = SysAllocStringLen(text.data(), UINT(text.size()));
        // An empty key still gives a non-null, zero-length string, so null here means the
        // allocation failed.
        return *key ? S_OK : E_OUTOFMEMORY;
    });
}

HRESULT CWendiroHashTable::ItemAt(LONG index, VARIANT* value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!value)
            return E_POINTER;
        // Set before the range check, so the caller gets an empty variant even with
        // DISP_E_BADINDEX.
        VariantInit(value);
        if (index < 0 || std::size_t(index) >= m_entries.size())
            return DISP_E_BADINDEX;
        return VariantCopy(value, &m_entries[std::size_t(index)].value);
    });
}

HRESULT CWendiroHashTable::Lookup(BSTR key, VARIANT fallback, VARIANT* value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!value)
            return E_POINTER;
        VariantInit(value);
        const LONG position = _find(key);
        if (position >= 0)
            return VariantCopy(value, &m_entries[std::size_t(position)].value);
        // a missing optional fallback arrives as "parameter not found": the answer is then empty
        if (fallback.vt == VT_ERROR)
            return S_OK;
        // Follows a by-reference fallback, so the result does not point into the caller's
        // variable.
        return VariantCopyInd(value, &fallback);
    });
}

HRESULT CWendiroHashTable::IndexOfKey(BSTR key, LONG* index) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!index)
            return E_POINTER;
        *index = _find(key);
        return S_OK;
    });
}

HRESULT CWendiroHashTable::Copy(IDispatch** copy) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!copy)
            return E_POINTER;
        *copy = nullptr;
        CComObject<CWendiroHashTable>* made = nullptr;
        const HRESULT hr = CComObject<CWendiroHashTable>::CreateInstance(&made);
        if (FAILED(hr))
            return hr;
        CComPtr<IWendiroHashTable> owner(made); // owns the new object from here
        // Strings are duplicated, but object values are shared with the source table. The copied
        // positions stay valid because the entries keep their order.
        made->m_entries = m_entries;
        made->m_index = m_index;
        return owner.QueryInterface(copy);
    });
}

HRESULT CWendiroHashTable::Add(BSTR key, VARIANT value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CComVariant stored;
        // Converted before the table is touched, so a failure leaves an existing value in place
        // and adds no key.
        const HRESULT hr = KvWendiroStoredValue(value, stored);
        if (FAILED(hr))
            return hr;
        const LONG position = _find(key);
        if (position >= 0) {
            m_entries[std::size_t(position)].value = std::move(stored); // keeps its place
            return S_OK;
        }
        m_entries.push_back({std::u16string(KvBstrView(key)), std::move(stored)});
        // The entry is already appended, so its position is size - 1: the third key gets 2.
        m_index.emplace(m_entries.back().key, m_entries.size() - 1);
        return S_OK;
    });
}
