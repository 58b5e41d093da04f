// FennickSimpleLib: the interfaces of the simple dialog controls of
// FennickSimple (Paneron/FennickSimple.so): button, check box, radio button,
// image, picture box, label, line, list box (with its items), progress bar,
// track bar, text box and tool tip. Each derives from IDControl and
// numbers its own members from 51, its events from 101 and its handler
// setters from 200/201. User-interface thread.
#pragma once

#include <framework/dialogs/PaneronLib.h>

// Defines the contract between scripts, C++ callers and the simple controls: identifiers, abstract
// interfaces and one dispatch table for each interface. A late-bound call goes from a member's
// name to its number and through the table row to the virtual method that a control class
// implements. Get and put rows of a property share one number, and a property with a single row
// can only be read or only be written. Member order, numbers and GUIDs are all relied on by
// callers, so changing one means changing the callers with it.
inline constexpr GUID LIBID_FennickSimpleLib = KvGuid("{C6D769F6-3F2D-4350-834B-77B62C358665}");
inline constexpr GUID APPID_FennickSimple = KvGuid("{1552E91F-7016-482A-8A67-B6AAC1E1138F}");
// Class ids are passed by address as template arguments, as in CDTrackBar's CComCoClass base.
// Being inline, each has a single address in the program, so that base is the same type in every
// source file.
inline constexpr CLSID CLSID_DButton = KvGuid("{BF8D6874-9A96-493F-A8D0-D82EA5611B08}");
inline constexpr CLSID CLSID_DCheckBox = KvGuid("{B3212D19-3407-4A8C-9C4B-A912F26EFB0A}");
inline constexpr CLSID CLSID_DImage = KvGuid("{C5492CE6-1582-409F-B641-1FAE564030A2}");
inline constexpr CLSID CLSID_DPictureBox = KvGuid("{BFC3D83F-E339-4BCB-8D48-C9D611C33BD0}");
// Names a set of events rather than a class; the _IImageEvents table below is declared with it.
inline constexpr IID DIID__IImageEvents = KvGuid("{6AF9A119-AF8C-491F-AA8C-0015490D8F1E}");
inline constexpr CLSID CLSID_DLabel = KvGuid("{CC29A7FE-5354-4A1E-922D-D0D88C14162E}");
inline constexpr CLSID CLSID_DLine = KvGuid("{58938308-4F69-4527-969F-877DAB06DEC2}");
inline constexpr CLSID CLSID_DListBox = KvGuid("{5B6BC94E-1F01-4C92-AAC1-C0E6833F9A82}");
// Rows have a class id although they are not made by name, because CListBoxItem's CComCoClass base
// needs one.
inline constexpr CLSID CLSID_ListBoxItem = KvGuid("{0F7678F9-20D9-4EF9-A9F1-C8B447D8CD9B}");
inline constexpr CLSID CLSID_DProgressBar = KvGuid("{C73E630D-5271-4FD2-943A-7FDECA6082DE}");
inline constexpr CLSID CLSID_DRadioButton = KvGuid("{3F383B37-73DF-4D72-96EF-3EFD405D8B46}");
inline constexpr CLSID CLSID_DTextBox = KvGuid("{7735D9F8-CE8A-426D-BCCF-62A25CBF205F}");
inline constexpr CLSID CLSID_DToolTip = KvGuid("{CCB3F426-ED43-43F8-B908-2BED49EE09B0}");
inline constexpr CLSID CLSID_DTrackBar = KvGuid("{B3741346-4006-4DDF-B5F3-218615F2E8BE}");

// A button's dialog result (0 unknown, 1 OK, 2 Cancel ... 15 Custom5), as a number.
using KvDialogResult = LONG;

// LineDir_Last repeats the value of LineDirVertical: it marks the upper end of the valid range 0
// to 1 and is not a third direction. A new direction must move it.
enum tagELineDirection : LONG { LineDirHorizontal = 0, LineDirVertical = 1, LineDir_Last = 1 };

