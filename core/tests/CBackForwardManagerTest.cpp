// Tests of the navigation history and the zoom scale.
#include "CBackForwardManager.h"
#include "CZoomCalculation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(CBackForwardManager, DuplicatesOfTheCurrentPath)
{
    CBackForwardManager h;
    EXPECT_EQ(h.getCurrentPath(), "");
    h.addOperation("/");
    h.addOperation("/");
    EXPECT_EQ(h.backList().size(), 1u);
    h.enableDuplicate(true);
    h.addOperation("/");
    EXPECT_EQ(h.backList().size(), 2u);
    h.enableDuplicate(false);
    h.addOperation("/HOME");  // comparisons are case-sensitive
    h.addOperation("/home");
    EXPECT_EQ(h.backList().size(), 4u);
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
    ASSERT_EQ(h.forwardList().size(), 2u);
    EXPECT_EQ(h.forwardList()[0], "/p3");
    EXPECT_EQ(h.forwardList()[1], "/p2");
    EXPECT_TRUE(h.canMoveToForward());
    h.moveToForward();
    EXPECT_EQ(h.getCurrentPath(), "/p2");

    CBackForwardManager copy = h;
    h.addOperation("/p2");  // the current path again keeps the forward list
    EXPECT_EQ(h.forwardList().size(), 1u);
    h.addOperation("/new");  // a new path empties it
    EXPECT_FALSE(h.canMoveToForward());
    EXPECT_EQ(copy.forwardList().size(), 1u);
    EXPECT_EQ(copy.getCurrentPath(), "/p2");
    h.moveToForward();
    EXPECT_EQ(h.getCurrentPath(), "/new");
}

TEST(CZoomCalculation, KnownPointsAndClamping)
{
    EXPECT_FLOAT_EQ(_CZoomCalculation::scrollPosToZoom(0), 0.1f);
    EXPECT_FLOAT_EQ(_CZoomCalculation::scrollPosToZoom(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(_CZoomCalculation::scrollPosToZoom(1), 3.0f);
    EXPECT_NEAR(_CZoomCalculation::scrollPosToZoom(0.25f), 0.736, 0.001);
    EXPECT_EQ(_CZoomCalculation::zoomToScrollPos(0.05f), 0.0f);
    EXPECT_EQ(_CZoomCalculation::zoomToScrollPos(5), 1.0f);
    EXPECT_FLOAT_EQ(_CZoomCalculation::zoomToScrollPos(1), 0.5f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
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
    for (int i = 0; i <= 290; ++i) {
        const float zoom = 0.1f + float(i) * 0.01f;
        SCOPED_TRACE(zoom);
        EXPECT_NEAR(_CZoomCalculation::scrollPosToZoom(_CZoomCalculation::zoomToScrollPos(zoom)), zoom, 1e-4);
    }
}

} // namespace
