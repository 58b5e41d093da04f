// ArborelPidl: the item-id list operations and shell helpers the folder tree
// works with, over the platform's shell layer. Names are never cut: display
// names and paths are returned whole, never through fixed buffers. UI thread.
#pragma once

#include <shared/OmnivellPidl.h>
#include <shell/ShellInterfaces.h>

#include <com/Com.h>

#include <optional>
#include <string>

// A new list of the items of first followed by those of second; a copy of the
// other when one is null; null when both are.
LPITEMIDLIST combinePidls(PCUIDLIST_RELATIVE first, PCUIDLIST_RELATIVE second);
// A pointer into the list at its last item; the list itself when it is empty.
LPITEMIDLIST lastPidlItem(PCUIDLIST_RELATIVE list);
// A new list of the first item only; null for null.
LPITEMIDLIST firstPidlItem(PCUIDLIST_RELATIVE list);
// A new list without the last item (an empty list stays empty); null for null.
LPITEMIDLIST parentPidl(PCUIDLIST_RELATIVE list);
UINT pidlItemCount(PCUIDLIST_RELATIVE list);
// Frees the held list, then holds a copy of list (null stays null).
void replacePidl(CPidlHolder& holder, PCUIDLIST_RELATIVE list);

// The folder's display name of a child; nullopt when the folder gives none.
std::optional<std::string> displayNameOf(IShellFolder* folder, PCUITEMID_CHILD item, SHGDNF flags);
// The folder of an absolute list (the desktop itself for the empty list).
HRESULT bindFromDesktop(PCIDLIST_ABSOLUTE list, IShellFolder** folder);
// The folder of a list relative to a folder (the folder itself for an empty list).
HRESULT bindFromFolder(IShellFolder* parent, PCUIDLIST_RELATIVE list, IShellFolder** folder);
// True for the empty list, else whether the parent folder still validates the last item.
bool pidlExists(PCIDLIST_ABSOLUTE list);
// Runs a verb of the item's context menu ("delete", "properties", ...).
HRESULT invokeVerb(PCIDLIST_ABSOLUTE list, IShellFolder* desktop, HWND owner, const char* verb);
// 0 when the child is a printers, folder-shortcut or file-system folder; 1 for
// another class; E_FAIL when it cannot be asked.
HRESULT isKnownFolderClass(PCUITEMID_CHILD child, IShellFolder* folder);
// Folder shortcuts do not exist here (a link to a folder lists as the folder).
bool isFolderShortcut(PCIDLIST_ABSOLUTE list);
bool resolveFolderShortcut(CPidlHolder& holder);
// The system answers as version 6.1 does.
bool isVistaOrLater();
// Whether the text is a URL whose scheme is registered as "URL:Omnivell Protocol".
bool isFrameworkUrl(const std::u16string& text);
// The outside resolver's answer (REGDB_E_CLASSNOTREG when it is not registered).
HRESULT resolveFrameworkUrl(BSTR url, BSTR* resolved);

// An item-id byte string over the whole list (terminator included); null for null.
BSTR pidlToBytes(PCUIDLIST_RELATIVE list);
