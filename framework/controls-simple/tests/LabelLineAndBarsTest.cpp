// Labels, lines, progress bars and track bars through the engine offscreen:
// auto-size and dock rules, file-name labels, own fonts, line directions,
// progress and track clamps and position events; controls used after the
// engine's clean-up; and a screenshot of a sample of every simple control.
#include "SimpleControlTestSupport.h"

#include <framework/controls-simple/CLabelWindow.h>

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTest>

// Each test hands XML elements to build, or a whole dialog to run, and then looks controls up by
// their Name. It drives them through their COM-style interfaces and compares the answers with the
// state of the Qt widget underneath. Handlers named in the descriptor add to a shared log; reading
// it with events() also empties it, so a later check sees just what fired since the last one.
// Expected sizes come mainly from font metrics taken at run time, so they don't depend on the
// installed font.
TEST_F(SimpleControlTest, LabelSizesAndDockRules)
{
    // The entity &#10; is a line feed, so the label "two" holds the lines "a" and "bc". The other
    // three cover a docked edge, fill with a size of its own, and a fixed width without a height.
    ASSERT_EQ(build("<Label Name=\"two\" Text=\"a&#10;bc\"/>"
                    "<Label Name=\"top\" Text=\"t\" Dock=\"top\"/>"
                    "<Label Name=\"fill\" Text=\"f\" Dock=\"fill\" Width=\"60\" Height=\"20\"/>"
                    "<Label Name=\"wrapped\" Text=\"one two three four five six seven\" Width=\"60\"/>"),
              S_OK);
    const QFontMetrics metrics(widget(u"two")->font());
    // The widest line sets the width, here "bc", plus one average character as margin. With an
    // advance of 14 and an average of 7 that makes 21.
    EXPECT_EQ(width(u"two"), metrics.horizontalAdvance("bc") + metrics.averageCharWidth());
    EXPECT_EQ(height(u"two"), 2 * metrics.height());
    // docked at the top: the container's width stays, the height follows the text
    control(u"top")->put_width(321);
    EXPECT_EQ(width(u"top"), 321);
    EXPECT_EQ(height(u"top"), metrics.height());
    // fill: neither follows the text, and undocking does not bring them back
    const int fillWidth = width(u"fill"), fillHeight = height(u"fill"); // the panel's
    // The new text is longer on purpose: a label still following its text would change its width
    // here.
    control(u"fill")->put_text(CComBSTR(u"a longer text than before"));
    EXPECT_EQ(width(u"fill"), fillWidth);
    control(u"fill")->put_dock(DockNone);
    control(u"fill")->put_text(CComBSTR(u"another long text"));
    EXPECT_EQ(width(u"fill"), fillWidth);
    EXPECT_EQ(height(u"fill"), fillHeight);
    // a fixed width wraps: several lines high
    EXPECT_EQ(width(u"wrapped"), 60);
    // Where the lines break depends on the font, so the test asks for at least two lines and not
    // an exact height.
    EXPECT_GE(height(u"wrapped"), 2 * metrics.height());
}

TEST_F(SimpleControlTest, LabelOwnFont)
{
    // The three sizes are an ordinary one, zero, and the largest 32-bit signed integer, which
    // would overflow in a plain int multiplication by the DPI.
    ASSERT_EQ(build("<Label Name=\"big\" Text=\"Big\" Font.Size=\"12\" Font.Bold=\"true\" Font.Italic=\"true\"/>"
                    "<Label Name=\"plain\" Text=\"Plain\" Font.Size=\"0\" Font.Bold=\"true\"/>"
                    "<Label Name=\"huge\" Text=\"Huge\" Font.Size=\"2147483647\"/>"),
              S_OK);
    const QFont big = widget(u"big")->font();
    // A point is 1/72 inch, so 12 points at 96 DPI are 12 * 96 / 72 = 16 pixels. Multiplying
    // before dividing keeps the integer rounding to a single step.
    EXPECT_EQ(big.pixelSize(), 12 * widget(u"big")->logicalDpiY() / 72);
    EXPECT_TRUE(big.bold());
    EXPECT_TRUE(big.italic());
    EXPECT_EQ(widget(u"plain")->font(), QApplication::font()); // size 0: the message font, bold ignored
    EXPECT_EQ(widget(u"huge")->font().pixelSize(), 1000);      // no overflow: the largest size
}

