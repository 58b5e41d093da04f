// The tab control from definitions offscreen: declared tabs and their pages,
// the selection and its events, tabs added, inserted and removed by scripts
// with their pages and indexes, page rectangles, measuring, and a screenshot
// of a tab control sample.
#include "PaneronTestSupport.h"

#include <QKeyEvent>
#include <QTabBar>

#include <filesystem>

namespace {

const char* kTwoTabs =
    "<tabcontrol Name=\"tabs\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"100\" %s>"
    "<TabItems><TabItem Text=\"First\" Name=\"ignored\"><panelcontrol Name=\"onFirst\" Width=\"30\" Height=\"10\"/>"
    "</TabItem><TabItem Text=\"Second\" Data=\"d2\"/></TabItems></tabcontrol>";

std::string twoTabs(const std::string& attributes)
{
    std::string text(kTwoTabs);
    text.replace(text.find("%s"), 2, attributes);
    return text;
}

} // namespace

class TabControlTest : public PaneronTest {
protected:
    HRESULT build(const std::string& tabAttributes, const std::string& script = "")
    {
        return run("<dialog><Form Name=\"main\" Width=\"300\" Height=\"200\" Padding=\"0\">" + twoTabs(tabAttributes) +
                   "</Form><script><![CDATA[var log = [];"
                   "function changed(i) { log.push('change ' + i + ' ' + this.name); }"
                   "function changing(i) { log.push('changing ' + i); return allowChange; }"
                   "var allowChange = true;"
                   "function events() { return log.join(','); }" +
                   script + "]]></script></dialog>");
    }
    CComPtr<IDTabCtrl> tabs()
    {
        CComPtr<IDTabCtrl> tab;
        if (CComPtr<IDControl> c = control(u"tabs"))
            c.QueryInterface(&tab.p);
        return tab;
    }
    QTabBar* bar()
    {
        LONG_PTR handle = 0;
        control(u"tabs")->get_element(&handle);
        QWidget* window = CHandleTable::instance().window(std::uint32_t(handle));
        return window ? window->findChild<QTabBar*>() : nullptr;
    }
    std::vector<bool> pagesShown()
    {
        std::vector<bool> shown;
        CComPtr<IDispatch> children;
        control(u"tabs")->get_children(&children);
        CComQIPtr<IControlItems> items(children.p);
        LONG count = 0;
        if (items)
            items->GetCount(&count);
        for (LONG i = 0; i < count; ++i) {
            CComVariant page;
            items->GetItem(i, &page);
            CComQIPtr<IDControl> c(page.pdispVal);
            VARIANT_BOOL visible = VARIANT_FALSE;
            c->get_visible(&visible);
            shown.push_back(visible != 0);
        }
        return shown;
    }
};

TEST_F(TabControlTest, DeclaredTabsGetPagesAndTheSelectionShowsOnlyItsPage)
{
    ASSERT_EQ(build("Selected=\"1\" OnTabChange=\"changed\""), S_OK);
    ASSERT_TRUE(tabs());
    ASSERT_TRUE(bar());
    EXPECT_EQ(bar()->count(), 2);
    EXPECT_EQ(bar()->tabText(1), QStringLiteral("Second"));
    LONG selected = -1;
    tabs()->get_selected(&selected);
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(text(u"events"), ""); // nothing fired while the tabs were built
    control(u"main")->Pack(VARIANT_TRUE);
    EXPECT_EQ(pagesShown(), (std::vector<bool>{false, true}));
    // the page's own controls were made inside it; its name became "Fake"
    CComPtr<IDControl> inner = control(u"onFirst");
    ASSERT_TRUE(inner);
    CComPtr<IDControl> page;
    inner->get_parent(&page);
    CComBSTR pageName;
    page->get_name(&pageName);
    EXPECT_EQ(KvBstrToUtf8(pageName), "Fake");
    // the page area: 5 in, 25 down, 7 in from the right and bottom of the tab window at 0, 0
    // (which measuring widened to the filling pages: their parent's 300 by 200, plus the frame)
    int width = 0, height = 0;
    control(u"tabs")->get_width(&width);
    control(u"tabs")->get_height(&height);
    EXPECT_EQ(width, 310);
    EXPECT_EQ(height, 230);
    int left = 0, top = 0, right = 0, bottom = 0;
    page->get_left(&left);
    page->get_top(&top);
    page->get_right(&right);
    page->get_bottom(&bottom);
    EXPECT_EQ((std::vector<int>{left, top, right, bottom}), (std::vector<int>{5, 25, 303, 223}));
}

