// Integer HLS conversion on the 0-240 scale (six hue sectors of 40).
#include "ColorHLS.h"

#include <algorithm>

namespace {

constexpr int kHlsMax = 240;
constexpr int kRgbMax = 255;
constexpr int kUndefinedHue = kHlsMax * 2 / 3;

// One colour component as a function of hue: it climbs from n1 to n2 over 0..40, stays at n2 up to
// 120, falls back to n1 by 160 and stays there. Callers shift the hue by at most 80, so one wrap
// is enough. Adding kHlsMax / 12 (20) before dividing by 40 rounds to nearest.
int _hueToComponent(int n1, int n2, int hue)
{
    if (hue < 0)
        hue += kHlsMax;
    if (hue > kHlsMax)
        hue -= kHlsMax;
    if (hue < kHlsMax / 6)
        return n1 + (((n2 - n1) * hue + kHlsMax / 12) / (kHlsMax / 6));
    if (hue < kHlsMax / 2)
        return n2;
    if (hue < kHlsMax * 2 / 3)
        return n1 + (((n2 - n1) * (kHlsMax * 2 / 3 - hue) + kHlsMax / 12) / (kHlsMax / 6));
    return n1;
}

int _toByte(int scaled)
{
    // Rounds to nearest: 120 gives (30600 + 120) / 240 = 128.
    return std::clamp((scaled * kRgbMax + kHlsMax / 2) / kHlsMax, 0, kRgbMax);
}

} // namespace

void ColorRGBToHLS(COLORREF rgb, WORD* hue, WORD* luminance, WORD* saturation)
{
    const int r = int(rgb & 0xFF), g = int((rgb >> 8) & 0xFF), b = int((rgb >> 16) & 0xFF);
    const int cMax = std::max({r, g, b});
    const int cMin = std::min({r, g, b});
    const int l = ((cMax + cMin) * kHlsMax + kRgbMax) / (2 * kRgbMax);
    int h = kUndefinedHue, s = 0;
    // Greys skip this block, which divides by diff. Unequal extremes also keep both saturation
    // divisors, sum and 510 - sum, above 0.
    if (cMax != cMin) {
        const int sum = cMax + cMin, diff = cMax - cMin;
        if (l <= kHlsMax / 2)
            s = (diff * kHlsMax + sum / 2) / sum;
        else
            s = (diff * kHlsMax + (2 * kRgbMax - sum) / 2) / (2 * kRgbMax - sum);
        // Each delta is the component's distance from the maximum, 0..40. Magenta (255, 0, 255)
        // has deltas 0, 40 and 0, so h is 0 - 40, wrapped to 200.
        const int rDelta = ((cMax - r) * (kHlsMax / 6) + diff / 2) / diff;
        const int gDelta = ((cMax - g) * (kHlsMax / 6) + diff / 2) / diff;
        const int bDelta = ((cMax - b) * (kHlsMax / 6) + diff / 2) / diff;
        if (r == cMax)
            h = bDelta - gDelta;
        else if (g == cMax)
            h = kHlsMax / 3 + rDelta - bDelta;
        else
            h = 2 * kHlsMax / 3 + gDelta - rDelta;
        if (h < 0)
            h += kHlsMax;
        if (h > kHlsMax)
            h -= kHlsMax;
    }
    if (hue)
        *hue = WORD(h);
    if (luminance)
        *luminance = WORD(std::clamp(l, 0, kHlsMax));
    if (saturation)
        *saturation = WORD(std::clamp(s, 0, kHlsMax));
}

COLORREF ColorHLSToRGB(WORD hue, WORD luminance, WORD saturation)
{
    const int h = std::min<int>(hue, kHlsMax);
    const int l = std::min<int>(luminance, kHlsMax);
    const int s = std::min<int>(saturation, kHlsMax);
    int r, g, b;
    if (s == 0) {
        r = g = b = std::clamp(l * kRgbMax / kHlsMax, 0, kRgbMax);
    } else {
        // m2 is the highest component and m1 the lowest, mirrored around l. Pure red (0, 120, 240)
        // gives m2 = 240 and m1 = 0; the hues 80, 0 and -80 (wrapped to 160) then give 240, 0 and
        // 0, which become 255, 0 and 0.
        const int m2 = l <= kHlsMax / 2 ? (l * (kHlsMax + s) + kHlsMax / 2) / kHlsMax
                                        : l + s - ((l * s) + kHlsMax / 2) / kHlsMax;
        const int m1 = 2 * l - m2;
        r = _toByte(_hueToComponent(m1, m2, h + kHlsMax / 3));
        g = _toByte(_hueToComponent(m1, m2, h));
        b = _toByte(_hueToComponent(m1, m2, h - kHlsMax / 3));
    }
    return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}
