// The shortcut bar: shortcuts from the descriptor and from scripts, their
// identifiers and indexes after adds, inserts and removals, the auto size,
// clicks asked before they select, panel and tree panes, sub-items by their
// positions, the tree's vetoes, and a screenshot of both kinds of pane.
#include "RichControlTestSupport.h"

#include <framework/controls/CDShortcutBar.h>
#include <framework/controls/CPaneFolder.h>
#include <framework/controls/CShortcutBarItem.h>

#include <QAbstractButton>
#include <QFontMetrics>
#include <QImage>
#include <QTest>

namespace {

// Handlers the tests name in descriptors or install from script, each leaving a trace in log. The
// asking handlers write "ask n" and differ only in the answer: true, false or undefined. Since
// clicked and subChanged write to the same log, a joined result such as "ask 1,nav:click 1" also
// proves the order of the calls.
const char* const kScript = R"(
function ids(bar) {
    var out = [];
    for (var i = 0; i < bar.Items.Count; ++i)
        out.push(bar.Items.Item(i).text + ':' + bar.Items.Item(i).Index);
    return out.join(',');
}
function clicked(n) { log.push(this.name + ':click ' + n); }
function allowAll(n) { log.push('ask ' + n); return true; }
function refuseAll(n) { log.push('ask ' + n); return false; }
function sayNothing(n) { log.push('ask ' + n); }
function subChanged(n) { log.push('sub ' + n); }
)";

} // namespace

// Looks at one bar from three sides: the kit window behind the control, its COM interfaces, and
// script statements run inside the dialog. The tests change the bar through one side and check the
// result through another, which shows that the sides agree.
class ShortcutBarTest : public RichControlTest {
protected:
    // The casts down to CDShortcutBar are unchecked, so the name must belong to a shortcut bar; an
    // unknown name gives null. The returned window is borrowed: the local reference ends with the
    // call, so fetch the pointer again after building another dialog.
    DHShortcutBar* kit(const char16_t* name)
    {
        CComPtr<IDControl> c = control(name);
        return c ? static_cast<CDShortcutBar*>(static_cast<IDShortcutBar*>(c.p))->kitBar() : nullptr;
    }
    // "caption:id" of every kit item in the kit's order.
    std::string kitIds(const char16_t* name)
    {
        // A missing bar and a bar without shortcuts both give an empty string, so compare with a
        // non-empty list to prove that the bar exists.
        std::string out;
        DHShortcutBar* bar = kit(name);
        for (int i = 0; bar && i < bar->GetItemCount(); ++i)
            out += (i ? "," : "") + bar->GetItem(i)->GetCaption().str() + ":" + std::to_string(bar->GetItem(i)->GetID());
        return out;
    }
    // Runs one statement through the script's eval and returns what it logged, taking those
    // entries out of the log. Variables assigned without var become globals, so a later run can
    // still use them; one declared with var would vanish when runStatement returns.
    std::string run(const std::string& statement)
    {
        call(u"runStatement", {CComVariant(CComBSTR(utf8ToUtf16(statement)))});
        return events();
    }
    // Walks from the bar to its Items collection and on to the shortcut at that position, as a COM
    // client would. A failure at any step gives an empty pointer. The result holds its own
    // reference, so it outlives the collection and the variant used to reach it.
    CComPtr<IShortcutBarItem> shortcut(const char16_t* bar, LONG index)
    {
        CComPtr<IShortcutBarItem> item;
        CComPtr<IDShortcutBar> typed = as<IDShortcutBar>(bar);
        CComPtr<IDispatch> items;
        if (!typed || typed->get_Items(&items) != S_OK)
            return item;
        CComPtr<IControlItems> collection;
        items.QueryInterface(&collection.p);
        CComVariant value;
        // GetItem answers with a variant, so its type is checked before the dispatch pointer
        // inside is used.
        if (collection && collection->GetItem(index, &value) == S_OK && value.vt == VT_DISPATCH)
            value.pdispVal->QueryInterface(IID_IShortcutBarItem, reinterpret_cast<void**>(&item.p));
        return item;
    }
    // Shows the dialog as a user sees it: the host and every window between it and the bar.
    void showDialog(const char16_t* bar)
    {
        // Qt calls a widget visible only when its ancestors are shown too, so isVisible checks on
        // panes need this whole chain, not just the host window.
        m_host->widget()->show();
        for (QWidget* w = kit(bar)->parentWidget(); w; w = w->parentWidget())
            w->show();
        // Waiting for exposure matters to the tests that click next: the window must be on screen
        // and laid out before mouse positions are worked out.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_host->widget()));
    }
    HRESULT buildBar(const std::string& bar, const std::string& script = "")
    {
        // The shared handlers and runStatement come first and the test's own script is appended,
        // all in one script. The eval can therefore reach the handlers by name, as in
        // s.SetOnSubSelectChange(subChanged).
        return build(bar, std::string(kScript) + "function runStatement(statementText) { eval(statementText); }" + script);
    }
};