TEST_F(TabControlTest, SelectionEventsAskFirstAndReportAfter)
{
    ASSERT_EQ(build("OnTabChange=\"changed\" OnTabChanging=\"changing\"",
                    "function select(i) { tabs.selected = i; }"),
              S_OK);
    control(u"main")->Pack(VARIANT_TRUE);
    // the user clicks the second tab: asked with the current one, then told
    bar()->setCurrentIndex(1);
    EXPECT_EQ(text(u"events"), "changing 0,change 1 tabs");
    EXPECT_EQ(pagesShown(), (std::vector<bool>{false, true}));
    // a handler that refuses keeps the current tab
    call(u"select", {CComVariant(1)}); // a script selection fires OnTabChange even for the same tab
    EXPECT_EQ(text(u"events"), "changing 0,change 1 tabs,change 1 tabs");
    CComPtr<IDispatch> global;
    m_engine->GetScriptEngine(&global);
    ASSERT_EQ(run("<dialog><Form Name=\"main\">" + twoTabs("OnTabChanging=\"changing\" OnTabChange=\"changed\"") +
                  "</Form><script>var log = []; var allowChange = false;"
                  "function changing(i) { log.push('changing ' + i); return allowChange; }"
                  "function changed(i) { log.push('change ' + i); }"
                  "function events() { return log.join(','); }</script></dialog>"),
              S_OK);
    bar()->setCurrentIndex(1);
    EXPECT_EQ(bar()->currentIndex(), 0);
    EXPECT_EQ(text(u"events"), "changing 0");
}

TEST_F(TabControlTest, ScriptTabsComeAndGoWithTheirPagesAndIndexes)
{
    ASSERT_EQ(build("", "function add(c, d) { var t = d === undefined ? tabs.items.AddItem(c) : tabs.items.AddItem(c, d);"
                        " return t.text + '/' + t.data + '/' + t.index; }"
                        "function insert(i, c, d) { tabs.items.Insert(i, c, d); }"
                        "function remove(i) { tabs.items.RemoveItem(i); }"
                        "function indexes() { var out = []; for (var i = 0; i < tabs.items.Count; i++)"
                        " out.push(tabs.items.Item(i).text + '=' + tabs.items.Item(i).index); return out.join(','); }"),
              S_OK);
    EXPECT_EQ(text(u"add", {CComVariant(u"Extra")}), "Extra//2");
    EXPECT_EQ(text(u"add", {CComVariant(u"Five"), CComVariant(5)}), "Five/5/3");
    EXPECT_EQ(pagesShown().size(), 4u);
    call(u"insert", {CComVariant(0), CComVariant(u"Zero"), CComVariant(u"d")});
    EXPECT_EQ(text(u"indexes"), "Zero=0,First=1,Second=2,Extra=3,Five=4");
    EXPECT_EQ(bar()->tabText(0), QStringLiteral("Zero"));
    EXPECT_EQ(pagesShown().size(), 5u); // the inserted tab brought its page
    call(u"remove", {CComVariant(1)});
    EXPECT_EQ(text(u"indexes"), "Zero=0,Second=1,Extra=2,Five=3");
    EXPECT_EQ(bar()->count(), 4);
    EXPECT_EQ(pagesShown().size(), 4u);
    // the removed tab's page went with it: the declared first page's control is no longer a tab page
    CComPtr<IDControl> inner = control(u"onFirst");
    ASSERT_TRUE(inner);
    LONG_PTR handle = 0;
    inner->get_element(&handle);
    QWidget* innerWindow = CHandleTable::instance().window(std::uint32_t(handle));
    ASSERT_TRUE(innerWindow);
    EXPECT_FALSE(innerWindow->isVisibleTo(innerWindow->window()));
    // a caption that is not text adds nothing
    EXPECT_EQ(text(u"add", {CComVariant(7)}), "<vt 0>");
    EXPECT_EQ(bar()->count(), 4);
}

