// CColorsManager: the eleven chart colours with their default palette, stored
// as a "GRAPH_COLORS" block, and their hand-over to a pie chart control.
// Value type.
#pragma once

#include "CColor.h"

#include <CString.h>
#include <KvExport.h>

#include <array>

class CSerializeInterface;

namespace NChartSystem {

// The pie chart control the colours are handed to; charts implement it.
class KV_EXPORT C3DPieControl {
public:
    // Receives one entry per colour.
    class KV_EXPORT CEntries {
    public:
        virtual ~CEntries() = default;
        virtual void add(double value, const NUtils::CColor& color, const CString& label, int explode,
                         double height, int flags) = 0;
    };
    virtual ~C3DPieControl() = default;
    virtual void removeAllEntries() = 0;  // before the colours come
    virtual CEntries& entries() = 0;
    virtual void updateChart() = 0;       // after the last colour
};

} // namespace NChartSystem

class KV_EXPORT CColorsManager {
public:
    static constexpr unsigned long kNumColors = 11;

    CColorsManager();  // the default palette
    CColorsManager(const CColorsManager&) = default;
    CColorsManager& operator=(const CColorsManager&) = default;
    virtual ~CColorsManager() = default;

    virtual void setColors(const NChartSystem::NUtils::CColor* colors);  // eleven
    // index must be below kNumColors
    virtual void getColor(unsigned long index, double& alpha, double& red, double& green, double& blue) const;
    virtual const NChartSystem::NUtils::CColor& getColor(unsigned long index) const;
    virtual void modifyColor(unsigned long index, double alpha, double red, double green, double blue);
    virtual void modifyColor(unsigned long index, const NChartSystem::NUtils::CColor& color);
    virtual void applyColorsToControl(NChartSystem::C3DPieControl& control);
    virtual void serialize(CSerializeInterface& serializer);

    static const std::array<NChartSystem::NUtils::CColor, kNumColors>& defaultPalette();

private:
    std::array<NChartSystem::NUtils::CColor, kNumColors> m_colors;
};
