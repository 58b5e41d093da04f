// PaneronForms: the interfaces of the runtime's dialog side: the window and
// form controls' IDForm, the dialog runner's IJAXDialog, the dialogs manager
// and the class ids of the objects that carry them. User-interface thread.
#pragma once

#include "PaneronLib.h"

// Class ids name the objects to whoever creates them, so an id must stay as it is for as long as
// anything asks for it.
inline constexpr CLSID CLSID_MFCJAXDialog = KvGuid("{230EE82F-C17E-4961-98FB-CDBCD650A972}");
inline constexpr CLSID CLSID_DForm = KvGuid("{D24D7897-05F4-46E7-B43E-1455A725172E}");
inline constexpr CLSID CLSID_DWindow = KvGuid("{35064CD9-DEDE-46CC-8AD9-35FC9CC3B345}");
inline constexpr CLSID CLSID_DialogsManager = KvGuid("{DB15632D-A1DE-4795-A4AA-54BABDB1E7DE}");
// The id of an event interface, which identifies a set of events rather than a class that can be
// created.
inline constexpr IID DIID__IDialogsManagerEvents = KvGuid("{CA1904C6-DFBF-45EE-A4D2-FB8C496AB4D9}");

// The numbers are written out because they cross the script boundary as plain integers;
// renumbering would change what an existing script's value means.
enum tagEStartPosition : LONG { WindowsDefaultLocation = 0, CenterScreen = 1, CenterParent = 2 };
// ResUnknown doubles as "no answer yet": KvDialogProgram starts with it and takes the real value
// from the window once that has gone.
enum tagEDialogResult : LONG {
    ResUnknown = 0, ResOK = 1, ResCancel = 2, ResYes = 3, ResNo = 4, ResAbort = 5, ResIgnore = 6, ResRetry = 7,
    ResYesToAll = 8, ResNoToAll = 9, ResIgnoreAll = 10, ResCustom1 = 11, ResCustom2 = 12, ResCustom3 = 13,
    ResCustom4 = 14, ResCustom5 = 15
};
enum tagEDialogsStyle : LONG {
    DlgStyleOffice2000 = 0, DlgStyleOfficeXP = 1, DlgStyleOffice2003 = 2, DlgStyleWinXP = 3, DlgStyleWhidbey = 4,
    DlgStyleOffice2007 = 5, DlgStyleCustom = 6
};

// The dialog window's own timers (script timers may not take them).
inline constexpr UINT kScriptTimerId = 1006;    // the window control's StartTimer
// This id and the one above also stand in kDialogWindowTimerIds in PaneronLib.h, where they are
// repeated as plain numbers; change both places together.
inline constexpr UINT kAfterLoadTimerId = 1007; // fires OnAfterLoad once the window shows
inline constexpr int kAfterLoadPeriodMs = 100;
// The command identifier of the definition's window control.
inline constexpr int kRootCommandId = 100;

// ---- the window and form controls

