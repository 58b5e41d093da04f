// SHGetFileInfoA: icons, system image list indexes, display names, type names
// and attributes of a path or an item-id list, as the ported lists and trees ask
// for them (the rules are ShellItemInfo.h's). User-interface thread.
//
// Choices made here:
// - The path is UTF-8 bytes (any name on disk); with SHGFI_PIDL it is an
//   absolute item-id list. Without SHGFI_USEFILEATTRIBUTES the entry must exist.
// - SHGFI_SYSICONINDEX answers the process's one system image list (the same
//   list for small and large icons; SystemImageList.h); SHGFI_ICON a new HICON
//   the caller destroys; SHGFI_LINKOVERLAY and SHGFI_SELECTED change nothing.
// - Display and type names are cut to their buffers at a UTF-8 character
//   boundary (they are shown, never used as paths).
#pragma once

#include "ShellTypes.h"

// Non-zero on success: the image list handle with SHGFI_SYSICONINDEX, else 1.
KV_EXPORT DWORD_PTR SHGetFileInfoA(LPCSTR path, DWORD fileAttributes, SHFILEINFOA* info, UINT infoSize,
                                   UINT flags);
