// The bar cells: their geometry in wide and narrow columns and at fractions
// 0, 1 and above 1, their texts, and what a drawn cell leaves untouched.
#include "CExtItemSize.h"
#include "CMyItem.h"
#include "ViewTestSupport.h"

#include <CKVUtils.h>

#include <QPainter>

namespace {

// Expected texts use English separators, so the locale is fixed for each test. It is a static
// setting shared by the process, and TearDown resets it to keep it from reaching other tests.
class BarCellsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureViewApplication();
        CKVUtils::setNumberLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { CKVUtils::setNumberLocale(std::nullopt); }
};

// Draws the cell into a white image of the cell's size.
QImage drawCell(CXTPReportRecordItem& cell, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // White is the reference for the pixel checks: whatever differs from it was painted by the
    // cell.
    image.fill(Qt::white);
    QPainter painter(&image);
    CXTPReportDrawArgs args;
    args.painter = &painter;
    args.rect = QRect(0, 0, width, height);
    EXPECT_TRUE(cell.Draw(args));
    return image;
}

// Compares exact colours over the full height, so a single tinted pixel is enough to fail.
bool columnIsWhite(const QImage& image, int x)
{
    for (int y = 0; y < image.height(); ++y)
        if (image.pixel(x, y) != qRgb(255, 255, 255))
            return false;
    return true;
}

} // namespace