TEST_F(TabControlTest, DeclaredTabsAreAddedAsAScriptAddsThem)
{
    // each TabItem goes through AddItem(text, data) in document order, its page beside it
    ASSERT_EQ(build("", "function declared() { var out = []; for (var i = 0; i < tabs.items.Count; i++) {"
                        " var t = tabs.items.Item(i); out.push(t.text + '/' + t.data + '/' + t.index); }"
                        " return out.join(','); }"),
              S_OK);
    EXPECT_EQ(text(u"declared"), "First//0,Second/d2/1");
    EXPECT_EQ(pagesShown().size(), 2u);
}

TEST_F(TabControlTest, MeasuringWithoutPagesGivesTheTabRowAndFrame)
{
    ASSERT_EQ(run("<dialog><Form Name=\"main\" Width=\"300\" Height=\"200\"><tabcontrol Name=\"tabs\"/></Form></dialog>"),
              S_OK);
    CComPtr<IDControl> tab = control(u"tabs");
    ASSERT_TRUE(tab);
    ASSERT_EQ(tab->Pack(VARIANT_FALSE), S_OK);
    int width = 0, height = 0;
    tab->get_width(&width);
    tab->get_height(&height);
    EXPECT_EQ(width, 10);
    EXPECT_EQ(height, 30);
}

TEST_F(TabControlTest, TabControlSampleScreenshot)
{
    ASSERT_EQ(run("<dialog><Form Name=\"main\" Width=\"320\" Height=\"220\">"
                  "<tabcontrol Name=\"tabs\" Left=\"5\" Top=\"5\" Width=\"310\" Height=\"210\">"
                  "<TabItems><TabItem Text=\"General\">"
                  "<panelcontrol Name=\"g1\" Width=\"140\" Height=\"60\" PanelStyle=\"group\" Text=\"Appearance\"/>"
                  "<panelcontrol Name=\"g2\" Width=\"140\" Height=\"60\" PanelStyle=\"group\" Text=\"Behaviour\"/>"
                  "</TabItem><TabItem Text=\"Cache\"/><TabItem Text=\"Filters\"/></TabItems></tabcontrol>"
                  "</Form></dialog>"),
              S_OK);
    control(u"main")->Pack(VARIANT_TRUE);
    LONG_PTR handle = 0;
    control(u"main")->get_element(&handle);
    QWidget* main = CHandleTable::instance().window(std::uint32_t(handle));
    ASSERT_TRUE(main);
    main->show();
    const std::filesystem::path folder = std::filesystem::path(KV_TEST_BIN_DIR).parent_path() / "screenshots";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(main->grab().save(QString::fromStdString((folder / "dialog_tab_control_sample.png").string())));
}

TEST_F(TabControlTest, CtrlTabInAPanelSwitchesTheNearestTabControl)
{
    ASSERT_EQ(build("Selected=\"1\" OnTabChange=\"changed\""), S_OK);
    control(u"main")->Pack(VARIANT_TRUE);
    LONG_PTR handle = 0;
    control(u"main")->get_element(&handle);
    QWidget* panel = CHandleTable::instance().window(std::uint32_t(handle));
    ASSERT_TRUE(panel);
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(panel, &event);
        return event.isAccepted();
    };
    EXPECT_TRUE(press(Qt::Key_Tab, Qt::ControlModifier)); // from the last tab to the first
    LONG selected = -1;
    tabs()->get_selected(&selected);
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(text(u"events"), "change 0 tabs");
    EXPECT_TRUE(press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier)); // backwards wraps to the last
    tabs()->get_selected(&selected);
    EXPECT_EQ(selected, 1);
    // a hidden tab control is not switched, and the key goes on to the usual handling
    control(u"tabs")->put_visible(VARIANT_FALSE);
    EXPECT_FALSE(press(Qt::Key_Tab, Qt::ControlModifier));
    tabs()->get_selected(&selected);
    EXPECT_EQ(selected, 1);
}
