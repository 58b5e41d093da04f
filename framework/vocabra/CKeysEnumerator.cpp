// CKeysEnumerator: IEnumString over a vector of key copies.
#include "CKeysEnumerator.h"

#include <cstring>

// Hands out a private list of key strings through a cursor, m_position, which stays between 0 and
// the number of keys. Next copies keys into task memory and moves the cursor on, Skip moves it
// without copying, and Reset puts it back to 0. Clone goes through s_create for a second object
// with its own list, then gives it the same cursor.
HRESULT CKeysEnumerator::s_create(std::vector<std::u16string> keys, IEnumString** enumerator)
{
    if (!enumerator)
        return E_POINTER;
    *enumerator = nullptr;
    CComObject<CKeysEnumerator>* created = nullptr;
    HRESULT hr = CComObject<CKeysEnumerator>::CreateInstance(&created);
    if (FAILED(hr))
        return hr;
    created->m_keys = std::move(keys);
    // CreateInstance leaves the count at zero; this is the one reference the caller receives.
    created->AddRef();
    *enumerator = created;
    return S_OK;
}

HRESULT CKeysEnumerator::Next(ULONG count, LPOLESTR* items, ULONG* fetched) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (fetched)
            *fetched = 0;
        if (!items || (count > 1 && !fetched))
            return E_POINTER; // as the interface says: more than one item needs the count
        ULONG done = 0;
        while (done < count && m_position < m_keys.size()) {
            const std::u16string& key = m_keys[m_position];
            auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((key.size() + 1) * sizeof(OLECHAR)));
            if (!copy) {
                // All or nothing: copies already handed over are freed and the cursor goes back,
                // so a retry starts at the same key.
                for (ULONG i = 0; i < done; ++i) {
                    CoTaskMemFree(items[i]);
                    items[i] = nullptr;
                }
                m_position -= done;
                return E_OUTOFMEMORY;
            }
            std::memcpy(copy, key.c_str(), (key.size() + 1) * sizeof(OLECHAR));
            items[done++] = copy;
            ++m_position;
        }
        if (fetched)
            *fetched = done;
        // With 3 keys, Next(2) gives 2 and S_OK, and a second Next(2) gives 1 and S_FALSE.
        return done == count ? S_OK : S_FALSE;
    });
}

HRESULT CKeysEnumerator::Skip(ULONG count) noexcept
{
    return KvComCall([&]() -> HRESULT {
        const std::size_t left = m_keys.size() - m_position;
        if (count > left) {
            m_position = m_keys.size();
            return S_FALSE;
        }
        m_position += count;
        return S_OK;
    });
}

HRESULT CKeysEnumerator::Reset() noexcept
{
    m_position = 0;
    return S_OK;
}

HRESULT CKeysEnumerator::Clone(IEnumString** copy) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!copy)
            return E_POINTER;
        *copy = nullptr;
        IEnumString* created = nullptr;
        try {
            const HRESULT hr = s_create(m_keys, &created);
            if (FAILED(hr))
                return hr;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        // The cast holds because s_create only ever makes a CKeysEnumerator.
        static_cast<CKeysEnumerator*>(created)->m_position = m_position;
        *copy = created;
        return S_OK;
    });
}
