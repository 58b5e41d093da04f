// The colour picker: colours from the descriptor, the event pairs of script
// changes and of choices in the popup, the default colour's selectors, and
// the popup's captions.
#include "RichControlTestSupport.h"

#include <framework/controls/CDColorPicker.h>
#include <framework/controls/DHColorPopup.h>

#include <kit/CXTPPaintManager.h>

#include <QApplication>
#include <QPalette>
#include <QPushButton>
#include <QTest>

// Runs the colour picker inside a built dialog whose script handler logs the control's name with
// the old and new colour. The tests change the colour through the script interface or the popup,
// then compare the getters and the log with what they expect. Reading the log through events()
// also empties it, so each check sees only what happened since the last one.
class ColorPickerTest : public RichControlTest {
protected:
    HRESULT buildPicker(const std::string& attributes)
    {
        return build("<ColorPicker Name=\"pick\" Text=\"Colour\" Width=\"120\" Height=\"24\" " + attributes +
                         " OnColorChanged=\"changed\"/>",
                     "function changed(o, n) { log.push(this.name + ':' + o + ',' + n); }");
    }
    CComPtr<IDColorPicker> picker() { return as<IDColorPicker>(u"pick"); }
    // Gives a plain reference that holds no count, so it must not be used after the dialog that
    // owns the control is rebuilt.
    CDColorPicker& impl() { return *static_cast<CDColorPicker*>(static_cast<IDColorPicker*>(picker().p)); }
    LONG color()
    {
        // Starts at a value no test expects, so a getter that leaves its argument untouched fails
        // the comparison.
        LONG value = -100;
        picker()->get_color(&value);
        return value;
    }
    LONG defaultColor()
    {
        LONG value = -100;
        picker()->get_defaultColor(&value);
        return value;
    }
    // Builds the log entry in decimal, as the script writes numbers: pair(1, 16) gives
    // "pick:1,16".
    static std::string pair(LONG a, LONG b) { return "pick:" + std::to_string(a) + "," + std::to_string(b); }
};

TEST_F(ColorPickerTest, BeforeCreateThereIsNoColour)
{
    // Made directly, without a dialog or Create, so there is no window behind it.
    CComPtr<IDColorPicker> lone;
    ASSERT_EQ(CDColorPicker::_createInstance(nullptr, IID_IDColorPicker, reinterpret_cast<void**>(&lone.p)), S_OK);
    LONG value = 0;
    EXPECT_EQ(lone->get_color(&value), S_OK);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(lone->get_defaultColor(&value), S_OK);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(lone->put_color(5), S_OK); // nothing happens without a window
    EXPECT_EQ(lone->get_color(nullptr), E_POINTER);
}

TEST_F(ColorPickerTest, ColoursFromTheDescriptor)
{
    struct Case {
        const char* attributes;
        LONG color;
        LONG defaultColor;
    };
    const LONG window = LONG(CXTPPaintManager::instance().GetXtremeColorRef(5));
    const LONG windowText = LONG(CXTPPaintManager::instance().GetXtremeColorRef(8));
    // The expected numbers hold blue in the high byte and red in the low one, so "#0000FF" reads
    // back as 0xFF0000.
    const Case kCases[] = {
        {"Color=\"#0000FF\"", 0xFF0000, 0},          // red, green, blue: blue
        {"Color=\"RGB(0,0,255)\"", 0xFF0000, 0},
        {"Color=\"blue\" DefaultColor=\"red\"", 0xFF0000, 0x0000FF},
        {"", 0, 0},                                  // absent: black
        {"DefaultColor=\"-1\"", 0, window},
        {"DefaultColor=\"-2\" Color=\"-1\"", windowText, windowText}, // -1: the default colour
        {"Color=\"nonsense\"", 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.attributes);
        ASSERT_EQ(buildPicker(c.attributes), S_OK);
        EXPECT_EQ(color(), c.color);
        EXPECT_EQ(defaultColor(), c.defaultColor);
        EXPECT_EQ(events(), ""); // no handler is bound while Create sets them
        EXPECT_TRUE(impl().picker()->IsTextShown());
    }
}

TEST_F(ColorPickerTest, ScriptChangesFireTheirPairs)
{
    ASSERT_EQ(buildPicker("Color=\"#102030\" DefaultColor=\"#0000FF\""), S_OK);
    // "#102030" with its bytes in COLORREF order is 0x302010; blue is the default colour given in
    // the descriptor.
    const LONG start = 0x302010, blue = 0xFF0000;
    struct Case {
        LONG put;
        LONG after;
        std::string event;
    };
    // The rows share one picker and depend on their order: the old colour in each event is the
    // colour the row before left. The ignored values come last and must leave blue in place.
    const Case kCases[] = {
        {start, start, pair(start, start)},   // the same colour still fires
        {0x00ABCD, 0x00ABCD, pair(start, 0x00ABCD)},
        {-1, blue, pair(0x00ABCD, blue)},     // -1: the default colour
        {0x000001, 0x000001, pair(blue, 1)},
        {-2, blue, pair(1, blue)},            // -2: the default colour too
        {-3, blue, ""},                       // other negatives are ignored
        {-100, blue, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.put);
        EXPECT_EQ(picker()->put_color(c.put), S_OK);
        EXPECT_EQ(color(), c.after);
        EXPECT_EQ(events(), c.event);
    }
}

