// The flow panel laid out offscreen from small definitions: docking passes,
// aligned flows, padding words, group frames and the measuring walk, then a
// screenshot of a panel sample. The definition's window control is a flow
// panel of 300 by 200 (the stand-in host makes it). The sample's group frames
// hold labels and check boxes of the simple control library.
#include "PaneronTestSupport.h"

#include <QGroupBox>

#include <filesystem>

namespace {

// The edges as the controls report them, with right and bottom just past the last pixel: a width
// of 50 starting at 5 ends at 55.
struct Rect {
    int left, top, right, bottom;
    bool operator==(const Rect&) const = default;
};

// Lets a failed comparison print the four edges instead of raw bytes. It sits in the namespace of
// Rect so that the test library finds it by argument lookup.
std::ostream& operator<<(std::ostream& os, const Rect& r)
{
    return os << r.left << "," << r.top << "," << r.right << "," << r.bottom;
}

} // namespace

// Fixture that turns a short definition into a laid-out form and reads back both sides of each
// control: the rectangle it reports and the widget it owns.
class FlowPanelTest : public PaneronTest {
protected:
    // Builds main (300 x 200 with the given attributes) holding `children`, lays it out.
    void layout(const std::string& mainAttributes, const std::string& children)
    {
        // Each call goes through run(), which cleans up the previous engine and host first, so a
        // control or widget taken from an earlier layout must not be used afterwards. A failed
        // ASSERT here leaves only this helper, and the calling test goes on.
        ASSERT_EQ(run("<dialog><Form Name=\"main\" Width=\"300\" Height=\"200\" " + mainAttributes + ">" + children +
                      "</Form></dialog>"),
                  S_OK);
        ASSERT_TRUE(control(u"main"));
        // VARIANT_TRUE places the children; the measuring test passes VARIANT_FALSE to get sizes
        // instead.
        ASSERT_EQ(control(u"main")->Pack(VARIANT_TRUE), S_OK);
    }
    Rect rectOf(const char16_t* name)
    {
        // No expected rectangle contains -9, so an edge that a getter left unwritten shows up as a
        // mismatch.
        Rect r{-9, -9, -9, -9};
        CComPtr<IDControl> c = control(name);
        if (!c) {
            ADD_FAILURE() << "no control " << utf16ToUtf8(name);
            return r;
        }
        c->get_left(&r.left);
        c->get_top(&r.top);
        c->get_right(&r.right);
        c->get_bottom(&r.bottom);
        return r;
    }
    QWidget* windowOf(const char16_t* name)
    {
        // The control must exist, as the result of the lookup is used directly. The element comes
        // back pointer-sized, while the handle table is keyed by 32 bits, hence the cast.
        LONG_PTR handle = 0;
        control(name)->get_element(&handle);
        return CHandleTable::instance().window(std::uint32_t(handle));
    }
    // The child's window shows inside the group panel's frame and is painted over it.
    void expectInsideTheFrame(const char16_t* group, const char16_t* child)
    {
        SCOPED_TRACE(utf16ToUtf8(child));
        ASSERT_TRUE(control(child)) << "the child was made";
        QWidget* panel = windowOf(group);
        QWidget* window = windowOf(child);
        ASSERT_TRUE(panel && window);
        // Only direct children are searched, because a panel nested inside this one can have a
        // group frame of its own.
        auto* frame = panel->findChild<QGroupBox*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_TRUE(frame && frame->isVisible());
        EXPECT_TRUE(window->isVisible());
        // geometry() is relative to the parent widget. The containment check below compares like
        // with like only when the window and the frame share this parent, so the test stops here
        // otherwise.
        ASSERT_EQ(window->parentWidget(), panel);
        EXPECT_TRUE(frame->geometry().contains(window->geometry()));
        // siblings paint in the order of the parent's children: the frame first
        EXPECT_GT(panel->children().indexOf(window), panel->children().indexOf(frame));
    }
};

