// The default chart palette and the "GRAPH_COLORS" block.
#include "CColorsManager.h"

#include "CSerializeInterface.h"

#include <string>

using NChartSystem::NUtils::CColor;

const std::array<CColor, CColorsManager::kNumColors>& CColorsManager::defaultPalette()
{
    static const std::array<CColor, kNumColors> s_palette = {  // immutable, built on first use
        CColor(240, 7, 71, 125),   CColor(240, 69, 116, 104), CColor(240, 132, 161, 73), CColor(240, 195, 206, 43),
        CColor(240, 236, 228, 27), CColor(240, 233, 204, 39), CColor(240, 230, 179, 51), CColor(240, 227, 155, 63),
        CColor(240, 214, 122, 56), CColor(240, 196, 84, 41),  CColor(240, 178, 47, 25),
    };
    return s_palette;
}

// Takes a copy of the shared palette, so later changes to this object leave the defaults
// untouched.
CColorsManager::CColorsManager()
    : m_colors(defaultPalette())
{
}

void CColorsManager::setColors(const CColor* colors)
{
    // A null pointer leaves the palette as it is; any other must point to at least kNumColors
    // colours, as the loop reads that many.
    if (!colors)
        return;
    for (unsigned long i = 0; i < kNumColors; ++i)
        m_colors[i] = colors[i];
}

void CColorsManager::getColor(unsigned long index, double& alpha, double& red, double& green, double& blue) const
{
    // at() throws std::out_of_range for an index of kNumColors or more, before any output is
    // written.
    const CColor& c = m_colors.at(index);
    alpha = c.m_alpha;
    red = c.m_red;
    green = c.m_green;
    blue = c.m_blue;
}

const CColor& CColorsManager::getColor(unsigned long index) const
{
    return m_colors.at(index);
}

void CColorsManager::modifyColor(unsigned long index, double alpha, double red, double green, double blue)
{
    modifyColor(index, CColor(float(alpha), float(red), float(green), float(blue)));
}

void CColorsManager::modifyColor(unsigned long index, const CColor& color)
{
    m_colors.at(index) = color;
}

void CColorsManager::applyColorsToControl(NChartSystem::C3DPieControl& control)
{
    // Entries from an earlier call go first, otherwise a second call would append eleven more.
    // Each colour then gets the same value, 1.0.
    control.removeAllEntries();
    for (const CColor& color : m_colors)
        control.entries().add(1.0, color, CString(), 0, -1.0, 0);
    control.updateChart();
}

void CColorsManager::serialize(CSerializeInterface& serializer)
{
    if (serializer.openBlock("GRAPH_COLORS")) {
        // Storing writes 11. Loading may replace it with the count in the file, and the loop obeys
        // both bounds: a count of 5 touches the first five colours, a count of 20 stops after
        // eleven.
        std::uint32_t count = kNumColors;
        serializer.setName("num_colors");
        serializer.serializeDword(count);
        const bool loading = serializer.getMode() == CSerializeInterface::kModeLoad;
        for (std::uint32_t i = 0; i < count && i < kNumColors; ++i) {
            const std::string index = std::to_string(i);
            CColor& c = m_colors[i];
            // Pointers into the held colour, so a loaded value lands directly in the palette.
            float* components[4] = {&c.m_alpha, &c.m_red, &c.m_green, &c.m_blue};
            const char* names[4] = {"A", "R", "G", "B"};
            for (int k = 0; k < 4; ++k) {
                // seeded with the component itself: a missing element keeps it
                std::uint32_t value = std::uint32_t(std::int64_t(*components[k]));
                // The element name is the letter followed by the colour index, from "A0" to "B10".
                serializer.setName(CString(names[k]) + CString(index));
                serializer.serializeDword(value);
                // Storing leaves the float alone, so a fractional component is not truncated by
                // being saved.
                if (loading && serializer.getLastResult())
                    *components[k] = float(value);
            }
        }
    }
    serializer.closeBlock();
}
