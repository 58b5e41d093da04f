// Blending, packing and luminance of chart colours.
#include "CColor.h"

#include <ColorHLS.h>

#include <algorithm>

namespace NChartSystem::NUtils {

namespace {

// Components become integers by truncation; the packings keep the low eight bits.
std::uint32_t _byte(float component)
{
    // The signed 64-bit step keeps the conversion of a negative component defined: -1.0 ends up as
    // 255, and 300.7 truncates to 300 and wraps to 44.
    return std::uint32_t(std::int64_t(component)) & 0xFFu;
}

COLORREF _rgb(const CColor& c)
{
    return _byte(c.m_red) | (_byte(c.m_green) << 8) | (_byte(c.m_blue) << 16);
}

} // namespace

CColor::CColor(float alpha, float red, float green, float blue)
    : m_alpha(alpha), m_red(red), m_green(green), m_blue(blue)
{
}

// The top byte holds 255 minus alpha, so a plain COLORREF, whose top byte is 0, comes out opaque:
// 0x00FF0000 gives alpha 255 and blue 255.
CColor::CColor(std::uint32_t colorRef)
    : m_alpha(float(255u - (colorRef >> 24)))
    , m_red(float(colorRef & 0xFFu))
    , m_green(float((colorRef >> 8) & 0xFFu))
    , m_blue(float((colorRef >> 16) & 0xFFu))
{
}

void CColor::blend(const CColor& over)
{
    // Alpha of the upper colour is the weight: with alpha 51, a is 0.2, and red 200 over red 100
    // gives 40 + 80 = 120. This colour's own alpha stays as it was.
    const float a = over.m_alpha / 255.0f;
    m_red = a * over.m_red + (1.0f - a) * m_red;
    m_green = a * over.m_green + (1.0f - a) * m_green;
    m_blue = a * over.m_blue + (1.0f - a) * m_blue;
}

void CColor::unblend(const CColor& over)
{
    // Without this return the divisions below would divide by 1 - a = 0.
    if (over.m_alpha == 255.0f)
        return;  // an opaque colour hides what was below: nothing to recover
    const float a = over.m_alpha / 255.0f;
    // Solves the blend formula for the lower colour: (120 - 0.2 * 200) / 0.8 gives back 100.
    m_red = (m_red - a * over.m_red) / (1.0f - a);
    m_green = (m_green - a * over.m_green) / (1.0f - a);
    m_blue = (m_blue - a * over.m_blue) / (1.0f - a);
}

std::uint32_t CColor::toARGB() const
{
    return (_byte(m_alpha) << 24) | (_byte(m_red) << 16) | (_byte(m_green) << 8) | _byte(m_blue);
}

std::uint32_t CColor::toColorRef() const
{
    return _rgb(*this) | (((255u - _byte(m_alpha)) & 0xFFu) << 24);
}

float CColor::getLuminance() const
{
    WORD hue = 0, luminance = 0, saturation = 0;
    ColorRGBToHLS(_rgb(*this), &hue, &luminance, &saturation);
    return float(luminance) / 240.0f;
}

void CColor::changeLuminance(float delta)
{
    // The sum may leave 0..1; setLuminance clamps it.
    setLuminance(getLuminance() + delta);
}

void CColor::setLuminance(float luminance)
{
    luminance = std::clamp(luminance, 0.0f, 1.0f);
    WORD hue = 0, oldLuminance = 0, saturation = 0;
    ColorRGBToHLS(_rgb(*this), &hue, &oldLuminance, &saturation);
    // Truncates to the 0-240 scale: 0.5 becomes 120.
    const WORD newLuminance = WORD(std::min(240, int(luminance * 240.0f)));
    const COLORREF rgb = ColorHLSToRGB(hue, newLuminance, saturation);
    // Alpha is not part of the HLS round trip and keeps its value.
    m_red = float(rgb & 0xFFu);
    m_green = float((rgb >> 8) & 0xFFu);
    m_blue = float((rgb >> 16) & 0xFFu);
}

} // namespace NChartSystem::NUtils
