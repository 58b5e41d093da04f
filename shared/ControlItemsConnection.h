// ControlItemsConnection: an item-bearing control's link to its
// "Paneron.ControlItems" collection: the events it hears and the AddItem call
// it makes as a script does. The connection owns a small sink that forwards
// each event to the control's KvControlItemsOwner; disconnect (or the
// destructor) unhooks the sink and clears its back pointer first, so an event
// can never reach a control that has gone. User-interface thread.
#pragma once

#include <framework/dialogs/PaneronLib.h>

#include <com/ComObject.h>

#include <vector>

// What a control does with its collection's events. item is the entry the
// collection is about to store (VT_EMPTY: store nothing); itemsRemove answers
// whether the collection drops its entry.
class KvControlItemsOwner {
public:
    virtual void itemsAdd(const VARIANT& params, VARIANT* item) = 0;
    virtual void itemsInsert(LONG index, const VARIANT& params, VARIANT* item) = 0;
    virtual bool itemsRemove(LONG index) = 0;
    virtual void itemsRemoveAll() = 0;

protected:
    ~KvControlItemsOwner() = default;
};

class KvControlItemsConnection {
public:
    KvControlItemsConnection() = default;
    ~KvControlItemsConnection();
    KvControlItemsConnection(const KvControlItemsConnection&) = delete;
    KvControlItemsConnection& operator=(const KvControlItemsConnection&) = delete;

    // Hooks owner (not counted: it owns this connection) to the collection's events.
    HRESULT connect(IControlItems* items, KvControlItemsOwner* owner);
    // Unhooks the sink; the collection is left as it is.
    void disconnect();

private:
    class CSink;
    CComPtr<IControlItems> m_items;
    CComPtr<IUnknown> m_sink;
    DWORD m_cookie = 0;
};

// The script call's arguments packed in an event's params (element 0: the
// call's last argument); empty for anything but a VT_ARRAY|VT_VARIANT.
std::vector<CComVariant> KvItemArguments(const VARIANT& params);

// The collection's script method AddItem called with the arguments (in script
// order, each passed by reference, locale 1024), as a descriptor reader adds
// its entries (the collection fires OnAddItem to its control); the entry it
// stored in *added when added is given. The call's failure is returned
// (E_POINTER without a collection).
HRESULT KvAddItemWithArguments(IControlItems* items, std::vector<CComVariant> arguments, VARIANT* added = nullptr);
