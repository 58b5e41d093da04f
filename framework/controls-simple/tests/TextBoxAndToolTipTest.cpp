// Text boxes and tool tips through the engine offscreen: sizes, password
// characters, alignment, the length limit read and applied, read-only and
// text events; a tool tip that does nothing.
#include "SimpleControlTestSupport.h"

#include <framework/controls-simple/CDToolTip.h>

#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTest>

// Boxes that give no size, a low height or an unwanted height are laid out by the engine and
// compared with the size each control reports. The expected heights come from the font in use, so
// the test holds on machines with other fonts.
TEST_F(SimpleControlTest, TextBoxSizes)
{
    ASSERT_EQ(build("<TextBox Name=\"plain\" OnTextChanged=\"note\"/>"
                    "<TextBox Name=\"tall\" MultiLine=\"true\" Width=\"80\" Height=\"60\"/>"
                    "<TextBox Name=\"low\" MultiLine=\"true\" Width=\"80\" Height=\"10\"/>"
                    "<TextBox Name=\"fixedSingle\" Width=\"80\" Height=\"70\"/>"),
              S_OK);
    auto* plain = static_cast<QLineEdit*>(widget(u"plain"));
    ASSERT_TRUE(dynamic_cast<QLineEdit*>(widget(u"plain")));
    // One line is the font's height plus 5, but at least 21: a font height of 14 gives 19 and so
    // 21, a height of 20 gives 25.
    const int single = std::max(QFontMetrics(plain->font()).height() + 5, 21);
    struct Case {
        const char16_t* name;
        int width, height;
    };
    // A multi-line box keeps its height of 60, but one of 10 is raised to 20; without a width a
    // box gets 100.
    for (const Case& c : {Case{u"plain", 100, single}, Case{u"tall", 80, 60}, Case{u"low", 80, 20},
                          Case{u"fixedSingle", 80, single}}) { // a single-line box always takes one line's height
        EXPECT_EQ(width(c.name), c.width) << utf16ToUtf8(c.name);
        EXPECT_EQ(height(c.name), c.height) << utf16ToUtf8(c.name);
    }
    EXPECT_TRUE(dynamic_cast<QPlainTextEdit*>(widget(u"tall")));
    EXPECT_TRUE(plain->alignment() & Qt::AlignLeft);
    // Starts as the opposite of the expected answer, so a getter that writes nothing fails the
    // check.
    VARIANT_BOOL multi = VARIANT_TRUE;
    as<IDTextBox>(u"plain")->get_MultiLine(&multi);
    EXPECT_EQ(multi, VARIANT_FALSE);

    // typing one character fires once; put text fires too
    plain->setFocus();
    QTest::keyClicks(plain, "x");
    control(u"plain")->put_text(CComBSTR(u"set"));
    // The handler is called without an argument, so note() logs "undefined" after the name. Two
    // entries, one for the key and one for put_text, also show that creating the box logged
    // nothing.
    EXPECT_EQ(events(), "plain:undefined,plain:undefined");
    CComBSTR value;
    control(u"plain")->get_text(&value);
    EXPECT_EQ(KvBstrToUtf8(value), "set");
}