TEST_F(BarCellsTest, GeometryOfTheSizeBar)
{
    // For "half, inside" the frame starts at 60 + 4 = 64 and ends at 200 - 3 = 197. Two pixels
    // further in, the inner width is 195 - 66 = 129, and half of it, cut to 64, ends the filled
    // part at 130. The outline is measured on the frame instead: half of 133, cut to 66, also
    // gives 130, and at fraction 0 it keeps one pixel. With the percentage outside, its 40 pixels
    // take 157 to 197 and the frame ends 3 before them, at 154.
    struct Case {
        const char* name;
        CRect cell;
        double fraction;
        bool outside;
        CRect frame, filled, outline, percent;
    };
    // value width 60, percent width 40
    const Case cases[] = {
        {"half, inside", {0, 0, 200, 20}, 0.5, false, {64, 3, 197, 17}, {66, 5, 130, 15}, {64, 3, 130, 17},
         {66, 5, 195, 15}},
        {"empty", {0, 0, 200, 20}, 0.0, false, {64, 3, 197, 17}, {66, 5, 66, 15}, {64, 3, 65, 17}, {66, 5, 195, 15}},
        {"full", {0, 0, 200, 20}, 1.0, false, {64, 3, 197, 17}, {66, 5, 195, 15}, {64, 3, 197, 17}, {66, 5, 195, 15}},
        {"above one is full", {0, 0, 200, 20}, 3.7, false, {64, 3, 197, 17}, {66, 5, 195, 15}, {64, 3, 197, 17},
         {66, 5, 195, 15}},
        {"below zero is empty", {0, 0, 200, 20}, -0.4, false, {64, 3, 197, 17}, {66, 5, 66, 15}, {64, 3, 65, 17},
         {66, 5, 195, 15}},
        {"percent outside", {0, 0, 200, 20}, 0.5, true, {64, 3, 154, 17}, {66, 5, 109, 15}, {64, 3, 109, 17},
         {157, 0, 197, 20}},
        // narrow: the bar keeps 10 pixels while the cell allows, the percentage gets what is left
        {"narrow column", {0, 0, 40, 20}, 1.0, true, {24, 3, 34, 17}, {26, 5, 32, 15}, {24, 3, 34, 17},
         {37, 0, 37, 20}},
        {"narrower than the bar", {0, 0, 10, 20}, 1.0, true, {9, 3, 7, 17}, {11, 5, 11, 15}, {9, 3, 10, 17},
         {7, 0, 7, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CExtItemSize::CGeometry g = CExtItemSize::computeGeometry(c.cell, c.fraction, c.outside, 60, 40);
        EXPECT_EQ(g.frame, c.frame);
        EXPECT_EQ(g.filled, c.filled);
        EXPECT_EQ(g.outline, c.outline);
        EXPECT_EQ(g.percent, c.percent);
        EXPECT_GE(g.filled.Width(), 0);
        // In the 10-pixel cell the inner rectangle is inverted, with its left at 11 and its right
        // at 5. The larger edge is therefore the limit, and the filled part has zero width there.
        EXPECT_LE(g.filled.right, std::max(g.inner.left, g.inner.right));
    }
}

TEST_F(BarCellsTest, SizeCellClampsItsFractionAndDrawsInsideItsCell)
{
    CExtItemSize over(5000, 4.2, 0x668946);
    EXPECT_DOUBLE_EQ(over.getFraction(), 1.0);
    CExtItemSize under(5000, -1.0, 0x668946);
    EXPECT_DOUBLE_EQ(under.getFraction(), 0.0);

    const QImage image = drawCell(over, 220, 22);
    // Uses the class's own text widths rather than the fixed 60 and 40, so that the rectangles
    // match what was drawn.
    const CExtItemSize::CGeometry g =
        CExtItemSize::computeGeometry(CRect(0, 0, 220, 22), 1.0, false, CExtItemSize::valueWidth(),
                                      CExtItemSize::percentWidth());
    // the filled bar reaches the end of its inner rectangle and nothing lies right of the frame
    EXPECT_NE(image.pixel(g.inner.right - 1, (g.inner.top + g.inner.bottom) / 2), qRgb(255, 255, 255));
    // The right edge is exclusive, so the first column outside the frame is frame.right itself.
    for (int x = g.frame.right; x < image.width(); ++x)
        EXPECT_TRUE(columnIsWhite(image, x)) << x;

    // the outline style of an empty fraction still draws a one-pixel bar
    CExtItemSize empty(0, 0.0, 0x0000FF);
    empty.setStyle(true, false, false);
    const QImage outline = drawCell(empty, 220, 22);
    const CExtItemSize::CGeometry og =
        CExtItemSize::computeGeometry(CRect(0, 0, 220, 22), 0.0, false, CExtItemSize::valueWidth(),
                                      CExtItemSize::percentWidth());
    EXPECT_FALSE(columnIsWhite(outline, og.outline.left));
    // The neighbouring column must stay blank: a complete frame would cross it with its top and
    // bottom edges.
    EXPECT_TRUE(columnIsWhite(outline, og.outline.left + 1));
}

TEST_F(BarCellsTest, ValueAndPercentTexts)
{
    struct Case {
        std::uint64_t value;
        bool count;
        const char* text;
    };
    // The unit changes at 1000 but the decimal appears only from 1024: 999 stays in bytes, 1000
    // and 1023 both read "1 KB", and 1536 / 1024 gives "1.5 KB". A count is grouped and has no
    // unit.
    const Case cases[] = {
        {999, false, "999 B"},  {1000, false, "1 KB"},      {1023, false, "1 KB"},
        {1024, false, "1.0 KB"}, {1536, false, "1.5 KB"},   {1234567, true, "1,234,567"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(CExtItemSize::formatValue(c.value, c.count), c.text);
    }
    EXPECT_EQ(CExtItemSize::formatPercent(0.256), "25.6%");
    EXPECT_EQ(CExtItemSize::formatPercent(7.0), "100.0%");
}

TEST_F(BarCellsTest, UsedSpaceBarGeometryAndOrder)
{
    // The bar is inset by 5 at the sides and 3 at top and bottom, which leaves 15 to 105. Half of
    // those 90 pixels is 45, hence the right edge at 60.
    const CRect cell(10, 0, 110, 20);
    EXPECT_EQ(CMyItem::barRect(cell, 0.0), CRect(15, 3, 15, 17));
    EXPECT_EQ(CMyItem::barRect(cell, 0.5), CRect(15, 3, 60, 17));
    EXPECT_EQ(CMyItem::barRect(cell, 1.0), CRect(15, 3, 105, 17));
    EXPECT_EQ(CMyItem::barRect(cell, 2.5), CRect(15, 3, 105, 17));
    // A 6-pixel cell would put the right edge at 1, left of the start at 5, so the bar collapses
    // to zero width.
    EXPECT_EQ(CMyItem::barRect(CRect(0, 0, 6, 20), 1.0), CRect(5, 3, 5, 17));

    CMyItem full(1.8, false);
    EXPECT_DOUBLE_EQ(full.getFraction(), 1.0);
    const QImage image = drawCell(full, 120, 22);
    // the used part is coloured up to the full bar's end, the grey frame closes it, nothing beyond
    EXPECT_NE(image.pixel(100, 11), qRgb(255, 255, 255));
    // The full bar of a 120-pixel cell runs from 5 to 115, so column 116 lies past both it and its
    // frame.
    EXPECT_TRUE(columnIsWhite(image, 116));

    CMyItem low(0.2, false), high(0.9, false);
    // Both directions are compared, so a result that ignored the order of the two cells would
    // fail.
    EXPECT_LT(low.Compare(nullptr, &high), 0);
    EXPECT_GT(high.Compare(nullptr, &low), 0);
}
