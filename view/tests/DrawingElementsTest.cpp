// The drawing elements: measured text rectangles and relative placement,
// links, the usage bar's fill, the pie's parts, the drive icon.
#include "CAlignTextToRight.h"
#include "CBoxElement.h"
#include "CExtTextElement.h"
#include "CHorizontalBar.h"
#include "CIconElementForDrive.h"
#include "CLinkElement.h"
#include "CPieElement.h"
#include "ViewTestSupport.h"

#include <QPainter>

#include <cmath>
#include <limits>

// The first constructor argument picks the edge the text is anchored to: false keeps the left edge
// at 20, true keeps the right edge at 200. The other sides follow from the measured size, so the
// expectations are built from measure() and hold with whatever font is installed.
TEST(DrawingElementsTest, TextRectanglesFollowTheMeasuredText) {
    ensureViewApplication();
    CTextElement left(false, "Size:", CRect(20, 45, 200, 200), false, false);
    CTextElement right(true, "65.8 GB", CRect(20, 45, 200, 200), false, false);
    const QSize extent = left.measure("Size:");
    ASSERT_GT(extent.width(), 0);
    EXPECT_EQ(left.getTextRect(nullptr), CRect(20, 45, 20 + extent.width(), 45 + extent.height()));
    const QSize rightExtent = right.measure("65.8 GB");
    EXPECT_EQ(right.getTextRect(nullptr), CRect(200 - rightExtent.width(), 45, 200, 45 + rightExtent.height()));
    CTextElement empty(true, "", CRect(20, 45, 200, 200), false, false);
    // Empty text has no extent to shrink to, so the whole layout rectangle comes back instead of
    // an empty one.
    EXPECT_EQ(empty.getTextRect(nullptr), CRect(20, 45, 200, 200));
    CTextElement bold(false, "Size:", CRect(20, 45, 200, 200), false, true);
    // Not strictly greater, because a font may have a bold face that is no wider than its regular
    // one.
    EXPECT_GE(bold.measure("Size:").width(), extent.width());
}

// The widest label and the gap of 20 give the left edge of the value column, and the widest value
// gives its width. If the long label ended at 140 and the wider value measured 60, both values
// would span 160 to 220. Top and bottom of each value stay as they were.
TEST(DrawingElementsTest, AlignTextToRightPutsColumnsOnACommonRightEdge) {
    ensureViewApplication();
    CTextElement shortLabel(false, "Free:", CRect(20, 70, 200, 200), false, false);
    CTextElement longLabel(false, "A much longer label:", CRect(20, 45, 200, 200), false, false);
    CTextElement value1(true, "1.5 GB", CRect(20, 45, 200, 200), false, false);
    CTextElement value2(true, "417.2 GB", CRect(20, 70, 200, 270), false, false);
    CAlignTextToRight align({&value1, &value2}, {&shortLabel, &longLabel}, 20);
    // Painting is what moves the values, so their rectangles may be read only after this call. No
    // device is needed for it.
    align.paint(nullptr);
    const LONG column = longLabel.getTextRect(nullptr).right + 20;
    const LONG width = std::max(value1.measure("1.5 GB").width(), value2.measure("417.2 GB").width());
    EXPECT_EQ(value1.getRect(), CRect(column, 45, column + width, 200));
    EXPECT_EQ(value2.getRect(), CRect(column, 70, column + width, 270));
    EXPECT_EQ(value1.getTextRect(nullptr).right, value2.getTextRect(nullptr).right);
    EXPECT_EQ(value2.getTextRect(nullptr).left, column);
}

TEST(DrawingElementsTest, RelativeTextsTakeTheFirstReferencesRowAndTheWidestColumn) {
    ensureViewApplication();
    CTextElement a(false, "narrow", CRect(170, 40, 500, 100), false, false);
    CTextElement b(false, "a good deal wider", CRect(170, 65, 500, 100), false, false);
    CTextElement c(false, "mid width", CRect(170, 90, 500, 100), false, false);
    // The first reference, c, gives the row (top 90), while the left edge comes from the widest of
    // the three, b, plus the offset of 5. The order of the references therefore matters for the
    // row but not for the column.
    CExtTextElement2 perc(&c, &a, &b, "(70.3%)", QPoint(5, 0), false);
    const CRect r = perc.getTextRect(nullptr);
    EXPECT_EQ(r.left, b.getTextRect(nullptr).right + 5);
    EXPECT_EQ(r.top, 90);
    EXPECT_EQ(r.Width(), perc.measure("(70.3%)").width());
    CExtTextElement fixed(&a, &b, &c, "x", QPoint(5, 3), false);
    const CRect f = fixed.getTextRect(nullptr);
    EXPECT_EQ(f.left, b.getTextRect(nullptr).right + 5);
    EXPECT_EQ(f.top, 43);
    // The width is that of a fixed sample text and not of "x", so a changing value does not alter
    // the rectangle's width. The top is a's 40 plus the offset of 3.
    EXPECT_EQ(f.Width(), fixed.measure("9999.9 MM").width());
    // Placed against another relative element, so positions chain: perc's top of 90 minus 25 gives
    // 65. Here the left edges line up, unlike above, where the text starts after its references.
    CExtTextElement3 heading(&perc, "Folder Summary", QPoint(0, -25), false);
    EXPECT_EQ(heading.getTextRect(nullptr).left, r.left);
    EXPECT_EQ(heading.getTextRect(nullptr).top, 65);
}

