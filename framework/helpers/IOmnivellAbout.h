// IOmnivellAbout: the framework's about box as programs and scripts set it up
// and show it. Object "Omnivell.OmnivellAbout" of module "Helpers";
// user-interface thread.
#pragma once

#include "HelpersIds.h"

#include <com/Com.h>

KV_DEFINE_IID(IOmnivellAbout, "7619835A-ECFC-4A0A-9765-F7415861FDC9")
struct IOmnivellAbout : IDispatch {
    virtual HRESULT show() = 0;
    virtual HRESULT put_parentHandle(ULONG window) = 0;
    virtual HRESULT put_extensionName(BSTR name) = 0;
    virtual HRESULT put_extensionTitle(BSTR title) = 0;
    virtual HRESULT put_iconPath(BSTR path) = 0;

protected:
    ~IOmnivellAbout() = default;
};

KV_BEGIN_DISPATCH_TABLE(IOmnivellAbout)
    KV_DISP_METHOD(1, "show", show)
    KV_DISP_PROPPUT(2, "parentHandle", put_parentHandle)
    KV_DISP_PROPPUT(3, "extensionName", put_extensionName)
    KV_DISP_PROPPUT(4, "extensionTitle", put_extensionTitle)
    KV_DISP_PROPPUT(5, "iconPath", put_iconPath)
KV_END_DISPATCH_TABLE()
