/*
 * Makes an object by library and program id through the object loader and hands back the requested
 * interface, with the caller's pointer cleared first so that an early failure leaves it null.
 */
#include "LoaderObject.h"

#include <framework/loader/IObjectLoader.h>

HRESULT createLoaderObject(const char* library, const char* progId, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    CComPtr<IObjectLoader> loader;
    HRESULT hr = CoCreateInstance(CLSID_ObjectLoader, nullptr, CLSCTX_ALL, IID_IObjectLoader,
                                  reinterpret_cast<void**>(&loader));
    if (FAILED(hr) || !loader)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    CComPtr<IDispatch> made;
    hr = loader->CreateObject(CComBSTR(library), CComBSTR(progId), &made);
    if (FAILED(hr) || !made)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    hr = made->QueryInterface(iid, object);
    // Success with a null pointer is turned into a failure.
    if (SUCCEEDED(hr) && !*object)
        hr = E_NOINTERFACE;
    return hr;
}
