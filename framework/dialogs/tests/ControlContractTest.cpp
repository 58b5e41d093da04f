// The control contract as the template gives it to every control class:
// descriptor attributes and geometry, dock words, integral flags, packing,
// focus, tab indexes and script event handlers. A small control class of the
// test (a plain widget as its window) is driven through IDControl.
#include "PaneronTestSupport.h"

#include <framework/dialogs/CDialogElement.h>

#include <shared/IDControlImpl.h>

#include <QLineEdit>

// Drives a small control, with a line edit as its window, through the shared control interface to
// check what the common template does. Element text goes through makeControl into Create, which
// reads the attributes, and the tests read the outcome back through the interface or, for state
// without a getter there, from the object itself. Script events take more steps: SetEngine, then
// BindEvents, and then Poke can reach the handler. The focus tests place the widgets under a shown
// and active top window.
KV_DEFINE_IID(IDTestControl, "7B3C2E51-9A0D-4E16-8F42-6C1D0B9A2E77")
struct IDTestControl : IDControl {
    // Fires the test event "OnPoke" with (count, label) and answers the handler's result.
    virtual HRESULT Poke(LONG count, BSTR label, VARIANT* result) = 0;

protected:
    // Protected and not virtual, so nobody can delete the object through an interface pointer; its
    // life is governed by reference counting.
    ~IDTestControl() = default;
};

KV_BEGIN_DISPATCH_TABLE(IDTestControl)
    KV_IDCONTROL_DISP_MEMBERS()
    KV_DISP_METHOD(51, "Poke", Poke)
KV_END_DISPATCH_TABLE()

namespace {

// Supplies only creation, event binding and one event of its own; geometry, docking, focus, tab
// index and children come from the template, so the tests exercise that shared code.
class CTestControl : public CComObjectRoot, public IDControlImpl<IDTestControl> {
public:
    BEGIN_COM_MAP(CTestControl)
    COM_INTERFACE_ENTRY(IDTestControl)
    COM_INTERFACE_ENTRY(IDControl)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    ~CTestControl() override { delete m_window.data(); }

    HRESULT Create(IDispatch* descriptor, IDControl* parent, int, VARIANT_BOOL* result) noexcept override
    {
        CreateCommonStep(result);
        const XmlNode element = KvDescriptorNode(descriptor);
        // Without a readable element the attributes keep the template's defaults, and creation
        // still goes on and succeeds.
        if (element)
            ReadDescriptor(element);
        m_parent = parent;
        QWidget* parentWindow = nullptr;
        // The parent is known only by its interface, so its widget is found through the window
        // handle. The new widget then becomes a Qt child of the parent's widget.
        if (parent) {
            LONG_PTR handle = 0;
            parent->get_element(&handle);
            parentWindow = CHandleTable::instance().window(std::uint32_t(handle));
        }
        if (withWindow) {
            m_window = new QLineEdit(parentWindow);
            m_window->setFocusPolicy(Qt::StrongFocus);
        }
        *result = VARIANT_TRUE;
        return S_OK;
    }
    // Stores the script function named by the OnPoke attribute in m_onPoke. When the script has no
    // such function the handler stays empty, and Poke then answers S_FALSE.
    HRESULT BindEvents(IDispatch* descriptor) noexcept override
    {
        BindScriptHandler(KvDescriptorNode(descriptor), "OnPoke", m_onPoke);
        return S_OK;
    }
    HRESULT Poke(LONG count, BSTR label, VARIANT* result) noexcept override
    {
        return FireScriptEvent(m_onPoke, {CComVariant(count), CComVariant(label)}, result);
    }

