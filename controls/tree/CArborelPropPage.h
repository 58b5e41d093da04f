// CArborelPropPage: the folder tree control's property page class, "General".
// Registered and creatable so that hosts which list a control's pages find
// it; it has no properties to show (pages are not shown on this platform).
#pragma once

#include "ArborelIds.h"

#include <com/Com.h>

inline constexpr char kArborelPropPageProgId[] = "Omnivell.ArborelPropPage.1";
inline constexpr char kArborelPropPageTypeName[] = "Arborel Property Page";

KV_DEFINE_IID(IArborelPropPage, "5E0B2C71-9A4D-4C3E-B8F6-2D7A1E94C0B5")
struct IArborelPropPage : IUnknown {
    // The page's caption ("General").
    virtual HRESULT GetCaption(BSTR* caption) = 0;

protected:
    ~IArborelPropPage() = default;
};

class CArborelPropPage : public CComObjectRoot,
                         public CComCoClass<CArborelPropPage, &CLSID_ArborelPropPage>,
                         public IArborelPropPage {
public:
    static const KvComClassInfo& _getClassInfo()
    {
        static const KvComClassInfo s_info{&CLSID_ArborelPropPage, kArborelPropPageProgId, nullptr,
                                           kArborelPropPageTypeName, "Apartment", false};
        return s_info;
    }

    BEGIN_COM_MAP(CArborelPropPage)
        COM_INTERFACE_ENTRY(IArborelPropPage)
    END_COM_MAP()

    HRESULT GetCaption(BSTR* caption) noexcept override
    {
        if (!caption)
            return E_POINTER;
        *caption = SysAllocString(u"General");
        return *caption ? S_OK : E_OUTOFMEMORY;
    }
};
