// Buttons, check boxes and radio buttons through the engine offscreen: the
// auto-size and dock rules, dialog results, clicks and focus events, check
// states, and radio groups by name among siblings.
#include "SimpleControlTestSupport.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

// Builds small dialogs from markup, drives the controls with simulated input and direct interface
// calls, then compares sizes, states and the log of script events. The handlers named in the
// markup write to that log, and events() returns it and empties it, so each check covers just what
// happened since the one before. Steps within a test build on each other: a state left by one
// click is the start of the next, and reordering them changes the expected logs.
TEST_F(SimpleControlTest, ButtonSizesDialogResultsAndEvents)
{
    ASSERT_EQ(build("<Button Name=\"ok\" Text=\"OK\" Default=\"true\" DialogResult=\"ok\" OnClick=\"clicked\""
                    " OnSetFocus=\"note\"/>"
                    "<Button Name=\"wide\" Text=\"A rather long caption for a button\" DialogResult=\"YesToAll\"/>"
                    "<Button Name=\"fixed\" Text=\"x\" Width=\"40\" Height=\"12\" DialogResult=\"Bogus\"/>"
                    "<Button Name=\"docked\" Text=\"d\" Dock=\"fill\" Width=\"50\" Height=\"20\"/>"),
              S_OK);
    // Expected sizes are computed from the widget's own font, so they hold whatever font the test
    // machine supplies.
    const QFontMetrics metrics(widget(u"ok")->font());
    // auto-sized: extent + 10, at least 75 wide and 25 high
    EXPECT_EQ(width(u"ok"), 75);
    EXPECT_EQ(height(u"ok"), std::max(metrics.height() + 10, 25));
    // Unlike the check box below, a button's width has no average character added to the text
    // advance.
    EXPECT_EQ(width(u"wide"), metrics.horizontalAdvance("A rather long caption for a button") + 10);
    // 40 x 12 is below the 75 x 25 minimum, which shows that the minimum applies to auto-sized
    // buttons and not to explicit sizes.
    EXPECT_EQ(width(u"fixed"), 40);
    EXPECT_EQ(height(u"fixed"), 12);

    // put text re-measures an auto-sized button only
    control(u"ok")->put_text(CComBSTR(u"A much longer caption than before"));
    EXPECT_EQ(width(u"ok"), metrics.horizontalAdvance("A much longer caption than before") + 10);
    const int dockedWidth = width(u"docked"); // the panel's
    control(u"docked")->put_text(CComBSTR(u"A much longer caption than before"));
    EXPECT_EQ(width(u"docked"), dockedWidth); // fill cleared both auto flags

    struct ResultCase {
        const char16_t* name;
        KvDialogResult result;
    };
    // "ok" and "YesToAll" show that names are accepted in differing letter case styles, and the
    // unknown "Bogus" falls back to 0. The result starts at -1, so a getter that writes nothing
    // fails the comparison.
    for (const ResultCase& c : {ResultCase{u"ok", 1}, ResultCase{u"wide", 8}, ResultCase{u"fixed", 0}}) {
        KvDialogResult result = -1;
        as<IDButton>(c.name)->get_DialogResult(&result);
        EXPECT_EQ(result, c.result) << utf16ToUtf8(c.name);
    }
    VARIANT_BOOL isDefault = VARIANT_FALSE;
    as<IDButton>(u"ok")->get_Default(&isDefault);
    EXPECT_EQ(isDefault, VARIANT_TRUE);
    // The Default attribute has to reach the Qt button as well as the COM property.
    EXPECT_TRUE(static_cast<QPushButton*>(widget(u"ok"))->isDefault());

    // a mouse click and Click both come back as the click command
    QTest::mouseClick(widget(u"ok"), Qt::LeftButton);
    as<IDButton>(u"ok")->Click();
    EXPECT_EQ(events(), "ok:click,ok:click");
    VARIANT_BOOL handled = VARIANT_FALSE;
    EXPECT_EQ(control(u"ok")->OnCommand(6, &handled), S_OK);
    EXPECT_EQ(handled, VARIANT_TRUE);
    // handled still holds VARIANT_TRUE from the call before, so the false below proves that
    // OnCommand writes it for a code it does not handle.
    EXPECT_EQ(control(u"ok")->OnCommand(5, &handled), S_OK);
    EXPECT_EQ(handled, VARIANT_FALSE);
    EXPECT_EQ(control(u"ok")->OnCommand(0, nullptr), E_POINTER);
    // Three OnCommand calls leave a single entry: the unhandled code and the null pointer fire
    // nothing.
    EXPECT_EQ(events(), "ok:undefined");

    // the shield: flag and icon
    as<IDButton>(u"wide")->put_Shield(VARIANT_TRUE);
    VARIANT_BOOL shield = VARIANT_FALSE;
    as<IDButton>(u"wide")->get_Shield(&shield);
    EXPECT_EQ(shield, VARIANT_TRUE);
    EXPECT_FALSE(static_cast<QPushButton*>(widget(u"wide"))->icon().isNull());
}