KV_DEFINE_IID(IDForm, "C0346C6E-2D73-4697-B623-49B96819A40C")
struct IDForm : IDControl {
    // The order of these members is the order of the call slots, after those of IDControl, so
    // inserting or moving one breaks callers built against the old order. By the COM rules a
    // string returned through out belongs to the caller, who frees it, while a string passed in
    // stays the caller's.
    virtual HRESULT get_AcceptButtonName(BSTR* out) = 0;
    virtual HRESULT put_AcceptButtonName(BSTR value) = 0;
    virtual HRESULT get_CancelButtonName(BSTR* out) = 0;
    virtual HRESULT put_CancelButtonName(BSTR value) = 0;
    // The result has the form's own property as well as the out parameter of ShowDialog, so script
    // can set it while the window is open.
    virtual HRESULT get_DialogResult(tagEDialogResult* out) = 0;
    virtual HRESULT put_DialogResult(tagEDialogResult value) = 0;
    virtual HRESULT get_Icon(BSTR* out) = 0;
    virtual HRESULT put_Icon(BSTR value) = 0;
    virtual HRESULT get_StartPosition(tagEStartPosition* out) = 0;
    virtual HRESULT put_StartPosition(tagEStartPosition value) = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT ShowDialog(BSTR path, tagEDialogResult* result) = 0;
    // There is no timer id to pass, because the form has a single script timer, kScriptTimerId.
    // Handlers that need several timers use SetTimer of IDEngine, which takes an id.
    virtual HRESULT StartTimer(int msc) = 0;
    virtual HRESULT StopTimer() = 0;
    virtual HRESULT Load(BSTR path) = 0;
    virtual HRESULT Apply() = 0;
    // C++ callers must pass param; it can be left out only through the dispatch table, which
    // supplies an empty default.
    virtual HRESULT Validate(VARIANT param, VARIANT_BOOL* bValidated) = 0;
    virtual HRESULT AddNamedItem(BSTR itemName, IDispatch* itemDisp) = 0;
    virtual HRESULT SetRootPath(BSTR rootPath) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT OnTimer() = 0;
    virtual HRESULT OnAfterLoad() = 0;
    virtual HRESULT OnClosed() = 0;
    virtual HRESULT OnLoad() = 0;
    virtual HRESULT OnApply() = 0;
    virtual HRESULT OnValidate(VARIANT param, VARIANT_BOOL* bValidated) = 0;
    // The answer travels through the pointer and the HRESULT reports whether the call itself
    // worked, so the two must be checked separately. VARIANT_TRUE is -1, so test the flag against
    // zero and not against 1.
    virtual HRESULT OnOK(VARIANT_BOOL* bCanClose) = 0;
    virtual HRESULT OnCancel(VARIANT_BOOL* bCanClose) = 0;
    virtual HRESULT OnReset() = 0;
    virtual HRESULT OnVisibleChanging(VARIANT_BOOL* bCanChange) = 0;
    virtual HRESULT OnVisibleChanged() = 0;
    virtual HRESULT get_AlwaysOnTop(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_AlwaysOnTop(VARIANT_BOOL value) = 0;
    virtual HRESULT get_HideSizeGrip(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_HideSizeGrip(VARIANT_BOOL value) = 0;
    virtual HRESULT OnBeforeShow(VARIANT_BOOL* pVal) = 0;
    virtual HRESULT get_UseAssocIcon(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_UseAssocIcon(VARIANT_BOOL value) = 0;
    virtual HRESULT get_customFocus(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_customFocus(VARIANT_BOOL value) = 0;

protected:
    // Being protected and not virtual, the destructor stops code from deleting an object through
    // this interface; its life ends through Release.
    ~IDForm() = default;
};

// These numbers are what script calls resolve to and are independent of the slot order above. A
// getter and its setter share one number. The form's own members start at 51, clear of the 1 to 33
// used by IDControl, and 77 to 79 are free. IDPanel uses some of the same numbers, so a number has
// a meaning only together with its interface.
KV_BEGIN_DISPATCH_TABLE(IDForm)
    KV_IDCONTROL_DISP_MEMBERS()
    KV_DISP_PROPGET(55, "AcceptButtonName", get_AcceptButtonName)
    KV_DISP_PROPPUT(55, "AcceptButtonName", put_AcceptButtonName)
    KV_DISP_PROPGET(56, "CancelButtonName", get_CancelButtonName)
    KV_DISP_PROPPUT(56, "CancelButtonName", put_CancelButtonName)
    KV_DISP_PROPGET(57, "DialogResult", get_DialogResult)
    KV_DISP_PROPPUT(57, "DialogResult", put_DialogResult)
    KV_DISP_PROPGET(71, "Icon", get_Icon)
    KV_DISP_PROPPUT(71, "Icon", put_Icon)
    KV_DISP_PROPGET(74, "StartPosition", get_StartPosition)
    KV_DISP_PROPPUT(74, "StartPosition", put_StartPosition)
    KV_DISP_METHOD(51, "Close", Close)
    KV_DISP_METHOD(52, "ShowDialog", ShowDialog)
    KV_DISP_METHOD(59, "StartTimer", StartTimer)
    KV_DISP_METHOD(60, "StopTimer", StopTimer)
    KV_DISP_METHOD(62, "Load", Load)
    KV_DISP_METHOD(63, "Apply", Apply)
    KV_DISP_METHOD(64, "Validate", Validate, KvOptional(nullptr))
    KV_DISP_METHOD(69, "AddNamedItem", AddNamedItem)
    KV_DISP_METHOD(70, "SetRootPath", SetRootPath)
    KV_DISP_METHOD(72, "Reset", Reset)
    KV_DISP_METHOD(58, "OnTimer", OnTimer)
    KV_DISP_METHOD(61, "OnAfterLoad", OnAfterLoad)
    KV_DISP_METHOD(53, "OnClosed", OnClosed)
    KV_DISP_METHOD(54, "OnLoad", OnLoad)
    KV_DISP_METHOD(65, "OnApply", OnApply)
    KV_DISP_METHOD(66, "OnValidate", OnValidate, KvOptional(nullptr))
    KV_DISP_METHOD(67, "OnOK", OnOK)
    KV_DISP_METHOD(68, "OnCancel", OnCancel)
    KV_DISP_METHOD(73, "OnReset", OnReset)
    KV_DISP_METHOD(75, "OnVisibleChanging", OnVisibleChanging)
    KV_DISP_METHOD(76, "OnVisibleChanged", OnVisibleChanged)
    KV_DISP_PROPGET(80, "AlwaysOnTop", get_AlwaysOnTop)
    KV_DISP_PROPPUT(80, "AlwaysOnTop", put_AlwaysOnTop)
    KV_DISP_PROPGET(81, "HideSizeGrip", get_HideSizeGrip)
    KV_DISP_PROPPUT(81, "HideSizeGrip", put_HideSizeGrip)
    KV_DISP_METHOD(82, "OnBeforeShow", OnBeforeShow)
    KV_DISP_PROPGET(83, "UseAssocIcon", get_UseAssocIcon)
    KV_DISP_PROPPUT(83, "UseAssocIcon", put_UseAssocIcon)
    KV_DISP_PROPGET(84, "customFocus", get_customFocus)
    KV_DISP_PROPPUT(84, "customFocus", put_customFocus)
KV_END_DISPATCH_TABLE()

// ---- the dialog runner

KV_DEFINE_IID(IJAXDialog, "714E87B3-FCE0-4D56-9477-8CFB4F997AD3")
struct IJAXDialog : IDispatch {
    // With modal false the call can return while the window is still open, so the value in result
    // is not the final answer then; KvDialogProgram fetches it when the window goes.
    virtual HRESULT ShowDialog(BSTR path, VARIANT_BOOL modal, tagEDialogResult* result) = 0;
    virtual HRESULT AddNamedItem(BSTR itemName, IDispatch* itemDisp) = 0;
    // KvDialogProgram calls this before ShowDialog and gives both the same definition file.
    virtual HRESULT SetPath(BSTR path) = 0;
    virtual HRESULT get_result(tagEDialogResult* out) = 0;
    // Takes neither a path nor a place for the result, so the answer has to be read from
    // get_result.
    virtual HRESULT Show(VARIANT_BOOL modal) = 0;
    virtual HRESULT SetVocabra(IDispatch* strDisp) = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT SetPathToConfig(BSTR path) = 0;
    virtual HRESULT put_manager(IDispatch* manager) = 0;
    virtual HRESULT get_localization(BSTR* out) = 0;
    virtual HRESULT put_localization(BSTR value) = 0;
    // The handle can be read but not set, and the parent's handle below can be set but not read.
    // Both use the pointer-sized integer type, so neither may be narrowed on the way.
    virtual HRESULT get_windowHandle(LONG_PTR* out) = 0;
    virtual HRESULT put_parentHandle(LONG_PTR value) = 0;
    virtual HRESULT Activate() = 0;

protected:
    ~IJAXDialog() = default;
};

// Script may leave out the second argument of ShowDialog and then gets a modal run; C++ callers
// have to state it.
KV_BEGIN_DISPATCH_TABLE(IJAXDialog)
    KV_DISP_METHOD(1, "ShowDialog", ShowDialog, KvOptional("true"))
    KV_DISP_METHOD(2, "AddNamedItem", AddNamedItem)
    KV_DISP_METHOD(3, "SetPath", SetPath)
    KV_DISP_PROPGET(4, "result", get_result)
    KV_DISP_METHOD(5, "Show", Show)
    KV_DISP_METHOD(6, "SetVocabra", SetVocabra)
    KV_DISP_METHOD(7, "Close", Close)
    KV_DISP_METHOD(8, "SetPathToConfig", SetPathToConfig)
    KV_DISP_PROPPUT(9, "manager", put_manager)
    KV_DISP_PROPGET(10, "localization", get_localization)
    KV_DISP_PROPPUT(10, "localization", put_localization)
    KV_DISP_PROPGET(11, "windowHandle", get_windowHandle)
    KV_DISP_PROPPUT(12, "parentHandle", put_parentHandle)
    KV_DISP_METHOD(13, "Activate", Activate)
KV_END_DISPATCH_TABLE()

// ---- the dialogs manager

KV_DEFINE_IID(IDialogsManager, "164B745A-D5DF-4C41-A798-4F5D16EE8CC5")
struct IDialogsManager : IDispatch {
    virtual HRESULT SetStyle(tagEDialogsStyle style) = 0;
    virtual HRESULT SetSkin(BSTR path, BSTR iniFile) = 0;
    // The runner comes back through dlg with a reference that the caller must release, as COM
    // requires of returned interfaces. Showing the dialog is a separate call on that runner.
    virtual HRESULT ConstructDialog(BSTR path, IJAXDialog** dlg) = 0;

protected:
    ~IDialogsManager() = default;
};

// Numbering starts again at 1, which cannot clash with the runner's because each table serves its
// own interface.
KV_BEGIN_DISPATCH_TABLE(IDialogsManager)
    KV_DISP_METHOD(1, "SetStyle", SetStyle)
    KV_DISP_METHOD(2, "SetSkin", SetSkin)
    KV_DISP_METHOD(3, "ConstructDialog", ConstructDialog)
KV_END_DISPATCH_TABLE()