TEST_F(FlowPanelTest, DocksAndFlowsPlaceTheChildren)
{
    const std::string two = "<panelcontrol Name=\"a\" Width=\"50\" Height=\"20\"/>"
                            "<panelcontrol Name=\"b\" Width=\"50\" Height=\"20\"/>";
    struct Row {
        const char* what;
        std::string main;
        std::string children;
        std::vector<std::pair<const char16_t*, Rect>> expected;
    };
    // With padding and spacing of 5, a runs from 5 to 55 and b from 60 to 110. Centred, the pair
    // is 50 + 5 + 50 = 105 wide and starts at (300 - 105) / 2 = 97, rounded down; right-aligned it
    // starts at 295 - 105 = 190. Of two bottom docks the later one lies lowest: b2 takes 165 to
    // 195, then b1 ends 5 above it at 160. A group frame moves the content a further 10 right and
    // 15 down, from 5, 5 to 15, 20.
    const std::vector<Row> rows = {
        {"horizontal, left, top", "", two, {{u"a", {5, 5, 55, 25}}, {u"b", {60, 5, 110, 25}}}},
        {"horizontal, centred", "HorizontalAlign=\"Center\"", two, {{u"a", {97, 5, 147, 25}}, {u"b", {152, 5, 202, 25}}}},
        {"horizontal, right, bottom", "HorizontalAlign=\"right\" VerticalAlign=\"bottom\"", two,
         {{u"a", {190, 175, 240, 195}}, {u"b", {245, 175, 295, 195}}}},
        {"horizontal, vertically centred", "VerticalAlign=\"centre\"", two,
         {{u"a", {5, 90, 55, 110}}, {u"b", {60, 90, 110, 110}}}},
        {"vertical, left, top", "ControlFlow=\"vertical\"", two, {{u"a", {5, 5, 55, 25}}, {u"b", {5, 30, 55, 50}}}},
        {"vertical, right, bottom", "ControlFlow=\"Vertical\" HorizontalAlign=\"right\" VerticalAlign=\"bottom\"", two,
         {{u"a", {245, 150, 295, 170}}, {u"b", {245, 175, 295, 195}}}},
        {"top dock and fill", "",
         "<panelcontrol Name=\"t\" Dock=\"top\" Height=\"30\"/><panelcontrol Name=\"f\" Dock=\"fill\"/>",
         {{u"t", {5, 5, 295, 35}}, {u"f", {5, 40, 295, 195}}}},
        {"two bottom docks stack downwards", "",
         "<panelcontrol Name=\"b1\" Dock=\"bottom\" Height=\"20\"/><panelcontrol Name=\"b2\" Dock=\"bottom\" Height=\"30\"/>",
         {{u"b1", {5, 140, 295, 160}}, {u"b2", {5, 165, 295, 195}}}},
        {"left and right docks", "",
         "<panelcontrol Name=\"l\" Dock=\"left\" Width=\"40\"/><panelcontrol Name=\"r\" Dock=\"right\" Width=\"30\"/>"
         "<panelcontrol Name=\"c\" Width=\"20\" Height=\"10\"/>",
         {{u"l", {5, 5, 45, 195}}, {u"r", {265, 5, 295, 195}}, {u"c", {50, 5, 70, 15}}}},
        {"padding and spacing words", "Padding=\" 10\" Spacing=\"2\" HorizontalPadding=\"7px\"", two,
         {{u"a", {10, 10, 60, 30}}, {u"b", {62, 10, 112, 30}}}},
        {"group frame", "PanelStyle=\"Group\" Text=\"Frame\"", two,
         {{u"a", {15, 20, 65, 40}}, {u"b", {70, 20, 120, 40}}}},
    };
    for (const Row& row : rows) {
        // Names the row in a failure message, since the rows share the same checks.
        SCOPED_TRACE(row.what);
        layout(row.main, row.children);
        // Names are looked up afresh for each row because the controls belong to that row's
        // engine.
        for (const auto& [name, rect] : row.expected)
            EXPECT_EQ(rectOf(name), rect) << utf16ToUtf8(name);
    }
}

