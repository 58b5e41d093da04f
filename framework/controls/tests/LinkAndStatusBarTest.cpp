// The link (activations reach the script and never open the target, its own
// font, its size from its text) and the status bar (always at the bottom,
// panes from the descriptor, items that change their pane, and a bar without
// panes that refuses item text).
#include "RichControlTestSupport.h"

#include <framework/controls/CDLink.h>
#include <framework/controls/CDStatusBar.h>

#include <kit/CXTPStatusBar.h>

#include <QTest>

class LinkTest : public RichControlTest {
protected:
    CDLink* link(const char16_t* name)
    {
        CComPtr<IDControl> c = control(name);
        return static_cast<CDLink*>(static_cast<IDLink*>(c.p));
    }
};

TEST_F(LinkTest, EveryActivationFiresOnClickAndNothingOpens)
{
    ASSERT_EQ(build("<Link Name=\"manual\" Text=\"Read the manual\" Href=\"https://example.invalid/manual\""
                    " OnClick=\"clicked\"/>"),
              S_OK);
    DHLink* window = link(u"manual")->linkWindow();
    ASSERT_TRUE(window);
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(events(), "manual:click");
    window->setFocus();
    QTest::keyClick(window, Qt::Key_Space);
    EXPECT_EQ(events(), "manual:click");
    window->Click(); // BM_CLICK
    EXPECT_EQ(events(), "manual:click");
    VARIANT_BOOL handled = VARIANT_FALSE;
    EXPECT_EQ(link(u"manual")->OnCommand(0, &handled), S_OK);
    EXPECT_EQ(handled, VARIANT_TRUE);
    EXPECT_EQ(events(), "manual:click");
    link(u"manual")->OnCommand(1, &handled);
    EXPECT_EQ(handled, VARIANT_FALSE);
    EXPECT_EQ(events(), "");
    EXPECT_EQ(link(u"manual")->OnCommand(0, nullptr), E_POINTER);
    // the target is the script's: kept as it was, read and changed through Href
    CComBSTR href;
    as<IDLink>(u"manual")->get_Href(&href);
    EXPECT_EQ(KvBstrToUtf8(href), "https://example.invalid/manual");
    as<IDLink>(u"manual")->put_Href(CComBSTR(u"file:///tmp/other"));
    CComBSTR changed;
    as<IDLink>(u"manual")->get_Href(&changed);
    EXPECT_EQ(KvBstrToUtf8(changed), "file:///tmp/other");
}

TEST_F(LinkTest, FontAttributesMakeAFontOfItsOwn)
{
    ASSERT_EQ(build("<Link Name=\"big\" Text=\"Big\" Font.Size=\"12\" Font.Bold=\"true\"/>"
                    "<Link Name=\"face\" Text=\"Face\" Font.FaceName=\"Serif\"/>"
                    "<Link Name=\"long\" Text=\"Long\" Font.Italic=\"true\""
                    " Font.FaceName=\"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\"/>"),
              S_OK);
    const QFont* big = link(u"big")->ownFont();
    ASSERT_TRUE(big);
    const int dpi = link(u"big")->linkWindow()->logicalDpiY();
    EXPECT_EQ(big->pixelSize(), (12 * dpi + 36) / 72); // 16 on a 96-dpi screen
    EXPECT_TRUE(big->bold());
    EXPECT_EQ(link(u"face")->ownFont(), nullptr); // a face name alone keeps the message font
    ASSERT_TRUE(link(u"long")->ownFont());
    EXPECT_EQ(link(u"long")->ownFont()->family().size(), CDLink::kMaxFaceName);
    EXPECT_TRUE(link(u"long")->ownFont()->italic());
}