TEST_F(ColorPickerTest, DefaultColourSelectorsFollowTheColourScheme)
{
    ASSERT_EQ(buildPicker("DefaultColor=\"#00FF00\""), S_OK);
    picker()->put_defaultColor(-3); // ignored
    EXPECT_EQ(defaultColor(), 0x00FF00);
    picker()->put_defaultColor(0x123456);
    EXPECT_EQ(defaultColor(), 0x123456);

    // The palette belongs to the whole application, so it is put back at the end for later tests.
    // Only EXPECT checks follow, which do not leave the test early.
    const QPalette before = QApplication::palette();
    picker()->put_defaultColor(-1);
    EXPECT_EQ(defaultColor(), LONG(CXTPPaintManager::instance().GetXtremeColorRef(5)));
    // the window colour of the scheme of the moment, also once the picker holds it
    picker()->put_color(-1);
    events();
    QPalette changed = before;
    changed.setColor(QPalette::Base, QColor(0x11, 0x22, 0x33));
    changed.setColor(QPalette::Text, QColor(0x44, 0x55, 0x66));
    QApplication::setPalette(changed);
    // Base is now 0x11, 0x22, 0x33, which gives 0x332211 in COLORREF order.
    EXPECT_EQ(defaultColor(), 0x332211);
    // No colour was put since the palette changed, so the picker must work out its default colour
    // on reading rather than keep the earlier number.
    EXPECT_EQ(color(), 0x332211);
    picker()->put_defaultColor(-2);
    EXPECT_EQ(defaultColor(), 0x665544);
    QApplication::setPalette(before);
}

TEST_F(ColorPickerTest, PopupChoicesFireOnlyForANewColour)
{
    ASSERT_EQ(buildPicker("Color=\"red\" DefaultColor=\"blue\" DefaultColorCaption=\"Standard\" "
                          "MoreColorsCaption=\"Other colours...\""),
              S_OK);
    QWidget* button = widget(u"pick");
    ASSERT_TRUE(button);
    m_host->widget()->show();
    // a click opens the popup with the control's captions and the picker's style bit
    QTest::mouseClick(button, Qt::LeftButton);
    // The popup is fetched again after each click that opens it, so the test does not rely on the
    // previous one outliving a choice.
    CXTColorPopup* popup = impl().picker()->GetPopup();
    ASSERT_TRUE(popup);
    EXPECT_TRUE(dynamic_cast<DHColorPopup*>(popup));
    EXPECT_TRUE(popup->GetStyle() & DHColorPopup::kOwnStyle);
    ASSERT_TRUE(popup->GetDefaultButton());
    EXPECT_EQ(popup->GetDefaultButton()->text(), "Standard");
    EXPECT_EQ(popup->GetDefaultButton()->toolTip(), "Standard");
    EXPECT_EQ(popup->GetMoreColorsButton()->text(), "Other colours...");
    // choosing the colour it had fires nothing
    popup->Choose(0x0000FF);
    EXPECT_EQ(events(), "");
    QTest::mouseClick(button, Qt::LeftButton);
    popup = impl().picker()->GetPopup();
    ASSERT_TRUE(popup);
    popup->Choose(0x00FF00);
    // The red that was chosen again left no entry, so the log holds just the step from red to
    // green.
    EXPECT_EQ(events(), pair(0x0000FF, 0x00FF00));
    EXPECT_EQ(color(), 0x00FF00);
    // the default-colour button chooses the default colour
    QTest::mouseClick(button, Qt::LeftButton);
    popup = impl().picker()->GetPopup();
    ASSERT_TRUE(popup);
    QTest::mouseClick(popup->GetDefaultButton(), Qt::LeftButton);
    // Green was current and the descriptor's default is blue, hence 0x00FF00 to 0xFF0000.
    EXPECT_EQ(events(), pair(0x00FF00, 0xFF0000));
    // without captions the kit's own texts stay
    ASSERT_EQ(buildPicker(""), S_OK);
    m_host->widget()->show();
    // The rebuild made a new control, so its widget is looked up again instead of using the
    // earlier button pointer.
    QTest::mouseClick(widget(u"pick"), Qt::LeftButton);
    ASSERT_TRUE(impl().picker()->GetPopup());
    EXPECT_EQ(impl().picker()->GetPopup()->GetDefaultButton()->text(), "Automatic");
    EXPECT_TRUE(impl().picker()->GetPopup()->GetDefaultButton()->toolTip().isEmpty());
    // Nothing was chosen in this popup, so the test closes it itself.
    impl().picker()->GetPopup()->close();
    BSTR caption = nullptr;
    EXPECT_EQ(impl().get_MoreColorsCaption(&caption), S_OK);
    // The getter reports the caption that was set, here none.
    EXPECT_EQ(KvBstrToUtf8(caption), "");
    // The caller owns the string it got; it is freed before the next call overwrites the pointer.
    SysFreeString(caption);
    impl().put_MoreColorsCaption(CComBSTR(u"More"));
    EXPECT_EQ(impl().get_MoreColorsCaption(&caption), S_OK);
    EXPECT_EQ(KvBstrToUtf8(caption), "More");
    SysFreeString(caption);
}
