// NChartSystem::NUtils::CColor: a chart colour (alpha, red, green, blue as
// floats on 0..255), blending over another colour, the two 32-bit packings
// and lightening or darkening through the 0-240 HLS conversion. Value type.
#pragma once

#include <KvExport.h>

#include <cstdint>

namespace NChartSystem::NUtils {

class KV_EXPORT CColor {
public:
    CColor(float alpha, float red, float green, float blue);
    // From the toColorRef() packing: red in bits 0-7, ..., 255 - alpha in 24-31.
    explicit CColor(std::uint32_t colorRef);
    CColor(const CColor&) = default;
    CColor& operator=(const CColor&) = default;

    virtual void unblend(const CColor& over);
    virtual void blend(const CColor& over);
    virtual std::uint32_t toARGB() const;
    virtual std::uint32_t toColorRef() const;
    // 0..1
    virtual float getLuminance() const;
    virtual void changeLuminance(float delta);
    virtual void setLuminance(float luminance);

    float m_alpha;
    float m_red;
    float m_green;
    float m_blue;
};

} // namespace NChartSystem::NUtils
