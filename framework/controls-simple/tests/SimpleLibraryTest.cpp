// The simple control library: the names OmnivellGetObject serves and the
// type each control reports before Create, and measureWindowText's cases.
#include "SimpleControlTestSupport.h"

#include <framework/controls-simple/SimpleControlSupport.h>

#include <QFontMetrics>

#include <framework/testing/KvControlModule.h>

class SimpleLibraryTest : public KvControlLibraryTest<SimpleControlTest> {
protected:
    SimpleLibraryTest() : KvControlLibraryTest(KV_FENNICK_SIMPLE_MODULE) {}
};

TEST_F(SimpleLibraryTest, ProgIdNamesAndTheirTypesBeforeCreate)
{
    struct Case {
        const char16_t* name;
        HRESULT expected;
        const char16_t* type; // null: no type text
    };
    const Case kCases[] = {
        {u"Fennick.DButton", S_OK, nullptr},
        {u"fennick.dbutton", S_OK, nullptr}, // any case
        {u"Fennick.DCheckBox", S_OK, u"CheckBox"},
        {u"Fennick.DImage", S_OK, nullptr},
        {u"Fennick.DLabel", S_OK, u"Label"},
        {u"Fennick.DLine", S_OK, nullptr},
        {u"Fennick.DListBox", S_OK, u"ListBox"},
        {u"Fennick.DPictureBox", S_OK, u"PictureBox"},
        {u"Fennick.DProgressBar", S_OK, nullptr},
        {u"Fennick.DRadioButton", S_OK, u"RadioButton"},
        {u"FENNICK.DTRACKBAR", S_OK, u"TrackBar"},
        {u"Fennick.DTextBox", S_OK, u"TextBox"},
        {u"Fennick.DToolTip", S_OK, nullptr},
        {u"Fennick.ListBoxItem", CLASS_E_CLASSNOTAVAILABLE, nullptr},
        {u"Fennick.DComboBox", CLASS_E_CLASSNOTAVAILABLE, nullptr},
        {u"Fennick.DButton.1", CLASS_E_CLASSNOTAVAILABLE, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(utf16ToUtf8(c.name));
        CComPtr<IDispatch> made;
        ASSERT_EQ(m_getObject(c.name, &made), c.expected);
        if (c.expected != S_OK) {
            EXPECT_FALSE(made);
            continue;
        }
        CComPtr<IDControl> control;
        ASSERT_EQ(made.QueryInterface(&control.p), S_OK);
        CComBSTR type;
        control->get_type(&type);
        if (c.type)
            EXPECT_EQ(KvBstrToUtf8(type), utf16ToUtf8(c.type));
        else
            EXPECT_FALSE(type);
    }
    CComPtr<IDispatch> none;
    EXPECT_EQ(m_getObject(nullptr, &none), E_INVALIDARG);
}

TEST_F(SimpleLibraryTest, EveryControlMadeByTheEngineHasItsChildrenCollection)
{
    ASSERT_EQ(build("<Button Name=\"b\"/><CheckBox Name=\"c\"/><RadioButton Name=\"r\"/><Label Name=\"l\"/>"
                    "<Line Name=\"n\"/><ProgressBar Name=\"p\"/><TrackBar Name=\"t\"/><ListBox Name=\"x\"/>"
                    "<Image Name=\"i\"/><PictureBox Name=\"pb\" Image=\"i\"/>"),
              S_OK);
    for (const char16_t* name : {u"b", u"c", u"r", u"l", u"n", u"p", u"t", u"x", u"i", u"pb"}) {
        SCOPED_TRACE(utf16ToUtf8(name));
        CComPtr<IDControl> c = control(name);
        ASSERT_TRUE(c);
        CComPtr<IDispatch> children;
        EXPECT_EQ(c->get_children(&children), S_OK);
        EXPECT_EQ(widget(name) != nullptr, name != std::u16string_view(u"i")); // the image has no window
    }
    // the descriptors' element names replace the type texts
    CComBSTR type;
    control(u"b")->get_type(&type);
    EXPECT_EQ(KvBstrToUtf8(type), "Button");
}

TEST(MeasureWindowText, Cases)
{
    PaneronTestApplication();
    const QFont font = QApplication::font();
    const QFontMetrics metrics(font);
    const int line = metrics.height();
    const int average = metrics.averageCharWidth();
    using KvSimple::measureWindowText;
    KvSimple::TextSize size, expected;

    // ampersands go, all of them; an empty text measures one "|"
    EXPECT_TRUE(measureWindowText(size, font, "&Save", false, 500));
    EXPECT_TRUE(measureWindowText(expected, font, "Save", false, 500));
    EXPECT_EQ(size.width, expected.width);
    measureWindowText(size, font, "a&&b", true, 0);
    EXPECT_EQ(size.width, metrics.horizontalAdvance("ab") + average);
    measureWindowText(size, font, "", true, 0);
    EXPECT_EQ(size.width, metrics.horizontalAdvance("|") + average);
    EXPECT_EQ(size.height, line);

    // line by line: the widest line plus an average character, lines times the height
    EXPECT_TRUE(measureWindowText(size, font, "ab\ncdef", true, 0));
    EXPECT_EQ(size.width, metrics.horizontalAdvance("cdef") + average);
    EXPECT_EQ(size.height, 2 * line);
    EXPECT_FALSE(measureWindowText(size, font, "abc", true, 0));
    EXPECT_EQ(size.width, metrics.horizontalAdvance("abc") + average);
    EXPECT_EQ(size.height, line);

    // wrapped at 50 pixels: several lines, none wider than 50
    const QString sentence = "a bb cc dd ee ff gg hh ii jj kk ll";
    EXPECT_TRUE(measureWindowText(size, font, sentence, false, 50));
    EXPECT_LE(size.width, 50);
    EXPECT_GE(size.height, 3 * line);
    // a single word wider than the wrap width makes it wider
    measureWindowText(size, font, "Wonderfullylongword", false, 20);
    EXPECT_GT(size.width, 20);
    // a wrap width below 1 measures unwrapped: one line as wide as the sentence
    EXPECT_TRUE(measureWindowText(size, font, sentence, false, 0));
    EXPECT_EQ(size.height, line);
    EXPECT_GE(size.width, metrics.horizontalAdvance(sentence));
    measureWindowText(size, font, sentence, false, -17);
    EXPECT_EQ(size.height, line);
}

// Which axes a self-sizing control still measures from its text once docked:
// a docked control keeps its text's size only along the axes its container
// does not fill (the single-line text box always measures its height, the
// list box ignores its dock). Each docked control is compared with an undocked
// one of the same kind and text.
TEST_F(SimpleControlTest, AutoSizeAndDockRules)
{
    struct Kind {
        const char* element;
        const char* extra;
        bool singleLineHeight; // the height is always measured
        bool ignoresDock;
    };
    const Kind kKinds[] = {
        {"Button", "", false, false},      {"CheckBox", "", false, false}, {"RadioButton", "", false, false},
        {"Label", "", false, false},       {"TextBox", "", true, false},
        {"TextBox", " MultiLine=\"true\"", false, false}, {"ListBox", "", false, true},
    };
    struct Dock {
        const char* word;
        bool autoWidth, autoHeight; // under the common rule
    };
    const Dock kDocks[] = {{"none", true, true},   {"top", false, true},  {"bottom", false, true},
                           {"left", true, false},  {"right", true, false}, {"fill", false, false}};
    for (const Kind& kind : kKinds) {
        for (const Dock& dock : kDocks) {
            SCOPED_TRACE(std::string(kind.element) + kind.extra + " docked " + dock.word);
            const std::string text = " Text=\"A caption of some length\"";
            ASSERT_EQ(build(std::string("<") + kind.element + " Name=\"ref\"" + text + kind.extra + "/><" +
                            kind.element + " Name=\"docked\" Dock=\"" + dock.word + "\"" + text + kind.extra + "/>"),
                      S_OK);
            // a new, longer text is measured again along the axes still measured (a
            // text box settles its height at its first layout: its first layout is the case)
            if (std::string(kind.element) != "TextBox")
                for (const char16_t* name : {u"ref", u"docked"})
                    control(name)->put_text(CComBSTR(u"A longer caption than the first one was"));
            const bool autoWidth = kind.ignoresDock || dock.autoWidth;
            const bool autoHeight = kind.ignoresDock || kind.singleLineHeight || dock.autoHeight;
            EXPECT_EQ(width(u"docked") == width(u"ref"), autoWidth) << width(u"docked") << " " << width(u"ref");
            EXPECT_EQ(height(u"docked") == height(u"ref"), autoHeight) << height(u"docked") << " " << height(u"ref");
        }
    }
}
