// CNobraClipboard: a dispatch object without members.
#include "CNobraClipboard.h"

// Answers late-bound callers with the standard dispatch errors, so a name lookup or an invocation
// fails cleanly whatever it asks for. No method reads or changes object state, so calls may come
// in any order.
HRESULT CNobraClipboard::GetTypeInfoCount(UINT* count) noexcept
{
    if (!count)
        return E_POINTER;
    *count = 0; // no type libraries
    return S_OK;
}

HRESULT CNobraClipboard::GetTypeInfo(UINT, LCID, ITypeInfo** info) noexcept
{
    if (info)
        *info = nullptr;
    return E_NOTIMPL;
}

HRESULT CNobraClipboard::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (riid != IID_NULL)
            return DISP_E_UNKNOWNINTERFACE;
        if (count > 0 && (!names || !ids))
            return E_POINTER;
        for (UINT i = 0; i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        // Asking for two names fills two unknown ids and fails; asking for none succeeds.
        return count > 0 ? DISP_E_UNKNOWNNAME : S_OK;
    });
}

HRESULT CNobraClipboard::Invoke(DISPID, REFIID riid, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (riid != IID_NULL)
            return DISP_E_UNKNOWNINTERFACE;
        // The result counts as uninitialised memory: an earlier value is overwritten, not freed.
        if (result)
            VariantInit(result);
        return DISP_E_MEMBERNOTFOUND;
    });
}
