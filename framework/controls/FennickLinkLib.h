// FennickLinkLib: the link's script interface (IDLink); the ids are in FennickLib.h,
// which includes this header. User-interface thread.
#pragma once

#include "FennickLib.h"

// The link's event is IDControl's own OnClick.
struct IDLink : IDControl {
    virtual HRESULT get_Href(BSTR* out) = 0;
    virtual HRESULT put_Href(BSTR value) = 0;
    virtual HRESULT SetOnClick(IDispatch* handler) = 0;

protected:
    ~IDLink() = default;
};

KV_BEGIN_DISPATCH_TABLE(IDLink)
    KV_IDCONTROL_DISP_MEMBERS()
    KV_DISP_PROPGET(0x33, "Href", get_Href)
    KV_DISP_PROPPUT(0x33, "Href", put_Href)
    KV_DISP_METHOD(0xC9, "SetOnClick", SetOnClick)
KV_END_DISPATCH_TABLE()