// ---- button

KV_DEFINE_IID(IDButton, "A7D33155-5C80-4CB3-959B-B295AD95FDF1")
struct IDButton : IDControl {
    // The focus events are ordinary members with rows 101 and 102, so a script can call them
    // directly as well as receive them.
    virtual HRESULT OnKillFocus() = 0;
    virtual HRESULT OnSetFocus() = 0;
    virtual HRESULT get_DialogResult(KvDialogResult* out) = 0;
    virtual HRESULT put_DialogResult(KvDialogResult value) = 0;
    // Has no put, here or in the table, so scripts can read whether the button is the default but
    // not change it.
    virtual HRESULT get_Default(VARIANT_BOOL* out) = 0;
    virtual HRESULT get_Shield(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_Shield(VARIANT_BOOL value) = 0;
    virtual HRESULT Click() = 0;
    // Handler setters take the script's function as an IDispatch. In the table 201 and 202 pair
    // with the events 101 and 102, while 200 belongs to the click, whose own member is the method
    // Click at 54.
    virtual HRESULT SetOnClick(IDispatch* handler) = 0;
    virtual HRESULT SetOnKillFocus(IDispatch* handler) = 0;
    virtual HRESULT SetOnSetFocus(IDispatch* handler) = 0;

protected:
    // Protected and not virtual, so deleting through an interface pointer does not compile;
    // objects go through Release when their count reaches zero. The other interfaces below follow
    // the same pattern.
    ~IDButton() = default;
};

// Late-bound callers may keep these numbers, so a new member takes an unused one instead of
// shifting the rows after it. The shared IDControl rows come in through the first macro.
KV_BEGIN_DISPATCH_TABLE(IDButton)
    KV_IDCONTROL_DISP_MEMBERS()
    KV_DISP_METHOD(101, "OnKillFocus", OnKillFocus)
    KV_DISP_METHOD(102, "OnSetFocus", OnSetFocus)
    KV_DISP_PROPGET(51, "DialogResult", get_DialogResult)
    KV_DISP_PROPPUT(51, "DialogResult", put_DialogResult)
    KV_DISP_PROPGET(52, "Default", get_Default)
    KV_DISP_PROPGET(53, "Shield", get_Shield)
    KV_DISP_PROPPUT(53, "Shield", put_Shield)
    KV_DISP_METHOD(54, "Click", Click)
    KV_DISP_METHOD(200, "SetOnClick", SetOnClick)
    KV_DISP_METHOD(201, "SetOnKillFocus", SetOnKillFocus)
    KV_DISP_METHOD(202, "SetOnSetFocus", SetOnSetFocus)
KV_END_DISPATCH_TABLE()

// ---- image and picture box

// dc arguments are tokens of a CDC registered in the handle table for the
// call (KvSimple::DeviceContextToken); a window argument is a window handle.
KV_DEFINE_IID(IDImage, "6C5521E2-0A0F-41FB-9E68-5AC90CF3F7D3")
struct IDImage : IDControl {
    // Device contexts travel as LONG_PTR because a handle or token can need the width of a
    // pointer, which LONG does not promise.
    virtual HRESULT DrawImageEx(LONG_PTR dc, LONG x, LONG y, LONG sx, LONG sy) = 0;
    virtual HRESULT DrawImage(LONG x, LONG y) = 0;
    // CPictureCanvas::paintEvent calls this at 0, 0 with a token that lives only until the paint
    // ends, so an implementation must not keep it for later drawing.
    virtual HRESULT DrawEx(LONG_PTR dc, LONG x, LONG y) = 0;
    virtual HRESULT get_ImageWidth(LONG* out) = 0;
    virtual HRESULT put_ImageWidth(LONG value) = 0;
    // A new icon handle the caller destroys (0 when there is no picture).
    virtual HRESULT get_Icon(LONG_PTR* out) = 0;
    virtual HRESULT get_ImageHeight(LONG* out) = 0;
    virtual HRESULT put_ImageHeight(LONG value) = 0;
    // By COM convention the returned string belongs to the caller, who frees it with
    // SysFreeString; a string passed to put_Src stays the caller's.
    virtual HRESULT get_Src(BSTR* out) = 0;
    virtual HRESULT put_Src(BSTR value) = 0;
    virtual HRESULT SetCanvas(LONG_PTR window) = 0;
    virtual HRESULT get_UseAssocIcon(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_UseAssocIcon(VARIANT_BOOL value) = 0;
    virtual HRESULT get_ShieldSize(LONG* out) = 0;
    virtual HRESULT put_ShieldSize(LONG value) = 0;
    virtual HRESULT get_Shield(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_Shield(VARIANT_BOOL value) = 0;

protected:
    ~IDImage() = default;
};

// Icon at 55 has only a get row, so the picture cannot be set through it; Src at 57 can be both
// read and written.
KV_BEGIN_DISPATCH_TABLE(IDImage)
    KV_IDCONTROL_DISP_MEMBERS()
    KV_DISP_METHOD(51, "DrawImageEx", DrawImageEx)
    KV_DISP_METHOD(52, "DrawImage", DrawImage)
    KV_DISP_METHOD(53, "DrawEx", DrawEx)
    KV_DISP_PROPGET(54, "ImageWidth", get_ImageWidth)
    KV_DISP_PROPPUT(54, "ImageWidth", put_ImageWidth)
    KV_DISP_PROPGET(55, "Icon", get_Icon)
    KV_DISP_PROPGET(56, "ImageHeight", get_ImageHeight)
    KV_DISP_PROPPUT(56, "ImageHeight", put_ImageHeight)
    KV_DISP_PROPGET(57, "Src", get_Src)
    KV_DISP_PROPPUT(57, "Src", put_Src)
    KV_DISP_METHOD(58, "SetCanvas", SetCanvas)
    KV_DISP_PROPGET(59, "UseAssocIcon", get_UseAssocIcon)
    KV_DISP_PROPPUT(59, "UseAssocIcon", put_UseAssocIcon)
    KV_DISP_PROPGET(60, "ShieldSize", get_ShieldSize)
    KV_DISP_PROPPUT(60, "ShieldSize", put_ShieldSize)
    KV_DISP_PROPGET(61, "Shield", get_Shield)
    KV_DISP_PROPPUT(61, "Shield", put_Shield)
KV_END_DISPATCH_TABLE()

// Fired after every change of an image's source.
enum : DISPID { kImageOnChangeSource = 1 };
// The row's number must equal kImageOnChangeSource, since the code that fires the event and the
// listener that receives it agree only on that number.
KV_BEGIN_EVENT_TABLE(_IImageEvents, DIID__IImageEvents)
    KV_DISP_EVENT(1, "OnChangeSource")
KV_END_DISPATCH_TABLE()

KV_DEFINE_IID(IDPictureBox, "2DF03CCB-FF83-40DE-8C3D-2BD32C9CF7C4")
struct IDPictureBox : IDControl {
    // Takes a name, while get_Pic gives back an object, so these are two properties and not a
    // pair: 51 can only be written and 52 only read.
    virtual HRESULT put_Image(BSTR name) = 0;
    // By COM convention the object returned carries a reference that the caller releases.
    virtual HRESULT get_Pic(IDispatch** out) = 0;

protected:
    ~IDPictureBox() = default;
};

KV_BEGIN_DISPATCH_TABLE(IDPictureBox)
    KV_IDCONTROL_DISP_MEMBERS()
    KV_DISP_PROPPUT(51, "Image", put_Image)
    KV_DISP_PROPGET(52, "Pic", get_Pic)
KV_END_DISPATCH_TABLE()

// ---- check box and radio button

KV_DEFINE_IID(IDCheckBox, "173FA088-D34E-47DA-A8FE-0D0F10F36502")
struct IDCheckBox : IDControl {
    virtual HRESULT OnStateChanged() = 0;
    // VARIANT_TRUE is -1, so C++ callers should pass that constant and not 1. An implementation
    // that compares with VARIANT_TRUE, as CDTrackBar::put_noTicks does, takes 1 as false.
    virtual HRESULT get_Checked(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_Checked(VARIANT_BOOL value) = 0;
    virtual HRESULT get_Indeterminate(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_Indeterminate(VARIANT_BOOL value) = 0;
    virtual HRESULT get_AdvancedState(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_AdvancedState(VARIANT_BOOL value) = 0;
    virtual HRESULT SetOnStateChanged(IDispatch* handler) = 0;

protected:
    ~IDCheckBox() = default;
};

// The single event at 101 pairs with the setter at 201; number 200 is not used here, unlike in
// IDButton.
KV_BEGIN_DISPATCH_TABLE(IDCheckBox)
    KV_IDCONTROL_DISP_MEMBERS()
    KV_DISP_METHOD(101, "OnStateChanged", OnStateChanged)
    KV_DISP_PROPGET(51, "Checked", get_Checked)
    KV_DISP_PROPPUT(51, "Checked", put_Checked)
    KV_DISP_PROPGET(52, "Indeterminate", get_Indeterminate)
    KV_DISP_PROPPUT(52, "Indeterminate", put_Indeterminate)
    KV_DISP_PROPGET(53, "AdvancedState", get_AdvancedState)
    KV_DISP_PROPPUT(53, "AdvancedState", put_AdvancedState)
    KV_DISP_METHOD(201, "SetOnStateChanged", SetOnStateChanged)
KV_END_DISPATCH_TABLE()

KV_DEFINE_IID(IDRadioButton, "0C4AA1DD-EC2B-4297-B723-AB5A9E100A53")
struct IDRadioButton : IDControl {
    virtual HRESULT OnStateChanged() = 0;
    virtual HRESULT get_Checked(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_Checked(VARIANT_BOOL value) = 0;
    // The group is a plain string, so buttons belong together by equal names and not by sharing a
    // parent widget.
    virtual HRESULT get_GroupName(BSTR* out) = 0;
    virtual HRESULT put_GroupName(BSTR value) = 0;
    virtual HRESULT SetOnStateChanged(IDispatch* handler) = 0;

protected:
    ~IDRadioButton() = default;
};

KV_BEGIN_DISPATCH_TABLE(IDRadioButton)
    KV_IDCONTROL_DISP_MEMBERS()
    KV_DISP_METHOD(101, "OnStateChanged", OnStateChanged)
    KV_DISP_PROPGET(51, "Checked", get_Checked)
    KV_DISP_PROPPUT(51, "Checked", put_Checked)
    KV_DISP_PROPGET(52, "GroupName", get_GroupName)
    KV_DISP_PROPPUT(52, "GroupName", put_GroupName)
    KV_DISP_METHOD(201, "SetOnStateChanged", SetOnStateChanged)
KV_END_DISPATCH_TABLE()

// ---- label and line

KV_DEFINE_IID(IDLabel, "5EEBB054-E141-4FA8-8EE6-EA134EC1A315")
struct IDLabel : IDControl {
    // 1 when the text is shortened as a path, 0 when not.
    virtual HRESULT get_Filename(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_Filename(VARIANT_BOOL value) = 0;

protected:
    ~IDLabel() = default;
};

KV_BEGIN_DISPATCH_TABLE(IDLabel)
    KV_IDCONTROL_DISP_MEMBERS()
    KV_DISP_PROPGET(51, "Filename", get_Filename)
    KV_DISP_PROPPUT(51, "Filename", put_Filename)
KV_END_DISPATCH_TABLE()

KV_DEFINE_IID(IDLine, "0C5E940E-DE04-40EF-856B-7D6B56F3B92E")
struct IDLine : IDControl {
    // The enumeration is fixed to LONG, so the out pointer refers to a value of exactly that size,
    // whichever compiler builds the caller.
    virtual HRESULT get_direction(tagELineDirection* out) = 0;
    virtual HRESULT put_direction(tagELineDirection value) = 0;

protected:
    ~IDLine() = default;
};

KV_BEGIN_DISPATCH_TABLE(IDLine)
    KV_IDCONTROL_DISP_MEMBERS()
    KV_DISP_PROPGET(51, "direction", get_direction)
    KV_DISP_PROPPUT(51, "direction", put_direction)
KV_END_DISPATCH_TABLE()

// ---- list box and its items

KV_DEFINE_IID(IDListBox, "89E7E46E-C455-41C8-AFAD-FC334C239ABC")
struct IDListBox : IDControl {
    virtual HRESULT OnSelectedIndexChanged() = 0;
    // CListBoxWindow passes the selected row and does not call this when there is none, so from
    // there nIndex is zero or greater.
    virtual HRESULT OnDoubleClick(LONG nIndex) = 0;
    virtual HRESULT get_SelectedIndex(LONG* out) = 0;
    virtual HRESULT put_SelectedIndex(LONG value) = 0;
    // The item is passed as a plain IDispatch; C++ code that needs IListBoxItem has to query for
    // it.
    virtual HRESULT get_SelectedItem(IDispatch** out) = 0;
    virtual HRESULT put_SelectedItem(IDispatch* value) = 0;
    // There is no put, so a script can obtain the collection but cannot replace it with another.
    virtual HRESULT get_Items(IDispatch** out) = 0;
    virtual HRESULT SetOnSelectedIndexChanged(IDispatch* handler) = 0;
    virtual HRESULT SetOnDoubleClick(IDispatch* handler) = 0;

protected:
    ~IDListBox() = default;
};

// Events and setters pair by an offset of 100: 101 with 201 for the selection, 102 with 202 for
// the double click.
KV_BEGIN_DISPATCH_TABLE(IDListBox)
    KV_IDCONTROL_DISP_MEMBERS()
    KV_DISP_METHOD(101, "OnSelectedIndexChanged", OnSelectedIndexChanged)
    KV_DISP_METHOD(102, "OnDoubleClick", OnDoubleClick)
    KV_DISP_PROPGET(51, "SelectedIndex", get_SelectedIndex)
    KV_DISP_PROPPUT(51, "SelectedIndex", put_SelectedIndex)
    KV_DISP_PROPGET(52, "SelectedItem", get_SelectedItem)
    KV_DISP_PROPPUT(52, "SelectedItem", put_SelectedItem)
    KV_DISP_PROPGET(53, "Items", get_Items)
    KV_DISP_METHOD(201, "SetOnSelectedIndexChanged", SetOnSelectedIndexChanged)
    KV_DISP_METHOD(202, "SetOnDoubleClick", SetOnDoubleClick)
KV_END_DISPATCH_TABLE()

// One row of a list box: its text, the row it was given when it was made, and
// free data for scripts.
KV_DEFINE_IID(IListBoxItem, "29B8F45C-116E-4FF2-B3BD-CF7303341822")
struct IListBoxItem : IDispatch {
    virtual HRESULT get_text(BSTR* out) = 0;
    // In CListBoxItem this changes the visible row as well, as long as the item is still in its
    // list.
    virtual HRESULT put_text(BSTR value) = 0;
    virtual HRESULT get_Index(LONG* out) = 0;
    // In CListBoxItem this stores a number and nothing more: it neither moves the row nor affects
    // which row put_text changes.
    virtual HRESULT put_Index(LONG value) = 0;
    // The caller owns the copy it receives and clears it with VariantClear.
    virtual HRESULT get_data(VARIANT* out) = 0;
    // Passing a VARIANT by value copies only its outer structure; strings and objects inside still
    // belong to the caller, so an implementation that keeps the value must use VariantCopy.
    virtual HRESULT put_data(VARIANT value) = 0;

protected:
    ~IListBoxItem() = default;
};

// Numbers start at 1 because this interface derives directly from IDispatch and has no IDControl
// members to keep clear of.
KV_BEGIN_DISPATCH_TABLE(IListBoxItem)
    KV_DISP_PROPGET(1, "text", get_text)
    KV_DISP_PROPPUT(1, "text", put_text)
    KV_DISP_PROPGET(2, "Index", get_Index)
    KV_DISP_PROPPUT(2, "Index", put_Index)
    KV_DISP_PROPGET(3, "data", get_data)
    KV_DISP_PROPPUT(3, "data", put_data)
KV_END_DISPATCH_TABLE()

// ---- progress bar and track bar

KV_DEFINE_IID(IDProgressBar, "D5DC2011-067C-4BA5-9BD2-274B493362B5")
struct IDProgressBar : IDControl {
    virtual HRESULT get_StartPos(LONG* out) = 0;
    virtual HRESULT put_StartPos(LONG value) = 0;
    virtual HRESULT get_EndPos(LONG* out) = 0;
    virtual HRESULT put_EndPos(LONG value) = 0;
    virtual HRESULT get_Position(LONG* out) = 0;
    virtual HRESULT put_Position(LONG value) = 0;
    virtual HRESULT get_Step(LONG* out) = 0;
    virtual HRESULT put_Step(LONG value) = 0;
    // Takes no amount, so how far it moves has to come from the object's own state.
    virtual HRESULT StepIt() = 0;

protected:
    ~IDProgressBar() = default;
};

// Numbers have meaning only within one interface: 51 is StartPos here, Position in IDTrackBar and
// MaxLength in IDTextBox.
KV_BEGIN_DISPATCH_TABLE(IDProgressBar)
    KV_IDCONTROL_DISP_MEMBERS()
    KV_DISP_PROPGET(51, "StartPos", get_StartPos)
    KV_DISP_PROPPUT(51, "StartPos", put_StartPos)
    KV_DISP_PROPGET(52, "EndPos", get_EndPos)
    KV_DISP_PROPPUT(52, "EndPos", put_EndPos)
    KV_DISP_PROPGET(53, "Position", get_Position)
    KV_DISP_PROPPUT(53, "Position", put_Position)
    KV_DISP_PROPGET(54, "Step", get_Step)
    KV_DISP_PROPPUT(54, "Step", put_Step)
    KV_DISP_METHOD(55, "StepIt", StepIt)
KV_END_DISPATCH_TABLE()

KV_DEFINE_IID(IDTrackBar, "E9B8AB7B-09E4-4E88-A2F4-D26077609085")
struct IDTrackBar : IDControl {
    // In CDTrackBar this runs the script's handler and moves nothing, so a script that calls it
    // raises the event by hand.
    virtual HRESULT OnPositionChanged() = 0;
    virtual HRESULT get_Position(LONG* out) = 0;
    // CDTrackBar limits the value to the range and fires the event even if the position stays the
    // same.
    virtual HRESULT put_Position(LONG value) = 0;
    virtual HRESULT get_start(LONG* out) = 0;
    // In CDTrackBar a change of either end can also move the position, and then OnPositionChanged
    // fires once.
    virtual HRESULT put_start(LONG value) = 0;
    virtual HRESULT get_end(LONG* out) = 0;
    virtual HRESULT put_end(LONG value) = 0;
    // The sense is negative: VARIANT_TRUE means that no tick marks are shown.
    virtual HRESULT get_noTicks(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_noTicks(VARIANT_BOOL value) = 0;
    virtual HRESULT SetOnPositionChanged(IDispatch* handler) = 0;

protected:
    ~IDTrackBar() = default;
};

// The names start and end are lower case here, while the descriptor attributes that CDTrackBar
// reads are "Start" and "End".
KV_BEGIN_DISPATCH_TABLE(IDTrackBar)
    KV_IDCONTROL_DISP_MEMBERS()
    KV_DISP_METHOD(101, "OnPositionChanged", OnPositionChanged)
    KV_DISP_PROPGET(51, "Position", get_Position)
    KV_DISP_PROPPUT(51, "Position", put_Position)
    KV_DISP_PROPGET(52, "start", get_start)
    KV_DISP_PROPPUT(52, "start", put_start)
    KV_DISP_PROPGET(53, "end", get_end)
    KV_DISP_PROPPUT(53, "end", put_end)
    KV_DISP_PROPGET(54, "noTicks", get_noTicks)
    KV_DISP_PROPPUT(54, "noTicks", put_noTicks)
    KV_DISP_METHOD(201, "SetOnPositionChanged", SetOnPositionChanged)
KV_END_DISPATCH_TABLE()

// ---- text box and tool tip

KV_DEFINE_IID(IDTextBox, "607F0FF7-6D51-442A-A65D-854F006E422A")
struct IDTextBox : IDControl {
    virtual HRESULT OnTextChanged() = 0;
    virtual HRESULT get_MaxLength(LONG* out) = 0;
    virtual HRESULT put_MaxLength(LONG value) = 0;
    virtual HRESULT get_MultiLine(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_MultiLine(VARIANT_BOOL value) = 0;
    // The type is a whole string, not one character, so null, empty and longer values can all
    // reach an implementation.
    virtual HRESULT get_PasswordChar(BSTR* out) = 0;
    virtual HRESULT put_PasswordChar(BSTR value) = 0;
    virtual HRESULT get_ReadOnly(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_ReadOnly(VARIANT_BOOL value) = 0;
    virtual HRESULT SetOnTextChanged(IDispatch* handler) = 0;

protected:
    ~IDTextBox() = default;
};

// OnTextChanged at 101 has its setter at 201; the four properties take 51 to 54, each with a get
// and a put row.
KV_BEGIN_DISPATCH_TABLE(IDTextBox)
    KV_IDCONTROL_DISP_MEMBERS()
    KV_DISP_METHOD(101, "OnTextChanged", OnTextChanged)
    KV_DISP_PROPGET(51, "MaxLength", get_MaxLength)
    KV_DISP_PROPPUT(51, "MaxLength", put_MaxLength)
    KV_DISP_PROPGET(52, "MultiLine", get_MultiLine)
    KV_DISP_PROPPUT(52, "MultiLine", put_MultiLine)
    KV_DISP_PROPGET(53, "PasswordChar", get_PasswordChar)
    KV_DISP_PROPPUT(53, "PasswordChar", put_PasswordChar)
    KV_DISP_PROPGET(54, "ReadOnly", get_ReadOnly)
    KV_DISP_PROPPUT(54, "ReadOnly", put_ReadOnly)
    KV_DISP_METHOD(201, "SetOnTextChanged", SetOnTextChanged)
KV_END_DISPATCH_TABLE()

// Declared for scripts; every own member answers E_NOTIMPL.
KV_DEFINE_IID(IDToolTip, "884F7774-87DB-4015-BA54-3529ED35BAC7")
struct IDToolTip : IDControl {
    // Answering E_NOTIMPL leaves the out pointer untouched in CDToolTip, so callers must check the
    // result before using it.
    virtual HRESULT get_Image(IDispatch** out) = 0;
    virtual HRESULT put_Image(IDispatch* value) = 0;
    virtual HRESULT get_Title(BSTR* out) = 0;
    virtual HRESULT put_Title(BSTR value) = 0;

protected:
    ~IDToolTip() = default;
};

// With these rows a script's use of Image or Title is recognised and fails as not implemented,
// instead of failing as an unknown name.
KV_BEGIN_DISPATCH_TABLE(IDToolTip)
    KV_IDCONTROL_DISP_MEMBERS()
    KV_DISP_PROPGET(51, "Image", get_Image)
    KV_DISP_PROPPUT(51, "Image", put_Image)
    KV_DISP_PROPGET(52, "Title", get_Title)
    KV_DISP_PROPPUT(52, "Title", put_Title)
KV_END_DISPATCH_TABLE()

