// The switch window: one child shown at a time, sizes and focus.
#include "CSwitchWindows.h"
#include "ViewTestSupport.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>

namespace {

// A switch window that fills itself with two line edits through the creation hook and counts how
// often the hook runs.
class CTwoChildren : public CSwitchWindows {
public:
    // Runs inside create(). A refused second create() must not get here, or the children would be
    // added twice. The null entry is passed on purpose: it must not take up an index.
    void createChildren() override {
        first = new QLineEdit(this); // owned by the switch window (owned entry)
        second = new QLineEdit(this);
        addChild(first, true);
        addChild(second, true);
        addChild(nullptr, true);
        ++hookCalls;
    }
    // QPointer turns null when the edit is deleted, so these members cannot dangle once the switch
    // window has deleted its children.
    QPointer<QLineEdit> first;
    QPointer<QLineEdit> second;
    int hookCalls = 0;
};

} // namespace

TEST(CSwitchWindowsTest, ShowsOneChildAndKeepsAnIndexPastTheEnd) {
    ensureViewApplication();
    QWidget parent;
    parent.resize(300, 200);
    CTwoChildren switcher;
    ASSERT_TRUE(switcher.create(&parent, CRect(0, 0, 300, 200)));
    EXPECT_FALSE(switcher.create(&parent, CRect(0, 0, 300, 200)));
    EXPECT_EQ(switcher.hookCalls, 1);
    EXPECT_EQ(switcher.getChildCount(), 2); // the null window was ignored
    // Creation alone selects nothing; a child is shown only after showChild().
    EXPECT_EQ(switcher.getShownChild(), nullptr);
    switcher.showChild(1);
    // The parent is never shown, so isVisible() would be false for both edits. isHidden() reads
    // each widget's own state and still tells them apart.
    EXPECT_TRUE(switcher.first->isHidden());
    EXPECT_FALSE(switcher.second->isHidden());
    EXPECT_EQ(switcher.getShownChild(), switcher.second);
    // With two children, index 5 hides both. The index is kept as given, so getShownIndex()
    // returns 5 while getShownChild() is null.
    switcher.showChild(5);
    EXPECT_TRUE(switcher.first->isHidden());
    EXPECT_TRUE(switcher.second->isHidden());
    EXPECT_EQ(switcher.getShownIndex(), 5);
    EXPECT_EQ(switcher.getShownChild(), nullptr);
}

TEST(CSwitchWindowsTest, AResizeReachesHiddenChildrenToo) {
    ensureViewApplication();
    QWidget parent;
    CTwoChildren switcher;
    switcher.create(&parent, CRect(0, 0, 100, 50));
    switcher.showChild(0);
    // Qt delays resize events for hidden widgets, so the parent and the switch window are shown
    // before the resize. The second edit stays hidden and must still get the new geometry.
    parent.show();
    switcher.show();
    switcher.resize(320, 240);
    EXPECT_EQ(switcher.first->geometry(), QRect(0, 0, 320, 240));
    EXPECT_EQ(switcher.second->geometry(), QRect(0, 0, 320, 240));
}

TEST(CSwitchWindowsTest, FocusFollowsTheShownChildOnlyWhenItWasInside) {
    ensureViewApplication();
    QWidget top;
    top.resize(400, 300);
    QLineEdit outside(&top);
    CTwoChildren switcher;
    switcher.create(&top, CRect(0, 50, 400, 250));
    switcher.show();
    switcher.showChild(0);
    top.show();
    // hasFocus() is true only in the active window, so activation has to be complete before the
    // focus checks mean anything.
    QApplication::setActiveWindow(&top);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&top));

    outside.setFocus();
    // The focus is in a widget outside the switch window, and changing the child must not pull it
    // in.
    switcher.showChild(1);
    EXPECT_TRUE(outside.hasFocus());

    switcher.second->setFocus();
    switcher.showChild(1); // already shown: stays visible and focused
    EXPECT_FALSE(switcher.second->isHidden());
    EXPECT_TRUE(switcher.second->hasFocus());
    // The edit being hidden holds the focus, so the focus has to move on to the edit that replaces
    // it.
    switcher.showChild(0);
    EXPECT_TRUE(switcher.first->hasFocus());

    outside.setFocus();
    switcher.setFocus(); // focus given to the switch window goes on to the shown child
    EXPECT_TRUE(switcher.first->hasFocus());
}

TEST(CSwitchWindowsTest, OwnedChildrenGoWithTheSwitchWindowOthersStay) {
    ensureViewApplication();
    QWidget keeper;
    // The QPointers outlive the inner block and show which widget was deleted when the switch
    // window went.
    QPointer<QWidget> owned;
    QPointer<QWidget> kept;
    {
        CSwitchWindows switcher;
        owned = new QWidget(&switcher); // deleted by its owned entry
        kept = new QWidget(&keeper);     // owned by keeper
        switcher.addChild(owned, true);
        switcher.addChild(kept, false);
    }
    EXPECT_FALSE(owned);
    EXPECT_TRUE(kept);
}

TEST(CSwitchWindowsTest, WithoutChildrenTheBackgroundIsErased) {
    ensureViewApplication();
    CSwitchWindows switcher;
    switcher.resize(20, 20);
    QPalette palette = switcher.palette();
    palette.setColor(QPalette::Window, QColor(10, 200, 30));
    switcher.setPalette(palette);
    // No child covers the area, so the middle pixel must show the palette's window colour.
    const QImage image = renderWidget(switcher);
    EXPECT_EQ(image.pixel(10, 10), qRgb(10, 200, 30));
}
