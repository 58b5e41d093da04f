// CKorvaneViewPropPage: the control's property page class ("General"). It is
// registered and creatable so hosts that list a control's pages find it; it
// has no properties to show (property pages are not used on this platform).
#pragma once

#include "KorvaneViewIds.h"

#include <com/Com.h>

KV_DEFINE_IID(IKorvaneViewPropPage, "9D3E51B2-6A0C-4F7B-8E21-5C4A7D90B1E3")
struct IKorvaneViewPropPage : IUnknown {
    // The page's caption ("General").
    virtual HRESULT GetCaption(BSTR* caption) = 0;

protected:
    ~IKorvaneViewPropPage() = default;
};

class CKorvaneViewPropPage : public CComObjectRoot,
                             public CComCoClass<CKorvaneViewPropPage, &CLSID_KorvaneViewPropPage>,
                             public IKorvaneViewPropPage {
public:
    static const KvComClassInfo& _getClassInfo()
    {
        static const KvComClassInfo s_info{&CLSID_KorvaneViewPropPage, kKorvaneViewPropPageProgId, nullptr,
                                           kKorvaneViewPropPageTypeName, "Apartment", false};
        return s_info;
    }

    BEGIN_COM_MAP(CKorvaneViewPropPage)
        COM_INTERFACE_ENTRY(IKorvaneViewPropPage)
    END_COM_MAP()

    HRESULT GetCaption(BSTR* caption) noexcept override
    {
        if (!caption)
            return E_POINTER;
        *caption = SysAllocString(u"General");
        return *caption ? S_OK : E_OUTOFMEMORY;
    }
};
