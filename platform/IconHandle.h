// HICON: an icon handle as the ported code passes them around: a counted icon
// over a QIcon, made by the shell and resource loaders and released with
// DestroyIcon (CopyIcon makes an independent one). User-interface thread: a
// QIcon holds pixmaps. The live count lets tests find icons never destroyed.
#pragma once

#include "KvExport.h"
#include "WinTypes.h"

#include <cstddef>

class QIcon;

struct HICON__;
typedef HICON__* HICON;

// A new handle holding a copy of the icon; null for a null icon.
KV_EXPORT HICON KvCreateIcon(const QIcon& icon);
// The icon a handle holds; a null icon for a null handle.
KV_EXPORT QIcon KvIconOf(HICON icon);
// A new handle with the same icon; null for null.
KV_EXPORT HICON CopyIcon(HICON icon);
// Releases the handle; FALSE for null.
KV_EXPORT BOOL DestroyIcon(HICON icon);
// Handles made and not yet destroyed, in this process.
KV_EXPORT std::size_t KvLiveIconCount();
