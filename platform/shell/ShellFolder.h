// ShellFolder: the desktop folder and every folder below it behind IShellFolder
// (with IPersistFolder2): the desktop lists the virtual folders (Computer,
// Network, Control Panel, Printers), Computer the listed volumes (Volumes.h),
// a volume or folder its entries; Network, Control Panel and Printers are empty.
// One folder object per absolute list; user-interface thread.
//
// Choices made here:
// - ParseDisplayName: the desktop takes an absolute path (the entry must exist)
//   or "::{CLSID}" of a virtual folder; Computer takes an absolute path; a
//   file-system folder takes a relative path of existing entries. Display names
//   are never parsed back into paths (a volume's display name is not a path).
// - EnumObjects: hidden = dot names, listed only with SHCONTF_INCLUDEHIDDEN;
//   links to folders are listed as folders; the folder is read to its end
//   before the enumerator is handed out.
// - SetNameOf takes a single name component only (no "/", NUL, "." or "..",
//   ERROR_INVALID_NAME), renames with renameat2(RENAME_NOREPLACE) (an existing
//   name: ERROR_ALREADY_EXISTS), and with an owner window says why it failed
//   through the message-box service. A successful rename is announced on the
//   notification bus (SHCNE_RENAMEFOLDER / SHCNE_RENAMEITEM).
// - GetUIObjectOf: IContextMenu (ShellContextMenu.h), IDataObject (DataObject.h),
//   IDropTarget of a folder item; CreateViewObject: the folder's IDropTarget.
// - GetClassID: the desktop, the virtual folder's own id, or the file-system
//   folder id for volumes and folders.
#pragma once

#include "ShellInterfaces.h"

KV_EXPORT HRESULT SHGetDesktopFolder(IShellFolder** folder);
// The folder of an absolute list (the desktop for the empty list); an error when
// the list names no folder (a file, a missing entry, a list not of our shape).
KV_EXPORT HRESULT KvBindFolder(PCIDLIST_ABSOLUTE pidl, IShellFolder** folder);

// The system image list indexes of a child of a folder (the open form in *openIndex); -1 on failure.
KV_EXPORT int SHMapPIDLToSystemImageListIndex(IShellFolder* folder, PCUITEMID_CHILD child, int* openIndex);
// The full form of a child list as the folder would hand it out: here a copy, since
// our lists carry nothing that a parsed list lacks.
KV_EXPORT HRESULT SHGetRealIDL(IShellFolder* folder, PCUITEMID_CHILD child, PITEMID_CHILD* real);

// The shell settings the callers read: whether hidden items are listed. Here
// hidden (dot) names are not shown unless a caller asks for them, as file
// managers do by default; SHGetSetSettings with set TRUE changes the setting
// for the process (any thread).
inline constexpr DWORD SSF_SHOWALLOBJECTS = 0x1;
struct SHELLFLAGSTATE {
    BOOL fShowAllObjects;
};
struct SHELLSTATE {
    BOOL fShowAllObjects;
};
KV_EXPORT void SHGetSettings(SHELLFLAGSTATE* state, DWORD mask);
KV_EXPORT void SHGetSetSettings(SHELLSTATE* state, DWORD mask, BOOL set);