TEST_F(ShortcutBarTest, DescriptorShortcutsInDocumentOrderWithRoomForEveryOne)
{
    // No Width or Height is given, so the size checks below see the size the bar works out for
    // itself.
    ASSERT_EQ(buildBar("<ShortcutBar Name=\"nav\"><Shortcuts>"
                       "<Shortcut Caption=\"Mail\" Text=\"Your mail\"/><Shortcut Caption=\"Calendar\"/>"
                       "<Shortcut Caption=\"Contacts\"/></Shortcuts></ShortcutBar>"),
              S_OK);
    // The same list is read twice: here through the script's Items and their Index, then from the
    // kit's items and their identifiers. Both must equal the position.
    EXPECT_EQ(text(u"ids", {CComVariant(control(u"nav").p)}), "Mail:0,Calendar:1,Contacts:2");
    EXPECT_EQ(kitIds(u"nav"), "Mail:0,Calendar:1,Contacts:2");
    EXPECT_EQ(kit(u"nav")->GetItem(0)->GetTooltip().str(), "Your mail");
    // every shortcut fits: 3 x 25 + 2 (the bar once left the last one out)
    EXPECT_EQ(height(u"nav"), 77);
    const QFontMetrics metrics(kit(u"nav")->font());
    // The widest caption plus 25 pixels, measured in the bar's own font so that the expected width
    // holds with whatever font the machine supplies.
    EXPECT_EQ(width(u"nav"), std::max({metrics.horizontalAdvance("Mail"), metrics.horizontalAdvance("Calendar"),
                                       metrics.horizontalAdvance("Contacts")}) +
                                 25);
    // Starts at 0 so that the -1 below can only come from the getter: a new bar has no selected
    // shortcut even when it has shortcuts.
    LONG selection = 0;
    as<IDShortcutBar>(u"nav")->get_Selection(&selection);
    EXPECT_EQ(selection, -1);
}

TEST_F(ShortcutBarTest, IdentifiersAndIndexesFollowPositionsAfterAddInsertAndRemove)
{
    ASSERT_EQ(buildBar("<ShortcutBar Name=\"nav\" OnShortcutClick=\"clicked\"/>"), S_OK);
    struct Case {
        const char* statement;
        const char* expected; // caption:Index in Items, and caption:identifier in the kit
    };
    // The cases build on each other: each starts from the list the previous one left, so they
    // can't be reordered or run alone. For example, RemoveItem(1) on X:0,A:1,B:2,C:3 takes out A,
    // and B and C move down to 1 and 2 in both numberings.
    const Case kCases[] = {
        {"nav.Items.AddItem('', 'A', 'a'); nav.Items.AddItem('', 'B', 'b'); nav.Items.AddItem('', 'C', 'c');",
         "A:0,B:1,C:2"},
        {"nav.Items.Insert(0, '', 'X', 'x');", "X:0,A:1,B:2,C:3"},
        {"nav.Items.RemoveItem(1);", "X:0,B:1,C:2"}, // identifiers once kept their old numbers here
        {"nav.Items.Insert(2, '', 'Y', 'y');", "X:0,B:1,Y:2,C:3"},
        {"nav.Items.RemoveItem(0);", "B:0,Y:1,C:2"},
        {"nav.Items.AddItem('', 'Z', 'z');", "B:0,Y:1,C:2,Z:3"},
        {"nav.Items.Insert(4, '', 'W', 'w');", "B:0,Y:1,C:2,Z:3,W:4"}, // at the end: appended
        {"nav.Items.AddItem('too few');", "B:0,Y:1,C:2,Z:3,W:4"},     // the wrong shape makes nothing
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.statement);
        run(c.statement);
        EXPECT_EQ(text(u"ids", {CComVariant(control(u"nav").p)}), c.expected);
        EXPECT_EQ(kitIds(u"nav"), c.expected);
    }
    // the selection speaks the same positions, and removing a shortcut removes that one
    CComPtr<IDShortcutBar> bar = as<IDShortcutBar>(u"nav");
    // Selecting from code reports a click just as the user's click does. Reading the log empties
    // it, so each turn sees only its own entry.
    for (LONG i = 0; i < 5; ++i) {
        ASSERT_EQ(bar->put_Selection(i), S_OK);
        LONG selection = -1;
        bar->get_Selection(&selection);
        EXPECT_EQ(selection, i);
        EXPECT_EQ(events(), "nav:click " + std::to_string(i));
    }
    EXPECT_EQ(kit(u"nav")->GetSelectedItem()->GetCaption().str(), "W");
    bar->put_Selection(7); // no such shortcut: nothing happens
    EXPECT_EQ(events(), "");
    // From B,Y,C,Z,W this takes out C, and Z and W move down to 2 and 3. run also empties the log,
    // so the last check of this test covers only the clearing of the selection.
    run("nav.Items.RemoveItem(2);");
    EXPECT_EQ(kitIds(u"nav"), "B:0,Y:1,Z:2,W:3");
    // -1 clears the selection and, unlike a real position, reports no click.
    bar->put_Selection(-1);
    LONG selection = 0;
    bar->get_Selection(&selection);
    EXPECT_EQ(selection, -1);
    EXPECT_EQ(events(), "");
}