TEST_F(SimpleControlTest, FileNameLabelKeepsItsFullTextAndShortensOnResize)
{
    const std::string path = "/home/someone/projects/a/very/deep/folder/structure/with/many/levels/report.txt";
    // "file" has a fixed width to shorten to. "loose" has none and gets the path twice, 158
    // characters, so it must exceed the limit of about 50 letters checked below.
    ASSERT_EQ(build("<Label Name=\"file\" Filename=\"true\" Width=\"120\" Height=\"20\" Text=\"" + path + "\"/>"
                    "<Label Name=\"loose\" Filename=\"true\" Text=\"" + path + path + "\"/>"),
              S_OK);
    control(u"main")->Pack(VARIANT_TRUE);
    widget(u"main")->show(); // resize events reach shown widgets
    auto* label = static_cast<QLabel*>(widget(u"file"));
    const QFontMetrics metrics(label->font());
    // The widget holds the shortened text while the control keeps the full one, so the two are
    // read separately and must differ at this width.
    const QString shown = label->text();
    EXPECT_TRUE(shown.endsWith("/report.txt")) << shown.toStdString();
    // U+2026 is the single ellipsis character that stands for the folders left out.
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_LE(metrics.horizontalAdvance(shown), 120);
    // `text` answers the full path, not the shortened one
    CComBSTR full;
    control(u"file")->get_text(&full);
    EXPECT_EQ(KvBstrToUtf8(full), path);
    // a wider label shows more of it
    label->resize(QSize(600, 20));
    // The full path can come back only because shortening starts from the stored text, not from
    // what the label last showed. The 79 characters fit in 600 pixels if they average under about
    // 7.6 each.
    EXPECT_EQ(label->text().toStdString(), path);
    label->resize(QSize(90, 20));
    EXPECT_LE(metrics.horizontalAdvance(label->text()), 90);
    EXPECT_TRUE(label->text().endsWith("/report.txt"));
    // without a width: shortened to about 50 "A", the width it then sizes itself to
    auto* loose = static_cast<QLabel*>(widget(u"loose"));
    EXPECT_LE(metrics.horizontalAdvance(loose->text()), loose->width());
    // The bound is 50 letters plus the same one-character margin that an auto-sized label adds to
    // its text.
    EXPECT_LE(loose->width(), metrics.horizontalAdvance(QString(50, 'A')) + metrics.averageCharWidth());
    EXPECT_TRUE(loose->text().endsWith("/report.txt"));
    VARIANT_BOOL flag = VARIANT_FALSE;
    as<IDLabel>(u"loose")->put_Filename(VARIANT_TRUE);
    as<IDLabel>(u"loose")->get_Filename(&flag);
    // VARIANT_TRUE is -1, so comparing this answer with it would fail; a test for non-zero works
    // with both.
    EXPECT_EQ(flag, 1); // 1, not -1
    // the last component itself too long: shortened at its end
    EXPECT_EQ(CLabelWindow::shortenPath("/a/" + QString(200, 'x'), metrics, 60).right(1), QString(QChar(0x2026)));
}

TEST_F(SimpleControlTest, LinesAreDrawnInTheirDirection)
{
    // "h" leaves Direction out and becomes horizontal. "VERTICAL" in capitals is accepted just
    // like the lower-case spelling in the screenshot test, and each line's undeclared dimension
    // becomes its thickness of 2.
    ASSERT_EQ(build("<Line Name=\"h\" Width=\"100\"/><Line Name=\"v\" Direction=\"VERTICAL\" Height=\"50\"/>"), S_OK);
    EXPECT_EQ(height(u"h"), 2);
    EXPECT_EQ(width(u"h"), 100);
    EXPECT_EQ(width(u"v"), 2);
    EXPECT_EQ(height(u"v"), 50);
    EXPECT_EQ(static_cast<QFrame*>(widget(u"h"))->frameShape(), QFrame::HLine);
    EXPECT_EQ(static_cast<QFrame*>(widget(u"v"))->frameShape(), QFrame::VLine);
    VARIANT_BOOL no = VARIANT_FALSE;
    control(u"h")->get_noIntegralWidth(&no);
    EXPECT_EQ(no, VARIANT_TRUE);
    control(u"v")->get_noIntegralHeight(&no);
    EXPECT_EQ(no, VARIANT_TRUE);
    CComPtr<IDLine> v = as<IDLine>(u"v");
    EXPECT_EQ(v->put_direction(tagELineDirection(2)), E_INVALIDARG);
    EXPECT_EQ(v->put_direction(tagELineDirection(-1)), E_INVALIDARG);
    // Starting from the other direction proves that the getter wrote the value, and that the two
    // refused calls left the line vertical.
    tagELineDirection direction = LineDirHorizontal;
    v->get_direction(&direction);
    EXPECT_EQ(direction, LineDirVertical);
    EXPECT_EQ(v->put_direction(LineDirHorizontal), S_OK);
    // Changing the direction at run time also resizes the line: its height drops from 50 to the
    // thickness of 2.
    EXPECT_EQ(height(u"v"), 2);
    EXPECT_EQ(static_cast<QFrame*>(widget(u"v"))->frameShape(), QFrame::HLine);
}

