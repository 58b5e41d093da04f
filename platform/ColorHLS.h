// ColorRGBToHLS / ColorHLSToRGB: the shell's colour conversion between a
// COLORREF (0x00BBGGRR) and hue, luminance and saturation on the 0-240 scale,
// in integer arithmetic with rounding. Pure functions; any thread.
// A grey (no saturation) answers hue 160, the conventional "undefined" hue.
#pragma once

#include "KvExport.h"
#include "WinTypes.h"

typedef DWORD COLORREF;

// Hue, luminance and saturation (each 0..240) of the colour's red, green and blue;
// the top byte of the colour is ignored.
KV_EXPORT void ColorRGBToHLS(COLORREF rgb, WORD* hue, WORD* luminance, WORD* saturation);
// The colour (top byte 0) of hue, luminance and saturation; values above 240 count as 240.
KV_EXPORT COLORREF ColorHLSToRGB(WORD hue, WORD luminance, WORD saturation);