TEST_F(ShortcutBarTest, AClickIsAskedFirstAndReportedForTheShortcutSelectedAfterwards)
{
    struct Case {
        const char* handler; // OnSelectChanging; empty: none
        bool moves;
        const char* expected;
    };
    // A refusal stops the move but not the click report: with shortcut 0 selected and 1 clicked,
    // refuseAll is asked about 1 and the click then names 0.
    const Case kCases[] = {
        {"allowAll", true, "ask 1,nav:click 1"},
        {"refuseAll", false, "ask 1,nav:click 0"}, // the click still reports the shortcut that stays
        {"sayNothing", true, "ask 1,nav:click 1"}, // the answer stays the preset true
        {"", true, "nav:click 1"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.handler);
        // An empty handler name leaves the attribute out altogether, which tests a bar without a
        // handler rather than one with an empty handler name.
        const std::string changing = *c.handler ? std::string(" OnSelectChanging=\"") + c.handler + "\"" : "";
        ASSERT_EQ(buildBar("<ShortcutBar Name=\"nav\" Width=\"200\" Height=\"120\" OnShortcutClick=\"clicked\"" +
                           changing + "><Shortcuts><Shortcut Caption=\"One\"/><Shortcut Caption=\"Two\"/>"
                                      "</Shortcuts></ShortcutBar>"),
                  S_OK);
        // Gives the click a known starting point. The handler can't block a selection made from
        // code: under refuseAll the bar still stands at 0 afterwards. The next line throws away
        // the click this logs.
        as<IDShortcutBar>(u"nav")->put_Selection(0);
        events();
        DHShortcutBar* bar = kit(u"nav");
        m_host->widget()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_host->widget()));
        // The click goes to the middle of the second shortcut's rectangle as the kit reports it,
        // in the bar's own coordinates, so it doesn't depend on item heights or on where the kit
        // draws the item.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->GetItemRect(bar->GetItem(1)).center());
        LONG selection = -1;
        as<IDShortcutBar>(u"nav")->get_Selection(&selection);
        EXPECT_EQ(selection, c.moves ? 1 : 0);
        EXPECT_EQ(events(), c.expected);
    }
}

