// ItemData: the free `data` of the rich controls' item objects, copied out
// to a script and in from one. Plain functions. User-interface thread.
#pragma once

#include <com/ComObject.h>

namespace KvFennick {

inline HRESULT GetItemData(const CComVariant& data, VARIANT* out)
{
    if (!out)
        return E_POINTER;
    VariantInit(out);
    return VariantCopy(out, &data);
}

// The stored data stays as it was when the copy fails.
inline HRESULT PutItemData(CComVariant& data, const VARIANT& value)
{
    return KvComCall([&]() -> HRESULT {
        CComVariant copy;
        const HRESULT hr = VariantCopy(&copy, &value);
        if (SUCCEEDED(hr))
            data = std::move(copy);
        return hr;
    });
}

} // namespace KvFennick
