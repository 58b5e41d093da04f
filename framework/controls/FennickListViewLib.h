// FennickListViewLib: the list view's script interfaces (IDListView,
// IListViewItem); the ids are in FennickLib.h, which includes this header.
// User-interface thread.
#pragma once

#include "FennickLib.h"

// The layouts of a list view.
enum tagEListViewStyle : LONG { ListViewReport = 1, ListViewIcon = 2 };

// The script side of the list view control. An event method carries only an item's index, so a
// handler that needs the item itself goes through get_Items to an IListViewItem.
struct IDListView : IDControl {
    // Fire the event (the control as `this`, the item index).
    virtual HRESULT OnListViewClick(LONG nIndex) = 0;
    virtual HRESULT OnCheckStateChanged(LONG nIndex) = 0;
    virtual HRESULT OnDoubleClick(LONG nIndex) = 0;
    // Read-only in the table: a script works on the list object it gets here and cannot put
    // another in its place.
    virtual HRESULT get_Items(IDispatch** out) = 0;
    virtual HRESULT get_Selection(LONG* out) = 0;
    virtual HRESULT put_Selection(LONG value) = 0;
    virtual HRESULT get_Style(tagEListViewStyle* out) = 0;
    // The enum has LONG as its fixed underlying type, so a number other than 1 or 2 can still
    // arrive here; the type alone does not rule it out.
    virtual HRESULT put_Style(tagEListViewStyle value) = 0;
    virtual HRESULT get_VisibleItemsX(LONG* out) = 0;
    virtual HRESULT put_VisibleItemsX(LONG value) = 0;
    virtual HRESULT get_VisibleItemsY(LONG* out) = 0;
    virtual HRESULT put_VisibleItemsY(LONG value) = 0;
    // Each of the three setters pairs with the event of the same name, at an id exactly 100
    // higher: 0x65 (101) for OnListViewClick, 0xC9 (201) for its setter.
    virtual HRESULT SetOnListViewClick(IDispatch* handler) = 0;
    virtual HRESULT SetOnCheckStateChanged(IDispatch* handler) = 0;
    virtual HRESULT SetOnDoubleClick(IDispatch* handler) = 0;

protected:
    // Protected, so a client cannot delete the control through this interface and has to use
    // Release.
    ~IDListView() = default;
};

// The shared IDControl members come first, so the ids added here must not collide with theirs.
KV_BEGIN_DISPATCH_TABLE(IDListView)
    KV_IDCONTROL_DISP_MEMBERS()
    KV_DISP_METHOD(0x65, "OnListViewClick", OnListViewClick)
    KV_DISP_METHOD(0x66, "OnCheckStateChanged", OnCheckStateChanged)
    KV_DISP_METHOD(0x67, "OnDoubleClick", OnDoubleClick)
    KV_DISP_PROPGET(0x33, "Items", get_Items)
    KV_DISP_PROPGET(0x34, "Selection", get_Selection)
    KV_DISP_PROPPUT(0x34, "Selection", put_Selection)
    KV_DISP_PROPGET(0x35, "Style", get_Style)
    KV_DISP_PROPPUT(0x35, "Style", put_Style)
    KV_DISP_PROPGET(0x36, "VisibleItemsX", get_VisibleItemsX)
    KV_DISP_PROPPUT(0x36, "VisibleItemsX", put_VisibleItemsX)
    KV_DISP_PROPGET(0x37, "VisibleItemsY", get_VisibleItemsY)
    KV_DISP_PROPPUT(0x37, "VisibleItemsY", put_VisibleItemsY)
    KV_DISP_METHOD(0xC9, "SetOnListViewClick", SetOnListViewClick)
    KV_DISP_METHOD(0xCA, "SetOnCheckStateChanged", SetOnCheckStateChanged)
    KV_DISP_METHOD(0xCB, "SetOnDoubleClick", SetOnDoubleClick)
KV_END_DISPATCH_TABLE()

struct IListViewItem : IDispatch {
    virtual HRESULT get_text(BSTR* out) = 0;
    virtual HRESULT put_text(BSTR value) = 0;
    // A VARIANT_BOOL holds -1 for true and 0 for false, so compare it with VARIANT_FALSE, not with
    // 1.
    virtual HRESULT get_Checked(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_Checked(VARIANT_BOOL value) = 0;
    virtual HRESULT get_Index(LONG* out) = 0;
    virtual HRESULT put_Index(LONG value) = 0;
    // There is no setter: the image object can be fetched but not replaced through this interface.
    virtual HRESULT get_Image(IDispatch** out) = 0;
    virtual HRESULT get_tooltip(BSTR* out) = 0;
    virtual HRESULT put_tooltip(BSTR value) = 0;
    // The caller clears the returned VARIANT with VariantClear, as COM convention has it.
    virtual HRESULT get_data(VARIANT* out) = 0;
    virtual HRESULT put_data(VARIANT value) = 0;

protected:
    ~IListViewItem() = default;
};

// Item ids start at 1, since an item derives from IDispatch directly and has no IDControl members
// to keep clear of.
KV_BEGIN_DISPATCH_TABLE(IListViewItem)
    KV_DISP_PROPGET(1, "text", get_text)
    KV_DISP_PROPPUT(1, "text", put_text)
    KV_DISP_PROPGET(2, "Checked", get_Checked)
    KV_DISP_PROPPUT(2, "Checked", put_Checked)
    KV_DISP_PROPGET(3, "Index", get_Index)
    KV_DISP_PROPPUT(3, "Index", put_Index)
    KV_DISP_PROPGET(4, "Image", get_Image)
    KV_DISP_PROPGET(5, "tooltip", get_tooltip)
    KV_DISP_PROPPUT(5, "tooltip", put_tooltip)
    KV_DISP_PROPGET(6, "data", get_data)
    KV_DISP_PROPPUT(6, "data", put_data)
KV_END_DISPATCH_TABLE()