TEST_F(SimpleControlTest, ButtonReportsFocusChanges)
{
    // The script passed here supplies a note that logs the button's name and its argument count,
    // so "one0" means that the handler ran without arguments.
    ASSERT_EQ(build("<Button Name=\"one\" Text=\"1\" OnSetFocus=\"note\" OnKillFocus=\"note\"/>"
                    "<Button Name=\"two\" Text=\"2\"/>",
                    "function note() { log.push(this.name + (arguments.length)); }"),
              S_OK);
    // the focus events a window system gives, sent straight to the widget
    QFocusEvent in(QEvent::FocusIn), out(QEvent::FocusOut);
    QApplication::sendEvent(widget(u"one"), &in);
    // Button two has no focus handlers, so this event must add nothing to the log.
    QApplication::sendEvent(widget(u"two"), &in);
    QApplication::sendEvent(widget(u"one"), &out);
    EXPECT_EQ(events(), "one0,one0");
}

TEST_F(SimpleControlTest, CheckBoxSizesAndStates)
{
    ASSERT_EQ(build("<CheckBox Name=\"empty\"/>"
                    "<CheckBox Name=\"lines\" Text=\"ab&#10;cdefgh\" OnStateChanged=\"stateChanged\"/>"
                    "<CheckBox Name=\"three\" Text=\"Three\" AdvancedState=\"true\" OnStateChanged=\"stateChanged\"/>"
                    "<CheckBox Name=\"fixed\" Text=\"f\" Width=\"30\" Height=\"9\" Checked=\"yes\"/>"),
              S_OK);
    const QFontMetrics metrics(widget(u"empty")->font());
    const int average = metrics.averageCharWidth();
    // A check box without text shows this placeholder and is measured by it, so its width is that
    // of the placeholder plus one average character and the 17-pixel box.
    EXPECT_EQ(static_cast<QCheckBox*>(widget(u"empty"))->text(), "[NO TEXT]");
    EXPECT_EQ(width(u"empty"), metrics.horizontalAdvance("[NO TEXT]") + average + 17);
    EXPECT_EQ(height(u"empty"), std::max(metrics.height(), 17));
    // The &#10; in the markup is a line break. The longer second line alone sets the width, while
    // both lines count for the height.
    EXPECT_EQ(width(u"lines"), metrics.horizontalAdvance("cdefgh") + average + 17);
    EXPECT_EQ(height(u"lines"), std::max(2 * metrics.height(), 17));
    EXPECT_EQ(width(u"fixed"), 30);

    VARIANT_BOOL on = VARIANT_FALSE;
    as<IDCheckBox>(u"fixed")->get_Checked(&on);
    EXPECT_EQ(on, VARIANT_TRUE);

    // a two-state box clicked twice fires twice; put Checked fires even without a change
    QTest::mouseClick(widget(u"lines"), Qt::LeftButton);
    // The same variable is read after each click, so it must flip to true and back to false.
    as<IDCheckBox>(u"lines")->get_Checked(&on);
    EXPECT_EQ(on, VARIANT_TRUE);
    QTest::mouseClick(widget(u"lines"), Qt::LeftButton);
    as<IDCheckBox>(u"lines")->get_Checked(&on);
    EXPECT_EQ(on, VARIANT_FALSE);
    as<IDCheckBox>(u"lines")->put_Checked(VARIANT_TRUE);
    as<IDCheckBox>(u"lines")->put_Checked(VARIANT_TRUE);
    // Two clicks and two puts give four entries; the second put finds the box already checked and
    // still fires.
    EXPECT_EQ(events(), "lines:state,lines:state,lines:state,lines:state");

    // a three-state box clicks through checked, indeterminate, unchecked (the system's order)
    struct Step {
        bool checked, indeterminate;
    };
    for (const Step& s : {Step{true, false}, Step{false, true}, Step{false, false}}) {
        QTest::mouseClick(widget(u"three"), Qt::LeftButton);
        VARIANT_BOOL checked = VARIANT_FALSE, indeterminate = VARIANT_FALSE;
        as<IDCheckBox>(u"three")->get_Checked(&checked);
        as<IDCheckBox>(u"three")->get_Indeterminate(&indeterminate);
        EXPECT_EQ(checked != 0, s.checked);
        EXPECT_EQ(indeterminate != 0, s.indeterminate);
    }
    // One event per click, even though the step from checked to indeterminate changes both flags.
    EXPECT_EQ(events(), "three:state,three:state,three:state");

    // AdvancedState on a two-state box, then Indeterminate
    VARIANT_BOOL advanced = VARIANT_TRUE;
    as<IDCheckBox>(u"fixed")->get_AdvancedState(&advanced);
    EXPECT_EQ(advanced, VARIANT_FALSE);
    as<IDCheckBox>(u"fixed")->put_AdvancedState(VARIANT_TRUE);
    as<IDCheckBox>(u"fixed")->get_AdvancedState(&advanced);
    EXPECT_EQ(advanced, VARIANT_TRUE);
    // This box was built with Checked="yes". The two states exclude each other, so becoming
    // indeterminate must make get_Checked answer false.
    as<IDCheckBox>(u"fixed")->put_Indeterminate(VARIANT_TRUE);
    VARIANT_BOOL indeterminate = VARIANT_FALSE;
    as<IDCheckBox>(u"fixed")->get_Indeterminate(&indeterminate);
    as<IDCheckBox>(u"fixed")->get_Checked(&on);
    EXPECT_EQ(indeterminate, VARIANT_TRUE);
    EXPECT_EQ(on, VARIANT_FALSE);
}

