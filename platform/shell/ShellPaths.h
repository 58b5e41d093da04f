// ShellPaths: item-id lists of paths and special folders. A path parses to
// Computer + the volume holding it (the longest mount-point prefix, Volumes.h)
// + its remaining components; a list of that shape gives the path back.
// Special folders (CSIDL_) map to the XDG folders of KnownFolders.h. Any thread.
//
// Choices made here:
// - Paths are taken lexically ("//", "." folded, ".." taken back one component);
//   symbolic links are not resolved, so a path through a link keeps its bytes.
// - A volume's path is its root path with a trailing "/" ("/home/"), as a
//   drive root kept its backslash; entries below it have none.
// - The desktop and the virtual folders (Computer, Network, Control Panel,
//   Printers) have no file-system path.
// - Paths are never cut: SHGetPathFromIDListA/W refuse one that does not fit
//   their MAX_PATH buffer (error 206); KvPathFromPidl has no limit.
// - CSIDL_PERSONAL and CSIDL_MYDOCUMENTS: the XDG documents folder; the desktop
//   directory, pictures and music their XDG folders; CSIDL_APPDATA the roaming
//   (config) folder, CSIDL_LOCAL_APPDATA the data folder, CSIDL_COMMON_APPDATA
//   the common data folder; CSIDL_STARTMENU and CSIDL_PROGRAMS the applications
//   folder, CSIDL_STARTUP the autostart folder; CSIDL_PROFILE the home folder.
#pragma once

#include "ItemIdList.h"

#include <optional>
#include <string>
#include <string_view>

// Parses an absolute path. With mustExist the entry must be there (lstat: a
// final symbolic link counts as itself), as the shell refuses names it cannot
// find: HRESULT_FROM_WIN32(2 or 3) then. E_INVALIDARG for a relative path or one
// holding a NUL.
KV_EXPORT HRESULT KvPidlFromPath(std::string_view path, LPITEMIDLIST* pidl, bool mustExist = true);
// The file-system path of an absolute list; nullopt for the desktop, a virtual
// folder, Computer or a list not of our shape.
KV_EXPORT std::optional<std::string> KvPathFromPidl(PCIDLIST_ABSOLUTE pidl);
// The mount path of the volume an absolute list lies on; nullopt when none.
KV_EXPORT std::optional<std::string> KvVolumeMountOfPidl(PCIDLIST_ABSOLUTE pidl);

// The path into a buffer of MAX_PATH characters (UTF-8 / UTF-16); FALSE (last
// error set) when the list has no path or the path does not fit.
KV_EXPORT BOOL SHGetPathFromIDListA(PCIDLIST_ABSOLUTE pidl, char* path);
KV_EXPORT BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, char16_t* path);

// The list of a special folder (task memory, the caller frees it); E_INVALIDARG
// for a folder this system does not have.
KV_EXPORT HRESULT SHGetSpecialFolderLocation(HWND owner, int csidl, LPITEMIDLIST* pidl);
// The path of a special folder that has one, into a MAX_PATH buffer.
KV_EXPORT BOOL SHGetSpecialFolderPathA(HWND owner, char* path, int csidl, BOOL create);
// The path of a special folder, any length; nullopt for none or a virtual one.
KV_EXPORT std::optional<std::string> KvSpecialFolderPath(int csidl);
