// ItemScriptCall: see ItemScriptCall.h.
#include "ItemScriptCall.h"

#include <com/ComObject.h>

namespace KvSimple {

// Calls the collection's AddItem late-bound, by name through IDispatchEx, instead of through a
// typed method. Any failing step returns its own HRESULT and leaves added untouched; a null added
// just drops the result.
HRESULT AddItemWithArguments(IControlItems* items, std::vector<CComVariant> arguments, VARIANT* added)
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
            // Each entry refers to the caller's variant instead of copying it, so arguments must
            // stay unchanged until InvokeEx returns. With two arguments, arguments[0] lands in
            // args[1].
            args[arguments.size() - 1 - i].vt = VT_BYREF | VT_VARIANT;
            args[arguments.size() - 1 - i].pvarVal = &arguments[i];
        }
        DISPPARAMS params{args.data(), nullptr, UINT(args.size()), 0};
        CComVariant result;
        hr = script->InvokeEx(id, 1024, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
        if (added && SUCCEEDED(hr)) {
            // The old content of added is overwritten without being released.
            VariantInit(added);
            VariantCopy(added, &result);
        }
        return hr;
    });
}

} // namespace KvSimple
