// The breadcrumb's layout and hit tests and the gallery's height, as tables.
#include "TrelliqGeometry.h"

#include <gtest/gtest.h>

namespace {

struct LayoutCase {
    const char* name;
    std::vector<int> widths;
    int clientWidth;
    bool hasLastChevron;
    int hidden;
    int startX;
    int areaRight;
};

} // namespace

TEST(TrelliqGeometryTest, LayoutHidesLeadingSegmentsThatDoNotFit)
{
    // room = width - 18; each shown segment takes width + 12 from the last back
    const LayoutCase cases[] = {
        {"no segments", {}, 200, true, 0, 3, 3},
        {"all fit", {40, 50, 60}, 300, true, 0, 3, 3 + 52 + 62 + 72},
        {"exactly fits", {40, 50}, 18 + 52 + 62, true, 0, 3, 3 + 114},
        {"one pixel short hides the first", {40, 50}, 18 + 52 + 62 - 1, true, 1, 16, 16 + 62},
        {"only the last fits", {100, 100, 30}, 18 + 42 + 50, true, 2, 16, 16 + 42},
        {"narrower than the last: all hidden", {40, 200}, 100, true, 2, 16, 16},
        {"no last chevron: last needs no chevron room", {40, 50}, 18 + 52 + 50, false, 0, 3, 3 + 102},
        {"no last chevron, last too wide: all hidden", {40, 90}, 18 + 89, false, 2, 16, 16},
        {"no last chevron, last alone fits", {40, 90}, 18 + 90 + 51, false, 1, 16, 16 + 90},
        {"zero width", {10}, 0, true, 1, 16, 16},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CBreadcrumbLayout layout = layoutBreadcrumb(c.widths, c.clientWidth, c.hasLastChevron);
        EXPECT_EQ(layout.hiddenCount, c.hidden);
        EXPECT_EQ(layout.startX, c.startX);
        EXPECT_EQ(layout.segmentAreaRight, c.areaRight);
        EXPECT_EQ(layout.hasHidden(), c.hidden > 0);
    }
}

TEST(TrelliqGeometryTest, HitTestFindsSegmentsAndChevrons)
{
    const std::vector<int> widths = {30, 40};
    struct Case {
        int startX;
        int x;
        int item;
        int end;
    };
    const Case cases[] = {
        {3, 2, -1, -1},        // left of the start
        {3, 3, 0, 30},         // first pixel of segment 0
        {3, 33, 0, 30},        // its last pixel (d == width)
        {3, 34, 1, 42},        // the chevron after it
        {3, 45, 1, 42},
        {3, 46, 2, 82},        // segment 1
        {3, 86, 3, 94},        // the chevron after segment 1
        {3, 97, 3, 94},
        {3, 98, -1, -1},       // past the last chevron
        {16, 15, -1, -1},      // start x moved by the front chevron
        {16, 16, 0, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        int end = 123;
        EXPECT_EQ(hitTestBreadcrumb(widths, c.startX, c.x, &end), c.item);
        EXPECT_EQ(end, c.end);
    }
    EXPECT_EQ(hitTestBreadcrumb({}, 3, 10, nullptr), -1);
    EXPECT_EQ(breadcrumbItemEnd(widths, 0), 30);
    EXPECT_EQ(breadcrumbItemEnd(widths, 1), 42);
    EXPECT_EQ(breadcrumbItemEnd(widths, 3), 94);
    EXPECT_EQ(breadcrumbItemEnd(widths, 4), -1);
    EXPECT_EQ(breadcrumbItemEnd(widths, -1), -1);
}

TEST(TrelliqGeometryTest, GalleryHeightFitsTheWorkArea)
{
    struct Case {
        int count;
        int popupY;
        int workBottom;
        int height;
        bool hasScrollBar;
    };
    const Case cases[] = {
        {30, 700, 1000, 280, true},  // 300 above the bottom: room 280
        {5, 700, 1000, 100, false},  // fits
        {14, 700, 1000, 280, true},  // needed 280 == room: scrolls
        {13, 700, 1000, 260, false},
        {30, 705, 1000, 260, true},  // room 275 rounded down to whole rows
        {3, 990, 1000, 60, false},   // no room at all: the rows as they are
        {0, 100, 1000, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count * 10000 + c.popupY);
        const CGalleryPopupSize size = galleryPopupSize(c.count, c.popupY, c.workBottom);
        EXPECT_EQ(size.height, c.height);
        EXPECT_EQ(size.hasScrollBar, c.hasScrollBar);
        EXPECT_EQ(size.width, 260);
    }
}