TEST_F(ShortcutBarTest, SubItemsGrowATreePaneUnderTheRememberedShortcut)
{
    ASSERT_EQ(buildBar("<ShortcutBar Name=\"nav\" Width=\"200\" Height=\"300\" Pane=\"true\"><Shortcuts>"
                       "<Shortcut Caption=\"A\"/><Shortcut Caption=\"B\"/></Shortcuts></ShortcutBar>"),
              S_OK);
    // Moves A from position 0 to 1 before it gets sub-items. A pane attached by A's old position
    // would land on X, which the checks on both kit items would reveal.
    run("nav.Items.Insert(0, '', 'X', 'x');");
    as<IDShortcutBar>(u"nav")->put_Selection(1); // A, once first
    run("a = nav.Items.Item(1); a.SubItems.AddItem('first'); a.SubItems.AddItem('second');");
    DHShortcutBar* bar = kit(u"nav");
    auto* folder = dynamic_cast<CPaneFolder*>(bar->GetItem(1)->GetClientWindow());
    ASSERT_TRUE(folder); // A's own kit item, not the one at A's first position
    // Pane="true" alone creates no pane window for a shortcut; X has neither controls nor
    // sub-items and so has none.
    EXPECT_EQ(bar->GetItem(0)->GetClientWindow(), nullptr);
    ASSERT_TRUE(folder->tree());
    EXPECT_EQ(folder->tree()->GetCount(), 2u);
    showDialog(u"nav");
    EXPECT_TRUE(folder->isVisible()); // shown at once: A is the selected shortcut
    // runStatement returns nothing, so the call itself gives an empty variant, shown as "<vt 0>".
    // The two indexes have to travel through the log instead.
    EXPECT_EQ(text(u"runStatement", {CComVariant(CComBSTR(u"log.push(a.SubItems.Item(0).Index + ',' + "
                                                          u"a.SubItems.Item(1).Index)"))}),
              "<vt 0>");
    EXPECT_EQ(events(), "0,1");

    CComPtr<IShortcutBarItem> a = shortcut(u"nav", 1);
    LONG paneHeight = 0;
    a->GetPaneHeight(&paneHeight);
    // A tree pane is as high as its rows plus 10 pixels: with two rows of 20 pixels, for example,
    // it would be 50.
    EXPECT_EQ(paneHeight, 2 * folder->tree()->GetItemHeight() + 10);
    shortcut(u"nav", 0)->GetPaneHeight(&paneHeight);
    EXPECT_EQ(paneHeight, 0); // no pane at all
}

TEST_F(ShortcutBarTest, SubSelectSpeaksPositionsAndInsertedSubItemsHaveTheirRows)
{
    ASSERT_EQ(buildBar("<ShortcutBar Name=\"nav\" Width=\"200\" Height=\"300\" Pane=\"true\"><Shortcuts>"
                       "<Shortcut Caption=\"A\"/></Shortcuts></ShortcutBar>"),
              S_OK);
    run("s = nav.Items.Item(0); s.SubItems.AddItem('p'); s.SubItems.AddItem('q'); s.SubItems.AddItem('r');"
        "s.SetOnSubSelectChange(subChanged);");
    CComPtr<IShortcutBarItem> s = shortcut(u"nav", 0);
    // Starts at 0 to show that the getter writes -1 even when it answers S_FALSE for no selection.
    LONG selected = 0;
    EXPECT_EQ(s->get_SubSelect(&selected), S_FALSE);
    EXPECT_EQ(selected, -1);

    run("s.SubItems.RemoveItem(0);"); // q and r keep their indexes 1 and 2, now at positions 0 and 1
    // Position 1 now holds r, whose Index is 2, so this call tells the two numberings apart: by
    // Index it would have chosen q.
    ASSERT_EQ(s->put_SubSelect(1), S_OK);
    ASSERT_EQ(s->get_SubSelect(&selected), S_OK);
    EXPECT_EQ(selected, 1); // the position it was selected by, not r's index 2
    EXPECT_EQ(events(), "sub 1");
    // This pointer is used to the end of the test, so the checks also rely on the pane keeping the
    // same tree while sub-items are inserted and removed.
    CXTTreeCtrl* tree = static_cast<CShortcutBarItem*>(static_cast<IShortcutBarItem*>(s.p))->paneFolder()->tree();
    EXPECT_EQ(tree->GetItemText(tree->GetSelectedItem()).str(), "r");

    // an inserted sub-item gets its row at its place; removing it takes only that row
    run("s.SubItems.Insert(0, 'o');");
    // The tree now shows o, q, r: the new row went in at position 0, ahead of the existing ones,
    // and not at the end.
    ASSERT_EQ(tree->GetCount(), 3u);
    EXPECT_EQ(tree->GetItemText(tree->GetRootItem()).str(), "o");
    run("s.SubItems.RemoveItem(0);");
    EXPECT_EQ(tree->GetCount(), 2u);
    EXPECT_EQ(tree->GetItemText(tree->GetRootItem()).str(), "q");

    // S_FALSE covers both ways of ending up without a new selection: -1 clears the current one,
    // and 5 lies beyond the two rows left. A tree item handle of 0 means that nothing is selected.
    EXPECT_EQ(s->put_SubSelect(-1), S_FALSE);
    EXPECT_EQ(tree->GetSelectedItem(), 0u);
    EXPECT_EQ(s->put_SubSelect(5), S_FALSE);
    events();
    run("s.SubItems.RemoveAll();");
    EXPECT_EQ(tree->GetCount(), 0u);
}

