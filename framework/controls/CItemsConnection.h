// CItemsConnection: the item collection of a rich item-bearing control and
// the control's connection to the collection's events. The collection is a
// "Paneron.ControlItems" made through the engine's object loader; its events
// reach the control through the shared KvControlItemsConnection, whose sink
// holds the control only by a plain pointer that Close clears. So neither
// keeps the other alive: the control holds the collection, the collection
// holds the sink, and a control dropped without CleanUp still frees both.
// User-interface thread.
#pragma once

#include "FennickLib.h"

#include <shared/ControlItemsConnection.h>

#include <com/ComPtr.h>

#include <vector>

// What an item-bearing control does with its collection's events. Parameter
// lists come in script argument order; item is where the control puts the
// object it makes for the entry (left empty: the collection stores nothing).
class IItemsEventsSink {
public:
    virtual void OnAddItem(const std::vector<CComVariant>& params, VARIANT* item) = 0;
    virtual void OnInsert(LONG index, const std::vector<CComVariant>& params, VARIANT* item) = 0;
    // True lets the collection drop its entry.
    virtual bool OnRemoveItem(LONG index) = 0;
    virtual void OnRemoveAll() = 0;

protected:
    ~IItemsEventsSink() = default;
};

class CItemsConnection : private KvControlItemsOwner {
public:
    CItemsConnection() = default;
    ~CItemsConnection(); // Close(false)
    CItemsConnection(const CItemsConnection&) = delete;
    CItemsConnection& operator=(const CItemsConnection&) = delete;

    // Makes the collection through the engine's object loader and connects
    // owner to its events; the failure (E_FAIL without engine or loader) leaves nothing.
    HRESULT Open(IDEngine* engine, IItemsEventsSink& owner);
    // With removeAll the entries go first (no events reach the owner); then
    // the owner is disconnected and the collection released.
    void Close(bool removeAll);

    IControlItems* items() const { return m_items; }
    explicit operator bool() const { return m_items != nullptr; }

    // The entry at index as the object the control made for it; null when
    // there is none or it does not answer I.
    template <class I>
    CComPtr<I> ItemAt(LONG index) const
    {
        CComPtr<I> typed;
        CComVariant value;
        if (m_items && m_items->GetItem(index, &value) == S_OK && value.vt == VT_DISPATCH && value.pdispVal)
            value.pdispVal->QueryInterface(KvInterfaceId<I>::value, reinterpret_cast<void**>(&typed.p));
        return typed;
    }
    LONG Count() const;
    // The collection for scripts (an Items property): S_FALSE and null when there is none.
    HRESULT GetDispatch(IDispatch** out) const;

private:
    // ---- KvControlItemsOwner: the events, their arguments put in script order
    void itemsAdd(const VARIANT& params, VARIANT* item) override;
    void itemsInsert(LONG index, const VARIANT& params, VARIANT* item) override;
    bool itemsRemove(LONG index) override;
    void itemsRemoveAll() override;

    CComPtr<IControlItems> m_items;
    KvControlItemsConnection m_connection;
    IItemsEventsSink* m_owner = nullptr; // not counted: the control owns this connection
};
