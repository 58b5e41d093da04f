// The automatic scroll bar on its own: the scroll codes, the wheel rules, the
// layout beside its partner.
#include "CAutoBar.h"
#include "ViewTestSupport.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

namespace {

// A bar with its control made and shown, and a log of its callbacks: P for a position change, T
// for a thumb position, E for the end of a scroll. The member order matters: the bar is built from
// owner and events, and being declared after them it is destroyed first, while both still exist.
struct CBarFixture {
    explicit CBarFixture(bool horizontal) : bar(events, &owner, horizontal) {
        owner.resize(300, 200);
        // The control exists only after this event; without it setPos would be ignored and the bar
        // could not be shown.
        events.fireInit();
        bar.connectPosChanged([this](IAutoBar&) { calls += "P"; });
        bar.connectThumbPosition([this](IAutoBar&) { calls += "T"; });
        bar.connectEndScroll([this](IAutoBar&) { calls += "E"; });
        // Needed by the wheel tests, since a hidden bar ignores the wheel.
        bar.setVisible(true);
    }
    QWidget owner;
    CControlEventManager events;
    CAutoBar bar;
    std::string calls;
};

} // namespace

TEST(CAutoBarTest, CreatedByTheOwnersCreationEventWithTheFixedRange) {
    ensureViewApplication();
    QWidget owner;
    CControlEventManager events;
    CAutoBar bar(events, &owner, true);
    EXPECT_EQ(bar.getScrollBar(), nullptr);
    EXPECT_EQ(bar.getPos(), 0);
    bar.setPos(10); // no control: nothing
    events.fireInit();
    ASSERT_NE(bar.getScrollBar(), nullptr);
    EXPECT_EQ(bar.getScrollBar()->parentWidget(), &owner);
    // The tables in the later tests count on these values: from 500, a line step leads to 480 or
    // 520 and a page step to 400 or 600.
    EXPECT_EQ(bar.getRangeMax(), 2000);
    EXPECT_EQ(bar.getLineStep(), 20);
    EXPECT_EQ(bar.getPageStep(), 100);
    EXPECT_FALSE(bar.isVisible());
    // A relative position is a share of the range: 0.25 * 2000 = 500.
    bar.setRelativePos(0.25f);
    EXPECT_EQ(bar.getPos(), 500);
    EXPECT_FLOAT_EQ(bar.getRelativePos(), 0.25f);
    bar.setPos(5000);
    EXPECT_EQ(bar.getPos(), 2000); // clamped by the control
}

