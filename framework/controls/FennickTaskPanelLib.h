// FennickTaskPanelLib: the task panel's script interfaces (IDTaskPanel,
// ITaskPanelCategory, ITaskPanelItem); the ids are in FennickLib.h, which
// includes this header. User-interface thread.
#pragma once

#include "FennickLib.h"

struct IDTaskPanel : IDControl {
    virtual HRESULT get_Items(IDispatch** out) = 0;

protected:
    ~IDTaskPanel() = default;
};

KV_BEGIN_DISPATCH_TABLE(IDTaskPanel)
    KV_IDCONTROL_DISP_MEMBERS()
    KV_DISP_PROPGET(0x33, "Items", get_Items)
KV_END_DISPATCH_TABLE()

struct ITaskPanelCategory : IDispatch {
    virtual HRESULT get_text(BSTR* out) = 0;
    virtual HRESULT put_text(BSTR value) = 0;
    virtual HRESULT get_Index(LONG* out) = 0;
    virtual HRESULT put_Index(LONG value) = 0;
    virtual HRESULT get_data(VARIANT* out) = 0;
    virtual HRESULT put_data(VARIANT value) = 0;

protected:
    ~ITaskPanelCategory() = default;
};

KV_BEGIN_DISPATCH_TABLE(ITaskPanelCategory)
    KV_DISP_PROPGET(1, "text", get_text)
    KV_DISP_PROPPUT(1, "text", put_text)
    KV_DISP_PROPGET(2, "Index", get_Index)
    KV_DISP_PROPPUT(2, "Index", put_Index)
    KV_DISP_PROPGET(3, "data", get_data)
    KV_DISP_PROPPUT(3, "data", put_data)
KV_END_DISPATCH_TABLE()

// A task item: declares no members (the panel never makes one).
struct ITaskPanelItem : IDispatch {
protected:
    ~ITaskPanelItem() = default;
};

KV_EMPTY_DISPATCH_TABLE(ITaskPanelItem)
