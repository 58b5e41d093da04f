// CZibFolder: making a folder object.
#include "CZibFolder.h"

HRESULT CZibFolder::create(BSTR path, IXFolder** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    CComObject<CZibFolder>* made = nullptr;
    const HRESULT hr = CComObject<CZibFolder>::CreateInstance(&made);
    if (FAILED(hr))
        return hr;
    CComPtr<IXFolder> owner(made); // owns the new object from here
    made->m_node.init(path);
    *object = owner.Detach();
    return S_OK;
}