    // Read once in Create, so it must be set before that call.
    bool withWindow = true;
    ScriptEventHandler m_onPoke;
};

// Builds a control from one XML element and runs Create on it. The optional object output gives
// access to members that the interface does not offer; it is a borrowed pointer, valid only while
// a reference to the control is held.
CComPtr<IDControl> makeControl(const std::string& element, IDControl* parent = nullptr, bool withWindow = true,
                               CComObject<CTestControl>** object = nullptr)
{
    CComObject<CTestControl>* made = nullptr;
    CComObject<CTestControl>::CreateInstance(&made);
    CComPtr<IDControl> control(static_cast<IDTestControl*>(made));
    made->withWindow = withWindow;
    CComPtr<IDispatch> descriptor;
    XmlDocument doc;
    // Empty or malformed text leaves the descriptor null, and Create is called with that.
    if (!element.empty() && doc.loadXML(CString(element)))
        CDialogElement::Make(doc.documentElement(), &descriptor);
    VARIANT_BOOL created = VARIANT_FALSE;
    control->Create(descriptor, parent, 100, &created);
    if (object)
        *object = made;
    return control;
}

// The six numbers as the control's getters report them, where -1 stands for a value that is not
// set.
struct Geometry {
    int left, top, right, bottom, width, height;
    bool operator==(const Geometry&) const = default;
};

Geometry geometryOf(IDControl* c)
{
    Geometry g{};
    c->get_left(&g.left);
    c->get_top(&g.top);
    c->get_right(&g.right);
    c->get_bottom(&g.bottom);
    c->get_width(&g.width);
    c->get_height(&g.height);
    return g;
}

// Lets a failed comparison print readable numbers: left 10, right 110 and width 100 with the rest
// unset give "10,-1,110,-1 100x-1".
std::ostream& operator<<(std::ostream& os, const Geometry& g)
{
    return os << g.left << "," << g.top << "," << g.right << "," << g.bottom << " " << g.width << "x" << g.height;
}

} // namespace

class ControlContractTest : public PaneronTest {};

// Two known values on an axis yield the third: Left 10 and Right 110 give width 100, and Left 10
// and Width 50 give right 60. A width alone fixes no edge, so left and right stay -1.
TEST_F(ControlContractTest, DescriptorGeometryIsCompleted)
{
    struct Row {
        const char* attributes;
        Geometry expected;
    };
    // In the fourth row the edges are 20 apart, yet the height stays 7. In the last row the height
    // reads as 0, so the bottom becomes 5 + 0 = 5.
    const Row rows[] = {
        {"Left=\"10\" Right=\"110\"", {10, -1, 110, -1, 100, -1}},
        {"Left=\"10\" Width=\"50\"", {10, -1, 60, -1, 50, -1}},
        {"Width=\"50\"", {-1, -1, -1, -1, 50, -1}},
        {"Top=\"5\" Bottom=\"25\" Height=\"7\"", {-1, 5, -1, 25, -1, 7}}, // a given height is kept
        {"Top=\" 5x\" Height=\"junk\"", {-1, 5, -1, 5, -1, 0}}, // leading number; unreadable text counts as 0
    };
    for (const Row& row : rows) {
        const CComPtr<IDControl> c = makeControl(std::string("<Edit ") + row.attributes + "/>");
        EXPECT_EQ(geometryOf(c), row.expected) << row.attributes;
    }
    // Pack(true) places a control with only a width at x 0
    const CComPtr<IDControl> c = makeControl("<Edit Width=\"50\" Height=\"20\"/>");
    ASSERT_EQ(c->Pack(VARIANT_TRUE), S_OK);
    LONG_PTR handle = 0;
    c->get_element(&handle);
    QWidget* window = CHandleTable::instance().window(std::uint32_t(handle));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->geometry(), QRect(0, 0, 50, 20));
    // Pack(1) (true, but not -1) does not move the window
    c->SetRect(30, 30, 90, 60);
    // SetRect has changed only the stored numbers, so after this call they differ from the
    // widget's rectangle, which is still the one from the first Pack.
    ASSERT_EQ(c->Pack(VARIANT_BOOL(1)), S_OK);
    EXPECT_EQ(window->geometry(), QRect(0, 0, 50, 20));
    // SetRect with a negative coordinate changes nothing
    c->SetRect(0, 0, 100, -1);
    // The rejected call leaves the earlier rectangle whole: width 90 - 30 = 60 and height 60 - 30
    // = 30.
    EXPECT_EQ(geometryOf(c), (Geometry{30, 30, 90, 60, 60, 30}));
}

