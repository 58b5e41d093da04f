// The view window: when its bars show, where content lands when scrolled, how
// the mouse and the change poll reach elements, the element list.
#include "CAutoBar.h"
#include "CViewWindow.h"
#include "ViewTestSupport.h"

#include <QScrollBar>
#include <QTest>

#include <vector>

namespace {

// Paints a solid box and records what reaches it.
class CProbeElement : public CViewWindow::CSimpleUIElement {
public:
    CProbeElement(const CRect& rect, COLORREF color) : m_rect(rect), m_color(color) {}
    void paint(CDC* dc) override {
        // The tests read this counter to learn whether a repaint has reached the element.
        ++m_paints;
        dc->FillSolidRect(m_rect, m_color);
    }
    void onLButtonDown(UINT, const QPoint& point) override { m_downs.push_back(point); }
    void onLButtonUp(UINT, const QPoint& point) override { m_ups.push_back(point); }
    // Lets a test raise the change flag from outside, as an element does when its own state
    // changes.
    void markChanged() { setChanged(); }

    CRect m_rect;
    COLORREF m_color;
    int m_paints = 0;
    std::vector<QPoint> m_downs;
    std::vector<QPoint> m_ups;
};

// Holds a top-level window that is shown from the start, so that resize() takes effect at once.
// The content size is set before creation, and the bars are decided against it from the first size
// event on.
struct CWindowFixture {
    explicit CWindowFixture(const QSize& content, const QSize& size = QSize(100, 100)) {
        window.setContentSize(content);
        // a hidden window gets its size events only when shown
        window.create(nullptr, CRect(0, 0, size.width(), size.height()), true);
    }
    void resize(int w, int h) { window.resize(w, h); }
    bool horz() { return window.getHorzBar()->isVisible(); }
    bool vert() { return window.getVertBar()->isVisible(); }
    CViewWindow window;
};

// The thickness is asked from a real bar instead of being fixed, so that the expected sizes follow
// whatever the bar reports.
int barThickness() {
    CViewWindow probe;
    return probe.getHorzBar()->getThickness();
}

} // namespace

