// Tests of chart colours: packings, blending, luminance and the stored colour set.
#include "CColor.h"
#include "CColorsManager.h"
#include "CSerializeInterfaceXML.h"
#include "CTQBOleStreamFile.h"

#include <xml/XmlDocument.h>

#include <gtest/gtest.h>

#include <vector>

using NChartSystem::NUtils::CColor;

namespace {

// The four checks are EXPECT, not ASSERT, so a wrong colour reports each component that differs.
// The float comparison allows a few units in the last place, which blended values need.
void expectColor(const CColor& c, float a, float r, float g, float b)
{
    EXPECT_FLOAT_EQ(c.m_alpha, a);
    EXPECT_FLOAT_EQ(c.m_red, r);
    EXPECT_FLOAT_EQ(c.m_green, g);
    EXPECT_FLOAT_EQ(c.m_blue, b);
}

TEST(CColor, PackingsAndBack)
{
    // Four different components make a swapped byte visible. toColorRef puts red in the lowest
    // byte and 255 - alpha in the top one, so an opaque colour has a top byte of 0.
    const CColor c(255, 70, 137, 102);
    const std::uint32_t ref = c.toColorRef();
    EXPECT_EQ(ref & 0xFF, 70u);
    EXPECT_EQ((ref >> 8) & 0xFF, 137u);
    EXPECT_EQ((ref >> 16) & 0xFF, 102u);
    EXPECT_EQ(ref >> 24, 0u);
    expectColor(CColor(ref), 255, 70, 137, 102);
    const std::uint32_t argb = c.toARGB();
    // Here alpha is stored as it is and red sits above green and blue, the reverse of the order in
    // toColorRef.
    EXPECT_EQ(argb, (255u << 24) | (70u << 16) | (137u << 8) | 102u);
    // truncation, low eight bits, and 255 - alpha in the top byte
    EXPECT_EQ(CColor(240.9f, 1.9f, 2.5f, 3.99f).toColorRef(), (15u << 24) | (3u << 16) | (2u << 8) | 1u);
    // The packing undone: top byte 15 gives alpha 255 - 15 = 240, and the low bytes 1, 2, 3 are
    // red, green, blue.
    expectColor(CColor(0x0F030201u), 240, 1, 2, 3);
}

TEST(CColor, BlendAndUnblend)
{
    CColor c(200, 100, 50, 0);
    c.blend(CColor(0, 255, 255, 255));  // transparent: no change
    expectColor(c, 200, 100, 50, 0);
    // With an opaque cover the share of the old colour is 0, so dividing by it cannot bring the
    // colour back; the colour has to stay as it is.
    c.unblend(CColor(255, 1, 2, 3));    // opaque: nothing to undo
    expectColor(c, 200, 100, 50, 0);

    CColor d(200, 100, 50, 0);
    const CColor over(51, 255, 0, 100);  // a = 0.2
    d.blend(over);
    // Each component becomes a x over + (1 - a) x old with a = 51 / 255: red 51 + 80 = 131, green
    // 40, blue 20. The alpha of the colour below stays 200.
    expectColor(d, 200, 0.2f * 255 + 0.8f * 100, 0.8f * 50, 0.2f * 100);
    d.unblend(over);
    // Undoing divides by 0.8, as in (131 - 51) / 0.8 = 100, so rounding errors remain. An absolute
    // tolerance is needed for blue, where the expected value is 0.
    EXPECT_NEAR(d.m_red, 100, 1e-3);
    EXPECT_NEAR(d.m_green, 50, 1e-3);
    EXPECT_NEAR(d.m_blue, 0, 1e-3);
    EXPECT_FLOAT_EQ(d.m_alpha, 200);
}

TEST(CColor, Luminance)
{
    // Luminance 2 and -1 lie outside 0 to 1 and must end at white and black, whatever the hue,
    // with alpha untouched.
    for (const CColor& base : {CColor(240, 7, 71, 125), CColor(255, 200, 10, 10), CColor(10, 128, 128, 128)}) {
        CColor top = base, one = base, black = base;
        top.setLuminance(2);
        one.setLuminance(1);
        black.setLuminance(-1);
        expectColor(top, base.m_alpha, 255, 255, 255);
        expectColor(one, base.m_alpha, 255, 255, 255);
        expectColor(black, base.m_alpha, 0, 0, 0);
    }
    CColor red(255, 255, 0, 0);
    EXPECT_FLOAT_EQ(red.getLuminance(), 0.5f);
    red.changeLuminance(0.25f);  // 0.75 x 240 = 180: a light red
    expectColor(red, 255, 255, 128, 128);
    // The plain mean (255 + 128) / 510 is 0.751 and would fail here; on the 240 scale it is 180 /
    // 240 = 0.75 exactly.
    EXPECT_FLOAT_EQ(red.getLuminance(), 0.75f);
    red.changeLuminance(-0.5f);
    EXPECT_FLOAT_EQ(red.getLuminance(), 0.25f);
    EXPECT_GT(red.m_red, red.m_green);
}

// Control and entry list in one object: entries() returns the object itself, so clearing, adding
// and updating are recorded in one sequence and their order can be checked.
struct RecordingControl : NChartSystem::C3DPieControl, NChartSystem::C3DPieControl::CEntries {
    std::vector<std::string> calls;
    std::vector<std::uint32_t> colours;
    void removeAllEntries() override { calls.push_back("clear"); }
    NChartSystem::C3DPieControl::CEntries& entries() override { return *this; }
    void updateChart() override { calls.push_back("update"); }
    void add(double value, const CColor& color, const CString& label, int, double height, int) override
    {
        EXPECT_EQ(value, 1.0);
        EXPECT_TRUE(label.IsEmpty());
        EXPECT_EQ(height, -1.0);
        colours.push_back(color.toColorRef());
        calls.push_back("add");
    }
};

TEST(CColorsManager, DefaultPaletteAndControl)
{
    CColorsManager m;
    double a, r, g, b;
    m.getColor(0, a, r, g, b);
    EXPECT_EQ(a, 240);
    EXPECT_EQ(r, 7);
    EXPECT_EQ(g, 71);
    EXPECT_EQ(b, 125);
    expectColor(m.getColor(10), 240, 178, 47, 25);
    m.modifyColor(3, 1, 2, 3, 4);
    expectColor(m.getColor(3), 1, 2, 3, 4);
    CColorsManager copy = m;
    expectColor(copy.getColor(3), 1, 2, 3, 4);

    RecordingControl control;
    m.applyColorsToControl(control);
    // One clear, eleven adds and one update make 13 calls.
    ASSERT_EQ(control.calls.size(), 13u);
    EXPECT_EQ(control.calls.front(), "clear");
    EXPECT_EQ(control.calls.back(), "update");
    EXPECT_EQ(control.colours[3], CColor(1, 2, 3, 4).toColorRef());
}

CString storeColours(CColorsManager& m)
{
    CTQBOleStreamFile stream;
    stream.createMemoryStream();
    {
        // The inner block ends the writer's life before the bytes are read, so nothing it may
        // still hold back is missed.
        CSerializeInterfaceXML out(&stream, CSerializeInterface::kModeStore);
        m.serialize(out);
    }
    return CString(stream.bytes());
}

void loadColours(CColorsManager& m, const CString& xml)
{
    CTQBOleStreamFile stream;
    stream.createMemoryStream();
    stream.Write(xml.view());
    // Writing leaves the position at the end; without going back the reader would find nothing.
    stream.SeekToBegin();
    CSerializeInterfaceXML in(&stream, CSerializeInterface::kModeLoad);
    m.serialize(in);
}

TEST(CColorsManager, StoresAndLoads)
{
    CColorsManager m;
    const CString xml = storeColours(m);
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXML(xml));
    EXPECT_EQ(doc.selectSingleNode("/GRAPH_COLORS/num_colors").text(), "11");
    EXPECT_EQ(doc.selectSingleNode("/GRAPH_COLORS/A0").text(), "240");
    EXPECT_EQ(doc.selectSingleNode("/GRAPH_COLORS/R0").text(), "7");
    EXPECT_EQ(doc.selectSingleNode("/GRAPH_COLORS/G0").text(), "71");
    EXPECT_EQ(doc.selectSingleNode("/GRAPH_COLORS/B0").text(), "125");
    // The count element plus 11 colours x 4 components gives 45.
    EXPECT_EQ(doc.selectNodes("/GRAPH_COLORS/*").size(), 45u);

