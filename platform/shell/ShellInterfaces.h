// ShellInterfaces: the shell's COM interfaces in the subset our callers use:
// IShellFolder with IEnumIDList, IPersist/IPersistFolder2, IContextMenu(2/3),
// IDataObject (our shape over Qt's MIME data) and IDropTarget/IDropSource.
// Declarations only; the objects are ShellFolder, ShellContextMenu, DataObject.
#pragma once

#include "ItemIdList.h"
#include "PopupMenu.h"
#include "ShellTypes.h"

#include <com/ComInterfaces.h>

#include <vector>

class QMimeData;
struct IBindCtx; // bind contexts are never used: callers pass null

KV_DEFINE_IID(IEnumIDList, "000214F2-0000-0000-C000-000000000046")
struct IEnumIDList : IUnknown {
    // Up to celt new one-item lists (the caller frees them); S_FALSE when fewer were left.
    virtual HRESULT Next(ULONG celt, PITEMID_CHILD* rgelt, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG celt) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumIDList** copy) = 0;

protected:
    ~IEnumIDList() = default;
};

KV_DEFINE_IID(IShellFolder, "000214E6-0000-0000-C000-000000000046")
struct IShellFolder : IUnknown {
    virtual HRESULT ParseDisplayName(HWND owner, IBindCtx* bindContext, LPCWSTR displayName, ULONG* eaten,
                                     LPITEMIDLIST* pidl, ULONG* attributes) = 0;
    virtual HRESULT EnumObjects(HWND owner, SHCONTF flags, IEnumIDList** items) = 0;
    virtual HRESULT BindToObject(PCUIDLIST_RELATIVE pidl, IBindCtx* bindContext, REFIID riid, void** object) = 0;
    virtual HRESULT BindToStorage(PCUIDLIST_RELATIVE pidl, IBindCtx* bindContext, REFIID riid, void** object) = 0;
    // The order in the low 16 bits of a success code, as a signed 16-bit value.
    virtual HRESULT CompareIDs(LPARAM lParam, PCUIDLIST_RELATIVE a, PCUIDLIST_RELATIVE b) = 0;
    virtual HRESULT CreateViewObject(HWND owner, REFIID riid, void** object) = 0;
    virtual HRESULT GetAttributesOf(UINT count, PCUITEMID_CHILD* items, SFGAOF* inOut) = 0;
    virtual HRESULT GetUIObjectOf(HWND owner, UINT count, PCUITEMID_CHILD* items, REFIID riid, UINT* reserved,
                                  void** object) = 0;
    virtual HRESULT GetDisplayNameOf(PCUITEMID_CHILD item, SHGDNF flags, STRRET* name) = 0;
    virtual HRESULT SetNameOf(HWND owner, PCUITEMID_CHILD item, LPCWSTR name, SHGDNF flags,
                              PITEMID_CHILD* newItem) = 0;

protected:
    ~IShellFolder() = default;
};

KV_DEFINE_IID(IPersistFolder, "000214EA-0000-0000-C000-000000000046")
struct IPersistFolder : IPersist {
    virtual HRESULT Initialize(PCIDLIST_ABSOLUTE pidl) = 0;

protected:
    ~IPersistFolder() = default;
};

KV_DEFINE_IID(IPersistFolder2, "1AC3D9F0-175C-11D1-95BE-00609797EA4F")
struct IPersistFolder2 : IPersistFolder {
    // A copy of the folder's absolute list (the caller frees it).
    virtual HRESULT GetCurFolder(PIDLIST_ABSOLUTE* pidl) = 0;

protected:
    ~IPersistFolder2() = default;
};

// Context menus.
inline constexpr UINT CMF_NORMAL = 0x0;
inline constexpr UINT CMF_DEFAULTONLY = 0x1;
inline constexpr UINT CMF_VERBSONLY = 0x2;
inline constexpr UINT CMF_EXPLORE = 0x4;
inline constexpr UINT CMF_NOVERBS = 0x8;
inline constexpr UINT CMF_CANRENAME = 0x10;
inline constexpr UINT GCS_VERBA = 0x0;
inline constexpr UINT GCS_HELPTEXTA = 0x1;
inline constexpr UINT GCS_VALIDATEA = 0x2;
inline constexpr UINT GCS_VERBW = 0x4;
inline constexpr UINT GCS_HELPTEXTW = 0x5;
inline constexpr UINT GCS_VALIDATEW = 0x6;
inline constexpr UINT GCS_UNICODE = 0x4;

