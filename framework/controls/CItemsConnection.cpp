// CItemsConnection: see CItemsConnection.h.
#include "CItemsConnection.h"

#include <shared/IDControlImpl.h>

#include <algorithm>

namespace {

// The packed script arguments in the order the script gave them.
std::vector<CComVariant> s_scriptOrder(const VARIANT& params)
{
    std::vector<CComVariant> values = KvItemArguments(params);
    // IDispatch packs arguments last first, so a script call with (a, b, c) arrives as c, b, a,
    // and the reversal restores a, b, c for the owner.
    std::reverse(values.begin(), values.end());
    return values;
}

} // namespace

// Entries are not removed one by one here; the destructor only cuts the event connection and drops
// the reference. After an earlier Close, or an Open that failed, it does nothing.
CItemsConnection::~CItemsConnection() { Close(false); }

HRESULT CItemsConnection::Open(IDEngine* engine, IItemsEventsSink& owner)
{
    return KvComCall([&]() -> HRESULT {
        // Any earlier collection is let go before the new one is made, so a failed Open leaves the
        // object empty instead of still tied to the old collection.
        Close(false);
        CComPtr<IDispatch> loader;
        if (!engine || engine->get_objectLoader(&loader) != S_OK || !loader)
            return E_FAIL;
        CComPtr<IDispatch> made =
            IDControlImpl<IDControl>::CreateThroughLoader(loader, kPaneronModule, u"Paneron.ControlItems");
        if (!made)
            return E_FAIL;
        CComPtr<IControlItems> items;
        HRESULT hr = made->QueryInterface(IID_IControlItems, reinterpret_cast<void**>(&items.p));
        if (FAILED(hr))
            return hr;
        hr = m_connection.connect(items, this);
        if (FAILED(hr))
            return hr;
        // Both members are set only once the connection stands. Until then a failure needs no
        // undoing, and an event arriving early finds no owner and is dropped.
        m_items = items;
        m_owner = &owner;
        return S_OK;
    });
}

void CItemsConnection::Close(bool removeAll)
{
    if (!m_items)
        return;
    m_owner = nullptr; // the owner hears nothing of what follows
    if (removeAll)
        m_items->RemoveAll();
    // The connection is cut while m_items still holds the collection, so the collection cannot go
    // away under the disconnect.
    m_connection.disconnect();
    m_items = nullptr;
}

LONG CItemsConnection::Count() const
{
    LONG count = 0;
    if (m_items)
        m_items->GetCount(&count);
    return count;
}

HRESULT CItemsConnection::GetDispatch(IDispatch** out) const
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!m_items)
        return S_FALSE;
    return m_items->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
}

void CItemsConnection::itemsAdd(const VARIANT& params, VARIANT* item)
{
    if (m_owner)
        m_owner->OnAddItem(s_scriptOrder(params), item);
}

void CItemsConnection::itemsInsert(LONG index, const VARIANT& params, VARIANT* item)
{
    if (m_owner)
        m_owner->OnInsert(index, s_scriptOrder(params), item);
}

// With no owner the answer is true, so the collection may drop its entries during the RemoveAll in
// Close, after m_owner was cleared.
bool CItemsConnection::itemsRemove(LONG index) { return !m_owner || m_owner->OnRemoveItem(index); }

void CItemsConnection::itemsRemoveAll()
{
    if (m_owner)
        m_owner->OnRemoveAll();
}
