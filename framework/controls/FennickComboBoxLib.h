// FennickComboBoxLib: the combo box's script interfaces (IDComboBox and its
// entries' IComboBoxItem); the ids are in FennickLib.h, which includes this
// header. User-interface thread.
#pragma once

#include "FennickLib.h"

// Declares what a script can do with a combo box and with one of its entries: two abstract
// interfaces, each followed by a table tying script names and dispatch ids to virtual methods.
// Code starts at the control, takes the entry list from get_Items and works on an entry through
// IComboBoxItem. Handlers are handed in as IDispatch objects through the SetOn methods, while the
// matching On methods are themselves in the table, so a script can call them too.
enum tagEComboBoxStyle : LONG { ComboDropDown = 1, ComboDropDownList = 2 };

struct IDComboBox : IDControl {
    virtual HRESULT OnSelectedIndexChanged() = 0;
    virtual HRESULT OnTextChanged() = 0;
    virtual HRESULT get_DropDownStyle(tagEComboBoxStyle* out) = 0;
    virtual HRESULT put_DropDownStyle(tagEComboBoxStyle value) = 0;
    virtual HRESULT get_SelectedIndex(LONG* out) = 0;
    // The selection can be set only by position: SelectedItem has a getter but no setter in the
    // table.
    virtual HRESULT put_SelectedIndex(LONG value) = 0;
    // S_FALSE (and null) when nothing is selected.
    virtual HRESULT get_SelectedItem(IDispatch** out) = 0;
    virtual HRESULT get_Items(IDispatch** out) = 0;
    virtual HRESULT get_Sort(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_Sort(VARIANT_BOOL value) = 0;
    virtual HRESULT get_MaxLength(LONG* out) = 0;
    virtual HRESULT put_MaxLength(LONG value) = 0;
    virtual HRESULT SetOnSelectedIndexChanged(IDispatch* handler) = 0;
    virtual HRESULT SetOnTextChanged(IDispatch* handler) = 0;
    virtual HRESULT SetOnDropDown(IDispatch* handler) = 0;
    virtual HRESULT OnDropDown() = 0;

protected:
    // Protected, so holders of the interface pointer cannot delete the control; they give up their
    // reference with Release.
    ~IDComboBox() = default;
};

// Both halves of a property share one id, for example 0x34 for reading and writing SelectedIndex.
// OnDropDown has 0xCC, right after the setters, not 0x67 beside the other two events, so a further
// setter cannot take 0xCC.
KV_BEGIN_DISPATCH_TABLE(IDComboBox)
    KV_IDCONTROL_DISP_MEMBERS()
    KV_DISP_METHOD(0x65, "OnSelectedIndexChanged", OnSelectedIndexChanged)
    KV_DISP_METHOD(0x66, "OnTextChanged", OnTextChanged)
    KV_DISP_PROPGET(0x33, "DropDownStyle", get_DropDownStyle)
    KV_DISP_PROPPUT(0x33, "DropDownStyle", put_DropDownStyle)
    KV_DISP_PROPGET(0x34, "SelectedIndex", get_SelectedIndex)
    KV_DISP_PROPPUT(0x34, "SelectedIndex", put_SelectedIndex)
    KV_DISP_PROPGET(0x35, "SelectedItem", get_SelectedItem)
    KV_DISP_PROPGET(0x36, "Items", get_Items)
    KV_DISP_PROPGET(0x37, "Sort", get_Sort)
    KV_DISP_PROPPUT(0x37, "Sort", put_Sort)
    KV_DISP_PROPGET(0x38, "MaxLength", get_MaxLength)
    KV_DISP_PROPPUT(0x38, "MaxLength", put_MaxLength)
    KV_DISP_METHOD(0xC9, "SetOnSelectedIndexChanged", SetOnSelectedIndexChanged)
    KV_DISP_METHOD(0xCA, "SetOnTextChanged", SetOnTextChanged)
    KV_DISP_METHOD(0xCB, "SetOnDropDown", SetOnDropDown)
    KV_DISP_METHOD(0xCC, "OnDropDown", OnDropDown)
KV_END_DISPATCH_TABLE()

struct IComboBoxItem : IDispatch {
    virtual HRESULT get_text(BSTR* out) = 0;
    virtual HRESULT put_text(BSTR value) = 0;
    virtual HRESULT get_Index(LONG* out) = 0;
    virtual HRESULT put_Index(LONG value) = 0;
    // By COM convention the caller owns the returned VARIANT and releases its content with
    // VariantClear.
    virtual HRESULT get_data(VARIANT* out) = 0;
    virtual HRESULT put_data(VARIANT value) = 0;

protected:
    ~IComboBoxItem() = default;
};

KV_BEGIN_DISPATCH_TABLE(IComboBoxItem)
    KV_DISP_PROPGET(1, "text", get_text)
    KV_DISP_PROPPUT(1, "text", put_text)
    KV_DISP_PROPGET(2, "Index", get_Index)
    KV_DISP_PROPPUT(2, "Index", put_Index)
    KV_DISP_PROPGET(3, "data", get_data)
    KV_DISP_PROPPUT(3, "data", put_data)
KV_END_DISPATCH_TABLE()
