// _CZoomCalculation: zoom factor (0.1..3.0) <-> zoom slider position (0..1),
// the middle of the slider meaning 1:1. Pure static functions; any thread.
#pragma once

#include <KvExport.h>

class KV_EXPORT _CZoomCalculation {
public:
    // Inputs outside their range (NaN included) are clamped first, so the
    // answers are always inside 0.1..3.0 and 0..1.
    static float scrollPosToZoom(float position);
    static float zoomToScrollPos(float zoom);
};
