// The double buffer: image sizes against the window and the minimum size,
// erasers, and what reaches the window.
#include "COffscreenWnd.h"
#include "ViewTestSupport.h"

#include <QPainter>

namespace {

// An eraser that counts its own destruction in an int owned by the test, so ownership can still be
// checked once the painter is gone. The counter is held by reference and must outlive each
// instance.
struct CCountingClear : IOffscreenWnd::IClear {
    explicit CCountingClear(int& deaths) : m_deaths(deaths) {}
    ~CCountingClear() override { ++m_deaths; }
    // A COLORREF keeps red in its low byte, so 0x0000ff fills with red, not blue.
    void clear(CDC* dc, const QSize& size) override { dc->FillSolidRect(CRect(0, 0, size.width(), size.height()), 0x0000ff); }
    int& m_deaths;
};

// Runs one drawing cycle: erase the current image, then present it onto a black target. Pixels
// that present() does not reach stay black, and the tests with no owner or with a target larger
// than the image rely on that.
QImage paintOnce(COffscreenWnd& painter, const QSize& target) {
    QImage out(target, QImage::Format_RGB32);
    out.fill(Qt::black);
    painter.clearBackground();
    QPainter p(&out);
    CDC dc(p);
    painter.present(&dc);
    return out;
}

} // namespace

// The minimum applies to width and height separately. A 100x50 window with the minimum 540x140
// gives 540x140; at 600x100 the width comes from the window and the height from the minimum,
// giving 600x140.
TEST(COffscreenWndTest, ImagesNeverSmallerThanTheMinimumSize) {
    ensureViewApplication();
    QWidget window;
    window.resize(100, 50);
    COffscreenWnd painter(&window);
    painter.setMinSize(QSize(540, 140));
    ASSERT_NE(painter.getCurrentImage(), nullptr);
    EXPECT_EQ(painter.getCurrentImage()->size(), QSize(540, 140));
    window.resize(600, 100);
    // The window is never shown, so Qt holds back its resize event; the images have to be rebuilt
    // by an explicit call.
    painter.createImages();
    EXPECT_EQ(painter.getCurrentImage()->size(), QSize(600, 140));
}

TEST(COffscreenWndTest, ZeroWidthDropsTheImagesAndResizingBackRecreatesThem) {
    ensureViewApplication();
    QWidget window;
    window.resize(200, 80);
    COffscreenWnd painter(&window);
    painter.createImages();
    ASSERT_FALSE(painter.getCurrentImage()->isNull());
    window.resize(0, 80);
    painter.createImages();
    EXPECT_TRUE(painter.getCurrentImage()->isNull());
    // Swapping brings the other buffer to the front. Checking the current one alone would miss a
    // second image left at the old size.
    painter.swapImages();
    EXPECT_TRUE(painter.getCurrentImage()->isNull()); // both images went
    window.resize(300, 90);
    painter.createImages();
    EXPECT_EQ(painter.getCurrentImage()->size(), QSize(300, 90));
    painter.swapImages();
    EXPECT_EQ(painter.getCurrentImage()->size(), QSize(300, 90));
}

TEST(COffscreenWndTest, WithoutOwnerNothingIsCreatedOrDrawn) {
    ensureViewApplication();
    COffscreenWnd painter(nullptr);
    painter.setMinSize(QSize(50, 50));
    painter.setClear(new COffscreenWnd::CClearSolid(0xffffff));
    // The pointer can be dereferenced even without a window; it is the image behind it that is
    // null, despite the 50x50 minimum.
    EXPECT_TRUE(painter.getCurrentImage()->isNull());
    const QImage out = paintOnce(painter, QSize(10, 10));
    EXPECT_EQ(out.pixel(5, 5), qRgb(0, 0, 0));
}

TEST(COffscreenWndTest, EqualGradientColoursPaintLikeASolidEraser) {
    ensureViewApplication();
    QWidget window;
    window.resize(64, 48);
    COffscreenWnd solid(&window);
    solid.setClear(new COffscreenWnd::CClearSolid(makeColorRef(10, 120, 200)));
    COffscreenWnd gradient(&window);
    gradient.setClear(new COffscreenWnd::CClearGradient(makeColorRef(10, 120, 200), makeColorRef(10, 120, 200), true));
    // Window and target have the same size, so the comparison covers the whole image with no black
    // margin, and a rounding error in a single pixel of the gradient would fail it.
    EXPECT_EQ(paintOnce(solid, QSize(64, 48)), paintOnce(gradient, QSize(64, 48)));
}

TEST(COffscreenWndTest, GradientRunsFromTheStartColourToTheEndColour) {
    ensureViewApplication();
    QWidget window;
    window.resize(100, 100);
    for (bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal);
        COffscreenWnd painter(&window);
        painter.setClear(new COffscreenWnd::CClearGradient(makeColorRef(0, 0, 0), makeColorRef(255, 255, 255), horizontal));
        const QImage out = paintOnce(painter, QSize(100, 100));
        // The limits 10 and 245 leave room for rounding at the ends. Both colours are grey, so the
        // red channel speaks for all three.
        EXPECT_LT(qRed(out.pixel(0, 0)), 10);
        const QPoint far = horizontal ? QPoint(99, 0) : QPoint(0, 99);
        EXPECT_GT(qRed(out.pixel(far)), 245);
        const QPoint across = horizontal ? QPoint(0, 99) : QPoint(99, 0);
        EXPECT_EQ(out.pixel(across), out.pixel(0, 0)); // no change across the gradient
    }
}

TEST(COffscreenWndTest, ReplacingTheEraserDeletesTheOldOneAndSettingItAgainKeepsIt) {
    ensureViewApplication();
    int deaths = 0;
    {
        COffscreenWnd painter(nullptr);
        auto* first = new CCountingClear(deaths);
        painter.setClear(first);
        // Passing the pointer already held must not delete it, or the painter would keep a
        // dangling eraser.
        painter.setClear(first);
        EXPECT_EQ(deaths, 0);
        EXPECT_EQ(painter.getClear(), first);
        painter.setClear(new CCountingClear(deaths));
        EXPECT_EQ(deaths, 1);
    }
    EXPECT_EQ(deaths, 2); // the painter deletes its eraser
}

TEST(COffscreenWndTest, PresentCopiesTheWholeImageAndSwaps) {
    ensureViewApplication();
    QWidget window;
    window.resize(30, 20);
    COffscreenWnd painter(&window);
    painter.setClear(new COffscreenWnd::CClearSolid(makeColorRef(255, 0, 0)));
    // Only the address is kept: present() must make the other buffer current, so the pointer has
    // to differ afterwards.
    QImage* before = painter.getCurrentImage();
    const QImage out = paintOnce(painter, QSize(40, 30));
    EXPECT_NE(painter.getCurrentImage(), before);
    // The image is 30x20, so (29,19) is its last pixel, while (30,20) lies only in the 40x30
    // target and keeps the black fill.
    EXPECT_EQ(out.pixel(29, 19), qRgb(255, 0, 0));
    EXPECT_EQ(out.pixel(30, 20), qRgb(0, 0, 0)); // nothing beyond the image
}
