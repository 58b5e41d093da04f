// CZibFile: making a file object.
#include "CZibFile.h"

HRESULT CZibFile::create(BSTR path, IXFile** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    CComObject<CZibFile>* made = nullptr;
    const HRESULT hr = CComObject<CZibFile>::CreateInstance(&made);
    if (FAILED(hr))
        return hr;
    CComPtr<IXFile> owner(made); // owns the new object from here
    made->m_node.init(path);
    *object = owner.Detach();
    return S_OK;
}
