// CCharsetInfo: what a charset name stands for (ICharsetInfo): its code page
// and internet encoding. Filled once by init; apartment-threaded.
#pragma once

#include "II18N.h"

class CCharsetInfo : public CComObjectRoot,
                     public CComCoClass<CCharsetInfo, &CLSID_charsetInfo>,
                     public IDispatchImpl<ICharsetInfo> {
public:
    KV_DECLARE_REGISTRY("Omnivell.CharsetInfo.1", "Omnivell.CharsetInfo", "charsetInfo Class")

    BEGIN_COM_MAP(CCharsetInfo)
    COM_INTERFACE_ENTRY(ICharsetInfo)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    static HRESULT s_create(ULONG codePage, std::u16string_view name, ICharsetInfo** info);

    HRESULT get_codePage(ULONG* value) noexcept override;
    HRESULT get_internetEncoding(ULONG* value) noexcept override;
    HRESULT get_charsetName(BSTR* value) noexcept override;

private:
    ULONG m_codePage = ULONG(-1);
    ULONG m_internetEncoding = ULONG(-1);
    CComBSTR m_name{u""};
};