TEST_F(LinkTest, SizeFollowsTheTextAlongItsAutoAxes)
{
    ASSERT_EQ(build("<Link Name=\"free\" Text=\"Short\"/><Link Name=\"top\" Text=\"Docked\" Dock=\"top\"/>"), S_OK);
    const int shortWidth = width(u"free");
    EXPECT_GT(shortWidth, 0);
    EXPECT_GT(height(u"free"), 0);
    control(u"free")->put_text(CComBSTR(u"A much longer text than before"));
    EXPECT_GT(width(u"free"), shortWidth);
    EXPECT_EQ(link(u"free")->linkWindow()->width(), width(u"free")); // packed at its new size
    // docked at the top: the layout gives the width, the text gives the height
    const int laidOut = link(u"top")->linkWindow()->width();
    control(u"top")->put_width(123);
    EXPECT_EQ(width(u"top"), 123);
    EXPECT_GT(height(u"top"), 0);
    (void)laidOut;
}

class StatusBarTest : public RichControlTest {
protected:
    CXTPStatusBar* kit(const char16_t* name)
    {
        CComPtr<IDControl> c = control(name);
        return static_cast<CDStatusBar*>(static_cast<IDStatusBar*>(c.p))->kitBar();
    }
    CComPtr<IStatusBarItem> item(const char16_t* name, LONG index)
    {
        CComPtr<IStatusBarItem> found;
        CComPtr<IDispatch> items;
        if (as<IDStatusBar>(name)->get_Items(&items) != S_OK)
            return found;
        CComPtr<IControlItems> collection;
        items.QueryInterface(&collection.p);
        CComVariant value;
        if (collection && collection->GetItem(index, &value) == S_OK && value.vt == VT_DISPATCH)
            value.pdispVal->QueryInterface(IID_IStatusBarItem, reinterpret_cast<void**>(&found.p));
        return found;
    }
};

TEST_F(StatusBarTest, PanesFromTheDescriptorAtTheBottom)
{
    ASSERT_EQ(build("<StatusBar Name=\"status\" Dock=\"top\"><Panes><Pane Text=\"Ready\" Tip=\"State\"/>"
                    "<Pane Text=\"12 files\" Width=\"80\"/></Panes></StatusBar>",
                    "function add() { status.Items.AddItem('more'); return status.Items.Count; }"),
              S_OK);
    tagEDockStyle dock = DockNone;
    control(u"status")->get_dock(&dock);
    EXPECT_EQ(dock, DockBottom); // whatever the descriptor said
    EXPECT_GT(height(u"status"), 0);
    CXTPStatusBar* bar = kit(u"status");
    ASSERT_EQ(bar->GetCount(), 2);
    EXPECT_EQ(bar->GetPaneText(0).str(), "Ready");
    EXPECT_EQ(bar->GetPaneWidth(1), 80);

    CComPtr<IStatusBarItem> files = item(u"status", 1);
    ASSERT_TRUE(files);
    EXPECT_EQ(files->put_text(CComBSTR(u"13 files")), S_OK);
    EXPECT_EQ(bar->GetPaneText(1).str(), "13 files");
    CComBSTR text;
    files->get_text(&text);
    EXPECT_EQ(KvBstrToUtf8(text), "13 files");
    files->put_width(200);
    LONG width = 0;
    files->get_width(&width);
    EXPECT_EQ(width, 200);
    EXPECT_EQ(bar->GetPaneWidth(1), 80); // the pane keeps its width
    CComBSTR tip;
    item(u"status", 0)->get_tip(&tip);
    EXPECT_EQ(KvBstrToUtf8(tip), "State");
    // script items change no pane and are not stored
    const CComVariant count = call(u"add");
    EXPECT_EQ(count.vt, VT_I4);
    EXPECT_EQ(count.lVal, 2);
    EXPECT_EQ(bar->GetCount(), 2);
}

TEST_F(StatusBarTest, ABarWithoutPanesRefusesItemText)
{
    ASSERT_EQ(build("<StatusBar Name=\"bare\"/>"), S_OK);
    EXPECT_EQ(kit(u"bare")->GetCount(), 0);
    CComPtr<IStatusBarItem> only = item(u"bare", 0);
    ASSERT_TRUE(only); // scripts still find one item
    EXPECT_EQ(only->put_text(CComBSTR(u"lost")), S_FALSE); // there is no pane to show it in
    CComBSTR text;
    only->get_text(&text);
    EXPECT_EQ(KvBstrToUtf8(text), "");
    EXPECT_EQ(kit(u"bare")->GetCount(), 0);
}
