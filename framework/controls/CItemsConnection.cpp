// CItemsConnection: see CItemsConnection.h.
#include "CItemsConnection.h"

#include <shared/IDControlImpl.h>

#include <com/ComObject.h>

// Hears the collection's events for its control until Close clears the owner.
class CItemsConnection::CSink : public CComObjectRoot, public IDispatch {
public:
    BEGIN_COM_MAP(CSink)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    IItemsEventsSink* owner = nullptr; // not counted: the control owns the connection

    HRESULT GetTypeInfoCount(UINT* count) noexcept override
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) noexcept override
    {
        if (info)
            *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) noexcept override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT*) noexcept override
    {
        return KvComCall([&]() -> HRESULT {
            if (!owner || !params)
                return S_OK;
            // rgvarg[0] is the event's last argument
            const auto byRef = [&](UINT fromEnd) -> VARIANT* {
                if (fromEnd >= params->cArgs || params->rgvarg[fromEnd].vt != (VT_BYREF | VT_VARIANT))
                    return nullptr;
                return params->rgvarg[fromEnd].pvarVal;
            };
            switch (id) {
            case kItemsOnAddItem:
                if (VARIANT* item = byRef(0); item && byRef(1))
                    owner->OnAddItem(s_scriptOrder(*byRef(1)), item);
                return S_OK;
            case kItemsOnInsert:
                if (VARIANT* item = byRef(0); item && byRef(1) && params->cArgs >= 3 && params->rgvarg[2].vt == VT_I4)
                    owner->OnInsert(params->rgvarg[2].lVal, s_scriptOrder(*byRef(1)), item);
                return S_OK;
            case kItemsOnRemoveItem: {
                const bool removed =
                    params->cArgs >= 1 && params->rgvarg[0].vt == VT_I4 && owner->OnRemoveItem(params->rgvarg[0].lVal);
                if (result) {
                    VariantInit(result);
                    result->vt = VT_BOOL;
                    result->boolVal = removed ? VARIANT_TRUE : VARIANT_FALSE;
                }
                return S_OK;
            }
            case kItemsOnRemoveAll:
                owner->OnRemoveAll();
                return S_OK;
            default:
                return DISP_E_MEMBERNOTFOUND;
            }
        });
    }

private:
    // The packed script arguments (the call's last one first) in script order.
    static std::vector<CComVariant> s_scriptOrder(const VARIANT& packed)
    {
        std::vector<CComVariant> out;
        if (packed.vt != (VT_ARRAY | VT_VARIANT) || !packed.parray)
            return out;
        LONG lower = 0, upper = -1;
        SafeArrayGetLBound(packed.parray, 1, &lower);
        SafeArrayGetUBound(packed.parray, 1, &upper);
        for (LONG i = upper; i >= lower; --i) {
            CComVariant value;
            if (SUCCEEDED(SafeArrayGetElement(packed.parray, &i, &value)))
                out.push_back(value);
        }
        return out;
    }
};

CItemsConnection::~CItemsConnection() { Close(false); }

HRESULT CItemsConnection::Open(IDEngine* engine, IItemsEventsSink& owner)
{
    return KvComCall([&]() -> HRESULT {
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
        CComPtr<IConnectionPointContainer> container;
        hr = items->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container.p));
        if (FAILED(hr))
            return hr;
        CComPtr<IConnectionPoint> point;
        hr = container->FindConnectionPoint(DIID__IControlItemsEvents, &point);
        if (FAILED(hr))
            return hr;
        CComObject<CSink>* sink = nullptr;
        hr = CComObject<CSink>::CreateInstance(&sink);
        if (FAILED(hr))
            return hr;
        CComPtr<IUnknown> holder(static_cast<IDispatch*>(sink));
        sink->owner = &owner;
        hr = point->Advise(holder, &m_cookie);
        if (FAILED(hr)) {
            sink->owner = nullptr;
            return hr;
        }
        m_items = items;
        m_sink = holder;
        return S_OK;
    });
}

void CItemsConnection::Close(bool removeAll)
{
    if (!m_items)
        return;
    if (m_sink)
        static_cast<CSink*>(static_cast<IDispatch*>(static_cast<IUnknown*>(m_sink.p)))->owner = nullptr;
    if (removeAll)
        m_items->RemoveAll(); // the owner hears nothing of it any more
    CComPtr<IConnectionPointContainer> container;
    CComPtr<IConnectionPoint> point;
    if (m_sink &&
        SUCCEEDED(m_items->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container.p))) &&
        SUCCEEDED(container->FindConnectionPoint(DIID__IControlItemsEvents, &point)))
        point->Unadvise(m_cookie);
    m_sink = nullptr;
    m_cookie = 0;
    m_items = nullptr;
}

LONG CItemsConnection::Count() const
{
    LONG count = 0;
    if (m_items)
        m_items->GetCount(&count);
    return count;
}