TEST_F(FlowPanelTest, ChildWindowsFollowTheirRectangles)
{
    layout("", "<panelcontrol Name=\"a\" Width=\"50\" Height=\"20\"/><panelcontrol Name=\"b\" Width=\"50\" Height=\"20\"/>");
    // QRect takes a position and a size, so the reported edges 60, 5, 110, 25 become 60, 5, 50,
    // 20.
    EXPECT_EQ(windowOf(u"b")->geometry(), QRect(60, 5, 50, 20));
    EXPECT_EQ(windowOf(u"b")->parentWidget(), windowOf(u"main"));
    // a layout setter lays out again at once; the same value changes nothing
    CComPtr<IDPanel> panel;
    // The alignment, spacing, padding and style setters are reached through IDPanel, while text
    // and edges stay on IDControl.
    control(u"main").QueryInterface(&panel.p);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->put_HorizontalAlign(HorzAlignRight), S_OK);
    // b now ends at the padded right edge: 295 - 50 = 245. The extra parentheses keep the commas
    // inside the braces from splitting the macro's arguments.
    EXPECT_EQ(rectOf(u"b"), (Rect{245, 5, 295, 25}));
    EXPECT_EQ(windowOf(u"b")->geometry(), QRect(245, 5, 50, 20));
    EXPECT_EQ(panel->put_HorizontalSpacing(-3), S_OK); // negative: ignored
    // Starts at 0 so that the 5 expected below has to come from the getter.
    LONG spacing = 0;
    panel->get_HorizontalSpacing(&spacing);
    EXPECT_EQ(spacing, 5);
    EXPECT_EQ(panel->put_HorizontalPadding(0x10007), S_OK); // the low 16 bits
    UINT padding = 0;
    panel->get_HorizontalPadding(&padding);
    // 0x10007 is 65536 + 7, which leaves 7 once the upper bits are dropped.
    EXPECT_EQ(padding, 7u);
    // the group frame follows the style
    CComPtr<IDControl> main = control(u"main");
    // The frame already exists under the plain style, only hidden, so the pointer taken here still
    // serves after the style changes.
    QGroupBox* frame = windowOf(u"main")->findChild<QGroupBox*>();
    ASSERT_TRUE(frame);
    // isHidden() reads the widget's own flag. isVisible() would also depend on the form being
    // shown, which this test does not do.
    EXPECT_TRUE(frame->isHidden());
    panel->put_PanelStyle(PanelGroup);
    EXPECT_FALSE(frame->isHidden());
    main->put_text(CComBSTR(u"Caption"));
    EXPECT_EQ(frame->title(), QStringLiteral("Caption"));
}

TEST_F(FlowPanelTest, MeasuringGrowsAPanelToItsChildren)
{
    struct Row {
        const char* what;
        std::string panel;
        int width, height;
    };
    // An empty panel measures one padding each way, and the group style adds 20 and 23 to that. A
    // row of flow children adds up widths and takes the tallest: 5 + 50 + 5 + 60 + 5 = 125 by 5 +
    // 30 + 5 = 40. A vertical flow swaps the roles: 70 by 5 + 20 + 5 + 30 + 5 = 65. A child with
    // its own Left and Top counts up to its far edge without padding: 40 + 50 = 90 by 10 + 20 =
    // 30. A docked child stacks above the flow: 5 + 20 + 5 + 20 + 5 = 55.
    const std::vector<Row> rows = {
        {"empty", "<panelcontrol Name=\"p\"/>", 5, 5},
        {"empty group", "<panelcontrol Name=\"p\" PanelStyle=\"group\"/>", 25, 28},
        {"two flow children",
         "<panelcontrol Name=\"p\"><panelcontrol Width=\"50\" Height=\"20\"/><panelcontrol Width=\"60\" Height=\"30\"/>"
         "</panelcontrol>",
         125, 40},
        {"vertical flow",
         "<panelcontrol Name=\"p\" ControlFlow=\"vertical\"><panelcontrol Width=\"50\" Height=\"20\"/>"
         "<panelcontrol Width=\"60\" Height=\"30\"/></panelcontrol>",
         70, 65},
        {"placed child", "<panelcontrol Name=\"p\"><panelcontrol Left=\"40\" Top=\"10\" Width=\"50\" Height=\"20\"/>"
                         "</panelcontrol>",
         90, 30},
        {"top dock over a flow child",
         "<panelcontrol Name=\"p\"><panelcontrol Dock=\"top\" Width=\"80\" Height=\"20\"/>"
         "<panelcontrol Width=\"50\" Height=\"20\"/></panelcontrol>",
         90, 55},
        {"a size given is kept when larger", "<panelcontrol Name=\"p\" Width=\"400\" Height=\"9\"/>", 400, 9},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ(run("<dialog><Form Name=\"main\" Width=\"300\" Height=\"200\">" + row.panel + "</Form></dialog>"), S_OK);
        CComPtr<IDControl> p = control(u"p");
        ASSERT_TRUE(p);
        // Only p is packed, so the size read below is the panel's own measure.
        ASSERT_EQ(p->Pack(VARIANT_FALSE), S_OK);
        // None of the expected sizes is 0, so a getter that writes nothing cannot match.
        int width = 0, height = 0;
        p->get_width(&width);
        p->get_height(&height);
        EXPECT_EQ(width, row.width);
        EXPECT_EQ(height, row.height);
    }
}