TEST_F(ControlContractTest, AttributeWordsAndFlags)
{
    struct Row {
        const char* attributes;
        tagEDockStyle dock;
        VARIANT_BOOL noIntegralWidth;
        VARIANT_BOOL enabledRead;
    };
    // Dock words are matched without regard to case, and unknown or empty ones mean no docking.
    // For Enabled, "0" and "no" still read as enabled, while "FALSE" disables. Docking to the left
    // clears NoIntegralWidth even though the attribute says true.
    const Row rows[] = {
        {"Dock=\"FiLL\"", DockFill, VARIANT_FALSE, VARIANT_TRUE},
        {"Dock=\"sideways\"", DockNone, VARIANT_FALSE, VARIANT_TRUE},
        {"Dock=\"\"", DockNone, VARIANT_FALSE, VARIANT_TRUE},
        {"NoIntegralWidth=\"true\"", DockNone, VARIANT_TRUE, VARIANT_TRUE},
        {"NoIntegralWidth=\"true\" Dock=\"left\"", DockLeft, VARIANT_FALSE, VARIANT_TRUE},
        {"Enabled=\"0\"", DockNone, VARIANT_FALSE, VARIANT_TRUE},
        {"Enabled=\"no\"", DockNone, VARIANT_FALSE, VARIANT_TRUE},
        {"Enabled=\"FALSE\"", DockNone, VARIANT_FALSE, VARIANT_FALSE},
    };
    for (const Row& row : rows) {
        CComObject<CTestControl>* object = nullptr;
        const CComPtr<IDControl> c = makeControl(std::string("<Edit ") + row.attributes + "/>", nullptr, true, &object);
        // No row expects DockTop, so a getter that writes nothing is noticed; the 7 given to flag
        // below serves the same end, being neither VARIANT_TRUE nor VARIANT_FALSE.
        tagEDockStyle dock = DockTop;
        c->get_dock(&dock);
        EXPECT_EQ(dock, row.dock) << row.attributes;
        VARIANT_BOOL flag = 7;
        c->get_noIntegralWidth(&flag);
        EXPECT_EQ(flag, row.noIntegralWidth) << row.attributes;
        // Compares the flag read from the attribute, not the enabled state of the window.
        EXPECT_EQ(object->m_enabledAttr ? VARIANT_TRUE : VARIANT_FALSE, row.enabledRead) << row.attributes;
    }
    const CComPtr<IDControl> c = makeControl("<Edit/>");
    VARIANT_BOOL flag = 0;
    // The flag has to follow the last value written, through being set, cleared and set again.
    for (VARIANT_BOOL value : {VARIANT_TRUE, VARIANT_FALSE, VARIANT_TRUE})
        c->put_noIntegralWidth(value);
    c->get_noIntegralWidth(&flag);
    EXPECT_EQ(flag, VARIANT_TRUE);
}

