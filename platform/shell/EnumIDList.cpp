// An IEnumIDList over a snapshot of items; Next hands out copies.
#include "EnumIDList.h"

#include <com/ComObject.h>

#include <memory>

namespace {
// Walks a fixed list of items and gives the caller its own copy of each. KvCreateEnumIDList moves
// the items into a shared constant vector; a clone shares that vector and starts at the position
// of the enumerator it came from, after which the two move independently. init must come before
// Next and Skip, which read the vector straight away.
class CEnumIDList : public CComObjectRoot, public IEnumIDList {
public:
    BEGIN_COM_MAP(CEnumIDList)
        COM_INTERFACE_ENTRY(IEnumIDList)
    END_COM_MAP()

    void init(std::shared_ptr<const std::vector<CPidl>> items, std::size_t at)
    {
        m_items = std::move(items);
        m_at = at;
    }

    HRESULT Next(ULONG celt, PITEMID_CHILD* rgelt, ULONG* fetched) noexcept override
    {
        // A caller asking for one item can tell from the return code whether it got it; for more,
        // S_FALSE alone would not say how many were filled in, so fetched is required.
        if (!rgelt || (celt > 1 && !fetched))
            return E_POINTER;
        ULONG n = 0;
        while (n < celt && m_at < m_items->size()) {
            PITEMID_CHILD copy = ILClone((*m_items)[m_at].get());
            // A failed copy ends the batch with the position still on that item, so a later call
            // tries it again.
            if (!copy)
                break;
            rgelt[n++] = copy;
            ++m_at;
        }
        if (fetched)
            *fetched = n;
        return n == celt ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG celt) noexcept override
    {
        // With 5 items and the position at 3, skipping 4 finds 2 left, stops at 5 and returns
        // S_FALSE.
        const std::size_t left = m_items->size() - m_at;
        m_at += std::min<std::size_t>(celt, left);
        return celt <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() noexcept override
    {
        m_at = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumIDList** copy) noexcept override
    {
        if (!copy)
            return E_POINTER;
        *copy = nullptr;
        CComObject<CEnumIDList>* made = nullptr;
        const HRESULT hr = CComObject<CEnumIDList>::CreateInstance(&made);
        if (FAILED(hr))
            return hr;
        made->init(m_items, m_at);
        made->AddRef();
        *copy = made;
        return S_OK;
    }

private:
    std::shared_ptr<const std::vector<CPidl>> m_items; // shared by clones, never changed
    std::size_t m_at = 0;
};
} // namespace

HRESULT KvCreateEnumIDList(std::vector<CPidl> items, IEnumIDList** enumerator)
{
    if (!enumerator)
        return E_POINTER;
    *enumerator = nullptr;
    try {
        auto shared = std::make_shared<const std::vector<CPidl>>(std::move(items));
        CComObject<CEnumIDList>* made = nullptr;
        const HRESULT hr = CComObject<CEnumIDList>::CreateInstance(&made);
        if (FAILED(hr))
            return hr;
        made->init(std::move(shared), 0);
        made->AddRef();
        *enumerator = made;
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}