// A verb is text, or a command offset in the low 16 bits of the pointer (MAKEINTRESOURCE).
struct CMINVOKECOMMANDINFO {
    DWORD cbSize;
    DWORD fMask;
    HWND hwnd;
    LPCSTR lpVerb;
    LPCSTR lpParameters;
    LPCSTR lpDirectory;
    int nShow;
    DWORD dwHotKey;
    void* hIcon;
};
inline LPCSTR MAKEINTRESOURCEA(UINT_PTR id) { return reinterpret_cast<LPCSTR>(id & 0xFFFF); }
inline bool IS_INTRESOURCE(LPCSTR text) { return (reinterpret_cast<UINT_PTR>(text) >> 16) == 0; }

KV_DEFINE_IID(IContextMenu, "000214E4-0000-0000-C000-000000000046")
struct IContextMenu : IUnknown {
    // Adds the commands idCmdFirst.. (no further than idCmdLast) at indexMenu;
    // answers a success code holding the highest offset used + 1.
    virtual HRESULT QueryContextMenu(HMENU menu, UINT indexMenu, UINT idCmdFirst, UINT idCmdLast, UINT flags) = 0;
    virtual HRESULT InvokeCommand(CMINVOKECOMMANDINFO* info) = 0;
    // The verb or help text of a command offset: GCS_VERBA/HELPTEXTA into char, the W forms into char16_t.
    virtual HRESULT GetCommandString(UINT_PTR idCmd, UINT type, UINT* reserved, char* name, UINT cchMax) = 0;

protected:
    ~IContextMenu() = default;
};

KV_DEFINE_IID(IContextMenu2, "000214F4-0000-0000-C000-000000000046")
struct IContextMenu2 : IContextMenu {
    virtual HRESULT HandleMenuMsg(UINT message, WPARAM wParam, LPARAM lParam) = 0;

protected:
    ~IContextMenu2() = default;
};

KV_DEFINE_IID(IContextMenu3, "BCFCE0A0-EC17-11D0-8D10-00A0C90F2719")
struct IContextMenu3 : IContextMenu2 {
    virtual HRESULT HandleMenuMsg2(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;

protected:
    ~IContextMenu3() = default;
};

// Data objects carry items between a source and a drop target or the clipboard.
// Here they are Qt MIME data: "text/uri-list" and our item-id list format.
KV_DEFINE_IID(IDataObject, "0000010E-0000-0000-C000-000000000046")
struct IDataObject : IUnknown {
    // New MIME data holding the items (the caller owns it).
    virtual HRESULT GetMimeData(QMimeData** data) = 0;
    // The items as absolute lists (new lists the caller owns), in order.
    virtual HRESULT GetItemIdLists(std::vector<CPidl>* lists) = 0;

protected:
    ~IDataObject() = default;
};

inline constexpr HRESULT DRAGDROP_S_DROP = 0x00040100;
inline constexpr HRESULT DRAGDROP_S_CANCEL = 0x00040101;
inline constexpr HRESULT DRAGDROP_S_USEDEFAULTCURSORS = 0x00040102;

KV_DEFINE_IID(IDropTarget, "00000122-0000-0000-C000-000000000046")
struct IDropTarget : IUnknown {
    virtual HRESULT DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) = 0;
    virtual HRESULT DragOver(DWORD keyState, POINTL point, DWORD* effect) = 0;
    virtual HRESULT DragLeave() = 0;
    virtual HRESULT Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) = 0;

protected:
    ~IDropTarget() = default;
};

KV_DEFINE_IID(IDropSource, "00000121-0000-0000-C000-000000000046")
struct IDropSource : IUnknown {
    virtual HRESULT QueryContinueDrag(BOOL escapePressed, DWORD keyState) = 0;
    virtual HRESULT GiveFeedback(DWORD effect) = 0;

protected:
    ~IDropSource() = default;
};
