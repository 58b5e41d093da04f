// TrelliqInterfaces: every identifier and interface of the address bar: the
// bar (ITrelliq), its support object (ITrelliqSupport), the host's navigation
// service (INavigateSupport), menu items and commands (IItemData,
// IItemCollection, INobraCommand, IInvokeParent), the bar's property bag and
// the small OLE and shell interfaces it answers. Declarations only; UI thread.
#pragma once

#include <com/Com.h>
#include <shell/ShellInterfaces.h>

#include <IconHandle.h>

// ---- class, library and application ids
inline constexpr CLSID CLSID_TrelliqObject = KvGuid("{3D4202AE-20B6-4FBB-B64C-CB756F501885}");
inline constexpr CLSID CLSID_ShellTrelliq = KvGuid("{91BBCD1F-8092-474B-9420-E8A201871649}");
inline constexpr GUID LIBID_TrelliqLib = KvGuid("{2F02B659-263F-4261-A99F-87E4A16EC420}");
inline constexpr GUID APPID_Trelliq = KvGuid("{E3F29672-493C-46BC-ACAC-77659442992A}");

// The names the library's factory serves.
inline constexpr char16_t kTrelliqObjectName[] = u"Omnivell.Trelliq";
inline constexpr char16_t kShellTrelliqObjectName[] = u"Omnivell.ShellTrelliq";

// ---- the bar's flags word: each bit switches a part off
inline constexpr ULONG kTrelliqNoDrivesButton = 0x1;
inline constexpr ULONG kTrelliqNoBreadcrumb = 0x2;
inline constexpr ULONG kTrelliqNoEditCombo = 0x4;
// File-system mode, read by the shell support object only: no desktop segment,
// the drives menu lists the listed volumes only, sub-folder menus list
// file-system folders only.
inline constexpr ULONG kTrelliqFileSystemMode = 0x8;

// The parts of the bar the support object is asked about.
enum tagEUIObjectType : LONG {
    UIT_ANY = 1,
    UIT_DRIVESBUTTON = 2,
    UIT_CONTEXT = 3,
    UIT_CHEVRON = 4,
    UIT_FRONTCHEVRON = 5,
    UIT_ADDRESSEDIT = 6,
    UIT_LASTCHEVRON = 7,
};

// System icon ids handed to the bar's menus: system small-icon index + this base
// (the main program loads the system image list into the kit's global image
// manager there).
inline constexpr UINT kTrelliqSystemIconBase = 120000;

// "style" bits of menu items and of the last-chevron collection.
inline constexpr LONG kTrelliqStyleOnPath = 0x10;      // the item lies on the current path
inline constexpr LONG kTrelliqStyleNoLastChevron = 0x20; // no chevron after the last segment

// Translation keys the bar asks its host for.
inline constexpr char16_t kTrelliqKeyEditPath[] = u"CAPTION_EDIT_PATH";
inline constexpr char16_t kTrelliqKeyShowDrivesMenu[] = u"SHOW_DRIVES_MENU";

// ---- the host's navigation service (implemented by the main program)
// Item-id lists cross as byte strings: SysAllocStringByteLen over the whole
// list, terminator included.
KV_DEFINE_IID(INavigateSupport, "AC1F46D3-7CD5-4A1A-8B40-7F05D3D1FAC6")
struct INavigateSupport : IUnknown {
    // The host's current folder as a byte string; S_OK with null when it has none.
    virtual HRESULT GetCurrentLocation(BSTR* location) = 0;
    // Navigates the host's views to the list's folder; E_FAIL for a list without a path.
    virtual HRESULT NavigateToPidl(BSTR pidl) = 0;
    virtual HRESULT NavigateToPath(BSTR path) = 0;
    // The translated text of a key (unchanged when no table holds it); E_FAIL without a table.
    virtual HRESULT GetString(BSTR key, BSTR* value) = 0;

protected:
    ~INavigateSupport() = default;
};

// ---- the support object: what the bar asks about segments, menus and texts
// nPos counts segments from 0 in the order IEnumString hands out their names.
KV_DEFINE_IID(ITrelliqSupport, "460A20AB-DB1B-4515-B29A-378D38735053")
struct ITrelliqSupport : IUnknown {
    // By riid: IContextMenu (drives menu; UIT_DRIVESBUTTON, UIT_ADDRESSEDIT),
    // IEnumString (the segment names), IExtractIconA (drives-button icon),
    // IItemCollection (UIT_CHEVRON: sub-folders of segment nPos;
    // UIT_FRONTCHEVRON: the nPos hidden leading segments; UIT_LASTCHEVRON: its style).
    virtual HRESULT GetUIObject(tagEUIObjectType uiObjType, LONG nPos, REFIID riid, void** ppvout) = 0;
    // Navigates the host to segment nPos.
    virtual HRESULT InvokeCommand(LONG nPos) = 0;
    // The text of a part (UIT_CONTEXT, UIT_ADDRESSEDIT: the location's full parsing name).
    virtual HRESULT GetInfoText(tagEUIObjectType uiObjType, BSTR* pBstr) = 0;
    // A typed text: a folder is navigated to, anything else is opened.
    virtual HRESULT ExecuteString(BSTR bstrExecString) = 0;
    // The host's translation of a key; E_NOTIMPL without a host.
    virtual HRESULT GetString(BSTR key, BSTR* value) = 0;

protected:
    ~ITrelliqSupport() = default;
};

