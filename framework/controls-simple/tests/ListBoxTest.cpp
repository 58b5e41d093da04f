// List boxes through the engine offscreen: rows from the descriptor and from
// script calls on `Items`, their items' indexes, texts and data, selection
// and double-click events, the size rule, and items that outlive an insert
// before them, their removal, the emptying and the clean-up of their list.
#include "SimpleControlTestSupport.h"

#include <framework/controls-simple/CDListBox.h>

#include <QListWidget>
#include <QTest>

class ListBoxTest : public SimpleControlTest {
protected:
    HRESULT buildList(const std::string& attributes = "", const std::string& items = "")
    {
        return build("<ListBox Name=\"list\" OnSelectedIndexChanged=\"selected\" OnDoubleClick=\"doubled\"" +
                         attributes + ">" + items + "</ListBox>",
                     "function selected() { log.push(this.name + ':sel ' + this.SelectedIndex); }"
                     "function doubled(row) { log.push(this.name + ':dbl ' + row); }"
                     "function add(t, d) { return list.Items.AddItem(t, d); }"
                     "function addOne(t) { return list.Items.AddItem(t); }"
                     "function insert(i, t, d) { return list.Items.Insert(i, t, d); }"
                     "function remove(i) { list.Items.RemoveItem(i); }"
                     "function removeAll() { list.Items.RemoveAll(); }"
                     "function item(i) { return list.Items.Item(i); }"
                     "function count() { return list.Items.Count; }"
                     "function describe(i) { var it = list.Items.Item(i);"
                     "  return it.text + '@' + it.Index + '=' + it.data; }");
    }
    QListWidget* listWidget() { return static_cast<QListWidget*>(widget(u"list")); }
    // The rows as the user sees them, joined by ",".
    std::string rows()
    {
        std::string out;
        for (int i = 0; i < listWidget()->count(); ++i)
            out += (i ? "," : "") + fromQString(listWidget()->item(i)->text());
        return out;
    }
    CComPtr<IListBoxItem> itemAt(int index)
    {
        CComPtr<IListBoxItem> typed;
        const CComVariant v = call(u"item", {CComVariant(index)});
        if (v.vt == VT_DISPATCH && v.pdispVal)
            v.pdispVal->QueryInterface(IID_IListBoxItem, reinterpret_cast<void**>(&typed.p));
        return typed;
    }
    LONG selectedIndex()
    {
        LONG index = -2;
        as<IDListBox>(u"list")->get_SelectedIndex(&index);
        return index;
    }
    static std::string textOf(IListBoxItem* item)
    {
        CComBSTR text;
        item->get_text(&text);
        return KvBstrToUtf8(text);
    }
    static LONG indexOf(IListBoxItem* item)
    {
        LONG index = -2;
        item->get_Index(&index);
        return index;
    }
};

TEST_F(ListBoxTest, DeclaredItemsAndTheSizeRule)
{
    ASSERT_EQ(buildList("", "<Items><Item Text=\"one\" Data=\"1st\"/><Item Text=\"two\" Data=\"2nd\"/>"
                            "<Item Text=\"three\"/></Items>"),
              S_OK);
    EXPECT_EQ(rows(), "one,two,three");
    EXPECT_EQ(text(u"describe", {CComVariant(0)}), "one@0=1st");
    EXPECT_EQ(text(u"describe", {CComVariant(1)}), "two@1=2nd");
    EXPECT_EQ(text(u"describe", {CComVariant(2)}), "three@2=");
    EXPECT_EQ(width(u"list"), 68);
    EXPECT_EQ(height(u"list"), 61);
    EXPECT_EQ(selectedIndex(), -1);
    CComBSTR type;
    control(u"list")->get_type(&type);
    EXPECT_EQ(KvBstrToUtf8(type), "ListBox");

    struct SizeCase {
        const char* attributes;
        int width, height;
    };
    // the dock style plays no part in the list box's own sizes
    for (const SizeCase& c : {SizeCase{" Width=\"120\" Height=\"90\"", 120, 90}, SizeCase{" Width=\"120\"", 120, 61},
                              SizeCase{" Height=\"90\"", 68, 90}}) {
        SCOPED_TRACE(c.attributes);
        ASSERT_EQ(buildList(c.attributes), S_OK);
        EXPECT_EQ(width(u"list"), c.width);
        EXPECT_EQ(height(u"list"), c.height);
    }
}