    CColorsManager changed;
    for (unsigned long i = 0; i < CColorsManager::kNumColors; ++i)
        changed.modifyColor(i, 255, double(i), double(2 * i), double(3 * i));
    CColorsManager back;
    loadColours(back, storeColours(changed));
    for (unsigned long i = 0; i < CColorsManager::kNumColors; ++i)
        expectColor(back.getColor(i), 255, float(i), float(2 * i), float(3 * i));
}

TEST(CColorsManager, MissingComponentsKeepTheirValuesAndCountIsBounded)
{
    CColorsManager m;
    loadColours(m, "<GRAPH_COLORS><num_colors>99</num_colors><A0>10</A0><R0>20</R0><B0>40</B0>"
                   "<R10>1</R10></GRAPH_COLORS>");
    // The count of 99 exceeds the palette and must not lead past its last colour, index 10.
    expectColor(m.getColor(0), 10, 20, 71, 40);  // G0 missing: keeps 71, not R's 20
    expectColor(m.getColor(10), 240, 1, 47, 25);
    expectColor(m.getColor(5), 240, 233, 204, 39);

    CColorsManager few;
    loadColours(few, "<GRAPH_COLORS><num_colors>1</num_colors><R0>1</R0><R1>2</R1></GRAPH_COLORS>");
    EXPECT_FLOAT_EQ(few.getColor(0).m_red, 1);
    // R1 is present in the text, but a count of 1 ends the reading after colour 0, so colour 1
    // keeps its default red.
    EXPECT_FLOAT_EQ(few.getColor(1).m_red, 69);  // beyond the stored count
}

} // namespace