TEST(DrawingElementsTest, LinkClicksCursorAndDisabling) {
    ensureViewApplication();
    CLinkElement link("Cleanup", CRect(160, 20, 270, 65));
    int clicks = 0;
    link.connectClick([&] { ++clicks; });
    // Hits are tested against the measured text, so both points are derived from it: one just
    // inside, one two pixels past its right edge.
    const CRect text = link.getTextRect(nullptr);
    const QPoint inside(text.left + 2, text.top + 2);
    const QPoint beside(text.right + 2, text.top + 2);
    EXPECT_EQ(link.getCursor(nullptr, 1, 0, inside), Qt::PointingHandCursor);
    EXPECT_EQ(link.getCursor(nullptr, 1, 0, beside), std::nullopt);
    link.onLButtonDown(0, beside);
    EXPECT_EQ(clicks, 0);
    link.onLButtonDown(0, inside);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(link.getTextColor(), makeColorRef(0, 0, 255));
    EXPECT_FALSE(link.isChanged(false));

    // Disabling takes away the link colour, the hand cursor and the click together. The handler
    // stays connected, but the count remains at 1.
    link.setDisabled(true);
    EXPECT_TRUE(link.isChanged(true));
    EXPECT_NE(link.getTextColor(), makeColorRef(0, 0, 255));
    EXPECT_EQ(link.getCursor(nullptr, 1, 0, inside), std::nullopt);
    link.onLButtonDown(0, inside);
    EXPECT_EQ(clicks, 1);
    link.setDisabled(true);
    EXPECT_FALSE(link.isChanged(true)); // no flip, no change
    link.setDisabled(false);
    EXPECT_TRUE(link.isChanged(true));
    EXPECT_EQ(link.getTextColor(), makeColorRef(0, 0, 255));
}