TEST_F(ListBoxTest, ScriptCallsOnItemsAddInsertAndRemoveRows)
{
    ASSERT_EQ(buildList(), S_OK);
    // one argument, or a text that is not a string, makes no row and stores nothing
    EXPECT_EQ(call(u"addOne", {CComVariant(u"lonely")}).vt, VT_EMPTY);
    call(u"add", {CComVariant(5), CComVariant(u"data")});
    EXPECT_EQ(rows(), "");
    EXPECT_EQ(call(u"count").lVal, 0);

    struct Step {
        const char* what;
        std::function<void()> act;
        const char* rows;
    };
    const Step kSteps[] = {
        {"add a", [&] { call(u"add", {CComVariant(u"a"), CComVariant(u"A")}); }, "a"},
        {"add b", [&] { call(u"add", {CComVariant(u"b"), CComVariant(u"B")}); }, "a,b"},
        {"insert at 0", [&] { call(u"insert", {CComVariant(0), CComVariant(u"first"), CComVariant(u"F")}); },
         "first,a,b"},
        {"insert at 2", [&] { call(u"insert", {CComVariant(2), CComVariant(u"mid"), CComVariant(u"M")}); },
         "first,a,mid,b"},
        {"insert at the end appends", [&] { call(u"insert", {CComVariant(4), CComVariant(u"z"), CComVariant(0)}); },
         "first,a,mid,b,z"},
        {"remove entry 1", [&] { call(u"remove", {CComVariant(1)}); }, "first,mid,b,z"},
        {"remove outside", [&] { call(u"remove", {CComVariant(9)}); }, "first,mid,b,z"},
    };
    for (const Step& s : kSteps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(rows(), s.rows);
        EXPECT_EQ(call(u"count").lVal, listWidget()->count()); // the collection and the rows stay in step
    }
    // indexes are those the rows were given when made, never renumbered
    EXPECT_EQ(text(u"describe", {CComVariant(0)}), "first@0=F");
    EXPECT_EQ(text(u"describe", {CComVariant(1)}), "mid@2=M");
    EXPECT_EQ(text(u"describe", {CComVariant(2)}), "b@1=B");
    EXPECT_EQ(text(u"describe", {CComVariant(3)}), "z@4=0");

    call(u"removeAll");
    EXPECT_EQ(rows(), "");
    EXPECT_EQ(call(u"count").lVal, 0);
    EXPECT_EQ(events(), ""); // none of this is a selection change
}

TEST_F(ListBoxTest, SelectionAndDoubleClickEvents)
{
    ASSERT_EQ(buildList("", "<Items><Item Text=\"one\"/><Item Text=\"two\"/><Item Text=\"three\"/></Items>"), S_OK);
    CComPtr<IDListBox> list = as<IDListBox>(u"list");
    // put SelectedIndex fires every time, changed or not; outside the rows clears
    list->put_SelectedIndex(1);
    list->put_SelectedIndex(1);
    list->put_SelectedIndex(7);
    EXPECT_EQ(events(), "list:sel 1,list:sel 1,list:sel -1");
    EXPECT_EQ(selectedIndex(), -1);

    // SelectedItem answers the selected row's item and selects the row of an item
    CComPtr<IDispatch> selected;
    EXPECT_EQ(list->get_SelectedItem(&selected), S_OK);
    EXPECT_FALSE(selected);
    CComPtr<IListBoxItem> third = itemAt(2);
    ASSERT_TRUE(third);
    list->put_SelectedItem(third);
    EXPECT_EQ(selectedIndex(), 2);
    EXPECT_EQ(events(), "list:sel 2");
    ASSERT_EQ(list->get_SelectedItem(&selected), S_OK);
    CComPtr<IListBoxItem> answered;
    ASSERT_TRUE(selected);
    selected.QueryInterface(&answered.p);
    EXPECT_EQ(textOf(answered), "three");

    // the user: a click fires once, a double click on a row reports that row
    QListWidget* rowsWidget = listWidget();
    rowsWidget->show();
    const QPoint second = rowsWidget->visualItemRect(rowsWidget->item(1)).center();
    QTest::mouseClick(rowsWidget->viewport(), Qt::LeftButton, {}, second);
    EXPECT_EQ(events(), "list:sel 1");
    QTest::mouseDClick(rowsWidget->viewport(), Qt::LeftButton, {}, second);
    EXPECT_EQ(events(), "list:dbl 1");
    QTest::keyClick(rowsWidget, Qt::Key_Down);
    EXPECT_EQ(events(), "list:sel 2");

    VARIANT_BOOL handled = VARIANT_FALSE;
    EXPECT_EQ(control(u"list")->OnCommand(1, &handled), S_OK);
    EXPECT_EQ(handled, VARIANT_TRUE);
    EXPECT_EQ(control(u"list")->OnCommand(2, &handled), S_OK);
    EXPECT_EQ(handled, VARIANT_FALSE);
    EXPECT_EQ(control(u"list")->OnCommand(1, nullptr), E_POINTER);
    EXPECT_EQ(events(), "list:sel 2");

    // removing the selected row leaves nothing selected
    call(u"remove", {CComVariant(2)});
    EXPECT_EQ(selectedIndex(), -1);
}