// Each row is read under all three rules, because the same attributes can leave a side automatic
// for one kind of control and fixed for another.
TEST_F(ControlContractTest, AutoSizeFollowsTheDescriptorsSizesDockAndIntegralFlags)
{
    // the three rules the controls read their auto size by: measured sides only
    // without NoIntegral (the label, the check box), docked sides following the
    // parent (most), or every side without a size measured (the list box, the
    // combo box, the hot key, the tab and shortcut bars)
    using Rule = CTestControl::AutoSizeRule;
    const Rule integral{.onlyIntegralSides = true, .dockedSidesFollowTheParent = true};
    const Rule docked{.onlyIntegralSides = false, .dockedSidesFollowTheParent = true};
    const Rule measured{.onlyIntegralSides = false, .dockedSidesFollowTheParent = false};
    // True means that the control measures this side itself; false means that something else
    // settles it.
    struct Sides {
        bool width, height;
        bool operator==(const Sides&) const = default;
    };
    struct Row {
        const char* attributes;
        Sides integral, docked, measured;
    };
    // Dock "top" ties the width to the parent, so width is false under the first two rules but
    // true under the third, which looks only at given sizes. NoIntegralWidth switches the width
    // off under the first rule alone. Left 10 with Right 60 counts as a given width, since the
    // completed geometry holds 50.
    const Row rows[] = {
        {"", {true, true}, {true, true}, {true, true}},
        {"Width=\"40\"", {false, true}, {false, true}, {false, true}},
        {"Height=\"0\"", {true, false}, {true, false}, {true, false}}, // a given 0 is a size
        {"Left=\"10\" Right=\"60\"", {false, true}, {false, true}, {false, true}},
        {"Dock=\"top\"", {false, true}, {false, true}, {true, true}},
        {"Dock=\"bottom\" Height=\"9\"", {false, false}, {false, false}, {true, false}},
        {"Dock=\"left\"", {true, false}, {true, false}, {true, true}},
        {"Dock=\"right\"", {true, false}, {true, false}, {true, true}},
        {"Dock=\"fill\"", {false, false}, {false, false}, {true, true}},
        {"NoIntegralWidth=\"true\"", {false, true}, {true, true}, {true, true}},
        {"NoIntegralHeight=\"true\" Width=\"5\"", {false, false}, {false, true}, {false, true}},
        {"NoIntegralHeight=\"true\" Dock=\"top\"", {false, true}, {false, true}, {true, true}}, // docking clears it
    };
    for (const Row& row : rows) {
        CComObject<CTestControl>* object = nullptr;
        const CComPtr<IDControl> c = makeControl(std::string("<Edit ") + row.attributes + "/>", nullptr, true, &object);
        ASSERT_TRUE(object);
        const auto sides = [&](const Rule& rule) {
            Sides out{!row.integral.width, !row.integral.height}; // overwritten whatever it held
            object->ReadAutoSize(out.width, out.height, rule);
            return out;
        };
        EXPECT_TRUE(sides(integral) == row.integral) << "integral: " << row.attributes;
        EXPECT_TRUE(sides(docked) == row.docked) << "docked: " << row.attributes;
        EXPECT_TRUE(sides(measured) == row.measured) << "measured: " << row.attributes;
    }
}

// Covers what depends on a live window, and what a control does when it has no window or no
// engine.
TEST_F(ControlContractTest, FocusTabIndexesAndChildren)
{
    QWidget top;
    top.show();
    const CComPtr<IDControl> edit = makeControl("<Edit/>");
    LONG_PTR handle = 0;
    edit->get_element(&handle);
    QWidget* window = CHandleTable::instance().window(std::uint32_t(handle));
    window->setParent(&top);
    // Qt hides a widget when its parent changes, so it has to be shown again.
    window->show();
    QLineEdit elsewhere(&top);
    elsewhere.show();
    // A widget has the keyboard focus only while its window is the active one.
    QApplication::setActiveWindow(&top);
    // Gives the focus a known place outside the control, so the first reading must be false.
    elsewhere.setFocus();
    // put focused false does nothing; true gives the focus
    edit->put_focused(VARIANT_FALSE);
    VARIANT_BOOL focused = VARIANT_TRUE;
    edit->get_focused(&focused);
    EXPECT_EQ(focused, VARIANT_FALSE);
    edit->put_focused(VARIANT_TRUE);
    edit->get_focused(&focused);
    EXPECT_EQ(focused, VARIANT_TRUE);
    // Writing false does not take the focus away either, so the reading below stays true.
    edit->put_focused(VARIANT_FALSE);
    edit->get_focused(&focused);
    EXPECT_EQ(focused, VARIANT_TRUE);

    // a control without a window keeps its tab index
    const CComPtr<IDControl> bare = makeControl("<Edit TabIndex=\"4\"/>", nullptr, false);
    // With no window to carry it the new index is ignored, and the 4 from the descriptor is still
    // reported; the control with a window takes its 3.
    bare->put_tabIndex(9);
    int index = 0;
    bare->get_tabIndex(&index);
    EXPECT_EQ(index, 4);
    edit->put_tabIndex(3);
    edit->get_tabIndex(&index);
    EXPECT_EQ(index, 3);

    // children without an engine have no collection: AddControl keeps them in the vector only
    EXPECT_EQ(edit->AddControl(bare), S_OK);
    CComPtr<IDispatch> children;
    EXPECT_EQ(edit->get_children(&children), S_FALSE);
    EXPECT_EQ(edit->CleanUp(), S_OK);
    EXPECT_EQ(edit->CleanUp(), S_OK); // a second clean-up finds nothing left
}