TEST_F(ShortcutBarTest, TheTreeSelectionMovesOnlyForATrueAnswerWhenThereIsAHandler)
{
    struct Case {
        const char* handler;
        bool moves;
        const char* expected;
    };
    // Silence counts differently here than for OnSelectChanging: there a handler that returns
    // nothing lets the move happen, here it stops it. A stopped move leaves the selection at -1
    // and logs no "sub" entry.
    const Case kCases[] = {
        {"allowAll", true, "ask 1,sub 1"},
        {"refuseAll", false, "ask 1"},
        {"sayNothing", false, "ask 1"}, // a handler must answer true
        {"", true, "sub 1"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.handler);
        ASSERT_EQ(buildBar("<ShortcutBar Name=\"nav\" Width=\"200\" Height=\"300\" Pane=\"true\"><Shortcuts>"
                           "<Shortcut Caption=\"A\"/></Shortcuts></ShortcutBar>"),
                  S_OK);
        // The sub-items are added before the handlers are set, and the asking handler is installed
        // only when the case names one, so the last case runs without any.
        run(std::string("s = nav.Items.Item(0); s.SubItems.AddItem('p'); s.SubItems.AddItem('q');"
                        "s.SetOnSubSelectChange(subChanged);") +
            (*c.handler ? std::string("s.SetOnSubSelectChanging(") + c.handler + ");" : ""));
        CComPtr<IShortcutBarItem> s = shortcut(u"nav", 0);
        // The tree lies in the shortcut's pane, so the shortcut must be selected and the windows
        // shown before a row can be clicked. The log is then emptied so that only the click's
        // entries are compared.
        as<IDShortcutBar>(u"nav")->put_Selection(0);
        showDialog(u"nav");
        events();
        CXTTreeCtrl* tree = static_cast<CShortcutBarItem*>(static_cast<IShortcutBarItem*>(s.p))->paneFolder()->tree();
        ASSERT_TRUE(tree->isVisible());
        // the user's click on the second row
        const QRect row = tree->visualItemRect(tree->topLevelItem(1));
        // Item views take mouse input on their viewport, and visualItemRect gives viewport
        // coordinates, so the click must be sent there and not to the tree itself.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, row.center());
        LONG selected = -1;
        s->get_SubSelect(&selected);
        EXPECT_EQ(selected, c.moves ? 1 : -1);
        EXPECT_EQ(events(), c.expected);
    }
}

TEST_F(ShortcutBarTest, PanelPanesHoldTheShortcutsControls)
{
    ASSERT_EQ(buildBar("<ShortcutBar Name=\"nav\" Width=\"200\" Height=\"300\" Pane=\"true\"><Shortcuts>"
                       "<Shortcut Caption=\"Tools\"><Button Name=\"one\" Text=\"One\"/>"
                       "<Button Name=\"two\" Text=\"Two\"/></Shortcut><Shortcut Caption=\"Empty\"/>"
                       "</Shortcuts></ShortcutBar>"
                       "<ShortcutBar Name=\"simple\" Width=\"200\" Height=\"200\" Pane=\"true\" SimplePane=\"true\">"
                       "<Shortcuts><Shortcut Caption=\"Tools\"><Button Name=\"three\" Text=\"Three\"/></Shortcut>"
                       "</Shortcuts></ShortcutBar>"),
              S_OK);
    // Controls inside a shortcut make its pane a panel: the folder has no tree, and the buttons
    // are its descendants.
    auto* folder = dynamic_cast<CPaneFolder*>(kit(u"nav")->GetItem(0)->GetClientWindow());
    ASSERT_TRUE(folder);
    EXPECT_FALSE(folder->tree());
    QWidget* one = widget(u"one");
    ASSERT_TRUE(one);
    EXPECT_TRUE(folder->isAncestorOf(one));
    EXPECT_TRUE(folder->isAncestorOf(widget(u"two")));
    LONG paneHeight = 0;
    shortcut(u"nav", 0)->GetPaneHeight(&paneHeight);
    // Only the fixed 10 pixels: the height counts tree rows, and the two buttons add nothing to
    // it.
    EXPECT_EQ(paneHeight, 10);
    as<IDShortcutBar>(u"nav")->put_Selection(0);
    showDialog(u"nav");
    EXPECT_TRUE(one->isVisible());
    // Selecting another shortcut hides the first one's panel within the call, so the check needs
    // no event processing in between.
    as<IDShortcutBar>(u"nav")->put_Selection(1);
    EXPECT_FALSE(one->isVisible());
    // a simple pane shows the client area but gives shortcuts no panels
    EXPECT_EQ(kit(u"simple")->GetItem(0)->GetClientWindow(), nullptr);
    EXPECT_TRUE(kit(u"simple")->IsClientPaneVisible());
}