TEST_F(ListBoxTest, ItemTextReachesItsOwnRowOnly)
{
    ASSERT_EQ(buildList("", "<Items><Item Text=\"one\"/><Item Text=\"two\"/></Items>"), S_OK);
    CComPtr<IListBoxItem> one = itemAt(0), two = itemAt(1);
    ASSERT_TRUE(one && two);
    // with no selection the row's text changes and nothing becomes selected
    two->put_text(CComBSTR(u"TWO"));
    EXPECT_EQ(rows(), "one,TWO");
    EXPECT_EQ(selectedIndex(), -1);
    // the selected row stays selected
    as<IDListBox>(u"list")->put_SelectedIndex(1);
    two->put_text(CComBSTR(u"second"));
    EXPECT_EQ(rows(), "one,second");
    EXPECT_EQ(selectedIndex(), 1);

    // after an insert at 0 the former first item still says 0, yet its change reaches its own row
    call(u"insert", {CComVariant(0), CComVariant(u"new"), CComVariant(0)});
    EXPECT_EQ(indexOf(one), 0);
    one->put_text(CComBSTR(u"ONE"));
    EXPECT_EQ(rows(), "new,ONE,second");
    EXPECT_EQ(textOf(one), "ONE");

    // a removed item changes no row, nor does one whose list was emptied and refilled
    call(u"remove", {CComVariant(1)});
    one->put_text(CComBSTR(u"gone"));
    EXPECT_EQ(rows(), "new,second");
    EXPECT_EQ(textOf(one), "gone");
    call(u"removeAll");
    call(u"add", {CComVariant(u"fresh"), CComVariant(0)});
    call(u"add", {CComVariant(u"rows"), CComVariant(0)});
    two->put_text(CComBSTR(u"stale"));
    EXPECT_EQ(rows(), "fresh,rows");
    EXPECT_EQ(textOf(two), "stale");

    // data: a copy in, a copy out
    CComPtr<IListBoxItem> fresh = itemAt(0);
    ASSERT_TRUE(fresh);
    fresh->put_data(CComVariant(u"payload"));
    CComVariant data;
    fresh->get_data(&data);
    ASSERT_EQ(data.vt, VT_BSTR);
    EXPECT_EQ(KvBstrToUtf8(data.bstrVal), "payload");
    EXPECT_EQ(fresh->get_text(nullptr), E_POINTER);
    EXPECT_EQ(fresh->get_Index(nullptr), E_POINTER);
}

TEST_F(ListBoxTest, ItemsKeptPastTheCleanUpOfTheirList)
{
    ASSERT_EQ(buildList("", "<Items><Item Text=\"one\"/><Item Text=\"two\"/></Items>"), S_OK);
    CComPtr<IListBoxItem> kept = itemAt(1);
    CComPtr<IDListBox> list = as<IDListBox>(u"list");
    ASSERT_TRUE(kept && list);
    control(u"list")->CleanUp();
    // the list's window and collection are gone: the item only keeps its text
    EXPECT_EQ(kept->put_text(CComBSTR(u"after")), S_OK);
    EXPECT_EQ(textOf(kept), "after");
    LONG index = 0;
    EXPECT_EQ(list->get_SelectedIndex(&index), S_OK);
    EXPECT_EQ(index, -1);
    CComPtr<IDispatch> items;
    EXPECT_EQ(list->get_Items(&items), S_FALSE);
    EXPECT_EQ(list->put_SelectedItem(kept), S_OK);

    // the same after the whole dialog is cleaned up and its engine released
    ASSERT_EQ(buildList("", "<Items><Item Text=\"one\"/></Items>"), S_OK);
    CComPtr<IListBoxItem> survivor = itemAt(0);
    ASSERT_TRUE(survivor);
    cleanUp();
    EXPECT_EQ(survivor->put_text(CComBSTR(u"still here")), S_OK);
    EXPECT_EQ(textOf(survivor), "still here");
    EXPECT_EQ(indexOf(survivor), 0);
}