TEST(CAutoBarTest, ScrollCodeTable) {
    ensureViewApplication();
    struct Case {
        UINT code;
        UINT position;
        int want;
        const char* calls;
    };
    // SB_TOP and SB_BOTTOM are expected to move by one line, not to the ends. SB_ENDSCROLL reports
    // without using its position, so 999 leaves 500. The unknown code 9 neither moves nor reports,
    // and a tracked 9999 is clamped to 2000.
    const Case cases[] = {
        {SB_LINEUP, 0, 480, "P"},      {SB_LINEDOWN, 0, 520, "P"},  {SB_PAGEUP, 0, 400, "P"},
        {SB_PAGEDOWN, 0, 600, "P"},    {SB_THUMBPOSITION, 1234, 1234, "T"}, {SB_THUMBTRACK, 77, 77, "P"},
        {SB_TOP, 0, 480, "P"},         {SB_BOTTOM, 0, 520, "P"},    {SB_ENDSCROLL, 999, 500, "E"},
        {9, 0, 500, ""},               {SB_THUMBTRACK, 9999, 2000, "P"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // A new fixture per case keeps the position and the log of one code out of the next.
        CBarFixture f(false);
        f.bar.setPos(500);
        f.bar.onScroll(c.code, c.position, f.bar.getScrollBar());
        EXPECT_EQ(f.bar.getPos(), c.want);
        EXPECT_EQ(f.calls, c.calls);
    }
}

// The bar acts only on messages that carry its own control. Bars sharing one owner would otherwise
// move together, and a message with a null control is dropped as well.
TEST(CAutoBarTest, ScrollMessagesOfAnotherControlAreIgnored) {
    ensureViewApplication();
    CBarFixture f(true);
    QScrollBar other(Qt::Horizontal);
    f.bar.setPos(500);
    f.bar.onScroll(SB_PAGEDOWN, 0, &other);
    f.bar.onScroll(SB_PAGEDOWN, 0, nullptr);
    EXPECT_EQ(f.bar.getPos(), 500);
    EXPECT_EQ(f.calls, "");
}

TEST(CAutoBarTest, WheelRules) {
    ensureViewApplication();
    struct Case {
        const char* what;
        bool horizontal;
        UINT keys;
        short delta;
        int start;
        int want;
        bool called;
    };
    // A full turn of 120 moves 30, and the two directions differ in sign: a positive delta adds on
    // the horizontal bar and subtracts on the vertical one. A delta of -1 would come to a quarter
    // of a unit, yet it must still move by 1. At the top the position stays 0, so no callback is
    // expected either.
    const Case cases[] = {
        {"plain turn scrolls the horizontal bar right", true, 0, 120, 500, 530, true},
        {"plain backward turn scrolls it left", true, 0, -120, 500, 470, true},
        {"any key stops the horizontal bar", true, MK_CONTROL, 120, 500, 500, false},
        {"a held button stops the horizontal bar", true, MK_LBUTTON, 120, 500, 500, false},
        {"the vertical bar needs Ctrl", false, 0, 120, 500, 500, false},
        {"Shift alone is not Ctrl", false, MK_SHIFT, 120, 500, 500, false},
        {"Ctrl and a forward turn scroll up", false, MK_CONTROL, 120, 500, 470, true},
        {"Ctrl and a backward turn scroll down", false, MK_CONTROL, -120, 500, 530, true},
        {"other keys may be held with Ctrl", false, MK_CONTROL | MK_SHIFT, 120, 500, 470, true},
        {"at the top an upward turn changes nothing", false, MK_CONTROL, 120, 0, 0, false},
        {"a small delta still moves", true, 0, -1, 500, 499, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CBarFixture f(c.horizontal);
        f.bar.setPos(c.start);
        f.events.fireMouseWheel(c.keys, c.delta, QPoint(10, 10));
        EXPECT_EQ(f.bar.getPos(), c.want);
        EXPECT_EQ(f.calls, c.called ? "P" : "");
    }
}

// Each block builds its own fixture, so a setting changed in one does not reach the next.
TEST(CAutoBarTest, WheelNeedsAVisibleEnabledBarAndHonoursItsStepAndModifiers) {
    ensureViewApplication();
    {
        CBarFixture f(true);
        f.bar.show(false);
        f.bar.setPos(500);
        f.events.fireMouseWheel(0, 120, QPoint());
        EXPECT_EQ(f.bar.getPos(), 500);
    }
    {
        CBarFixture f(true);
        f.bar.enableWheel(false);
        f.bar.setPos(500);
        f.events.fireMouseWheel(0, 120, QPoint());
        EXPECT_EQ(f.bar.getPos(), 500);
    }
    {
        CBarFixture f(true);
        f.bar.setWheelStep(7);
        f.bar.setPos(500);
        f.events.fireMouseWheel(0, 120, QPoint());
        EXPECT_EQ(f.bar.getPos(), 507);
        // Zero brings back the default step rather than stopping the wheel: 507 + 30 = 537.
        f.bar.setWheelStep(0);
        f.events.fireMouseWheel(0, 120, QPoint());
        EXPECT_EQ(f.bar.getPos(), 537);
    }
    {
        CBarFixture f(false);
        // These bits are the bar's own numbering, not the MK_ values, in which 4 is Shift and 1
        // the left button. Every chosen key must be held: Shift alone leaves 500, and Shift with
        // the button moves to 470.
        EXPECT_EQ(f.bar.setWheelModifiers(2 | 4), 6); // Shift and the left button
        f.bar.setPos(500);
        f.events.fireMouseWheel(MK_SHIFT, 120, QPoint());
        EXPECT_EQ(f.bar.getPos(), 500);
        f.events.fireMouseWheel(MK_SHIFT | MK_LBUTTON, 120, QPoint());
        EXPECT_EQ(f.bar.getPos(), 470);
        f.events.fireMouseWheel(MK_CONTROL, 120, QPoint()); // Ctrl is no longer asked for
        EXPECT_EQ(f.bar.getPos(), 470);
    }
}

TEST(CAutoBarTest, LayoutSharesTheCornerWithAVisiblePartner) {
    ensureViewApplication();
    QWidget owner;
    owner.resize(300, 200);
    CControlEventManager events;
    CAutoBar horz(events, &owner, true);
    CAutoBar vert(events, &owner, false);
    // The link is set in both directions because each bar has to make room for the other.
    horz.setPartner(&vert);
    vert.setPartner(&horz);
    events.fireInit();
    bool horzNeeded = true;
    bool vertNeeded = false;
    // The functions capture the flags by reference, so changing a flag takes effect at the next
    // resize.
    horz.setNeededFunction([&] { return horzNeeded; });
    vert.setNeededFunction([&] { return vertNeeded; });
    const int t = horz.getThickness();
    ASSERT_GT(t, 0);

    events.fireResize(CRect(0, 0, 300, 200));
    EXPECT_TRUE(horz.isVisible());
    EXPECT_FALSE(vert.isVisible());
    EXPECT_EQ(horz.getScrollBar()->geometry(), QRect(0, 200 - t, 300, t));

    vertNeeded = true;
    // The vertical bar is still hidden when this resize begins, yet the horizontal one must
    // already leave the corner free. The result may not depend on which bar handles the event
    // first. With a thickness of 16, the horizontal bar would be 284 wide at y 184 and the
    // vertical one 184 high at x 284.
    events.fireResize(CRect(0, 0, 300, 200));
    EXPECT_EQ(horz.getScrollBar()->geometry(), QRect(0, 200 - t, 300 - t, t));
    EXPECT_EQ(vert.getScrollBar()->geometry(), QRect(300 - t, 0, t, 200 - t));

    horzNeeded = false;
    events.fireResize(CRect(0, 0, 300, 200));
    EXPECT_FALSE(horz.isVisible());
    // With its partner hidden again, the vertical bar takes back the corner and the full height of
    // 200.
    EXPECT_EQ(vert.getScrollBar()->geometry(), QRect(300 - t, 0, t, 200));

    events.fireResize(CRect(0, 0, 10, 10)); // smaller than the bar's thickness along its length
    EXPECT_EQ(vert.getScrollBar()->geometry().height(), 10);

    // Zero is not taken as a thickness: the value in use stays.
    horz.setThickness(0);
    EXPECT_EQ(horz.getThickness(), t);
    horz.setThickness(t + 5);
    EXPECT_EQ(horz.getThickness(), t + 5);
}

TEST(CAutoBarTest, DestroyingTheBarCutsItsConnections) {
    ensureViewApplication();
    QWidget owner;
    CControlEventManager events;
    // A QPointer turns null when its object is deleted, so it can be tested after the bar has gone
    // without touching freed memory.
    QPointer<QScrollBar> control;
    {
        CAutoBar bar(events, &owner, true);
        events.fireInit();
        control = bar.getScrollBar();
        ASSERT_TRUE(control);
    }
    EXPECT_FALSE(control); // the control went with the bar
    events.fireInit();     // nobody is listening any more
    // A connection left behind would call into the destroyed bar here. The search for children
    // afterwards also shows that the repeated creation event made no new control.
    events.fireResize(CRect(0, 0, 10, 10));
    events.fireMouseWheel(0, 120, QPoint());
    EXPECT_TRUE(owner.findChildren<QScrollBar*>().isEmpty());
}

namespace {

// An owner that hands the bar's scroll messages to its events, as a view window does.
class CRoutingOwner : public QWidget {
public:
    CControlEventManager events;

protected:
    bool event(QEvent* e) override {
        // The type is checked before the cast because other events pass through here too.
        // Returning true marks the message as handled; everything else goes on to QWidget.
        if (e->type() == CScrollMessage::eventType()) {
            auto* m = static_cast<CScrollMessage*>(e);
            if (m->m_horizontal)
                events.fireHScroll(m->m_code, m->m_position, m->m_bar);
            else
                events.fireVScroll(m->m_code, m->m_position, m->m_bar);
            return true;
        }
        return QWidget::event(e);
    }
};

} // namespace

TEST(CAutoBarTest, BarActionsReachTheOwnerAsScrollCodes) {
    ensureViewApplication();
    struct Case {
        QAbstractSlider::SliderAction action;
        int want;
    };
    const Case cases[] = {
        {QAbstractSlider::SliderSingleStepAdd, 520}, {QAbstractSlider::SliderSingleStepSub, 480},
        {QAbstractSlider::SliderPageStepAdd, 600},   {QAbstractSlider::SliderPageStepSub, 400},
        {QAbstractSlider::SliderToMinimum, 480},     {QAbstractSlider::SliderToMaximum, 520},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.action));
        CRoutingOwner owner;
        owner.resize(300, 200);
        // Declared after the owner, so the bar is destroyed before the events object it is
        // connected to.
        CAutoBar bar(owner.events, &owner, false);
        owner.events.fireInit();
        std::string calls;
        bar.connectPosChanged([&](IAutoBar&) { calls += "P"; });
        bar.setPos(500);
        // Takes the whole route: the control's action becomes a scroll message to the owner, whose
        // events lead back to the bar.
        bar.getScrollBar()->triggerAction(c.action);
        EXPECT_EQ(bar.getPos(), c.want);
        // Qt moves the slider position to its own target before the action is reported, which for
        // SliderToMinimum is 0 while 480 is wanted. Position and slider must therefore agree
        // afterwards, and the single P shows that one move was reported.
        EXPECT_EQ(bar.getScrollBar()->sliderPosition(), c.want);
        EXPECT_EQ(calls, "P");
    }
}

