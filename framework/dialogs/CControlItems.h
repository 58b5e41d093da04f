// CControlItems: "Paneron.ControlItems", an ordered list of VARIANT items that
// a control owns and scripts fill. Script calls that add, insert or remove
// fire _IControlItemsEvents to the owning control, which builds or drops the
// native item and decides what is stored. Single-threaded (user-interface thread).
//
// Choices for this system:
// - Indexes cross as VT_I4 everywhere (OnRemoveItem included), so rows past
//   65,535 stay right.
// - Insert converts its index to a 32-bit integer (a value that does not
//   convert answers DISP_E_TYPEMISMATCH) and requires 0 <= index <= count
//   (E_INVALIDARG otherwise); index == count appends through OnAddItem.
#pragma once

#include "PaneronLib.h"

#include <com/ComObject.h>
#include <com/ConnectionPoint.h>

#include <vector>

class CControlItems : public CComObjectRoot,
                      public CComCoClass<CControlItems, &CLSID_ControlItems>,
                      public IControlItems,
                      public IDispatchEx,
                      public IConnectionPointContainerImpl<&DIID__IControlItemsEvents> {
public:
    KV_DECLARE_REGISTRY("Paneron.ControlItems.1", "Paneron.ControlItems", "ControlItems Class")

    BEGIN_COM_MAP(CControlItems)
    COM_INTERFACE_ENTRY(IControlItems)
    COM_INTERFACE_ENTRY(IDispatchEx)
    COM_INTERFACE_ENTRY(IDispatch)
    KV_COM_EVENT_SOURCE_ENTRIES()
    END_COM_MAP()

    CControlItems() = default;
    ~CControlItems();
    CControlItems(const CControlItems&) = delete;
    CControlItems& operator=(const CControlItems&) = delete;
    void FinalRelease();

    // ---- IControlItems
    HRESULT RemoveAll() noexcept override;
    HRESULT Remove(LONG index) noexcept override;
    HRESULT GetItem(LONG index, VARIANT* item) noexcept override;
    HRESULT AddItem(VARIANT item) noexcept override;
    HRESULT GetCount(LONG* count) noexcept override;

    // ---- IDispatch (served by the IDispatchEx members)
    HRESULT GetTypeInfoCount(UINT* count) noexcept override;
    HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) noexcept override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) noexcept override;
    HRESULT Invoke(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) noexcept override;

    // ---- IDispatchEx
    HRESULT GetDispID(BSTR name, DWORD flags, DISPID* id) noexcept override;
    HRESULT InvokeEx(DISPID id, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                     IServiceProvider* caller) noexcept override;
    HRESULT DeleteMemberByName(BSTR name, DWORD flags) noexcept override;
    HRESULT DeleteMemberByDispID(DISPID id) noexcept override;
    HRESULT GetMemberProperties(DISPID id, DWORD fetch, DWORD* properties) noexcept override;
    HRESULT GetMemberName(DISPID id, BSTR* name) noexcept override;
    HRESULT GetNextDispID(DWORD flags, DISPID id, DISPID* next) noexcept override;
    HRESULT GetNameSpaceParent(IUnknown** parent) noexcept override;

    // Inserts a copy before index (index == count appends); S_FALSE outside 0 .. count.
    HRESULT InsertAt(LONG index, const VARIANT& item);

private:
    // Invokes the event on every sink in connection order; rgvarg already
    // reversed. The HRESULT of the last sink called (S_OK without sinks); a
    // VT_BOOL answer of a sink replaces *answer.
    HRESULT _fire(DISPID id, VARIANT* rgvarg, UINT count, VARIANT_BOOL* answer);
    HRESULT _invoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result);
    // The call's arguments (params order: last first) from `first` on as a
    // VT_ARRAY|VT_VARIANT, by-reference values dereferenced.
    static HRESULT s_packArguments(const DISPPARAMS& params, UINT skipFromCallStart, CComVariant& packed);

    std::vector<CComVariant> m_items;
};
