// LoadImageControl: the picture a definition names for a rich control, by
// file or by the name of an image control of the same dialog, as an image
// control of the simple controls (IDImage). A plain function, no state.
// User-interface thread.
#pragma once

#include <framework/controls-simple/FennickSimpleLib.h>

namespace KvFennick {

// src as text: an existing file or folder becomes a new "Image" control made
// through the engine (its ImageWidth and ImageHeight set unless -1, then its
// Src); any other text names an existing control whose IDImage is given.
// S_OK with *out; S_FALSE for an empty reference; E_POINTER for a null
// engine or out; E_FAIL when no image is made or found; the conversion's or
// the query's failure. *out is null unless S_OK.
HRESULT loadImageControl(const VARIANT& src, IDEngine* engine, IDImage** out, int width, int height);

} // namespace KvFennick
