// FennickShortcutBarLib: the shortcut bar's script interfaces (IDShortcutBar, IShortcutBarItem, IShortcutBarSubItem); the ids are in FennickLib.h,
// which includes this header. Like the simple controls, the bar numbers its
// own members from 51, its events from 101 and its handler setters from 201.
// User-interface thread.
#pragma once

#include "FennickLib.h"

// Declares the script side of a shortcut bar in three levels: the bar hands out its shortcuts
// through Items, a shortcut hands out its entries through SubItems, and an entry is tied to a row
// of the shortcut's tree. Selection works alike on the two upper levels: a "Changing" method asks
// for permission through a VARIANT_BOOL, and a separate method reports to the handler. Each such
// method has a SetOn partner that takes the handler object.
struct IDShortcutBar : IDControl {
    // The index is that of the shortcut selected after the click, not always the clicked one: with
    // shortcut 0 selected and a click on 2 refused, the report is for 0.
    virtual HRESULT OnShortcutClick(LONG nIndex) = 0;
    // allow: true without a handler, else the handler's boolean answer (unchanged otherwise).
    virtual HRESULT OnSelectChanging(LONG nIndex, VARIANT_BOOL* allow) = 0;
    // Read-only in the table, so scripts change the shortcuts through the list object returned.
    virtual HRESULT get_Items(IDispatch** out) = 0;
    virtual HRESULT get_ItemHeight(LONG* out) = 0;
    virtual HRESULT put_ItemHeight(LONG value) = 0;
    virtual HRESULT get_MinWidth(LONG* out) = 0;
    virtual HRESULT put_MinWidth(LONG value) = 0;
    // The selected shortcut's identifier (its position); -1 without one.
    virtual HRESULT get_Selection(LONG* out) = 0;
    // Takes a position, the same number that get_Selection returns.
    virtual HRESULT put_Selection(LONG value) = 0;
    virtual HRESULT get_Pane(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_Pane(VARIANT_BOOL value) = 0;
    virtual HRESULT get_ShowActiveOnTop(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_ShowActiveOnTop(VARIANT_BOOL value) = 0;
    virtual HRESULT get_SimplePane(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_SimplePane(VARIANT_BOOL value) = 0;
    virtual HRESULT SetOnShortcutClick(IDispatch* handler) = 0;
    virtual HRESULT SetOnSelectChanging(IDispatch* handler) = 0;

protected:
    // Protected, so the bar cannot be deleted through this interface; a holder calls Release.
    ~IDShortcutBar() = default;
};

// These ids are decimal, but the numbers match the hexadecimal ones of the other controls: 51 is
// 0x33, 101 is 0x65 and 201 is 0xC9.
KV_BEGIN_DISPATCH_TABLE(IDShortcutBar)
    KV_IDCONTROL_DISP_MEMBERS()
    KV_DISP_METHOD(101, "OnShortcutClick", OnShortcutClick)
    KV_DISP_METHOD(102, "OnSelectChanging", OnSelectChanging)
    KV_DISP_PROPGET(51, "Items", get_Items)
    KV_DISP_PROPGET(52, "ItemHeight", get_ItemHeight)
    KV_DISP_PROPPUT(52, "ItemHeight", put_ItemHeight)
    KV_DISP_PROPGET(53, "MinWidth", get_MinWidth)
    KV_DISP_PROPPUT(53, "MinWidth", put_MinWidth)
    KV_DISP_PROPGET(54, "Selection", get_Selection)
    KV_DISP_PROPPUT(54, "Selection", put_Selection)
    KV_DISP_PROPGET(55, "Pane", get_Pane)
    KV_DISP_PROPPUT(55, "Pane", put_Pane)
    KV_DISP_PROPGET(56, "ShowActiveOnTop", get_ShowActiveOnTop)
    KV_DISP_PROPPUT(56, "ShowActiveOnTop", put_ShowActiveOnTop)
    KV_DISP_PROPGET(57, "SimplePane", get_SimplePane)
    KV_DISP_PROPPUT(57, "SimplePane", put_SimplePane)
    KV_DISP_METHOD(201, "SetOnShortcutClick", SetOnShortcutClick)
    KV_DISP_METHOD(202, "SetOnSelectChanging", SetOnSelectChanging)
KV_END_DISPATCH_TABLE()

struct IShortcutBarItem : IDispatch {
    // The way down to the IShortcutBarSubItem entries; there is no setter, so the list object
    // itself stays the shortcut's own.
    virtual HRESULT get_SubItems(IDispatch** out) = 0;
    virtual HRESULT get_text(BSTR* out) = 0;
    virtual HRESULT put_text(BSTR value) = 0;
    virtual HRESULT get_Index(LONG* out) = 0;
    virtual HRESULT put_Index(LONG value) = 0;
    virtual HRESULT get_tooltip(BSTR* out) = 0;
    virtual HRESULT put_tooltip(BSTR value) = 0;
    virtual HRESULT get_Image(IDispatch** out) = 0;
    // The selected sub-item's position in SubItems; -1 and S_FALSE without one.
    virtual HRESULT get_SubSelect(LONG* out) = 0;
    // Takes a position in SubItems, not the handle that TreeItem holds.
    virtual HRESULT put_SubSelect(LONG value) = 0;
    // Entered as a method, not a property, so a script calls it by its full name with "Get".
    virtual HRESULT GetPaneHeight(LONG* out) = 0;
    // Listed in the table with id 8, so a script can call it too, not only the C++ code that owns
    // the shortcut.
    virtual HRESULT CleanUp() = 0;
    // The verdict comes back in allowChange; the HRESULT tells only how the call went. A caller
    // that looks at the HRESULT alone would miss a refusal.
    virtual HRESULT OnSubSelectChanging(LONG index, VARIANT_BOOL* allowChange) = 0;
    // Has no output argument, so unlike OnSubSelectChanging it cannot stop the change.
    virtual HRESULT OnSubSelectChange(LONG index) = 0;
    virtual HRESULT SetOnSubSelectChanging(IDispatch* handler) = 0;
    virtual HRESULT SetOnSubSelectChange(IDispatch* handler) = 0;

protected:
    ~IShortcutBarItem() = default;
};

// The shortcut's own members count from 1, but its events and setters use 101 and 201 like a
// control's, and OnSubSelectChange at 102 pairs with 202.
KV_BEGIN_DISPATCH_TABLE(IShortcutBarItem)
    KV_DISP_PROPGET(1, "SubItems", get_SubItems)
    KV_DISP_PROPGET(2, "text", get_text)
    KV_DISP_PROPPUT(2, "text", put_text)
    KV_DISP_PROPGET(3, "Index", get_Index)
    KV_DISP_PROPPUT(3, "Index", put_Index)
    KV_DISP_PROPGET(4, "tooltip", get_tooltip)
    KV_DISP_PROPPUT(4, "tooltip", put_tooltip)
    KV_DISP_PROPGET(5, "Image", get_Image)
    KV_DISP_PROPGET(6, "SubSelect", get_SubSelect)
    KV_DISP_PROPPUT(6, "SubSelect", put_SubSelect)
    KV_DISP_METHOD(7, "GetPaneHeight", GetPaneHeight)
    KV_DISP_METHOD(8, "CleanUp", CleanUp)
    KV_DISP_METHOD(101, "OnSubSelectChanging", OnSubSelectChanging)
    KV_DISP_METHOD(102, "OnSubSelectChange", OnSubSelectChange)
    KV_DISP_METHOD(201, "SetOnSubSelectChanging", SetOnSubSelectChanging)
    KV_DISP_METHOD(202, "SetOnSubSelectChange", SetOnSubSelectChange)
KV_END_DISPATCH_TABLE()

struct IShortcutBarSubItem : IDispatch {
    // By COM convention the caller frees the returned string with SysFreeString.
    virtual HRESULT get_text(BSTR* out) = 0;
    virtual HRESULT put_text(BSTR value) = 0;
    virtual HRESULT get_Index(LONG* out) = 0;
    virtual HRESULT put_Index(LONG value) = 0;
    // The sub-item's row in its shortcut's tree (a handle of the tree, 0 for none).
    virtual HRESULT get_TreeItem(LONG* out) = 0;
    // The handle has meaning only in the tree it came from, so one taken from another shortcut's
    // tree does not fit here.
    virtual HRESULT put_TreeItem(LONG value) = 0;
    virtual HRESULT get_Image(IDispatch** out) = 0;

protected:
    // Protected for the same reason as on the bar: lifetime runs through reference counting.
    ~IShortcutBarSubItem() = default;
};

// Image has only a getter entry, while text, Index and TreeItem can be written as well.
KV_BEGIN_DISPATCH_TABLE(IShortcutBarSubItem)
    KV_DISP_PROPGET(1, "text", get_text)
    KV_DISP_PROPPUT(1, "text", put_text)
    KV_DISP_PROPGET(2, "Index", get_Index)
    KV_DISP_PROPPUT(2, "Index", put_Index)
    KV_DISP_PROPGET(3, "TreeItem", get_TreeItem)
    KV_DISP_PROPPUT(3, "TreeItem", put_TreeItem)
    KV_DISP_PROPGET(4, "Image", get_Image)
KV_END_DISPATCH_TABLE()
