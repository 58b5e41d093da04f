// The hot-key box: key sequences through QTest become combinations of
// virtual-key codes and English names; the box swallows characters, the
// clipboard and the context menu; SetHotKey, its sizes and its event.
#include "RichControlTestSupport.h"

#include <framework/controls/CDHotKey.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QTest>

namespace {

// Drives the hot-key box by simulated key presses and by SetHotKey, then compares what a script
// would read afterwards. buildBox creates the box with a handler that logs its text changes, plus
// a second box for the focus to move to. combination() folds text, key code and flags into one
// string, so a table row checks all of them at once. Rows of a table share one box: the key table
// resets it before each row, while the SetHotKey table lets state carry over. A Press is one key
// click with the modifiers held during it.
struct Press {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

} // namespace

class HotKeyTest : public RichControlTest {
protected:
    HRESULT buildBox(const std::string& attributes = "")
    {
        // The attributes go to the first box alone, and the second has no handler, so what the log
        // holds comes from "keys".
        return build("<HotKey Name=\"keys\" " + attributes + " OnTextChanged=\"changed\"/><HotKey Name=\"next\"/>",
                     "function changed() { log.push(this.name + ':' + this.text); }");
    }
    // The box is looked up by name on each call, so a test that builds a second time gets the new
    // box and not the earlier one.
    CEditHotKeyControl* box() { return static_cast<CEditHotKeyControl*>(widget(u"keys")); }
    CComPtr<IDHotKey> hotKey() { return as<IDHotKey>(u"keys"); }
    // The combination as scripts read it: "text|key|ctrl alt shift win doubled".
    std::string combination()
    {
        CComPtr<IDHotKey> keys = hotKey();
        VARIANT_BOOL ctrl = 0, alt = 0, shift = 0, win = 0, doubled = 0;
        // Zero is the code of an empty box, so -1 in the result means that get_KeyCode wrote
        // nothing.
        LONG code = -1;
        keys->get_Ctrl(&ctrl);
        keys->get_Alt(&alt);
        keys->get_Shift(&shift);
        keys->get_Win(&win);
        keys->get_Doubled(&doubled);
        keys->get_KeyCode(&code);
        CComBSTR text;
        control(u"keys")->get_text(&text);
        // A VARIANT_BOOL is true as -1. A getter that answers 1 shows as "?" and fails the
        // comparison instead of passing for true.
        const auto bit = [](VARIANT_BOOL v) { return v == VARIANT_TRUE ? "1" : v == 0 ? "0" : "?"; };
        return KvBstrToUtf8(text) + "|" + std::to_string(code) + "|" + bit(ctrl) + bit(alt) + bit(shift) + bit(win) +
               bit(doubled);
    }
};

TEST_F(HotKeyTest, KeySequencesBecomeCombinations)
{
    ASSERT_EQ(buildBox(), S_OK);
    m_host->widget()->show();
    struct Case {
        const char* what;
        bool ctrlByDefault;  // SetInitState(true, false, false, false)
        bool ctrlLocked;     // LockModifiers(true, false, false, false)
        const char* before;  // the combination captured first ("" none)
        std::vector<Press> presses;
        const char* expected;
    };
    // The digits stand for Ctrl, Alt, Shift, Win and doubled, in that order. With Ctrl locked,
    // Ctrl+Shift+A loses its Ctrl and becomes "Shift+A|65|00100". An initial Ctrl is added to a
    // plain A, which is refused alone, but not to Delete, which is allowed alone.
    const Case kCases[] = {
        {"F5 alone", false, false, "", {{Qt::Key_F5}}, "F5|116|00000"},
        {"a plain letter is refused", false, false, "", {{Qt::Key_A}}, "|0|00000"},
        {"a plain letter after a combination leaves it", false, false, "F2", {{Qt::Key_A}}, "F2|113|00000"},
        {"initial Ctrl for a plain letter", true, false, "", {{Qt::Key_A}}, "Ctrl+A|65|10000"},
        {"initial Ctrl leaves keys allowed alone", true, false, "", {{Qt::Key_Delete}}, "Delete|46|00000"},
        {"Ctrl Shift A", false, false, "", {{Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier}},
         "Ctrl+Shift+A|65|10100"},
        {"Ctrl locked out", false, true, "", {{Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier}}, "Shift+A|65|00100"},
        {"Alt F4", false, false, "", {{Qt::Key_F4, Qt::AltModifier}}, "Alt+F4|115|01000"},
        {"all four, prefixes in their order", false, false, "",
         {{Qt::Key_Delete, Qt::MetaModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier}},
         "Ctrl+Alt+Shift+Win+Delete|46|11110"},
        {"Shift Win", false, false, "", {{Qt::Key_X, Qt::ShiftModifier | Qt::MetaModifier}}, "Shift+Win+X|88|00110"},
        {"Win alone", false, false, "", {{Qt::Key_E, Qt::MetaModifier}}, "Win+E|69|00010"},
        {"a modifier key alone is ignored", false, false, "F3", {{Qt::Key_Control, Qt::ControlModifier}},
         "F3|114|00000"},
        {"Caps Lock is ignored", false, false, "F3", {{Qt::Key_CapsLock}}, "F3|114|00000"},
        {"Backspace in an empty box is the key itself", false, false, "", {{Qt::Key_Backspace}},
         "Backspace|8|00000"},
        {"Backspace alone clears", false, false, "F6", {{Qt::Key_Backspace}}, "|0|00000"},
        {"Shift Backspace is composed", false, false, "F6", {{Qt::Key_Backspace, Qt::ShiftModifier}},
         "Shift+Backspace|8|00100"},
        {"Escape clears", false, false, "F6", {{Qt::Key_Escape}}, "|0|00000"},
        {"numeric pad keys by their own names", false, false, "", {{Qt::Key_Asterisk, Qt::KeypadModifier}},
         "Num *|106|00000"},
        {"the clipboard keys are combinations", false, false, "", {{Qt::Key_V, Qt::ControlModifier}},
         "Ctrl+V|86|10000"},
        {"Shift Insert pastes nothing", false, false, "", {{Qt::Key_Insert, Qt::ShiftModifier}},
         "Shift+Insert|45|00100"},
        {"a shifted digit is its key", false, false, "", {{Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier}},
         "Ctrl+Shift+1|49|10100"},
        {"the last of several presses", false, false, "", {{Qt::Key_F1}, {Qt::Key_F12, Qt::ControlModifier}},
         "Ctrl+F12|123|10000"},
    };
    // With text on the clipboard, a box that really pasted on Ctrl+V or Shift+Insert would show
    // "pasted" and fail its row.
    QApplication::clipboard()->setText("pasted");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // The box still has the settings and the combination of the previous row. The settings are
        // neutralised first, and Escape then clears the text.
        hotKey()->SetInitState(VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE);
        hotKey()->LockModifiers(VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE);
        QTest::keyClick(box(), Qt::Key_Escape);
        // This combination is pressed before the row's initial state or lock is set, so neither
        // affects it. An empty string skips the step.
        if (*c.before)
            QTest::keySequence(box(), QKeySequence(c.before));
        if (c.ctrlByDefault)
            hotKey()->SetInitState(VARIANT_TRUE, VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE);
        if (c.ctrlLocked)
            hotKey()->LockModifiers(VARIANT_TRUE, VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE);
        for (const Press& p : c.presses)
            QTest::keyClick(box(), p.key, p.modifiers);
        EXPECT_EQ(combination(), c.expected);
        EXPECT_EQ(box()->cursorPosition(), box()->text().size()); // the caret at the end
    }
}

