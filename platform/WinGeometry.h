// WinGeometry: the rectangle type the ported code keeps window placements in
// (CRect: left, top, right, bottom in pixels; right and bottom exclusive).
// A plain value, header only; any thread.
#pragma once

#include "WinTypes.h"

struct CRect {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;

    constexpr CRect() = default;
    constexpr CRect(LONG l, LONG t, LONG r, LONG b) : left(l), top(t), right(r), bottom(b) {}

    constexpr LONG Width() const { return right - left; }
    constexpr LONG Height() const { return bottom - top; }
    friend constexpr bool operator==(const CRect&, const CRect&) = default;
};