// Each box differs from a plain one by the attribute under test, so one dialog covers the parsing
// of the attributes, the getters and what the Qt widget then does.
TEST_F(SimpleControlTest, TextBoxPasswordAlignLimitAndReadOnly)
{
    ASSERT_EQ(build("<TextBox Name=\"star\" PasswordChar=\"*\"/><TextBox Name=\"two\" PasswordChar=\"**\"/>"
                    "<TextBox Name=\"space\" PasswordChar=\" \"/><TextBox Name=\"clear\"/>"
                    "<TextBox Name=\"centre\" Align=\"CENTER\"/><TextBox Name=\"other\" Align=\"middle\"/>"
                    "<TextBox Name=\"right\" Align=\"Right\"/>"
                    "<TextBox Name=\"five\" MaxLength=\"5\"/><TextBox Name=\"many\" MultiLine=\"true\" MaxLength=\"4\""
                    " Height=\"40\"/><TextBox Name=\"digits\" NumbersOnly=\"true\"/>"),
              S_OK);
    // A null answer becomes a marker text, so that "no password character" can't pass for an empty
    // string.
    auto password = [this](const char16_t* name) {
        CComBSTR value;
        as<IDTextBox>(name)->get_PasswordChar(&value);
        return value ? KvBstrToUtf8(value) : std::string("<null>");
    };
    // The cast is unchecked: use it for single-line boxes only. The multi-line "many" is a
    // QPlainTextEdit and is cast on its own below.
    auto line = [this](const char16_t* name) { return static_cast<QLineEdit*>(widget(name)); };
    EXPECT_EQ(password(u"star"), "*");
    EXPECT_EQ(line(u"star")->echoMode(), QLineEdit::Password);
    // The style is asked for its character at run time, since it differs between styles and
    // platforms.
    const QChar system(line(u"two")->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, line(u"two")));
    EXPECT_EQ(password(u"two"), fromQString(QString(system))); // two characters: the system's own
    EXPECT_EQ(password(u"space"), fromQString(QString(system)));
    EXPECT_EQ(password(u"clear"), "<null>");
    // a null password character means none
    as<IDTextBox>(u"star")->put_PasswordChar(CComBSTR(u""));
    EXPECT_EQ(password(u"star"), "<null>");
    EXPECT_EQ(line(u"star")->echoMode(), QLineEdit::Normal);
    as<IDTextBox>(u"clear")->put_PasswordChar(CComBSTR(u"#"));
    EXPECT_EQ(password(u"clear"), "#");

    // The alignment also carries vertical flags, so single bits are tested instead of comparing
    // the whole value. The words match in any case, and an unknown one such as "middle" falls back
    // to left.
    EXPECT_TRUE(line(u"centre")->alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(line(u"other")->alignment() & Qt::AlignLeft);
    EXPECT_TRUE(line(u"right")->alignment() & Qt::AlignRight);

    // the limit is read from the edit and a new one applies
    LONG limit = -1;
    as<IDTextBox>(u"five")->get_MaxLength(&limit);
    EXPECT_EQ(limit, 5);
    // Keys past the limit are dropped: of eight, the first five stay.
    QTest::keyClicks(line(u"five"), "abcdefgh");
    EXPECT_EQ(line(u"five")->text(), "abcde");
    as<IDTextBox>(u"five")->put_MaxLength(7);
    as<IDTextBox>(u"five")->get_MaxLength(&limit);
    EXPECT_EQ(limit, 7);
    // Five characters are already there, so the new limit of 7 leaves room for "f" and "g"; "hij"
    // is dropped.
    QTest::keyClicks(line(u"five"), "fghij");
    EXPECT_EQ(line(u"five")->text(), "abcdefg");
    // QPlainTextEdit has no maximum length property as QLineEdit has, so the multi-line limit
    // needs its own case.
    auto* many = static_cast<QPlainTextEdit*>(widget(u"many"));
    QTest::keyClicks(many, "123456");
    EXPECT_EQ(many->toPlainText(), "1234");
    // The refused letter doesn't end the input: the "2" after it still arrives.
    QTest::keyClicks(line(u"digits"), "1a2");
    EXPECT_EQ(line(u"digits")->text(), "12");

    VARIANT_BOOL readOnly = VARIANT_TRUE;
    as<IDTextBox>(u"digits")->get_ReadOnly(&readOnly);
    EXPECT_EQ(readOnly, VARIANT_FALSE);
    as<IDTextBox>(u"digits")->put_ReadOnly(VARIANT_TRUE);
    as<IDTextBox>(u"digits")->get_ReadOnly(&readOnly);
    EXPECT_EQ(readOnly, VARIANT_TRUE);
    // The widget is asked too, as the getter alone would not show that the edit really refuses
    // typing.
    EXPECT_TRUE(line(u"digits")->isReadOnly());
}

// A definition with a tool tip still builds, though the control refuses to be created. Its members
// are then tried on an instance made directly, because the engine has none to hand out.
TEST_F(SimpleControlTest, ToolTipDoesNothing)
{
    ASSERT_EQ(build("<ToolTip Name=\"tip\" Text=\"hint\"/><Button Name=\"b\" Text=\"b\"/>"), S_OK);
    EXPECT_FALSE(control(u"tip")); // Create reports false: the engine does not keep it
    CComPtr<IDToolTip> tip;
    ASSERT_EQ(CDToolTip::_createInstance(nullptr, IID_IDToolTip, reinterpret_cast<void**>(&tip.p)), S_OK);
    CComPtr<IDispatch> image;
    CComBSTR title;
    EXPECT_EQ(tip->get_Image(&image), E_NOTIMPL);
    EXPECT_EQ(tip->put_Image(nullptr), E_NOTIMPL);
    EXPECT_EQ(tip->get_Title(&title), E_NOTIMPL);
    EXPECT_EQ(tip->put_Title(CComBSTR(u"t")), E_NOTIMPL);
    VARIANT_BOOL made = VARIANT_TRUE;
    // The refusal is reported through the last argument, which starts as true so that it has to be
    // written.
    tip->Create(nullptr, nullptr, 0, &made);
    EXPECT_EQ(made, VARIANT_FALSE);
}