TEST(DrawingElementsTest, UsageBarFillTable) {
    // The fill starts two pixels inside the rectangle, and its right edge is left + width *
    // fraction, but at least left + 1. For 0.5 that is 80 + 75 = 155; for 0.001 it is 80.15,
    // raised to 81. A right edge of 81 lies before the fill's left edge of 82, so nothing is
    // filled.
    ensureViewApplication();
    struct Case {
        float fraction;
        LONG right;
        float stored;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // rectangle (80, 95, 230, 108): 150 wide
    const Case cases[] = {{0.0f, 81, 0.0f}, {-0.5f, 81, 0.0f}, {nan, 81, 0.0f}, {0.5f, 155, 0.5f},
                          {1.0f, 230, 1.0f}, {7.0f, 230, 1.0f}, {0.001f, 81, 0.001f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fraction);
        // Starting at 0.3 makes sure that a stored 0 comes from setFraction, which limits values
        // to 0..1 and takes NaN as 0.
        CHorizontalBarEx bar(0.3f, CRect(80, 95, 230, 108), makeColorRef(70, 137, 102));
        bar.setFraction(c.fraction);
        EXPECT_FLOAT_EQ(bar.getFraction(), c.stored);
        EXPECT_EQ(bar.getFillRect(), CRect(82, 97, c.right, 106));
    }
}

TEST(DrawingElementsTest, UsageBarAtZeroShowsOnlyTheOutlineAndTheLightInterior) {
    ensureViewApplication();
    QImage image(100, 30, QImage::Format_RGB32);
    for (float fraction : {0.0f, 1.0f}) {
        SCOPED_TRACE(fraction);
        image.fill(Qt::white);
        CHorizontalBarEx bar(fraction, CRect(10, 5, 90, 25), makeColorRef(70, 137, 102));
        {
            // The inner block ends the painter before the pixels are read.
            QPainter painter(&image);
            CDC dc(painter);
            bar.paint(&dc);
        }
        EXPECT_EQ(image.pixel(10, 15), qRgb(70, 137, 102)); // outline, left
        EXPECT_EQ(image.pixel(90, 15), qRgb(255, 255, 255)); // the exclusive right edge
        if (fraction == 0.0f) {
            EXPECT_EQ(image.pixel(89, 15), qRgb(70, 137, 102)); // outline, right
        } else {
            EXPECT_NE(image.pixel(89, 15), qRgb(70, 137, 102)); // the fill reaches over the outline's right edge
        }
        // A point well inside the bar, away from the outline. The limits of 230 and 200 leave room
        // for shading while still telling the light interior from the fill.
        const QRgb inner = image.pixel(50, 20);
        if (fraction == 0.0f)
            EXPECT_GT(qGreen(inner), 230); // only the light interior
        else
            EXPECT_LT(qGreen(inner), 200); // the fill
    }
}

// Each sweep is 360 * value / sum, with negative, NaN and infinite values counted as 0. For 10, 35
// and 55 the sum is 100, which gives 36, 126 and 198 degrees. When nothing is left to share out,
// the third part takes the full circle.
TEST(DrawingElementsTest, PieSharesStayWithinTheCircle) {
    ensureViewApplication();
    struct Case {
        double v1, v2, v3;
        double sweep1, sweep2, sweep3;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {0, 0, 0, 0, 0, 360},      // one disc in the third colour
        {1, 0, 0, 360, 0, 0},      // one disc in the first colour
        {0.25, 0.25, 0.5, 90, 90, 180},
        {10, 35, 55, 36, 126, 198},
        {-5, 1, 1, 0, 180, 180},   // a negative value counts as nothing
        {nan, 1, 0, 0, 360, 0},
        {inf, 1, 1, 0, 180, 180}, // an infinite value is no share either
        {1e300, 1e300, 1e300, 120, 120, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v1 << " " << c.v2 << " " << c.v3);
        CPieElement pie;
        pie.setValues(c.v1, c.v2, c.v3);
        EXPECT_NEAR(pie.getSweepDegrees(0), c.sweep1, 1e-9);
        EXPECT_NEAR(pie.getSweepDegrees(1), c.sweep2, 1e-9);
        EXPECT_NEAR(pie.getSweepDegrees(2), c.sweep3, 1e-9);
        EXPECT_DOUBLE_EQ(pie.getStartDegrees(0), 10.0);
        // The parts start at 10 degrees and must close the circle at 10 + 360 = 370, so there is
        // neither a gap nor an overlap. The tolerance absorbs rounding in the divisions.
        EXPECT_NEAR(pie.getStartDegrees(2) + pie.getSweepDegrees(2), 370.0, 1e-9);
    }
}

TEST(DrawingElementsTest, PieDrawsTheDiscInTheColourOfItsOnlyPart) {
    ensureViewApplication();
    const CPieElement::CColor red(255, 200, 0, 0), green(255, 0, 200, 0), blue(255, 0, 0, 200);
    for (int only = 0; only < 3; ++only) {
        SCOPED_TRACE(only);
        CPieElement pie;
        pie.setColors(red, green, blue);
        pie.setValues(only == 0 ? 1 : 0, only == 1 ? 1 : 0, 0); // (0, 0, 0) gives the third
        QImage image(140, 130, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            CDC dc(painter);
            pie.paint(&dc);
        }
        // The centre and one point in each quadrant, so a part that covers only some of the disc
        // would be noticed.
        for (const QPoint p : {QPoint(70, 65), QPoint(40, 40), QPoint(100, 90), QPoint(100, 40), QPoint(40, 90)}) {
            const QRgb pixel = image.pixel(p);
            const int channel[3] = {qRed(pixel), qGreen(pixel), qBlue(pixel)};
            for (int i = 0; i < 3; ++i) {
                if (i != only) {
                    // Only the strongest channel is compared, so shading of the disc does not
                    // matter. The index works because the colours were set in the order red,
                    // green, blue.
                    EXPECT_LT(channel[i], channel[only]) << p.x() << "," << p.y();
                }
            }
        }
        EXPECT_EQ(image.pixel(2, 2), qRgb(255, 255, 255)); // outside the pie and its shadow
    }
}

TEST(DrawingElementsTest, BoxIsOutlinedInADarkerShade) {
    ensureViewApplication();
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    // With its corner at 10 and a size of 13, the box covers pixels 10 to 22 in both directions;
    // 23 is already background.
    CBoxElement box(QPoint(10, 10), makeColorRef(182, 74, 38), 13, 13);
    {
        QPainter painter(&image);
        CDC dc(painter);
        box.paint(&dc);
    }
    EXPECT_EQ(image.pixel(16, 16), qRgb(182, 74, 38));
    const QRgb edge = image.pixel(10, 16);
    EXPECT_LT(qRed(edge), 182);
    EXPECT_EQ(image.pixel(22, 22), edge); // the last pixel inside the exclusive edge
    EXPECT_EQ(image.pixel(23, 16), qRgb(255, 255, 255));
}

TEST(DrawingElementsTest, DriveIconOfARealVolumeAndOfNothing) {
    ensureViewApplication();
    // Without a path given, the element starts at the root volume and has its icon at once. An
    // empty path clears the icon, and setting a real one again brings it back.
    CIconElementForDrive icon(QPoint(20, 20));
    EXPECT_EQ(icon.getPath(), "/");
    EXPECT_FALSE(icon.getIcon().isNull());
    icon.setPath("");
    EXPECT_TRUE(icon.getIcon().isNull());
    icon.setPath("/");
    EXPECT_FALSE(icon.getIcon().isNull());
}