TEST_F(SimpleControlTest, ProgressBarClamps)
{
    ASSERT_EQ(build("<ProgressBar Name=\"plain\" Width=\"100\" Height=\"10\"/>"
                    "<ProgressBar Name=\"far\" StartPos=\"200\" EndPos=\"300\" Position=\"250\" Step=\"40\""
                    " Vertical=\"true\"/>"),
              S_OK);
    CComPtr<IDProgressBar> plain = as<IDProgressBar>(u"plain");
    CComPtr<IDProgressBar> far = as<IDProgressBar>(u"far");
    // The value starts at -1, which lies outside both bars' ranges, so a getter that writes
    // nothing can't pass for a real position.
    auto position = [](IDProgressBar* bar) {
        LONG value = -1;
        bar->get_Position(&value);
        return value;
    };
    LONG start = -1, end = -1, step = -1;
    plain->get_StartPos(&start);
    plain->get_EndPos(&end);
    plain->get_Step(&step);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 100);
    EXPECT_EQ(step, 1);
    for (int i = 0; i < 3; ++i)
        plain->StepIt();
    EXPECT_EQ(position(plain), 3);
    // the range is set before the position, so 250 survives inside 200..300
    EXPECT_EQ(position(far), 250);
    EXPECT_EQ(static_cast<QProgressBar*>(widget(u"far"))->orientation(), Qt::Vertical);
    struct Clamp {
        LONG put, got;
    };
    // The cases lie above, below and inside 200..300. The last one matters for what follows, as it
    // leaves the bar at 260 for the steps.
    for (const Clamp& c : {Clamp{500, 300}, Clamp{-5, 200}, Clamp{260, 260}}) {
        far->put_Position(c.put);
        EXPECT_EQ(position(far), c.got) << c.put;
    }
    // stepping past the end starts again from the start
    far->StepIt(); // 300
    // Landing exactly on the end, 260 + 40 = 300, doesn't wrap. The next step gives 340, which is
    // 40 past the end, and that excess is counted from the start: 200 + 40 = 240.
    far->StepIt(); // 340 -> 240
    EXPECT_EQ(position(far), 240);
    // a new range keeps the stored other end and clamps the position
    far->put_StartPos(245);
    far->get_EndPos(&end);
    far->get_StartPos(&start);
    EXPECT_EQ(start, 245);
    EXPECT_EQ(end, 300);
    // The position was 240, now below the new start, so it is raised to 245.
    EXPECT_EQ(position(far), 245);
}

