// ShellContextMenu: our own context menu for items of the namespace behind
// IContextMenu: Open, Open Containing Folder, Cut, Copy, Paste, Delete, Rename,
// Properties, filled into an HMENU (a QMenu) within the command range the
// caller gives. User-interface thread.
//
// Choices made here:
// - Command offsets are fixed (kShellMenu* below) and each has its verb
//   ("open", "opencontaining", "cut", "copy", "paste", "delete", "rename",
//   "properties") for GetCommandString and InvokeCommand by name; an offset
//   that does not fit the range is left out.
// - Entries show only where they can act: Open and Properties for items with a
//   path; Open Containing Folder for entries below a volume; Cut and Delete when
//   the items may be moved and deleted; Paste for one folder that takes drops
//   (greyed while the clipboard holds no files); Rename for one renamable item
//   and only with CMF_CANRENAME. CMF_DEFAULTONLY gives Open alone.
// - Open hands each item's file: URL (percent-encoded from its bytes) to the
//   opener (QDesktopServices::openUrl unless replaced, ShellUi.h); Open
//   Containing Folder opens the folder the item lies in.
// - Copy and Cut put the items on the clipboard (uri-list, our item-id lists,
//   and the "x-special/gnome-copied-files" / "application/x-kde-cutselection"
//   marks file managers read); Paste copies them into the folder, or moves them
//   when they were cut (a name in use gets a free "name (2)" form).
// - Delete is the shell's delete with undo: into the Trash (FileOperation.h).
// - Rename asks for the name (ShellUi.h) and renames through the folder's
//   SetNameOf; Properties shows the item's properties.
#pragma once

#include "ShellInterfaces.h"

#include <vector>

inline constexpr UINT kShellMenuOpen = 0;
inline constexpr UINT kShellMenuOpenContaining = 1;
inline constexpr UINT kShellMenuCut = 2;
inline constexpr UINT kShellMenuCopy = 3;
inline constexpr UINT kShellMenuPaste = 4;
inline constexpr UINT kShellMenuDelete = 5;
inline constexpr UINT kShellMenuRename = 6;
inline constexpr UINT kShellMenuProperties = 7;

// A context menu over absolute lists (one reference).
KV_EXPORT HRESULT KvCreateShellContextMenu(std::vector<CPidl> items, IContextMenu** menu);