TEST_F(SimpleControlTest, IndeterminateFalseClearsOnlyTheIndeterminateState)
{
    ASSERT_EQ(build("<CheckBox Name=\"box\" Text=\"b\" AdvancedState=\"true\" Checked=\"true\"/>"), S_OK);
    CComPtr<IDCheckBox> box = as<IDCheckBox>(u"box");
    // Each variable starts at the opposite of its first expected value, so a getter that leaves it
    // alone is noticed.
    VARIANT_BOOL on = VARIANT_FALSE, indeterminate = VARIANT_TRUE;
    box->put_Indeterminate(VARIANT_FALSE); // a checked box stays checked
    box->get_Checked(&on);
    EXPECT_EQ(on, VARIANT_TRUE);
    box->put_Indeterminate(VARIANT_TRUE);
    box->put_Indeterminate(VARIANT_FALSE); // an indeterminate one becomes unchecked
    box->get_Indeterminate(&indeterminate);
    box->get_Checked(&on);
    EXPECT_EQ(indeterminate, VARIANT_FALSE);
    EXPECT_EQ(on, VARIANT_FALSE);
}

TEST_F(SimpleControlTest, RadioGroupsByNameAmongSiblings)
{
    // r1 and r2 share a group despite the letter case. r3 differs by group name, and r4 has the
    // same name but sits in an inner panel; both start checked, so a group change reaching too far
    // would clear them.
    ASSERT_EQ(build("<RadioButton Name=\"r1\" Text=\"One\" GroupName=\"g\" OnStateChanged=\"stateChanged\"/>"
                    "<RadioButton Name=\"r2\" Text=\"Two\" GroupName=\"G\" OnStateChanged=\"stateChanged\"/>"
                    "<RadioButton Name=\"r3\" Text=\"Three\" GroupName=\"h\" Checked=\"true\""
                    " OnStateChanged=\"stateChanged\"/>"
                    "<panelcontrol Name=\"inner\" Width=\"100\" Height=\"40\">"
                    "<RadioButton Name=\"r4\" Text=\"Four\" GroupName=\"g\" Checked=\"true\""
                    " OnStateChanged=\"stateChanged\"/></panelcontrol>"),
              S_OK);
    // radio buttons bind their handlers through the engine
    auto checked = [this](const char16_t* name) {
        VARIANT_BOOL on = VARIANT_FALSE;
        as<IDRadioButton>(name)->get_Checked(&on);
        return on != 0;
    };
    QTest::mouseClick(widget(u"r1"), Qt::LeftButton);
    EXPECT_TRUE(checked(u"r1"));
    QTest::mouseClick(widget(u"r2"), Qt::LeftButton); // "G" matches "g"
    EXPECT_FALSE(checked(u"r1"));
    EXPECT_TRUE(checked(u"r2"));
    EXPECT_TRUE(checked(u"r3")); // another group
    EXPECT_TRUE(checked(u"r4")); // another parent
    // The first click logs r1 alone. The second logs r1 losing its check before r2 gains it, so a
    // handler for the cleared button runs first.
    EXPECT_EQ(events(), "r1:state,r1:state,r2:state");

    // a click on the checked button changes nothing and fires nothing
    QTest::mouseClick(widget(u"r2"), Qt::LeftButton);
    EXPECT_TRUE(checked(u"r2"));
    EXPECT_EQ(events(), "");
    // Starts as true, so the false below has to come from OnCommand.
    VARIANT_BOOL handled = VARIANT_TRUE;
    control(u"r2")->OnCommand(0, &handled);
    EXPECT_EQ(handled, VARIANT_FALSE); // never reported as handled

    // put Checked 1 (not -1) checks without clearing the group; -1 clears it
    as<IDRadioButton>(u"r1")->put_Checked(1);
    // Two buttons of one group are now checked at once, because clearing the others depends on the
    // exact value VARIANT_TRUE.
    EXPECT_TRUE(checked(u"r1"));
    EXPECT_TRUE(checked(u"r2"));
    as<IDRadioButton>(u"r1")->put_Checked(VARIANT_TRUE);
    EXPECT_FALSE(checked(u"r2"));
    // The put of 1 logs the first r1. The put of VARIANT_TRUE then clears r2 and fires r1 again,
    // though r1 was already checked.
    EXPECT_EQ(events(), "r1:state,r2:state,r1:state");

    // a renamed group takes effect at the next change
    as<IDRadioButton>(u"r3")->put_GroupName(CComBSTR(u"G"));
    // Before this click r1 and r3 are both checked, since renaming the group of r3 cleared
    // nothing. The click on r2 now clears both.
    QTest::mouseClick(widget(u"r2"), Qt::LeftButton);
    EXPECT_FALSE(checked(u"r3"));
    EXPECT_FALSE(checked(u"r1"));
    CComBSTR group;
    as<IDRadioButton>(u"r3")->get_GroupName(&group);
    EXPECT_EQ(KvBstrToUtf8(group), "G");
    // A null name removes the group: the getter then gives a null string instead of the earlier
    // "G".
    as<IDRadioButton>(u"r3")->put_GroupName(nullptr);
    CComBSTR none;
    as<IDRadioButton>(u"r3")->get_GroupName(&none);
    EXPECT_FALSE(none);
}
