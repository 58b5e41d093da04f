// ControlItemsConnection: see ControlItemsConnection.h.
#include "ControlItemsConnection.h"

// Receives the collection's events by dispatch id. Advise hands the collection a reference, so the
// sink can outlive the connection; owner is therefore checked on each event, and a null one makes
// the event a successful no-op.
class KvControlItemsConnection::CSink : public CComObjectRoot, public IDispatch {
public:
    BEGIN_COM_MAP(CSink)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    KvControlItemsOwner* owner = nullptr; // not counted; cleared by disconnect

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
            // Dispatch arguments arrive last first: for an insert, slot 0 is the item, slot 1 the
            // params and slot 2 the index. A missing slot or one of another type yields null, so
            // the handlers below skip the call.
            const auto byRef = [&](UINT i) -> VARIANT* {
                if (i >= params->cArgs || params->rgvarg[i].vt != (VT_BYREF | VT_VARIANT))
                    return nullptr;
                return params->rgvarg[i].pvarVal;
            };
            switch (id) {
            case kItemsOnAddItem:
                if (VARIANT* item = byRef(0); item && byRef(1))
                    owner->itemsAdd(*byRef(1), item);
                return S_OK;
            case kItemsOnRemoveItem: {
                const bool removed = params->cArgs >= 1 && params->rgvarg[0].vt == VT_I4 &&
                                     owner->itemsRemove(params->rgvarg[0].lVal);
                // The caller may pass no result. VariantInit overwrites what was there without
                // freeing it, and the answer is converted explicitly because VARIANT_TRUE is -1,
                // not 1.
                if (result) {
                    VariantInit(result);
                    result->vt = VT_BOOL;
                    result->boolVal = removed ? VARIANT_TRUE : VARIANT_FALSE;
                }
                return S_OK;
            }
            case kItemsOnRemoveAll:
                owner->itemsRemoveAll();
                return S_OK;
            case kItemsOnInsert:
                if (VARIANT* item = byRef(0); item && byRef(1) && params->cArgs >= 3 && params->rgvarg[2].vt == VT_I4)
                    owner->itemsInsert(params->rgvarg[2].lVal, *byRef(1), item);
                return S_OK;
            default:
                return DISP_E_MEMBERNOTFOUND;
            }
        });
    }
};

KvControlItemsConnection::~KvControlItemsConnection() { disconnect(); }

// An earlier connection is dropped before the arguments are checked, so a call with null still
// leaves this object disconnected. The members are filled only after Advise succeeds; until then
// m_sink stays null and disconnect has nothing to undo.
HRESULT KvControlItemsConnection::connect(IControlItems* items, KvControlItemsOwner* owner)
{
    disconnect();
    if (!items || !owner)
        return E_POINTER;
    return KvComCall([&]() -> HRESULT {
        CComPtr<IConnectionPointContainer> container;
        HRESULT hr = items->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container.p));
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
        // holder keeps the sink alive during Advise and drops it on failure. The route through
        // IDispatch fixes which base pointer is stored, and disconnect walks the same route back.
        CComPtr<IUnknown> holder(static_cast<IDispatch*>(sink));
        // Set before Advise, so an event fired during that call already reaches the control.
        sink->owner = owner;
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

// Can be repeated: a null m_sink ends it at once, which connect and the destructor rely on.
void KvControlItemsConnection::disconnect()
{
    if (!m_sink)
        return;
    // Done before the connection point is looked up, so the control is cut off even when that
    // lookup or Unadvise fails.
    static_cast<CSink*>(static_cast<IDispatch*>(static_cast<IUnknown*>(m_sink.p)))->owner = nullptr;
    CComPtr<IConnectionPointContainer> container;
    CComPtr<IConnectionPoint> point;
    if (m_items &&
        SUCCEEDED(m_items->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container.p))) &&
        SUCCEEDED(container->FindConnectionPoint(DIID__IControlItemsEvents, &point)))
        point->Unadvise(m_cookie);
    m_sink = nullptr;
    m_items = nullptr;
    m_cookie = 0;
}

std::vector<CComVariant> KvItemArguments(const VARIANT& params)
{
    std::vector<CComVariant> out;
    if (params.vt != (VT_ARRAY | VT_VARIANT) || !params.parray)
        return out;
    // These starting bounds make the loop run zero times if neither bound can be read.
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(params.parray, 1, &lower);
    SafeArrayGetUBound(params.parray, 1, &upper);
    for (LONG i = lower; i <= upper; ++i) {
        CComVariant value;
        // The element is copied, so the returned values do not depend on the array. One that
        // cannot be read is left out, which moves later values down an index.
        if (SUCCEEDED(SafeArrayGetElement(params.parray, &i, &value)))
            out.push_back(value);
    }
    return out;
}

// arguments is taken by value because the call passes pointers into it: the vector must stay alive
// and unresized until InvokeEx returns, and what the callee writes lands in this copy.
HRESULT KvAddItemWithArguments(IControlItems* items, std::vector<CComVariant> arguments, VARIANT* added)
{
    if (!items)
        return E_POINTER;
    return KvComCall([&]() -> HRESULT {
        CComPtr<IDispatchEx> script;
        HRESULT hr = items->QueryInterface(IID_IDispatchEx, reinterpret_cast<void**>(&script.p));
        if (FAILED(hr))
            return hr;
        DISPID id = DISPID_UNKNOWN;
        hr = script->GetDispID(CComBSTR(u"AddItem"), 0, &id);
        if (FAILED(hr))
            return hr;
        std::vector<VARIANT> args(arguments.size());
        for (std::size_t i = 0; i < arguments.size(); ++i) { // the call's last argument first
            // For three arguments a, b, c, index 0 goes to slot 2, giving c, b, a. The slots only
            // borrow the values, so they need no clearing.
            args[arguments.size() - 1 - i].vt = VT_BYREF | VT_VARIANT;
            args[arguments.size() - 1 - i].pvarVal = &arguments[i];
        }
        DISPPARAMS params{args.data(), nullptr, UINT(args.size()), 0};
        CComVariant result;
        hr = script->InvokeEx(id, 1024, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
        if (added && SUCCEEDED(hr)) {
            // *added is overwritten without being freed, so it must not own a value on entry. It
            // gets its own copy because result is cleared on return; on failure it is left
            // untouched.
            VariantInit(added);
            VariantCopy(added, &result);
        }
        return hr;
    });
}
