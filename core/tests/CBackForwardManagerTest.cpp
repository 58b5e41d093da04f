// Tests of the navigation history and the zoom scale.
#include "CBackForwardManager.h"
#include "CZoomCalculation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Without duplicates enabled, adding the path that is already current makes no new entry, so two
// adds of "/" leave nothing to go back to.
TEST(CBackForwardManager, DuplicatesOfTheCurrentPath)
{
    CBackForwardManager h;
    EXPECT_EQ(h.getCurrentPath(), "");
    h.addOperation("/");
    h.addOperation("/");
    EXPECT_EQ(h.getCurrentPath(), "/");
    EXPECT_FALSE(h.canMoveToBack());  // one entry
    // From here the same path gets an entry of its own. The current path reads "/" either way, so
    // only canMoveToBack() can tell one entry from two.
    h.enableDuplicate(true);
    h.addOperation("/");
    EXPECT_TRUE(h.canMoveToBack());   // two entries
    h.moveToBack();
    EXPECT_FALSE(h.canMoveToBack());
    h.moveToForward();

    // A fresh history, because h now accepts duplicates. Here the second add counts only if
    // "/home" differs from "/HOME".
    CBackForwardManager c;
    c.addOperation("/HOME");
    c.addOperation("/home");  // comparisons are case-sensitive
    EXPECT_TRUE(c.canMoveToBack());
    c.moveToBack();
    EXPECT_EQ(c.getCurrentPath(), "/HOME");
}

TEST(CBackForwardManager, BackAndForward)
{
    CBackForwardManager h;
    h.addOperation("/p1");
    EXPECT_FALSE(h.canMoveToBack());
    h.moveToBack();  // a single entry: nothing happens
    EXPECT_EQ(h.getCurrentPath(), "/p1");
    EXPECT_FALSE(h.canMoveToForward());

    h.addOperation("/p2");
    h.addOperation("/p3");
    h.moveToBack();
    h.moveToBack();
    EXPECT_FALSE(h.canMoveToBack());
    EXPECT_EQ(h.getCurrentPath(), "/p1");
    EXPECT_TRUE(h.canMoveToForward());
    {
        // the forward list holds P3 then P2: forward gives P2, then P3, then nothing more
        CBackForwardManager walk = h;
        walk.moveToForward();
        EXPECT_EQ(walk.getCurrentPath(), "/p2");
        walk.moveToForward();
        EXPECT_EQ(walk.getCurrentPath(), "/p3");
        EXPECT_FALSE(walk.canMoveToForward());
        walk.moveToForward();
        EXPECT_EQ(walk.getCurrentPath(), "/p3");
    }
    h.moveToForward();
    EXPECT_EQ(h.getCurrentPath(), "/p2");

    // Taken while "/p2" is current and "/p3" lies ahead. The changes to h below must not reach it,
    // which the last checks prove.
    CBackForwardManager copy = h;
    h.addOperation("/p2");  // the current path again keeps the forward list
    EXPECT_TRUE(h.canMoveToForward());
    h.addOperation("/new");  // a new path empties it
    EXPECT_FALSE(h.canMoveToForward());
    h.moveToForward();
    EXPECT_EQ(h.getCurrentPath(), "/new");
    // the copy kept both lists
    EXPECT_EQ(copy.getCurrentPath(), "/p2");
    ASSERT_TRUE(copy.canMoveToForward());
    copy.moveToForward();
    EXPECT_EQ(copy.getCurrentPath(), "/p3");
}

TEST(CZoomCalculation, KnownPointsAndClamping)
{
    EXPECT_FLOAT_EQ(_CZoomCalculation::scrollPosToZoom(0), 0.1f);
    EXPECT_FLOAT_EQ(_CZoomCalculation::scrollPosToZoom(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(_CZoomCalculation::scrollPosToZoom(1), 3.0f);
    // The lower half is curved: a straight line from 0.1 to 1.0 would give 0.55 here, while 0.1 +
    // 0.9 * sqrt(2 * 0.25) gives 0.736.
    EXPECT_NEAR(_CZoomCalculation::scrollPosToZoom(0.25f), 0.736, 0.001);
    // Zooms outside 0.1 to 3.0 land on the nearest end of the scroll range.
    EXPECT_EQ(_CZoomCalculation::zoomToScrollPos(0.05f), 0.0f);
    EXPECT_EQ(_CZoomCalculation::zoomToScrollPos(5), 1.0f);
    EXPECT_FLOAT_EQ(_CZoomCalculation::zoomToScrollPos(1), 0.5f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // NaN compares false with everything, so a clamp built from comparisons alone can let it
    // through. It is therefore tested beside the infinities and the finite values far out of
    // range.
    for (float odd : {nan, inf, -inf, -7.0f, 1e30f}) {
        SCOPED_TRACE(odd);
        const float zoom = _CZoomCalculation::scrollPosToZoom(odd);
        const float pos = _CZoomCalculation::zoomToScrollPos(odd);
        EXPECT_FALSE(std::isnan(zoom));
        EXPECT_FALSE(std::isnan(pos));
        EXPECT_GE(zoom, 0.1f);
        EXPECT_LE(zoom, 3.0f);
        EXPECT_GE(pos, 0.0f);
        EXPECT_LE(pos, 1.0f);
    }
}

TEST(CZoomCalculation, InverseWithinTheRange)
{
    // Steps of 0.01 from 0.1 to 3.0; i = 90 is zoom 1.0, the middle of the scroll range. Each zoom
    // is computed from i, so rounding errors don't add up.
    for (int i = 0; i <= 290; ++i) {
        const float zoom = 0.1f + float(i) * 0.01f;
        SCOPED_TRACE(zoom);
        EXPECT_NEAR(_CZoomCalculation::scrollPosToZoom(_CZoomCalculation::zoomToScrollPos(zoom)), zoom, 1e-4);
    }
}

} // namespace