TEST_F(HotKeyTest, SetHotKeyComposesWithTheCaretAtTheStart)
{
    ASSERT_EQ(buildBox(), S_OK);
    struct Case {
        LONG key;
        bool ctrl, alt, shift, win, doubled;
        const char* expected;
    };
    // The order of the rows matters, as nothing is reset between them. The fourth row is refused
    // and keeps the text and the Ctrl flag of the third, "Ctrl+A+A|65|10001"; just the last digit
    // drops to 0.
    const Case kCases[] = {
        {44, false, false, false, false, true, "Print Screen+Print Screen|44|00001"},
        {19, false, false, false, false, true, "Pause+Pause|19|00001"},
        {65, true, false, false, false, true, "Ctrl+A+A|65|10001"},
        {65, false, false, false, false, false, "Ctrl+A+A|65|10000"}, // refused; the doubled flag is still taken
        {116, false, true, true, false, false, "Alt+Shift+F5|116|01100"},
        {27, false, false, false, false, false, "|0|00000"},
        {17, true, false, false, false, false, "|0|00000"}, // a modifier key is no combination
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.expected);
        const auto b = [](bool v) { return v ? VARIANT_TRUE : VARIANT_FALSE; };
        // A refused combination also returns S_OK, so the difference shows only when the state is
        // read back.
        EXPECT_EQ(hotKey()->SetHotKey(c.key, b(c.ctrl), b(c.alt), b(c.shift), b(c.win), b(c.doubled)), S_OK);
        EXPECT_EQ(combination(), c.expected);
        EXPECT_EQ(box()->cursorPosition(), 0);
    }
    // the property puts change nothing
    hotKey()->SetHotKey(116, VARIANT_TRUE, VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE);
    // Each value differs from what was just set, so a put that took effect would show: 65 against
    // 116, Ctrl off against on, Win and doubled on against off.
    EXPECT_EQ(hotKey()->put_KeyCode(65), S_OK);
    EXPECT_EQ(hotKey()->put_Ctrl(VARIANT_FALSE), S_OK);
    EXPECT_EQ(hotKey()->put_Win(VARIANT_TRUE), S_OK);
    EXPECT_EQ(hotKey()->put_Doubled(VARIANT_TRUE), S_OK);
    EXPECT_EQ(combination(), "Ctrl+F5|116|10000");
}

