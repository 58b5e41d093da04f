// COmnivellAbout: the about box service (IOmnivellAbout). Keeps the values
// its properties were given and shows CAboutDialog modally on show.
// User-interface thread.
#pragma once

#include "IOmnivellAbout.h"

class COmnivellAbout : public CComObjectRoot,
                       public CComCoClass<COmnivellAbout, &CLSID_OmnivellAbout>,
                       public IDispatchImpl<IOmnivellAbout> {
public:
    KV_DECLARE_REGISTRY("Omnivell.OmnivellAbout.1", "Omnivell.OmnivellAbout", "OmnivellAbout Class")

    BEGIN_COM_MAP(COmnivellAbout)
    COM_INTERFACE_ENTRY(IOmnivellAbout)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    HRESULT show() noexcept override;
    HRESULT put_parentHandle(ULONG window) noexcept override;
    HRESULT put_extensionName(BSTR name) noexcept override;
    HRESULT put_extensionTitle(BSTR title) noexcept override;
    HRESULT put_iconPath(BSTR path) noexcept override;

    // The product version from HKLM "SOFTWARE\Velmora\Korvane" "Version", empty when absent.
    static std::string s_productVersion();
    // The user's language (HKCU "Software\Velmora\Korvane" "Language"), "English" when absent or empty.
    static std::string s_language();

private:
    static HRESULT _copy(BSTR from, CComBSTR& to);

    ULONG m_parent = 0;
    CComBSTR m_name;
    CComBSTR m_title;
    CComBSTR m_iconPath;
};
