// Tests of the 0-240 HLS conversion: known colours and the round trip.
#include <ColorHLS.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Red is in the lowest byte: rgb(1, 2, 3) is 0x030201.
COLORREF rgb(int r, int g, int b) { return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16); }

TEST(ColorHLS, KnownColours)
{
    struct Case { COLORREF colour; int h, l, s; };
    // Hue runs round a circle of 240, so green is at 80 and blue at 160. Greys have no hue and
    // report 160 with saturation 0. For (255, 128, 128) the luminance is (255 + 128) * 240 / 510,
    // about 180.
    const Case cases[] = {
        {rgb(255, 0, 0), 0, 120, 240},
        {rgb(0, 255, 0), 80, 120, 240},
        {rgb(0, 0, 255), 160, 120, 240},
        {rgb(255, 255, 0), 40, 120, 240},
        {rgb(255, 255, 255), 160, 240, 0},
        {rgb(0, 0, 0), 160, 0, 0},
        {rgb(128, 128, 128), 160, 120, 0},
        {rgb(255, 128, 128), 0, 180, 240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        // 999 is outside the range, so an output that is never written shows up.
        WORD h = 999, l = 999, s = 999;
        ColorRGBToHLS(c.colour | 0xAB000000u, &h, &l, &s);  // the top byte is ignored
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(l, c.l);
        EXPECT_EQ(s, c.s);
    }
    EXPECT_EQ(ColorHLSToRGB(0, 120, 240), rgb(255, 0, 0));
    EXPECT_EQ(ColorHLSToRGB(80, 120, 240), rgb(0, 255, 0));
    EXPECT_EQ(ColorHLSToRGB(160, 120, 240), rgb(0, 0, 255));
    EXPECT_EQ(ColorHLSToRGB(17, 240, 99), rgb(255, 255, 255));  // full luminance is white for any hue
    EXPECT_EQ(ColorHLSToRGB(17, 0, 99), rgb(0, 0, 0));
    EXPECT_EQ(ColorHLSToRGB(500, 999, 999), rgb(255, 255, 255));  // out-of-range values count as 240
}

TEST(ColorHLS, RoundTripStaysWithinRounding)
{
    // The steps 17, 15 and 51 all divide 255, so both ends of each channel are included: 16 * 18 *
    // 6 = 1728 colours.
    for (int r = 0; r < 256; r += 17)
        for (int g = 0; g < 256; g += 15)
            for (int b = 0; b < 256; b += 51) {
                WORD h, l, s;
                ColorRGBToHLS(rgb(r, g, b), &h, &l, &s);
                ASSERT_LE(h, 240);
                ASSERT_LE(l, 240);
                ASSERT_LE(s, 240);
                const COLORREF back = ColorHLSToRGB(h, l, s);
                SCOPED_TRACE(testing::Message() << r << "," << g << "," << b);
                // 241 steps cannot hold 256 levels, so a small deviation is allowed. The cast to
                // int comes before the subtraction, because an unsigned difference would wrap
                // below zero.
                EXPECT_LE(std::abs(int(back & 0xFF) - r), 4);
                EXPECT_LE(std::abs(int((back >> 8) & 0xFF) - g), 4);
                EXPECT_LE(std::abs(int((back >> 16) & 0xFF) - b), 4);
                EXPECT_EQ(back >> 24, 0u);
            }
}

} // namespace