TEST_F(HotKeyTest, SwallowsCharactersClipboardAndContextMenu)
{
    ASSERT_EQ(buildBox(), S_OK);
    m_host->widget()->show();
    // The box takes the focus here so that the Tab at the end has something to move away.
    box()->setFocus();
    QApplication::clipboard()->setText("pasted");
    // These are plain letters, refused as combinations, and they must not be inserted as
    // characters either.
    QTest::keyClicks(box(), "abc");
    EXPECT_EQ(box()->text(), "");
    QTest::keyClick(box(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box()->text(), "Ctrl+V"); // the combination, not the clipboard's text
    // the middle button's selection paste and a context menu do nothing
    QTest::mouseClick(box(), Qt::MiddleButton);
    EXPECT_EQ(box()->text(), "Ctrl+V");
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), box()->mapToGlobal(QPoint(5, 5)));
    // sendEvent delivers the event before it returns, so a menu that opened would already be the
    // active popup at the next check.
    QApplication::sendEvent(box(), &menu);
    EXPECT_FALSE(QApplication::activePopupWidget());
    // Tab still moves the focus on
    QTest::keyClick(box(), Qt::Key_Tab);
    EXPECT_EQ(box()->text(), "Ctrl+V");
    EXPECT_FALSE(box()->hasFocus());
}

TEST_F(HotKeyTest, TextChangesFireAndSizesFollowTheFont)
{
    ASSERT_EQ(buildBox(), S_OK);
    m_host->widget()->show();
    QTest::keyClick(box(), Qt::Key_F7);
    // events() returns the log and empties it, so each check sees what has happened since the
    // previous one.
    EXPECT_EQ(events(), "keys:F7");
    QTest::keyClick(box(), Qt::Key_A); // refused: no change, no event
    EXPECT_EQ(events(), "");
    QTest::keyClick(box(), Qt::Key_Escape);
    // Clearing the box is a text change too; the handler logs the name followed by an empty text.
    EXPECT_EQ(events(), "keys:");
    // auto sizes: 100 wide, the height of "A" plus 5 and never below 21
    EXPECT_EQ(width(u"keys"), 100);
    // A letter 11 high gives 16, which is raised to 21; one 20 high gives 25.
    EXPECT_EQ(height(u"keys"), std::max(QFontMetrics(box()->font()).boundingRect("A").height() + 5, 21));
    EXPECT_GE(height(u"keys"), 21);
    // Sizes given in the descriptor are taken as they are: a height of 12 stays 12, so the minimum
    // of 21 belongs to the automatic height.
    ASSERT_EQ(buildBox("Width=\"40\" Height=\"12\""), S_OK);
    EXPECT_EQ(width(u"keys"), 40);
    EXPECT_EQ(height(u"keys"), 12);
    // It starts as true, so reading false proves that OnCommand wrote it.
    VARIANT_BOOL handled = VARIANT_TRUE;
    control(u"keys")->OnCommand(0x301, &handled);
    EXPECT_EQ(handled, VARIANT_FALSE);
}