TEST(CViewWindowTest, ScrollBarDecisionTable) {
    ensureViewApplication();
    const int t = barThickness();
    // The table uses sizes one pixel short of the thickness, which need a bar of real width to
    // differ from the other cases.
    ASSERT_GT(t, 2);
    struct Case {
        const char* what;
        QSize content;
        QSize window;
        bool horz;
        bool vert;
    };
    // Worked with a thickness of 16: a 300x156 window is narrower than 540, and its horizontal bar
    // leaves 140 of height, just enough. At 300x155 only 139 is left, so the vertical bar shows
    // too. The other way round, 555x100 needs the vertical bar, which leaves a width of 539 and so
    // brings in the horizontal one.
    const Case cases[] = {
        {"no content never shows a bar", {0, 0}, {10, 10}, false, false},
        {"content of width 0 shows no bar", {0, 500}, {100, 100}, false, false},
        {"everything fits", {540, 140}, {600, 300}, false, false},
        {"exact fit", {540, 140}, {540, 140}, false, false},
        {"narrow but tall enough: horizontal only", {540, 140}, {300, 140 + t}, true, false},
        {"narrow, and the horizontal bar leaves too little height: both", {540, 140}, {300, 140 + t - 1}, true, true},
        {"wide but short: vertical only", {540, 140}, {540 + t, 100}, false, true},
        // the horizontal bar decides first; the window decides again once the vertical bar showed
        {"wide but short, and the vertical bar leaves too little width: both", {540, 140}, {540 + t - 1, 100}, true, true},
        {"both too small", {540, 140}, {200, 80}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // from a size that needs no bar, one resize to the case's size
        CWindowFixture f(c.content, QSize(1000, 1000));
        // Starting without bars makes each result come from the one resize that follows, not from
        // bars left over from an earlier size.
        ASSERT_FALSE(f.horz() || f.vert());
        f.resize(c.window.width(), c.window.height());
        EXPECT_EQ(f.horz(), c.horz);
        EXPECT_EQ(f.vert(), c.vert);
    }
}

TEST(CViewWindowTest, BarsShareTheCornerWhenBothShow) {
    ensureViewApplication();
    const int t = barThickness();
    CWindowFixture f(QSize(540, 140));
    f.resize(300, 100);
    ASSERT_TRUE(f.horz() && f.vert());
    EXPECT_EQ(f.window.getHorzBar() ? static_cast<CAutoBar*>(f.window.getHorzBar())->getScrollBar()->geometry() : QRect(),
              QRect(0, 100 - t, 300 - t, t));
    // Each bar ends one thickness short of the corner, so neither covers the other, and the client
    // area for painting loses the same strip on both sides.
    EXPECT_EQ(static_cast<CAutoBar*>(f.window.getVertBar())->getScrollBar()->geometry(), QRect(300 - t, 0, t, 100 - t));
    EXPECT_EQ(f.window.getPaintClientRect(), CRect(0, 0, 300 - t, 100 - t));
}

TEST(CViewWindowTest, AtTheHorizontalMaximumTheContentsRightEdgeMeetsTheClientsRightEdge) {
    ensureViewApplication();
    CWindowFixture f(QSize(540, 140));
    // This probe paints the last ten content columns red (0x0000ff as a COLORREF), the next one
    // the first ten green. The two colours show which end of the content is in view.
    auto* edge = f.window.getUIElements()->addElement(std::make_unique<CProbeElement>(CRect(530, 0, 540, 140), 0x0000ff));
    f.window.getUIElements()->addElement(std::make_unique<CProbeElement>(CRect(0, 0, 10, 140), 0x00ff00));
    f.resize(300, 200);
    ASSERT_TRUE(f.horz());
    ASSERT_FALSE(f.vert());
    f.window.getHorzBar()->setPos(f.window.getHorzBar()->getRangeMax());
    // The content is 540 wide and the client 300, so the furthest offset is 540 - 300 = 240.
    EXPECT_EQ(f.window.getScrollOffset(), QPoint(240, 0));
    const QImage image = renderWidget(f.window);
    EXPECT_GT(edge->m_paints, 0);
    EXPECT_EQ(image.pixel(299, 50), qRgb(255, 0, 0)); // the content's last column
    // With the offset 240, content columns 530 to 539 land on window columns 290 to 299. Column
    // 289 is therefore the first one outside the red box.
    EXPECT_EQ(image.pixel(290, 50), qRgb(255, 0, 0));
    EXPECT_NE(image.pixel(289, 50), qRgb(255, 0, 0));
    EXPECT_NE(image.pixel(5, 50), qRgb(0, 255, 0)); // scrolled out of view
    // A relative position is a share of the scrollable distance: half of 240 is 120.
    f.window.getHorzBar()->setRelativePos(0.5f);
    EXPECT_EQ(f.window.getScrollOffset(), QPoint(120, 0));
}

TEST(CViewWindowTest, ClicksAtAScrolledPositionReachElementsInContentCoordinates) {
    ensureViewApplication();
    CWindowFixture f(QSize(540, 140));
    // The probe covers the whole content, so the click hits it whatever the offset turns out to
    // be.
    auto* probe = f.window.getUIElements()->addElement(std::make_unique<CProbeElement>(CRect(0, 0, 540, 140), 0));
    f.resize(200, 80);
    f.window.getHorzBar()->setPos(2000);
    f.window.getVertBar()->setPos(1000);
    // The offset is read back instead of being assumed. It only has to be above zero on both axes,
    // as otherwise window and content coordinates could be mixed up unnoticed.
    const QPoint offset = f.window.getScrollOffset();
    ASSERT_GT(offset.x(), 0);
    ASSERT_GT(offset.y(), 0);
    // The event carries window coordinates; the window has to add the scroll offset before it
    // passes the point on to the element.
    QTest::mousePress(&f.window, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
    QTest::mouseRelease(&f.window, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
    ASSERT_EQ(probe->m_downs.size(), 1u);
    EXPECT_EQ(probe->m_downs[0], QPoint(10, 20) + offset);
    ASSERT_EQ(probe->m_ups.size(), 1u);
    EXPECT_EQ(probe->m_ups[0], QPoint(10, 20) + offset);
    QTest::mousePress(&f.window, Qt::RightButton, Qt::NoModifier, QPoint(10, 20));
    EXPECT_EQ(probe->m_downs.size(), 1u); // only the left button is routed
}

TEST(CViewWindowTest, WheelAndBarClicksMoveTheContent) {
    ensureViewApplication();
    CWindowFixture f(QSize(540, 140));
    f.resize(200, 80);
    QWheelEvent plain(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&f.window, &plain);
    // Without a modifier the wheel drives the horizontal bar, and a negative delta moves it left,
    // so from 0 it has to stay at 0.
    EXPECT_EQ(f.window.getHorzBar()->getPos(), 0); // a backward turn at the left edge
    QWheelEvent forward(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
    QApplication::sendEvent(&f.window, &forward);
    // One notch forward (a delta of 120) moves the bar by 30 to the right.
    EXPECT_EQ(f.window.getHorzBar()->getPos(), 30);
    EXPECT_EQ(f.window.getVertBar()->getPos(), 0);
    // With Ctrl held the wheel drives the vertical bar, and here the direction is the opposite:
    // the backward notch moves the content on by 30.
    QWheelEvent ctrl(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ControlModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(&f.window, &ctrl);
    EXPECT_EQ(f.window.getVertBar()->getPos(), 30);
    EXPECT_EQ(f.window.getHorzBar()->getPos(), 30);
    static_cast<CAutoBar*>(f.window.getVertBar())->getScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // The page step is 100, added to the 30 left by the wheel.
    EXPECT_EQ(f.window.getVertBar()->getPos(), 130);
    static_cast<CAutoBar*>(f.window.getHorzBar())->getScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    // The single step is 20, taken from the horizontal position 30.
    EXPECT_EQ(f.window.getHorzBar()->getPos(), 10);
    EXPECT_EQ(f.window.getVertBar()->getPos(), 130); // one bar's message is not the other's
}

TEST(CViewWindowTest, ElementListFindsTheFirstOfANameAndOwnsItsElements) {
    ensureViewApplication();
    CViewWindow window;
    CViewWindow::IUIElements* list = window.getUIElements();
    auto* first = list->addElement(std::make_unique<CProbeElement>(CRect(), 0), "twin");
    list->addElement(std::make_unique<CProbeElement>(CRect(), 0), "twin");
    auto* unnamed = list->addElement(std::make_unique<CProbeElement>(CRect(), 0));
    list->addElement(std::make_unique<CProbeElement>(CRect(), 0));
    EXPECT_EQ(list->find("twin"), first);
    EXPECT_EQ(list->find(""), unnamed);
    // Names are compared with regard to case.
    EXPECT_EQ(list->find("Twin"), nullptr);
    EXPECT_EQ(list->getCount(), 4u);
    // Four elements have the indexes 0 to 3; an index past the end gives null.
    EXPECT_EQ(list->getAt(4), nullptr);
    // This element lives on the stack and was never added. remove() has to ignore it: deleting it
    // would free memory the list does not own.
    CProbeElement stranger(CRect(), 0);
    list->remove(&stranger);
    EXPECT_EQ(list->getCount(), 4u);
    // The list owns the element, so the pointer is not to be used after this call. The check below
    // only asks that the second element of that name is now found.
    list->remove(first);
    EXPECT_EQ(list->getCount(), 3u);
    EXPECT_NE(list->find("twin"), nullptr);
    list->removeAll();
    EXPECT_EQ(list->getCount(), 0u);
}

TEST(CViewWindowTest, AChangedElementOrANewOneIsDrawnAfterTheNextPoll) {
    ensureViewApplication();
    CWindowFixture f(QSize(540, 140));
    f.resize(600, 200);
    f.window.show();
    auto* probe = f.window.getUIElements()->addElement(std::make_unique<CProbeElement>(CRect(0, 0, 20, 20), 0));
    renderWidget(f.window); // the first paint
    // Paints are counted from here, so that those caused by showing the window do not pass for the
    // result of a poll.
    const int before = probe->m_paints;
    auto* late = f.window.getUIElements()->addElement(std::make_unique<CProbeElement>(CRect(30, 0, 50, 20), 0));
    // The poll is called directly, but the paint it asks for arrives through the event loop, which
    // is why a wait follows.
    f.window.pollChanges();
    ASSERT_TRUE(QTest::qWaitFor([&] { return late->m_paints > 0; }));
    // An added element leads to a repaint of those already in the list too.
    EXPECT_GT(probe->m_paints, before);
    // A new starting count: the paint caused by the added element must not satisfy the wait for
    // the changed one.
    const int afterAdd = probe->m_paints;
    probe->markChanged();
    f.window.pollChanges();
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe->m_paints > afterAdd; }));
    EXPECT_FALSE(probe->isChanged(false)); // painting cleared it
}

TEST(CViewWindowTest, ThePageBackgroundIsAVerticalGradientOfTheGivenColours) {
    ensureViewApplication();
    // Content and window are both 100x100, so no bar shows and the gradient runs over all 100
    // rows.
    CWindowFixture f(QSize(100, 100));
    f.resize(100, 100);
    f.window.setBackgroundColors(makeColorRef(255, 255, 255), makeColorRef(0, 0, 0));
    const QImage image = renderWidget(f.window);
    EXPECT_GT(qRed(image.pixel(50, 0)), 245);
    EXPECT_LT(qRed(image.pixel(50, 99)), 10);
    // The colours change only from top to bottom, so both ends of a row must match.
    EXPECT_EQ(image.pixel(0, 50), image.pixel(99, 50));
}