TEST(CAutoBarTest, ThumbDragTracksThenReportsThePositionAndTheEnd) {
    ensureViewApplication();
    CRoutingOwner owner;
    owner.resize(400, 200);
    CAutoBar bar(owner.events, &owner, true);
    owner.events.fireInit();
    bar.setVisible(true);
    // Gives the control its real size first, since the thumb rectangle is computed from it.
    bar.layout(CRect(0, 0, 400, 200));
    owner.show();
    std::string calls;
    bar.connectPosChanged([&](IAutoBar&) { calls += "P"; });
    bar.connectThumbPosition([&](IAutoBar&) { calls += "T"; });
    bar.connectEndScroll([&](IAutoBar&) { calls += "E"; });
    QScrollBar* control = bar.getScrollBar();
    // The option is filled by hand because the control's own initStyleOption is protected. The
    // style needs range, position and page step to place the thumb.
    QStyleOptionSlider option;
    option.initFrom(control);
    option.orientation = Qt::Horizontal;
    option.minimum = control->minimum();
    option.maximum = control->maximum();
    option.sliderPosition = control->sliderPosition();
    option.sliderValue = control->value();
    option.pageStep = control->pageStep();
    option.singleStep = control->singleStep();
    const QRect thumb = control->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, control);
    ASSERT_FALSE(thumb.isEmpty());
    const QPoint start = thumb.center();
    // plain events, so no click timing of earlier tests can make this a double click
    auto send = [control](QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), control->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(control, &event);
    };
    // The press must hit the thumb: on the groove beside it, it could page instead of starting a
    // drag.
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    send(QEvent::MouseMove, start + QPoint(40, 0), Qt::LeftButton);
    send(QEvent::MouseMove, start + QPoint(80, 0), Qt::LeftButton);
    // Released where the last move ended, so the release brings no further position change; the
    // left button no longer counts as held.
    send(QEvent::MouseButtonRelease, start + QPoint(80, 0), Qt::NoButton);
    EXPECT_GT(bar.getPos(), 0);
    // The press reports nothing, each of the two moves gives a P, and the release gives T followed
    // by E.
    EXPECT_EQ(calls, "PPTE");
}
