// FennickReportControlLib: the report grid's script interfaces
// (IDReportControl and its column, row and cell items); the ids are in
// FennickLib.h, which includes this header. User-interface thread.
#pragma once

#include "FennickLib.h"

// Declares the script side of a report grid as a small hierarchy: the control hands out Columns
// and Rows, a row hands out its Items, and a cell carries a check mark, a text and a data value.
// Cell events name their cell by two numbers, the row and the position in it, so a handler follows
// Rows and then Items to reach the object. OnSelectionChanged carries no position; the selected
// state is read from each row's Selected.
struct IDReportControl : IDControl {
    // Fire the event (the control as `this`; row: the row's position, Index: the cell's in its row).
    virtual HRESULT OnSelectionChanged() = 0;
    // Both arguments are LONG, so swapping row and Index compiles without a warning and names
    // another cell.
    virtual HRESULT OnItemStateChanged(LONG row, LONG Index) = 0;
    virtual HRESULT OnItemClick(LONG row, LONG Index) = 0;
    virtual HRESULT OnItemDoubleClick(LONG row, LONG Index) = 0;
    virtual HRESULT get_Columns(IDispatch** out) = 0;
    // Rows and Columns have no setters in the table: scripts work on the objects returned, not on
    // replacements of them.
    virtual HRESULT get_Rows(IDispatch** out) = 0;
    virtual HRESULT SetOnSelectionChanged(IDispatch* handler) = 0;
    virtual HRESULT SetOnItemStateChanged(IDispatch* handler) = 0;
    virtual HRESULT SetOnItemClick(IDispatch* handler) = 0;
    virtual HRESULT SetOnItemDoubleClick(IDispatch* handler) = 0;

protected:
    ~IDReportControl() = default;
};

// Events start at 0x65 and their setters at 0xC9 in the same order, so OnItemClick at 0x67 pairs
// with 0xCB.
KV_BEGIN_DISPATCH_TABLE(IDReportControl)
    KV_IDCONTROL_DISP_MEMBERS()
    KV_DISP_METHOD(0x65, "OnSelectionChanged", OnSelectionChanged)
    KV_DISP_METHOD(0x66, "OnItemStateChanged", OnItemStateChanged)
    KV_DISP_METHOD(0x67, "OnItemClick", OnItemClick)
    KV_DISP_METHOD(0x68, "OnItemDoubleClick", OnItemDoubleClick)
    KV_DISP_PROPGET(0x33, "Columns", get_Columns)
    KV_DISP_PROPGET(0x34, "Rows", get_Rows)
    KV_DISP_METHOD(0xC9, "SetOnSelectionChanged", SetOnSelectionChanged)
    KV_DISP_METHOD(0xCA, "SetOnItemStateChanged", SetOnItemStateChanged)
    KV_DISP_METHOD(0xCB, "SetOnItemClick", SetOnItemClick)
    KV_DISP_METHOD(0xCC, "SetOnItemDoubleClick", SetOnItemDoubleClick)
KV_END_DISPATCH_TABLE()

// A column: no script members.
struct IReportControlColumn : IDispatch {
protected:
    ~IReportControlColumn() = default;
};

// A column still answers as an IDispatch object and can be handed to a script, but it offers no
// names to call.
KV_EMPTY_DISPATCH_TABLE(IReportControlColumn)

struct IReportControlRow : IDispatch {
    virtual HRESULT get_Items(IDispatch** out) = 0;
    virtual HRESULT get_Selected(VARIANT_BOOL* out) = 0;
    // Selection is set row by row; a row does not receive its own position here.
    virtual HRESULT put_Selected(VARIANT_BOOL value) = 0;

protected:
    ~IReportControlRow() = default;
};

KV_BEGIN_DISPATCH_TABLE(IReportControlRow)
    KV_DISP_PROPGET(1, "Items", get_Items)
    KV_DISP_PROPGET(2, "Selected", get_Selected)
    KV_DISP_PROPPUT(2, "Selected", put_Selected)
KV_END_DISPATCH_TABLE()

struct IReportControlItem : IDispatch {
    virtual HRESULT get_Checked(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_Checked(VARIANT_BOOL value) = 0;
    virtual HRESULT get_text(BSTR* out) = 0;
    virtual HRESULT put_text(BSTR value) = 0;
    virtual HRESULT get_data(VARIANT* out) = 0;
    virtual HRESULT put_data(VARIANT value) = 0;

protected:
    ~IReportControlItem() = default;
};

// Ids count within one interface only: 1 is Checked here but text in IListViewItem, so an id must
// not be carried over between item types.
KV_BEGIN_DISPATCH_TABLE(IReportControlItem)
    KV_DISP_PROPGET(1, "Checked", get_Checked)
    KV_DISP_PROPPUT(1, "Checked", put_Checked)
    KV_DISP_PROPGET(2, "text", get_text)
    KV_DISP_PROPPUT(2, "text", put_text)
    KV_DISP_PROPGET(3, "data", get_data)
    KV_DISP_PROPPUT(3, "data", put_data)
KV_END_DISPATCH_TABLE()