TEST_F(FlowPanelTest, PanelSampleScreenshot)
{
    // The docks take the edges first and the two flow panels share what is left. Labels and check
    // boxes carry no size in the definition, so their panels have to grow around whatever they
    // measure.
    layout("PanelStyle=\"group\" Text=\"Options\"",
           "<panelcontrol Name=\"header\" Dock=\"top\" Height=\"40\" PanelStyle=\"group\" Text=\"Header (top dock)\">"
           "<Label Name=\"headerText\" Text=\"Docked along the top\"/></panelcontrol>"
           "<panelcontrol Name=\"footer\" Dock=\"bottom\" Height=\"40\" PanelStyle=\"group\" Text=\"Footer (bottom dock)\">"
           "<Label Name=\"footerText\" Text=\"Docked along the bottom\"/></panelcontrol>"
           "<panelcontrol Name=\"side\" Dock=\"left\" Width=\"90\" PanelStyle=\"group\" Text=\"Side\" ControlFlow=\"vertical\">"
           "<CheckBox Name=\"sideA\" Text=\"First\"/><CheckBox Name=\"sideB\" Text=\"Second\"/></panelcontrol>"
           "<panelcontrol Name=\"one\" Width=\"80\" Height=\"50\" PanelStyle=\"group\" Text=\"Flow 1\">"
           "<Label Name=\"oneText\" Text=\"In flow\"/></panelcontrol>"
           "<panelcontrol Name=\"two\" Width=\"80\" Height=\"50\" PanelStyle=\"group\" Text=\"Flow 2\">"
           "<Label Name=\"twoText\" Text=\"Next\"/></panelcontrol>");
    QWidget* main = windowOf(u"main");
    ASSERT_TRUE(main);
    // Must come before the frame checks: a widget counts as visible only once the widgets holding
    // it are shown too.
    main->show();
    // The first flow panel starts one default spacing after the left dock.
    EXPECT_EQ(rectOf(u"one").left, rectOf(u"side").right + 5);
    // the group frames keep the controls they hold (the labels and boxes of the control library)
    expectInsideTheFrame(u"header", u"headerText");
    expectInsideTheFrame(u"footer", u"footerText");
    expectInsideTheFrame(u"side", u"sideA");
    expectInsideTheFrame(u"side", u"sideB");
    expectInsideTheFrame(u"one", u"oneText");
    expectInsideTheFrame(u"two", u"twoText");
    const std::filesystem::path folder = std::filesystem::path(KV_TEST_BIN_DIR).parent_path() / "screenshots";
    // Succeeds as well when the folder is left over from an earlier run.
    std::filesystem::create_directories(folder);
    // grab() renders the widget with its children into a pixmap, so the picture needs no screen
    // capture.
    const QImage shot = main->grab().toImage();
    EXPECT_GE(shot.width(), 300); // grown to what its children need
    EXPECT_GE(shot.height(), 200);
    EXPECT_TRUE(shot.save(QString::fromStdString((folder / "dialog_flow_panel_sample.png").string())));
}
