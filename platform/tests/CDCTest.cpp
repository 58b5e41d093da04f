// The device context over QPainter: GDI's exclusive rectangle edges, inverted
// rectangles, the window origin, gradients.
#include <gdi/CDC.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// 20 x 20 makes 400 white pixels, the base of the counts below. The format has no alpha channel,
// so pixel() can be compared with qRgb() directly.
QImage blank() {
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Only exact matches count, so a blended edge pixel belongs to no colour and lowers the sum.
int countColour(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

} // namespace

TEST(CDCTest, RectangleKeepsTheExclusiveRightAndBottomEdges) {
    QImage image = blank();
    {
        // The inner block ends the painter before the image is read.
        QPainter painter(&image);
        CDC dc(painter);
        dc.SetPen(makeColorRef(255, 0, 0));
        dc.SetBrush(makeColorRef(0, 0, 255));
        dc.Rectangle(2, 3, 7, 9); // covers x 2..6, y 3..8
    }
    EXPECT_EQ(image.pixel(2, 3), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(6, 8), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(7, 5), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(4, 9), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(4, 5), qRgb(0, 0, 255));
    // 5 columns and 6 rows: border and inside together fill the rectangle, with nothing outside
    // it.
    EXPECT_EQ(countColour(image, qRgb(255, 0, 0)) + countColour(image, qRgb(0, 0, 255)), 5 * 6);
}

TEST(CDCTest, InvertedAndEmptyRectanglesDrawNothing) {
    struct Case {
        CRect r;
    };
    // In turn: left beyond right (7 > 2), top beyond bottom (9 > 3), no width, no height.
    const Case cases[] = {{{7, 3, 2, 9}}, {{2, 9, 7, 3}}, {{5, 5, 5, 9}}, {{5, 5, 9, 5}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r.left);
        QImage image = blank();
        {
            QPainter painter(&image);
            CDC dc(painter);
            // Black pen, brush and fill make a stray pixel stand out from the white.
            dc.SetPen(0);
            dc.SetBrush(0);
            dc.Rectangle(c.r);
            dc.FillSolidRect(c.r, 0);
            GradientFill(dc, c.r, 0, 0x00ff00, true);
        }
        EXPECT_EQ(countColour(image, qRgb(255, 255, 255)), 400);
    }
}

TEST(CDCTest, WindowOriginShiftsWhatIsDrawn) {
    QImage image = blank();
    {
        QPainter painter(&image);
        CDC dc(painter);
        // The origin is subtracted: the point (5, 2) lands on pixel (0, 0).
        dc.SetWindowOrg(5, 2);
        dc.FillSolidRect(CRect(5, 2, 6, 3), 0);
        // The new origin replaces the old one: 0 - (-3) puts the point at x = 3. If origins added
        // up, it would fall outside the image.
        dc.SetWindowOrg(-3, 0);
        dc.FillSolidRect(CRect(0, 0, 1, 1), makeColorRef(0, 255, 0));
        EXPECT_EQ(dc.GetWindowOrg(), QPoint(-3, 0));
    }
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(3, 0), qRgb(0, 255, 0));
    EXPECT_EQ(countColour(image, qRgb(255, 255, 255)), 398);
}

TEST(CDCTest, GradientFillRunsAlongItsDirection) {
    QImage image = blank();
    {
        QPainter painter(&image);
        CDC dc(painter);
        // With false the colour changes from top to bottom, so a row has one colour throughout.
        GradientFill(dc, CRect(0, 0, 20, 10), makeColorRef(0, 0, 0), makeColorRef(255, 255, 255), false);
        GradientFill(dc, CRect(0, 10, 20, 20), makeColorRef(7, 7, 7), makeColorRef(7, 7, 7), true);
    }
    EXPECT_LT(qRed(image.pixel(10, 0)), qRed(image.pixel(10, 9)));
    EXPECT_EQ(image.pixel(0, 5), image.pixel(19, 5));
    // Equal end colours must give that exact colour over all 20 x 10 pixels, without rounding
    // drift.
    EXPECT_EQ(countColour(image, qRgb(7, 7, 7)), 200);
    // A COLORREF holds red in its lowest byte; three different values would reveal swapped
    // channels.
    EXPECT_EQ(colorRefToQColor(makeColorRef(1, 2, 3)), QColor(1, 2, 3));
}
