// FennickControlSupport: the helpers every rich control shares: colours from
// descriptor texts, resource paths below the dialog's root and text
// measuring; the "Items/Item" list of a descriptor is read by the simple
// controls' KvSimple::ParseItems, which both libraries use. Plain functions,
// no state. User-interface thread.
//
// Choices for this system:
// - parseColor clamps each component of "RGB(r,g,b)" to 0..255 (a component
//   of 300 is full red, not its low byte).
// - resolveResourcePath refuses an empty name and a path longer than the
//   system takes, and answers only for a regular file (a folder of that name
//   is no resource).
// - Paths are "/" paths: the root path, "Resources" and the name are joined
//   with one "/" each (a leading "/" of the name is skipped).
#pragma once

#include "FennickLib.h"

#include <framework/controls-simple/SimpleControlSupport.h>


#include <QFont>
#include <QString>

#include <string_view>

class QWidget;

namespace KvFennick {

// The colour picker's selectors that parseColor gives for "-1" and "-2".
inline constexpr LONG kWindowColorSelector = -1;
inline constexpr LONG kWindowTextColorSelector = -2;

// A descriptor's colour text as a COLORREF (red in the low byte), tried in
// this order: the names red, blue, green, black, white, yellow, magenta, cyan
// (any case); "RGB(r,g,b)" with up to three digits each; "#rrggbb"; "-d" (one
// digit: a negative selector); anything else black (0).
LONG parseColor(std::string_view text);

// The file `name` below the engine's root path + "Resources". S_OK with the
// path in *out (the old string freed); S_FALSE, *out untouched, when the
// engine has no root path, the name is empty, the path is too long or names
// no regular file; E_POINTER for a null engine or out.
HRESULT resolveResourcePath(IDEngine* engine, std::u16string_view name, BSTR* out);

// The width (text advance plus one average character) and height of a text
// in font, else the window's font; 0 x 0 for an empty text or no window.
KvSimple::TextSize measureText(const QWidget* window, const QFont* font, const QString& text);

} // namespace KvFennick
