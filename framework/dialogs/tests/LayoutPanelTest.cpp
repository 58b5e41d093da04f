// The docking layout panel offscreen: children placed in the parent's window
// at its coordinates, the group frame's offsets, stretching children and the
// two-pass measure, visibility passed to the children.
#include "PaneronTestSupport.h"

#include <QGroupBox>

namespace {

// Edges in the coordinates of the form's window. Being in an unnamed namespace, the type does not
// clash with a Rect in another test.
struct Rect {
    int left, top, right, bottom;
    bool operator==(const Rect&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rect& r)
{
    return os << r.left << "," << r.top << "," << r.right << "," << r.bottom;
}

} // namespace

// Fixture for a panel that must be named lp, placed inside a form of 400 by 300.
class LayoutPanelTest : public PaneronTest {
protected:
    void build(const std::string& panel)
    {
        // Replaces the engine and host of any earlier build, so controls have to be fetched again
        // after each call.
        ASSERT_EQ(run("<dialog><Form Name=\"main\" Width=\"400\" Height=\"300\">" + panel + "</Form></dialog>"), S_OK);
        ASSERT_TRUE(control(u"lp"));
    }
    Rect rectOf(const char16_t* name)
    {
        // Also the answer for a missing control. No expected rectangle holds -9, so the comparison
        // in the caller fails.
        Rect r{-9, -9, -9, -9};
        CComPtr<IDControl> c = control(name);
        if (!c)
            return r;
        c->get_left(&r.left);
        c->get_top(&r.top);
        c->get_right(&r.right);
        c->get_bottom(&r.bottom);
        return r;
    }
};

TEST_F(LayoutPanelTest, ChildrenArePlacedInTheParentsWindow)
{
    struct Row {
        const char* what;
        std::string panel;
        // The panel's own rectangle in the form; the expected ones are in the same coordinates,
        // not relative to the panel.
        Rect area;
        std::vector<std::pair<const char16_t*, Rect>> expected;
    };
    // The panel's origin is added to the padding: 10 + 5 = 15 and 20 + 5 = 25. The group frame
    // adds 10 and 15 more, giving 25 and 40. The stretching b starts after a and one spacing, at
    // 65 + 5 = 70, and runs to 210 - 5 = 205, so its declared width of 30 becomes 135. In the
    // vertical flow the child fills from 5 to 95, and its height of 20 is kept.
    const std::vector<Row> rows = {
        {"first flow child inside the padding",
         "<panel Name=\"lp\" Left=\"10\" Top=\"20\" Right=\"210\" Bottom=\"120\">"
         "<panelcontrol Name=\"a\" Width=\"50\" Height=\"20\"/></panel>",
         {10, 20, 210, 120},
         {{u"a", {15, 25, 65, 45}}}},
        {"group frame offsets",
         "<panel Name=\"lp\" Left=\"10\" Top=\"20\" Right=\"210\" Bottom=\"120\" PanelStyle=\"group\" Text=\"G\">"
         "<panelcontrol Name=\"a\" Width=\"50\" Height=\"20\"/></panel>",
         {10, 20, 210, 120},
         {{u"a", {25, 40, 75, 60}}}},
        {"a stretching second child reaches the padded right edge",
         "<panel Name=\"lp\" Left=\"10\" Top=\"20\" Right=\"210\" Bottom=\"120\">"
         "<panelcontrol Name=\"a\" Width=\"50\" Height=\"20\"/>"
         "<panelcontrol Name=\"b\" Width=\"30\" Height=\"20\" NoIntegralWidth=\"true\"/></panel>",
         {10, 20, 210, 120},
         {{u"a", {15, 25, 65, 45}}, {u"b", {70, 25, 205, 45}}}},
        {"a stretching child in vertical flow", "<panel Name=\"lp\" Left=\"0\" Top=\"0\" Right=\"100\" Bottom=\"100\""
                                                " ControlFlow=\"vertical\"><panelcontrol Name=\"a\" Width=\"10\" Height=\"20\""
                                                " NoIntegralWidth=\"true\"/></panel>",
         {0, 0, 100, 100},
         {{u"a", {5, 5, 95, 25}}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        build(row.panel);
        // the form placed the panel as one of its flow children: give it the row's rectangle again
        const Rect& area = row.area;
        control(u"lp")->SetRect(area.left, area.top, area.right, area.bottom);
        // Packing after SetRect makes the children follow the restored rectangle, which the
        // expected edges are worked out from.
        ASSERT_EQ(control(u"lp")->Pack(VARIANT_TRUE), S_OK);
        for (const auto& [name, rect] : row.expected)
            EXPECT_EQ(rectOf(name), rect) << utf16ToUtf8(name);
    }
    // the children's windows are the parent's children; the panel answers the parent's window
    LONG_PTR panelElement = 0, mainElement = 0, childElement = 0;
    // The engine still holds the last row's dialog, so these are the controls of the vertical
    // flow.
    control(u"lp")->get_element(&panelElement);
    control(u"main")->get_element(&mainElement);
    control(u"a")->get_element(&childElement);
    // Without this check two zero handles would pass as equal below.
    EXPECT_NE(panelElement, 0);
    EXPECT_EQ(panelElement, mainElement);
    // Checks the real widget tree: the child's window hangs directly under the form's, with no
    // widget of the panel between them.
    EXPECT_EQ(CHandleTable::instance().window(std::uint32_t(childElement))->parentWidget(),
              CHandleTable::instance().window(std::uint32_t(mainElement)));
}

TEST_F(LayoutPanelTest, MeasuringWithAStretchingChildTakesTwoPasses)
{
    build("<panel Name=\"lp\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"60\">"
          "<panelcontrol Name=\"a\" Width=\"50\" Height=\"20\"/>"
          "<panelcontrol Name=\"b\" Width=\"30\" Height=\"20\" NoIntegralWidth=\"true\"/></panel>");
    EXPECT_EQ(control(u"lp")->Pack(VARIANT_FALSE), S_FALSE); // children were stretched
    int width = 0;
    control(u"b")->get_width(&width);
    // Left padding 5, then the first child with its spacing 50 + 5 = 55, then right padding 5,
    // which leaves 135 in place of the declared 30.
    EXPECT_EQ(width, 200 - 5 - 55 - 5); // the room left after the first child
    // without a stretching child the measure answers S_OK
    build("<panel Name=\"lp\" Left=\"0\" Top=\"0\"><panelcontrol Name=\"a\" Width=\"50\" Height=\"20\"/></panel>");
    // This panel declares no size, so its measure comes from the child alone: 5 + 50 + 5 = 60 wide
    // and 5 + 20 + 5 = 30 high.
    EXPECT_EQ(control(u"lp")->Pack(VARIANT_FALSE), S_OK);
    control(u"lp")->get_width(&width);
    int height = 0;
    control(u"lp")->get_height(&height);
    EXPECT_EQ(width, 60);
    EXPECT_EQ(height, 30);
}

TEST_F(LayoutPanelTest, VisibilityAndEnablingReachEveryChild)
{
    // The width of 100 matters further down, where the panel's frame is recognised by it.
    build("<panel Name=\"lp\" Left=\"0\" Top=\"0\" Right=\"100\" Bottom=\"100\" PanelStyle=\"group\">"
          "<panelcontrol Name=\"a\" Width=\"10\" Height=\"10\"/></panel>");
    CComPtr<IDControl> lp = control(u"lp");
    lp->put_visible(VARIANT_FALSE);
    // Starts as the opposite of the expected value, so the getter has to write it.
    VARIANT_BOOL visible = VARIANT_TRUE;
    control(u"a")->get_visible(&visible);
    EXPECT_EQ(visible, VARIANT_FALSE);
    lp->get_visible(&visible);
    EXPECT_EQ(visible, VARIANT_FALSE);
    // a child added afterwards is hidden at once
    CComPtr<IDControl> late;
    // Created with the form as its parent and only then handed to the panel, so the hidden state
    // it reports comes from AddControl.
    ASSERT_EQ(m_engine->CreateControl(CComBSTR(u"panelcontrol"), CComVariant(), control(u"main"), &late), S_OK);
    lp->AddControl(late);
    late->get_visible(&visible);
    EXPECT_EQ(visible, VARIANT_FALSE);
    lp->put_enabled(VARIANT_FALSE);
    VARIANT_BOOL enabled = VARIANT_TRUE;
    control(u"a")->get_enabled(&enabled);
    EXPECT_EQ(enabled, VARIANT_FALSE);
    // the group frame lives in the parent's window
    LONG_PTR mainElement = 0;
    control(u"main")->get_element(&mainElement);
    QWidget* main = CHandleTable::instance().window(std::uint32_t(mainElement));
    QGroupBox* frame = nullptr;
    // Direct children only, which leaves out frames that lie inside a child's own window.
    for (QGroupBox* box : main->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
        if (box->width() == 100) // the panel's frame, not the form's own
            frame = box;
    ASSERT_TRUE(frame);
    // The style is still group here; the frame is hidden because the panel itself was.
    EXPECT_TRUE(frame->isHidden());
    // a panel without a parent has no frame: a style change touches nothing
    CComPtr<IDControl> loose;
    // Made straight from its class id and created with neither host nor parent, so there is no
    // window in which a frame could be placed.
    ASSERT_EQ(loose.CoCreateInstance(CLSID_DLayoutPanel), S_OK);
    VARIANT_BOOL created = VARIANT_FALSE;
    ASSERT_EQ(loose->Create(nullptr, nullptr, 0, &created), S_OK);
    CComPtr<IDPanel> loosePanel;
    loose.QueryInterface(&loosePanel.p);
    EXPECT_EQ(loosePanel->put_PanelStyle(PanelGroup), S_OK);
    // A value other than 0, to show that get_element really writes the empty handle.
    LONG_PTR none = 7;
    loose->get_element(&none);
    EXPECT_EQ(none, 0);
}
