// CDialogElement: see CDialogElement.h.
#include "CDialogElement.h"

// Wraps one XML node in a COM object so that it can travel as an IDispatch pointer and be read
// back by native code. Make puts the node in a new object and hands it out; GetNode returns it
// through IDialogElement. The IDispatch methods answer every request with no type information and
// no members.
HRESULT CDialogElement::Make(const XmlNode& node, IDispatch** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return KvComCall([&]() -> HRESULT {
        CComObject<CDialogElement>* created = nullptr;
        const HRESULT hr = CComObject<CDialogElement>::CreateInstance(&created);
        if (FAILED(hr))
            return hr;
        created->m_node = node;
        *out = static_cast<IDispatch*>(created);
        // CreateInstance gives an object with a count of zero; this is the caller's one reference.
        created->AddRef();
        return S_OK;
    });
}

HRESULT CDialogElement::GetNode(XmlNode* out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = m_node;
    return S_OK;
}

HRESULT CDialogElement::GetTypeInfoCount(UINT* count) noexcept
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT CDialogElement::GetTypeInfo(UINT, LCID, ITypeInfo** info) noexcept
{
    if (info)
        *info = nullptr;
    return E_NOTIMPL;
}

HRESULT CDialogElement::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID* ids) noexcept
{
    if (ids)
        *ids = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
}

HRESULT CDialogElement::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) noexcept
{
    return DISP_E_MEMBERNOTFOUND;
}
