// The list view: items from the descriptor and from scripts (the parameter
// shapes its sinks take), Selection and clicks with and without check boxes,
// the report layout's column, tiles without images, the tile size from the
// first image, the auto size, and screenshots of the icon and check modes.
#include "FakeImage.h"
#include "RichControlTestSupport.h"

#include <core/tests/GuiTestSupport.h>

#include <framework/controls/CDListView.h>
#include <shared/ControlItemsConnection.h>

#include <QAbstractItemModelTester>
#include <QMouseEvent>
#include <QTest>

namespace {

// Builds list views from descriptor text and works them from three sides: script code passed to
// run, the COM interfaces, and mouse or key events sent to the native window. s_listView attaches
// the handlers defined here, which log entries such as "lv:click 1" that the tests collect with
// events(). checks() gives one character per item, x for checked and - for unchecked. Tests that
// click, hover or take screenshots call showWindow first, because they work on tiles at their
// place in the shown window. Item images are CFakeImage objects, whose known size and draw counter
// make the results checkable.
const char* const kScript = "function lvClick(i) { log.push(this.name + ':click ' + i); }"
                            "function lvState(i) { log.push(this.name + ':state ' + i); }"
                            "function lvDouble(i) { log.push(this.name + ':double ' + i); }"
                            "function run(code) { return String(eval(code)); }"
                            "function checks(name) { var items = eval(name).Items, t = '';"
                            "  for (var i = 0; i < items.Count; ++i) t += items.Item(i).Checked ? 'x' : '-';"
                            "  return t; }";

// All lists share the same handlers and are told apart by the name at the front of each log entry.
// Attributes and items are inserted without escaping, so they must already be valid markup.
std::string s_listView(const std::string& name, const std::string& attributes, const std::string& items)
{
    return "<ListView Name=\"" + name + "\" OnListViewClick=\"lvClick\" OnCheckStateChanged=\"lvState\""
           " OnDoubleClick=\"lvDouble\" " + attributes + "><ListViewItems>" + items + "</ListViewItems></ListView>";
}

// The items spell their attributes differently: Caption and Hint on the first, Text and ToolTip on
// the second. The first test reads the second item back through text and tooltip as "Beta/second".
const std::string kThreeItems = "<Item Caption=\"Alpha\" Hint=\"first\"/><Item Text=\"Beta\" ToolTip=\"second\"/>"
                                "<Item Caption=\"Gamma\" Data=\"g\"/>";

} // namespace

class ListViewTest : public RichControlTest {
protected:
    // The returned pointer holds no reference of its own, so it is good only while the built
    // control lives.
    CDListView* listView(const char16_t* name)
    {
        CComPtr<IDListView> typed = as<IDListView>(name);
        return static_cast<CDListView*>(typed.p);
    }
    DHListView* window(const char16_t* name) { return listView(name)->listWindow(); }
    // The result is empty when the control gives no collection; count() calls straight through it
    // and so needs a control that has one.
    CComPtr<IControlItems> items(const char16_t* name)
    {
        CComPtr<IDispatch> dispatch;
        CComPtr<IControlItems> typed;
        if (as<IDListView>(name)->get_Items(&dispatch) == S_OK && dispatch)
            dispatch.QueryInterface(&typed.p);
        return typed;
    }
    LONG count(const char16_t* name)
    {
        // Starting at -1 keeps a failed GetCount from passing for an empty list.
        LONG n = -1;
        items(name)->GetCount(&n);
        return n;
    }
    LONG selection(const char16_t* name)
    {
        // A real answer of -1 means that nothing is selected, so the starting value has to be one
        // that no selection uses.
        LONG value = -100;
        as<IDListView>(name)->get_Selection(&value);
        return value;
    }
    // The script evaluates the name to find the control, so the control must be visible to scripts
    // under that name.
    std::string checks(const char16_t* name) { return text(u"checks", {CComVariant(name)}); }
    // The point is in viewport coordinates, so the events that use it go to the viewport and not
    // to the list window.
    QPoint tileCentre(const char16_t* name, int row)
    {
        DHListView* list = window(name);
        return list->visualRect(list->model()->index(row, 0)).center();
    }
    void showWindow()
    {
        control(u"main")->Pack(VARIANT_TRUE);
        widget(u"main")->show();
        // In a helper, a failed ASSERT returns from the helper alone; the calling test continues.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget(u"main")));
    }
    // A mouse move without buttons, as the window system sends it.
    static void hover(QWidget* viewport, const QPoint& at)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(viewport->mapToGlobal(at)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        // The event is handled before this returns, so a test can read the hot item straight
        // afterwards.
        QApplication::sendEvent(viewport, &move);
    }
    void shoot(const std::string& name)
    {
        // The picture is saved and not compared with a reference, so this fails only when grabbing
        // or saving fails.
        const QImage image = widget(u"main")->grab().toImage();
        ASSERT_FALSE(image.isNull());
        ASSERT_TRUE(image.save(QString::fromStdString((screenshotFolder() / (name + ".png")).string())));
    }
    // Pixels darker than the background inside the rectangle of the list's viewport.
    static int darkPixels(QWidget* viewport, const QRect& rect)
    {
        const QImage image = viewport->grab().toImage();
        int dark = 0;
        // The bottom and right of a QRect are inclusive: top 10 with height 5 ends at 14, hence
        // the <=. Points outside the grabbed image are skipped, so the rectangle may reach past
        // the viewport.
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if (image.rect().contains(x, y) && image.pixelColor(x, y).lightness() < 120)
                    ++dark;
        return dark;
    }
};