// ---- the bar
KV_DEFINE_IID(ITrelliq, "460A20AB-DB1B-4515-B29A-378D38735051")
struct ITrelliq : IDispatch {
    virtual HRESULT UpdateComponentData() = 0;
    // hWnd: the handle of the parent widget (CHandleTable).
    virtual HRESULT CreateControl(HWND hWnd) = 0;
    virtual HRESULT DestroyControl() = 0;
    virtual HRESULT Initialize(IUnknown* pUnkSite) = 0;
    virtual HRESULT ActivateObject(tagEUIObjectType uiObjType) = 0;
    virtual HRESULT get_flags(ULONG* ulFlags) = 0;
    virtual HRESULT put_flags(ULONG ulFlags) = 0;

protected:
    ~ITrelliq() = default;
};

KV_BEGIN_DISPATCH_TABLE(ITrelliq)
    KV_DISP_METHOD(1, "UpdateComponentData", UpdateComponentData)
    KV_DISP_METHOD(2, "CreateControl", CreateControl)
    KV_DISP_METHOD(3, "DestroyControl", DestroyControl)
    KV_DISP_METHOD(4, "Initialize", Initialize)
    KV_DISP_METHOD(5, "ActivateObject", ActivateObject)
    KV_DISP_PROPGET(0x60020005, "flags", get_flags)
    KV_DISP_PROPPUT(0x60020005, "flags", put_flags)
KV_END_DISPATCH_TABLE()

// The bar's named properties; only "bkColor" (COLORREF in VT_I4). Called through
// the table only: no dispatch table describes it.
KV_DEFINE_IID(IPropertyCollection, "6E31EC91-8381-4E1E-ACD5-81F4789586DA")
struct IPropertyCollection : IDispatch {
    virtual HRESULT GetProperty(BSTR name, VARIANT* value) = 0;
    virtual HRESULT SetProperty(BSTR name, VARIANT value) = 0;

protected:
    ~IPropertyCollection() = default;
};

KV_DEFINE_IID(IOleWindow, "00000114-0000-0000-C000-000000000046")
struct IOleWindow : IUnknown {
    virtual HRESULT GetWindow(HWND* window) = 0;
    virtual HRESULT ContextSensitiveHelp(BOOL enterMode) = 0;

protected:
    ~IOleWindow() = default;
};

// ---- icon objects (the drives-button icon). Icons are HICONs (IconHandle.h).
inline constexpr UINT GIL_OPENICON = 0x1;
KV_DEFINE_IID(IExtractIconW, "000214FA-0000-0000-C000-000000000046")
struct IExtractIconW : IUnknown {
    virtual HRESULT GetIconLocation(UINT flags, char16_t* iconFile, UINT cchMax, int* index, UINT* outFlags) = 0;
    // Copies of the held icons into large/small (either may be null); the caller destroys them.
    virtual HRESULT Extract(const char16_t* file, UINT index, HICON* large, HICON* small, UINT iconSize) = 0;

protected:
    ~IExtractIconW() = default;
};

KV_DEFINE_IID(IExtractIconA, "000214EB-0000-0000-C000-000000000046")
struct IExtractIconA : IUnknown {
    virtual HRESULT GetIconLocation(UINT flags, char* iconFile, UINT cchMax, int* index, UINT* outFlags) = 0;
    virtual HRESULT Extract(const char* file, UINT index, HICON* large, HICON* small, UINT iconSize) = 0;

protected:
    ~IExtractIconA() = default;
};

// ---- menu items: a tree of named items with a bag of properties each
// Properties in use: "caption" VT_BSTR, "iconID" VT_UI4 (kTrelliqSystemIconBase +
// index), "style" VT_I4 (kTrelliqStyle*), "command" VT_UNKNOWN (INobraCommand),
// "type" VT_I4 1 on every new item. Names of properties compare ignoring case.
KV_DEFINE_IID(IItemData, "42353099-0C9C-473C-A8A5-258A886B9122")
struct IItemData : IUnknown {
    virtual HRESULT GetName(BSTR* name) = 0;
    virtual HRESULT SetProperty(BSTR name, VARIANT value) = 0;
    // E_INVALIDARG for a property that is not there; else a copy.
    virtual HRESULT GetProperty(BSTR name, VARIANT* value) = 0;

protected:
    ~IItemData() = default;
};

KV_DEFINE_IID(IItemCollection, "DA41A82F-C252-4F21-8C8D-E6F07AADC0D2")
struct IItemCollection : IItemData {
    virtual HRESULT SetQuiet(BOOL quiet) = 0;
    virtual HRESULT GetQuiet(BOOL* quiet) = 0;
    virtual HRESULT GetCount(LONG* count) = 0;
    // E_INVALIDARG past the end.
    virtual HRESULT GetItem(LONG index, IItemCollection** item) = 0;
    virtual HRESULT Clone(IItemCollection** copy) = 0;
    // A descendant by "name/name/..." (names may hold "/" themselves).
    virtual HRESULT FindItem(BSTR path, IItemCollection** item) = 0;
    virtual HRESULT RemoveItem(BSTR name) = 0;
    // In front of the child named before; else at position (-1 or past the end: appended).
    virtual HRESULT InsertItem(BSTR before, LONG position, IItemData* item) = 0;

protected:
    ~IItemCollection() = default;
};

// What a menu item runs when it is picked.
KV_DEFINE_IID(INobraCommand, "6DE5FD0C-25D1-4FC7-B08C-7BFF576204BD")
struct INobraCommand : IUnknown {
    virtual HRESULT Execute() = 0;

protected:
    ~INobraCommand() = default;
};

// How a command reaches the collection that made it: carry out child index.
// Internal to the library; its id is ours (no outside code asks for it).
KV_DEFINE_IID(IInvokeParent, "8C1B6F0A-52D4-4E77-9B3E-6A0F2D41C7E9")
struct IInvokeParent : IUnknown {
    virtual HRESULT InvokeItem(LONG index) = 0;

protected:
    ~IInvokeParent() = default;
};