TEST_F(SimpleControlTest, TrackBarClampsAndPositionEvents)
{
    ASSERT_EQ(build("<TrackBar Name=\"t\" Width=\"10\" OnPositionChanged=\"moved\"/>"
                    "<TrackBar Name=\"right\" MarksDirection=\"right\"/>"
                    "<TrackBar Name=\"vert\" Orientation=\"Vertical\"/>"
                    "<TrackBar Name=\"bare\" MarksDirection=\"NoTicks\"/>"),
              S_OK);
    CComPtr<IDTrackBar> t = as<IDTrackBar>(u"t");
    auto* slider = static_cast<QSlider*>(widget(u"t"));
    LONG value = -1;
    t->get_start(&value);
    EXPECT_EQ(value, 0);
    t->get_end(&value);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(slider->orientation(), Qt::Horizontal);
    EXPECT_EQ(slider->tickPosition(), QSlider::TicksBelow);
    EXPECT_EQ(static_cast<QSlider*>(widget(u"right"))->tickPosition(), QSlider::TicksAbove);
    // Qt gives TicksLeft the same value as TicksAbove, so a vertical bar's default side differs
    // from the TicksBelow of a horizontal one.
    EXPECT_EQ(static_cast<QSlider*>(widget(u"vert"))->tickPosition(), QSlider::TicksLeft);
    EXPECT_EQ(static_cast<QSlider*>(widget(u"bare"))->tickPosition(), QSlider::NoTicks);
    VARIANT_BOOL noTicks = VARIANT_FALSE;
    as<IDTrackBar>(u"bare")->get_noTicks(&noTicks);
    EXPECT_EQ(noTicks, VARIANT_TRUE);
    t->put_noTicks(VARIANT_TRUE);
    EXPECT_EQ(slider->tickPosition(), QSlider::NoTicks);
    t->put_noTicks(VARIANT_FALSE);
    EXPECT_EQ(slider->tickPosition(), QSlider::TicksBelow);
    // The declared width of 10 is raised to 18, and the height that was left out gets 18 too.
    EXPECT_EQ(width(u"t"), 18);
    EXPECT_EQ(height(u"t"), 18);

    t->put_Position(9); // clamped to 5, fires
    t->put_Position(5); // fires again without a change
    t->put_Position(4);
    t->put_end(3);      // below the position: moves and fires
    t->put_end(10);     // above: nothing
    t->put_Position(1);
    t->put_start(2);    // above the position: moves and fires
    // Seven calls leave six entries: put_Position fires each time, even for an unchanged value,
    // while a range change fires only when it pushes the position. Raising the end to 10 with the
    // position at 3 is the silent one.
    EXPECT_EQ(events(), "t:moved 5,t:moved 5,t:moved 4,t:moved 3,t:moved 1,t:moved 2");

    VARIANT_BOOL handled = VARIANT_FALSE;
    // The position was already reported as 2, so this command is taken as handled without a second
    // event.
    t->OnCommand(0, &handled); // unchanged: nothing fires, handled
    EXPECT_EQ(handled, VARIANT_TRUE);
    EXPECT_EQ(events(), "");
    // a key moves it once
    slider->setFocus();
    // keyClick sends a press and a release, yet just one event may result. The position goes from
    // 2 to 3, inside the range 2..10 left by the calls above.
    QTest::keyClick(slider, Qt::Key_Right);
    t->get_Position(&value);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(events(), "t:moved 3");
}

TEST_F(SimpleControlTest, ControlsAfterCleanUpDoNothing)
{
    ASSERT_EQ(build("<Button Name=\"b\" Text=\"b\" OnClick=\"clicked\"/><CheckBox Name=\"c\" Text=\"c\"/>"
                    "<RadioButton Name=\"r\" Text=\"r\"/><Label Name=\"l\" Text=\"l\"/><Line Name=\"n\"/>"
                    "<ProgressBar Name=\"p\"/><TrackBar Name=\"t\"/>"),
              S_OK);
    // The smart pointers hold references, so the control objects outlive the engine's clean-up.
    // The order of the names below fixes the indexes used later, such as 5 for the progress bar
    // and 6 for the track bar.
    std::vector<CComPtr<IDControl>> held;
    for (const char16_t* name : {u"b", u"c", u"r", u"l", u"n", u"p", u"t"})
        held.push_back(control(name));
    cleanUp(); // the engine cleans every control up; the test still holds them
    for (const CComPtr<IDControl>& c : held) {
        LONG_PTR element = -1;
        c->get_element(&element);
        EXPECT_EQ(element, 0);
        int size = 0;
        EXPECT_EQ(c->get_width(&size), S_OK);
        // S_FALSE is still a success code, so a caller that checks with SUCCEEDED sees no error
        // although the text went nowhere.
        EXPECT_EQ(c->put_text(CComBSTR(u"gone")), S_FALSE);
        VARIANT_BOOL handled = VARIANT_TRUE;
        EXPECT_EQ(c->OnCommand(0, &handled), S_OK);
        EXPECT_EQ(handled, VARIANT_FALSE);
        c->CleanUp(); // twice is harmless
    }
    // From here on, several calls have no expectation of their own: they pass by returning without
    // touching a widget that is gone.
    CComQIPtr<IDButton>(held[0].p)->Click();
    CComQIPtr<IDCheckBox>(held[1].p)->put_Checked(VARIANT_TRUE);
    VARIANT_BOOL on = VARIANT_TRUE;
    CComQIPtr<IDCheckBox>(held[1].p)->get_Checked(&on);
    EXPECT_EQ(on, VARIANT_FALSE);
    CComQIPtr<IDRadioButton>(held[2].p)->put_Checked(VARIANT_TRUE);
    CComQIPtr<IDProgressBar>(held[5].p)->StepIt();
    CComQIPtr<IDTrackBar>(held[6].p)->put_Position(3);
    LONG position = -1;
    CComQIPtr<IDTrackBar>(held[6].p)->get_Position(&position);
    // The put of 3 was dropped, and the getter overwrote the -1 with 0.
    EXPECT_EQ(position, 0);
}

