// Sine-shaped mapping between slider position and zoom factor.
#include "CZoomCalculation.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMinZoom = double(0.1f);  // the single-precision 0.1 the slider always used
constexpr double kMaxZoom = 3.0;
constexpr double kPi = 3.14159265358979323846;

double _clamp(double v, double lo, double hi)
{
    return std::isnan(v) ? lo : std::clamp(v, lo, hi);
}

} // namespace

float _CZoomCalculation::scrollPosToZoom(float position)
{
    const double p = _clamp(position, 0.0, 1.0);
    const double s = std::sin(kPi * p);
    const double zoom = p < 0.5 ? kMinZoom + (1.0 - kMinZoom) * s : 1.0 + 2.0 * (1.0 - s);
    return float(_clamp(zoom, kMinZoom, kMaxZoom));
}

float _CZoomCalculation::zoomToScrollPos(float zoom)
{
    // clamped first: asin outside -1..1 would answer NaN
    const double z = _clamp(zoom, kMinZoom, kMaxZoom);
    const double position = z < 1.0 ? std::asin(_clamp((z - kMinZoom) / (1.0 - kMinZoom), -1.0, 1.0)) / kPi
                                    : 1.0 - std::asin(_clamp(1.0 - (z - 1.0) * 0.5, -1.0, 1.0)) / kPi;
    return float(_clamp(position, 0.0, 1.0));
}
