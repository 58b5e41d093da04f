// CDToolTip: the tool tip ("ToolTip", "Fennick.DToolTip") is declared for
// scripts but shows nothing: it makes no window, its Create reports false so
// the engine does not use it, and its own members answer E_NOTIMPL.
// User-interface thread.
#pragma once

#include "FennickSimpleLib.h"

#include <shared/IDControlImpl.h>

class CDToolTip : public CComObjectRoot, public CComCoClass<CDToolTip, &CLSID_DToolTip>, public IDControlImpl<IDToolTip> {
public:
    KV_DECLARE_REGISTRY("Fennick.DToolTip.1", "Fennick.DToolTip", "DToolTip Class")

    BEGIN_COM_MAP(CDToolTip)
    COM_INTERFACE_ENTRY(IDToolTip)
    COM_INTERFACE_ENTRY(IDControl)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    HRESULT get_Image(IDispatch**) noexcept override { return E_NOTIMPL; }
    HRESULT put_Image(IDispatch*) noexcept override { return E_NOTIMPL; }
    HRESULT get_Title(BSTR*) noexcept override { return E_NOTIMPL; }
    HRESULT put_Title(BSTR) noexcept override { return E_NOTIMPL; }
};
