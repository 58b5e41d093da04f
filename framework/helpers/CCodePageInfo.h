// CCodePageInfo: one code page's record for scripts (ICodePageInfo). Filled
// once by init and read-only afterwards; apartment-threaded.
#pragma once

#include "CodePageTable.h"
#include "II18N.h"

class CCodePageInfo : public CComObjectRoot,
                      public CComCoClass<CCodePageInfo, &CLSID_codePageInfo>,
                      public IDispatchImpl<ICodePageInfo> {
public:
    KV_DECLARE_REGISTRY("Omnivell.CodePageInfo.1", "Omnivell.CodePageInfo", "codePageInfo Class")

    BEGIN_COM_MAP(CCodePageInfo)
    COM_INTERFACE_ENTRY(ICodePageInfo)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    // A new info object for a record (one reference for the caller).
    static HRESULT s_create(const CodePageRecord& record, ICodePageInfo** info);
    void init(const CodePageRecord& record);

    HRESULT get_codePage(ULONG* value) noexcept override;
    HRESULT get_familyCodePage(ULONG* value) noexcept override;
    HRESULT get_description(BSTR* value) noexcept override;
    HRESULT get_webCharset(BSTR* value) noexcept override;
    HRESULT get_headerCharset(BSTR* value) noexcept override;
    HRESULT get_bodyCharset(BSTR* value) noexcept override;
    HRESULT get_windowsCharset(BYTE* value) noexcept override;

private:
    ULONG m_codePage = 0;
    ULONG m_familyCodePage = 0;
    CComBSTR m_description;
    CComBSTR m_webCharset;
    CComBSTR m_headerCharset;
    CComBSTR m_bodyCharset;
    BYTE m_windowsCharset = 0;
};