TEST_F(ShortcutBarTest, ItemHeightIsIgnoredBelowTheImageThreshold)
{
    ASSERT_EQ(buildBar("<ShortcutBar Name=\"nav\" ItemHeight=\"30\"/>"), S_OK);
    CComPtr<IDShortcutBar> bar = as<IDShortcutBar>(u"nav");
    LONG value = 0;
    bar->get_ItemHeight(&value);
    EXPECT_EQ(value, 30);
    bar->put_ItemHeight(10); // below the 16-pixel images provided for
    bar->get_ItemHeight(&value);
    EXPECT_EQ(value, 30);
    bar->put_ItemHeight(0);
    // The 0 just before must not get in the way of a later valid height; both the property and the
    // kit's item size take the 40.
    bar->put_ItemHeight(40);
    bar->get_ItemHeight(&value);
    EXPECT_EQ(value, 40);
    EXPECT_EQ(kit(u"nav")->GetItemSize().height(), 40);
    // The bar is empty and has no Width, so the minimum alone decides how wide it is.
    bar->put_MinWidth(300);
    EXPECT_EQ(width(u"nav"), 300);
    bar->put_Pane(VARIANT_TRUE);
    EXPECT_TRUE(kit(u"nav")->IsClientPaneVisible());
    bar->put_ShowActiveOnTop(VARIANT_FALSE);
    EXPECT_FALSE(kit(u"nav")->IsActiveItemOnTop());
}

TEST_F(ShortcutBarTest, ScreenshotOfAPanelPaneAndATreePane)
{
    ASSERT_EQ(buildBar("<ShortcutBar Name=\"tools\" Left=\"10\" Top=\"10\" Width=\"180\" Height=\"280\" Pane=\"true\">"
                       "<Shortcuts><Shortcut Caption=\"Options\" Text=\"Scan options\" ControlFlow=\"vertical\">"
                       "<CheckBox Name=\"hidden\" Text=\"Show hidden files\"/>"
                       "<CheckBox Name=\"links\" Text=\"Follow links\"/>"
                       "<Button Name=\"rescan\" Text=\"Scan again\"/></Shortcut>"
                       "<Shortcut Caption=\"Folders\"/><Shortcut Caption=\"Reports\"/></Shortcuts></ShortcutBar>"
                       "<ShortcutBar Name=\"places\" Left=\"205\" Top=\"10\" Width=\"180\" Height=\"280\" Pane=\"true\""
                       " PaneCaption=\"true\"><Shortcuts><Shortcut Caption=\"Places\"/><Shortcut Caption=\"Drives\"/>"
                       "</Shortcuts></ShortcutBar>"),
              S_OK);
    // Adding sub-items gives both places shortcuts their trees. This has to come before
    // put_SubSelect(1) below, which picks the second row, Documents, for the picture.
    run("p = places.Items.Item(0).SubItems; p.AddItem('Home'); p.AddItem('Documents'); p.AddItem('Downloads');"
        "p.AddItem('Pictures'); places.Items.Item(1).SubItems.AddItem('/');");
    as<IDShortcutBar>(u"tools")->put_Selection(0);
    as<IDShortcutBar>(u"places")->put_Selection(0);
    shortcut(u"places", 0)->put_SubSelect(1);
    for (const char16_t* name : {u"tools", u"places"})
        control(name)->Pack(VARIANT_TRUE);
    showDialog(u"tools");
    EXPECT_TRUE(widget(u"rescan")->isVisible());
    // the dialog's window as the user sees it (the form's window holding both bars)
    QWidget* dialog = kit(u"tools")->parentWidget();
    // One picture holds both bars only if they share a parent. It also means that showing the
    // windows above tools was enough for places.
    ASSERT_EQ(dialog, kit(u"places")->parentWidget());
    const QImage shot = dialog->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // The picture is for people to look at: the test checks that it was taken and saved, not what
    // it shows.
    EXPECT_TRUE(shot.save(QString::fromStdString((screenshotFolder() / "shortcutbar_panes.png").string())));
}
