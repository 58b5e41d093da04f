// FennickStatusBarLib: the status bar's script interfaces (IDStatusBar, IStatusBarItem); the ids are in FennickLib.h,
// which includes this header. User-interface thread.
#pragma once

#include "FennickLib.h"

struct IDStatusBar : IDControl {
    // The panes as StatusBarItem objects; S_FALSE without a collection.
    virtual HRESULT get_Items(IDispatch** out) = 0;

protected:
    ~IDStatusBar() = default;
};

KV_BEGIN_DISPATCH_TABLE(IDStatusBar)
    KV_IDCONTROL_DISP_MEMBERS()
    KV_DISP_PROPGET(0x33, "Items", get_Items)
KV_END_DISPATCH_TABLE()

struct IStatusBarItem : IDispatch {
    virtual HRESULT get_text(BSTR* out) = 0;
    virtual HRESULT put_text(BSTR value) = 0;
    virtual HRESULT get_tip(BSTR* out) = 0;
    virtual HRESULT put_tip(BSTR value) = 0;
    virtual HRESULT get_width(LONG* out) = 0;
    virtual HRESULT put_width(LONG value) = 0;

protected:
    ~IStatusBarItem() = default;
};

KV_BEGIN_DISPATCH_TABLE(IStatusBarItem)
    KV_DISP_PROPGET(1, "text", get_text)
    KV_DISP_PROPPUT(1, "text", put_text)
    KV_DISP_PROPGET(2, "tip", get_tip)
    KV_DISP_PROPPUT(2, "tip", put_tip)
    KV_DISP_PROPGET(3, "width", get_width)
    KV_DISP_PROPPUT(3, "width", put_width)
KV_END_DISPATCH_TABLE()