// The chain is form, panel, button, each made with the one before as its parent. When the focused
// button is disabled the focus must reach the form at the top, not stop at the panel.
TEST_F(ControlContractTest, DisablingTheFocusedControlMovesTheFocusToTheForm)
{
    QWidget top;
    top.show();
    QApplication::setActiveWindow(&top);
    const CComPtr<IDControl> form = makeControl("<Form/>");
    LONG_PTR handle = 0;
    form->get_element(&handle);
    QWidget* formWindow = CHandleTable::instance().window(std::uint32_t(handle));
    // Only the form's widget is moved under the top window; those of the panel and button are
    // created inside it through their parents.
    formWindow->setParent(&top);
    formWindow->show();
    const CComPtr<IDControl> panel = makeControl("<Panel/>", form);
    const CComPtr<IDControl> button = makeControl("<Button/>", panel);
    button->put_focused(VARIANT_TRUE);
    VARIANT_BOOL focused = VARIANT_FALSE;
    button->get_focused(&focused);
    ASSERT_EQ(focused, VARIANT_TRUE);
    button->put_enabled(VARIANT_FALSE);
    form->get_focused(&focused);
    EXPECT_EQ(focused, VARIANT_TRUE);
}

// Follows an event from Poke to a script function and back: the handler sees the control as this,
// gets both arguments in order, and its return value comes out as the result.
TEST_F(ControlContractTest, HandlersBindByNameAndSeeTheControlAsThis)
{
    // the engine binds the element's OnPoke through the element kept at creation
    ASSERT_EQ(run("<dialog><Form Name=\"main\"/><script><![CDATA["
                  "var seen = '';"
                  "function poked(count, label) { seen = this.tag + ':' + count + ':' + label; return count * 2; }"
                  "function result() { return seen; }]]></script></dialog>"),
              S_OK);
    CComPtr<IDispatch> global;
    ASSERT_EQ(m_engine->GetScriptEngine(&global), S_OK);
    CComObject<CTestControl>* object = nullptr;
    const CComPtr<IDControl> c =
        makeControl("<Edit Name=\"it's\" Tag=\"mine\" OnPoke=\"poked\" Other=\"missing\"/>", nullptr, true, &object);
    CComPtr<IDispatch> engine;
    m_engine.QueryInterface(&engine.p);
    // The handler's name is looked up in the engine's script, so the engine has to be known before
    // BindEvents.
    c->SetEngine(engine);
    XmlDocument doc;
    doc.loadXML("<Edit OnPoke=\"poked\"/>");
    CComPtr<IDispatch> descriptor;
    CDialogElement::Make(doc.documentElement(), &descriptor);
    ASSERT_EQ(c->BindEvents(descriptor), S_OK);
    CComVariant answer;
    CComPtr<IDTestControl> test;
    c.QueryInterface(&test.p);
    ASSERT_EQ(test->Poke(21, CComBSTR(u"x"), &answer), S_OK);
    // The script doubles the count, 21 * 2 = 42, and the text checked next joins the control's
    // Tag, the count and the label.
    EXPECT_EQ(answer.lVal, 42);
    EXPECT_EQ(text(u"result"), "mine:21:x");
    // a name the script does not define leaves the handler empty: firing calls nothing
    doc.loadXML("<Edit OnPoke=\"missing\"/>");
    // From here object points to the second control; the first is still held by c.
    const CComPtr<IDControl> other = makeControl("<Edit/>", nullptr, true, &object);
    other->SetEngine(engine);
    // Releases the first descriptor before the pointer's address is handed out again, since an
    // output parameter would overwrite it without a release.
    descriptor = nullptr;
    CDialogElement::Make(doc.documentElement(), &descriptor);
    other->BindEvents(descriptor);
    EXPECT_FALSE(object->m_onPoke);
    CComPtr<IDTestControl> otherTest;
    other.QueryInterface(&otherTest.p);
    // With no handler there is no result to store, so a null result pointer is accepted here.
    EXPECT_EQ(otherTest->Poke(1, CComBSTR(u"y"), nullptr), S_FALSE);
    c->CleanUp();
    other->CleanUp();
}