TEST_F(ListViewTest, DescriptorItemsAndTheShapesTheSinksTake)
{
    ASSERT_EQ(build(s_listView("lv", "Width=\"300\" Height=\"200\"", kThreeItems), kScript), S_OK);
    ASSERT_EQ(count(u"lv"), 3);
    // The tester watches the model through all the inserts and removals below, and in Fatal mode
    // the first inconsistency ends the run.
    QAbstractItemModelTester tester(window(u"lv")->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(text(u"run", {CComVariant("lv.Items.Item(1).text + '/' + lv.Items.Item(1).tooltip")}), "Beta/second");
    EXPECT_EQ(text(u"run", {CComVariant("lv.Items.Item(2).data + lv.Items.Item(2).Index")}), "g2");

    struct Case {
        const char* call;
        LONG countAfter;
    };
    // The rows build on each other, starting from three items. A shape that is refused shows as a
    // count equal to that of the row before, such as the four rows that stay at 5.
    const Case cases[] = {
        {"lv.Items.AddItem('A')", 4},                 // caption only: empty tooltip, no image
        {"lv.Items.AddItem()", 5},                    // nothing at all: an empty item
        {"lv.Items.AddItem(7)", 5},                   // a caption that is no string
        {"lv.Items.AddItem('a', 'b', 'c', 'd', 'e')", 5}, // more than four values
        {"lv.Items.AddItem('a', 5)", 5},              // a tooltip that is no string
        {"lv.Items.AddItem('a', 'b', 3)", 5},         // an image that is neither text nor image
        {"lv.Items.Insert(0, 'first', 't', '', 'd')", 6},
        {"lv.Items.Insert(0, 'short', 't', '')", 6},  // Insert takes exactly four strings
        {"lv.Items.RemoveItem(1)", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // The result of the call is not looked at; acceptance is judged by the two counts below.
        call(u"run", {CComVariant(c.call)});
        EXPECT_EQ(count(u"lv"), c.countAfter);
        EXPECT_EQ(window(u"lv")->model()->rowCount(), c.countAfter); // one native entry per item
    }
    // Adding put A and an empty item at the end, Insert put "first" in front and RemoveItem(1)
    // took out Alpha. The list now reads first, Beta, Gamma, A and the empty item, so position 3
    // is A.
    EXPECT_EQ(text(u"run", {CComVariant("lv.Items.Item(0).text")}), "first");
    EXPECT_EQ(text(u"run", {CComVariant("lv.Items.Item(3).text + '[' + lv.Items.Item(3).tooltip + ']'")}), "A[]");
    // run turns its result into a string, so a missing image arrives as the text "null".
    EXPECT_EQ(text(u"run", {CComVariant("lv.Items.Item(3).Image")}), "null");
    EXPECT_EQ(text(u"run", {CComVariant("lv.Items.Item(3).Index + ''")}), "3"); // not renumbered
    call(u"run", {CComVariant("lv.Items.RemoveAll()")});
    EXPECT_EQ(window(u"lv")->model()->rowCount(), 0);
}

TEST_F(ListViewTest, SelectionPutChecksOneItemAndIgnoresPositionsOutsideTheItems)
{
    ASSERT_EQ(build(s_listView("lv", "Width=\"300\" Height=\"200\"", kThreeItems), kScript), S_OK);
    struct Case {
        LONG put;
        LONG selectionAfter;
        const char* checksAfter;
        const char* eventsAfter;
    };
    // Each row starts from the selection the previous one left. With three items, 0 to 2 are
    // positions and -1 clears the selection, which still fires a click; 3 and -5 leave item 2
    // checked and log nothing.
    const Case cases[] = {
        {1, 1, "-x-", "lv:click 1"},
        {2, 2, "--x", "lv:click 2"},
        {3, 2, "--x", ""},  // past the last item: ignored
        {-5, 2, "--x", ""}, // below -1: ignored
        {-1, -1, "---", "lv:click -1"},
        {0, 0, "x--", "lv:click 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.put);
        // A position that is ignored returns S_OK as well, so the checks below have to tell the
        // cases apart.
        EXPECT_EQ(as<IDListView>(u"lv")->put_Selection(c.put), S_OK);
        EXPECT_EQ(selection(u"lv"), c.selectionAfter);
        EXPECT_EQ(checks(u"lv"), c.checksAfter);
        EXPECT_EQ(events(), c.eventsAfter);
    }
}

TEST_F(ListViewTest, ClicksCheckOneItemOrToggleCheckBoxes)
{
    // The two lists differ in the Checked attribute alone, so their different answers to the same
    // clicks come from it.
    ASSERT_EQ(build(s_listView("plain", "Width=\"380\" Height=\"120\"", kThreeItems) +
                        s_listView("boxes", "Checked=\"true\" Width=\"380\" Height=\"120\"", kThreeItems),
                    kScript),
              S_OK);
    showWindow();
    // without check boxes: a click checks the item alone and fires once
    QWidget* plain = window(u"plain")->viewport();
    QTest::mouseClick(plain, Qt::LeftButton, {}, tileCentre(u"plain", 1));
    EXPECT_EQ(checks(u"plain"), "-x-");
    EXPECT_EQ(events(), "plain:click 1");
    QTest::mouseClick(plain, Qt::LeftButton, {}, tileCentre(u"plain", 1));
    EXPECT_EQ(events(), ""); // again: nothing
    QTest::mouseClick(plain, Qt::LeftButton, {}, tileCentre(u"plain", 2));
    EXPECT_EQ(checks(u"plain"), "--x");
    EXPECT_EQ(events(), "plain:click 2");
    // Item 2 is already checked, so the double click changes no check and leaves just its own
    // entry in the log.
    QTest::mouseDClick(plain, Qt::LeftButton, {}, tileCentre(u"plain", 2));
    EXPECT_EQ(events(), "plain:double 2");

    // with check boxes: a click toggles and fires both events
    QWidget* boxes = window(u"boxes")->viewport();
    QTest::mouseClick(boxes, Qt::LeftButton, {}, tileCentre(u"boxes", 0));
    QTest::mouseClick(boxes, Qt::LeftButton, {}, tileCentre(u"boxes", 2));
    EXPECT_EQ(checks(u"boxes"), "x-x");
    // For each toggle the click is logged before the state change, and item 0 stays checked when
    // item 2 is clicked.
    EXPECT_EQ(events(), "boxes:click 0,boxes:state 0,boxes:click 2,boxes:state 2");
    QTest::mouseClick(boxes, Qt::LeftButton, {}, tileCentre(u"boxes", 0));
    EXPECT_EQ(checks(u"boxes"), "--x");
    // This drops the two entries of the click that unchecked item 0, so the last check sees those
    // of the Space key alone.
    events();
    // Space works the hot item (the one under the mouse)
    hover(boxes, tileCentre(u"boxes", 1));
    ASSERT_EQ(window(u"boxes")->hotItem(), 1);
    window(u"boxes")->setFocus();
    QTest::keyClick(window(u"boxes"), Qt::Key_Space);
    EXPECT_EQ(checks(u"boxes"), "-xx");
    EXPECT_EQ(events(), "boxes:click 1,boxes:state 1");
}

TEST_F(ListViewTest, ReportLayoutGetsItsColumnWhenChosenLater)
{
    ASSERT_EQ(build(s_listView("lv", "Width=\"300\" Height=\"150\"", kThreeItems) +
                        s_listView("report", "Style=\"Report\" Width=\"300\" Height=\"150\"", kThreeItems),
                    kScript),
              S_OK);
    showWindow();
    // Starting from the other style proves that get_Style wrote its answer.
    tagEListViewStyle style = ListViewIcon;
    as<IDListView>(u"report")->get_Style(&style);
    EXPECT_EQ(style, ListViewReport);
    EXPECT_EQ(window(u"report")->reportColumnWidth(), DHListView::kReportColumnWidth);
    // The icon list has no column yet; this is the starting point for the change of style below.
    EXPECT_EQ(window(u"lv")->reportColumnWidth(), 0);

    ASSERT_EQ(as<IDListView>(u"lv")->put_Style(ListViewReport), S_OK);
    DHListView* list = window(u"lv");
    EXPECT_EQ(list->reportColumnWidth(), DHListView::kReportColumnWidth);
    // The last of the three rows must have a width before row 1 is measured, which gives the new
    // layout time to settle.
    ASSERT_TRUE(waitFor([&] { return list->visualRect(list->model()->index(2, 0)).width() > 0; }));
    QRect row = list->visualRect(list->model()->index(1, 0));
    EXPECT_LT(row.height(), 40); // a report line, not a tile
    // The rectangle is set to the full column width so that the count covers the whole caption
    // area.
    row.setWidth(DHListView::kReportColumnWidth);
    EXPECT_GT(darkPixels(list->viewport(), row), 15) << "the caption shows in the column";
}

TEST_F(ListViewTest, TilesWithoutImagesDrawTheirCaptionAndTheFirstImageSetsTheTileSize)
{
    ASSERT_EQ(build(s_listView("lv", "Width=\"380\" Height=\"200\"", "<Item Caption=\"Plain\"/>"), kScript), S_OK);
    showWindow();
    DHListView* list = window(u"lv");
    // The size is taken before any image exists, for comparison once the first one has been added.
    const QSize plainTile = list->tileSize();
    ASSERT_TRUE(waitFor([&] { return list->visualRect(list->model()->index(0, 0)).isValid(); }));
    EXPECT_GT(darkPixels(list->viewport(), list->visualRect(list->model()->index(0, 0))), 15)
        << "an item without an image still shows its caption";

    // The sizes differ so that a second image that changed the tiles would be noticed. A COLORREF
    // is laid out as 0x00BBGGRR, so the first square is red and the second green.
    const CComPtr<IDispatch> first = CFakeImage::Make(48, 40, 0x0000C0);
    const CComPtr<IDispatch> second = CFakeImage::Make(16, 16, 0x00C000);
    // The values go in the order caption, tooltip, image, data. The loop uses plain pointers,
    // while first and second keep the objects alive until the test ends.
    for (IDispatch* image : {first.p, second.p})
        ASSERT_EQ(KvAddItemWithArguments(items(u"lv"), {CComVariant("Pictured"), CComVariant(""),
                                                                  CComVariant(image), CComVariant("")}),
                  S_OK);
    EXPECT_EQ(count(u"lv"), 3);
    EXPECT_EQ(list->iconSize(), QSize(48, 40));
    EXPECT_NE(list->tileSize(), plainTile);
    const int h = QFontMetrics(list->font()).size(Qt::TextSingleLine, QStringLiteral("Mg")).height();
    // With a text height of 17, the tile is 48 + 23 + 17 = 88 wide and 40 + 27 + 17 = 84 high.
    EXPECT_EQ(list->tileSize(), QSize(48 + 23 + h, 40 + 27 + h)); // the second image changed nothing
    EXPECT_EQ(text(u"run", {CComVariant("lv.Items.Item(1).Image.ImageWidth + ''")}), "48");
    // update() only schedules a repaint, so the drawing is waited for below instead of being
    // checked at once.
    list->viewport()->update();
    // The cast down to the class holds because the object came from CFakeImage::Make.
    const CFakeImage* drawnFirst = static_cast<CFakeImage*>(static_cast<IDImage*>(static_cast<IDispatch*>(first.p)));
    EXPECT_TRUE(waitFor([&] { return drawnFirst->drawn > 0; }));
}

TEST_F(ListViewTest, AutoSizeCountsItemsOrTheVisibleItems)
{
    ASSERT_EQ(build(s_listView("lv", "VisibleItemsY=\"2\"", kThreeItems), kScript), S_OK);
    const QSize tile = window(u"lv")->itemSize();
    // For a tile 80 wide and 60 high, three items across give 3 * 79 + 2 = 239, and two rows give
    // 60 * 2 + 14 = 134.
    EXPECT_EQ(width(u"lv"), 3 * (tile.width() - 1) + 2); // VisibleItemsX 0: all three items
    EXPECT_EQ(height(u"lv"), tile.height() * 2 + 14);
    // A negative number is stored as 0, which again means all items, so the width stays as it was.
    as<IDListView>(u"lv")->put_VisibleItemsX(-3);
    LONG across = -1;
    as<IDListView>(u"lv")->get_VisibleItemsX(&across);
    EXPECT_EQ(across, 0);
    EXPECT_EQ(width(u"lv"), 3 * (tile.width() - 1) + 2);
    as<IDListView>(u"lv")->put_VisibleItemsX(1);
    // This is the same sum for one item: 79 + 2 = 81 for a tile 80 wide.
    EXPECT_EQ(width(u"lv"), tile.width() + 1);
}

TEST_F(ListViewTest, ScreenshotsOfTheIconAndCheckModes)
{
    // Each pass builds its own window, and the helpers look the list up by name again, so nothing
    // is carried over from the first pass.
    for (const bool checkMode : {false, true}) {
        SCOPED_TRACE(checkMode);
        ASSERT_EQ(build(s_listView("lv", std::string(checkMode ? "Checked=\"true\" " : "") +
                                             "Width=\"390\" Height=\"200\"",
                                   ""),
                        kScript),
                  S_OK);
        // Read as 0x00BBGGRR, the first colour has red 0x30, green 0x60 and blue 0xA0.
        const COLORREF colours[] = {0x00A06030, 0x003080D0, 0x0050A050, 0x002040B0};
        for (int i = 0; i < 4; ++i) {
            const std::string caption = i == 0 ? "Documents" : i == 1 ? "Pictures" : i == 2 ? "Music and recordings"
                                                                                             : "Downloads";
            // The pointer returned by Make is a temporary that lives until the end of the full
            // expression, so the image outlasts the call that adds it.
            ASSERT_EQ(KvAddItemWithArguments(items(u"lv"),
                                                      {CComVariant(caption.c_str()), CComVariant(""),
                                                       CComVariant(CFakeImage::Make(32, 32, colours[i]).p),
                                                       CComVariant("")}),
                      S_OK);
        }
        showWindow();
        // This checks item 1. In check mode the click adds item 3 and the mouse rests on item 2,
        // so the picture holds two checked items, a hot one and a plain one. In icon mode item 1
        // is checked and item 3 is hot.
        as<IDListView>(u"lv")->put_Selection(1);
        if (checkMode) {
            QTest::mouseClick(window(u"lv")->viewport(), Qt::LeftButton, {}, tileCentre(u"lv", 3));
            hover(window(u"lv")->viewport(), tileCentre(u"lv", 2));
        } else {
            hover(window(u"lv")->viewport(), tileCentre(u"lv", 3));
        }
        shoot(checkMode ? "listview_check" : "listview_icon");
    }
}
