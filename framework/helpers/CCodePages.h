// CCodePages: an ordered list of code-page records for scripts (ICodePages).
// Filled once when made; apartment-threaded.
#pragma once

#include "II18N.h"

#include <vector>

class CCodePages : public CComObjectRoot,
                   public CComCoClass<CCodePages, &CLSID_codePages>,
                   public IDispatchImpl<ICodePages> {
public:
    KV_DECLARE_REGISTRY("Omnivell.CodePages.1", "Omnivell.CodePages", "codePages Class")

    BEGIN_COM_MAP(CCodePages)
    COM_INTERFACE_ENTRY(ICodePages)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    // A list of every code page the machine can convert.
    static HRESULT s_createAll(ICodePages** list);

    HRESULT get_count(LONG* count) noexcept override;
    HRESULT get_item(LONG index, ICodePageInfo** item) noexcept override;

private:
    std::vector<CComPtr<ICodePageInfo>> m_items;
};