TEST_F(SimpleControlTest, ScreenshotOfEverySimpleControl)
{
    ASSERT_EQ(run("<dialog><Form Name=\"main\" Width=\"420\" Height=\"300\" ControlFlow=\"vertical\">"
                  "<Label Name=\"title\" Text=\"Simple controls\" Font.Size=\"11\" Font.Bold=\"true\"/>"
                  "<Line Name=\"rule\" Width=\"390\"/>"
                  "<Label Name=\"path\" Filename=\"true\" Width=\"260\" Height=\"18\""
                  " Text=\"/home/someone/Documents/projects/korvane/reports/2026/december/space-report.txt\"/>"
                  "<panelcontrol Name=\"options\">"
                  "<panelcontrol Name=\"checks\" ControlFlow=\"vertical\">"
                  "<CheckBox Name=\"check\" Text=\"Include hidden files\" Checked=\"true\"/>"
                  "<CheckBox Name=\"tri\" Text=\"Partly chosen\" AdvancedState=\"true\"/></panelcontrol>"
                  "<Line Name=\"divider\" Direction=\"vertical\" Height=\"44\"/>"
                  "<panelcontrol Name=\"radios\" ControlFlow=\"vertical\">"
                  "<RadioButton Name=\"r1\" Text=\"Sort by size\" GroupName=\"sort\" Checked=\"true\"/>"
                  "<RadioButton Name=\"r2\" Text=\"Sort by name\" GroupName=\"sort\"/></panelcontrol></panelcontrol>"
                  "<panelcontrol Name=\"progressRow\"><Label Name=\"progressCaption\" Text=\"Scanning:\" Width=\"60\"/>"
                  "<ProgressBar Name=\"progress\" Width=\"300\" Height=\"18\" Position=\"60\"/></panelcontrol>"
                  "<panelcontrol Name=\"trackRow\"><Label Name=\"trackCaption\" Text=\"Depth:\" Width=\"60\"/>"
                  "<TrackBar Name=\"track\" Width=\"300\" Height=\"34\" Position=\"2\"/></panelcontrol>"
                  "<panelcontrol Name=\"buttons\">"
                  "<Button Name=\"elevate\" Text=\"Apply for all users\" Shield=\"true\"/>"
                  "<Button Name=\"ok\" Text=\"OK\" Default=\"true\"/><Button Name=\"cancel\" Text=\"Cancel\"/>"
                  "</panelcontrol></Form></dialog>"),
              S_OK);
    // The descriptor only enables the third state; the box is put into it by this call.
    as<IDCheckBox>(u"tri")->put_Indeterminate(VARIANT_TRUE);
    control(u"main")->Pack(VARIANT_TRUE);
    // the auto-sized ones took their text's size; the shield button has room for its icon
    const QFontMetrics metrics(widget(u"check")->font());
    EXPECT_GE(widget(u"check")->width(), metrics.horizontalAdvance("Include hidden files") + 17);
    auto* elevate = static_cast<QPushButton*>(widget(u"elevate"));
    // The minimum is the text, the icon and 10 pixels more, so a button sized for its text alone
    // would fail.
    EXPECT_GE(elevate->width(), metrics.horizontalAdvance("Apply for all users") + elevate->iconSize().width() + 10);
    EXPECT_EQ(widget(u"rule")->size(), QSize(390, 2));
    EXPECT_EQ(widget(u"divider")->size(), QSize(2, 44));
    QWidget* window = widget(u"main");
    window->show();
    const QImage shot = window->grab().toImage();
    // both lines draw something other than the background
    for (const char16_t* name : {u"rule", u"divider"}) {
        const QRect place = widget(name)->geometry();
        // The lines may sit inside nested panels, and geometry() is relative to the parent, so the
        // middle is mapped from the line's own coordinates to the window's. For the 2 by 44
        // divider it starts as (1, 22).
        const QPoint middle = widget(name)->mapTo(window, QPoint(place.width() / 2, place.height() / 2));
        bool drawn = false;
        // One differing pixel in the 3 by 3 block round the middle is enough, which allows for a
        // thin line drawn a pixel off the computed centre.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                drawn = drawn || shot.pixelColor(middle + QPoint(dx, dy)) != window->palette().color(QPalette::Window);
        EXPECT_TRUE(drawn) << utf16ToUtf8(name);
    }
    // The image counts device pixels: at a ratio of 2, a window 420 wide gives an image 840 wide.
    EXPECT_EQ(shot.size(), window->size() * window->devicePixelRatio());
    EXPECT_TRUE(shot.save(QString::fromStdString((screenshotFolder() / "dialog_simple_controls_sample.png").string())));
}
