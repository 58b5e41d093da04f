// The combo box: its styles, the item sink's parameter shapes, sorting and
// the selection after removals, its events, limits and sizes, and that it
// frees itself and its collection however it ends.
#include "RichControlTestSupport.h"

#include <framework/controls/CDComboBox.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QStyle>
#include <QTest>

namespace {

const char* const kScript =
    "function add() { var i = box.Items.AddItem.apply(box.Items, arguments); return i === undefined ? 'none' : i.text + '/' + i.data + '/' + i.Index; }"
    "function insert() { box.Items.Insert.apply(box.Items, arguments); }"
    "function removeAt(n) { box.Items.RemoveItem(n); }"
    "function rename(n, t) { box.Items.Item(n).text = t; }"
    "function count() { return '' + box.Items.Count; }"
    "function selected() { var i = box.SelectedItem; return box.SelectedIndex + ':' + (i ? i.text : 'none'); }"
    "function select(n) { box.SelectedIndex = n; }";

} // namespace

class ComboBoxTest : public RichControlTest {
protected:
    HRESULT buildBox(const std::string& attributes, const std::string& items = "")
    {
        return build("<ComboBox Name=\"box\" " + attributes +
                         " OnSelectedIndexChanged=\"selChanged\" OnDropDown=\"dropped\" OnTextChanged=\"typed\">" +
                         items + "</ComboBox>",
                     std::string(kScript) + "function selChanged() { note.call(this, 'sel ' + this.SelectedIndex); }"
                                            "function dropped() { note.call(this, 'drop'); }"
                                            "function typed() { note.call(this, 'typed ' + this.SelectedIndex); }");
    }
    QComboBox* box() { return qobject_cast<QComboBox*>(widget(u"box")); }
    QStringList entries()
    {
        QStringList out;
        for (int i = 0; i < box()->count(); ++i)
            out << box()->itemText(i);
        return out;
    }
    CComPtr<IDComboBox> combo() { return as<IDComboBox>(u"box"); }
};

TEST_F(ComboBoxTest, DropDownStyleFromTheDescriptor)
{
    struct Case {
        const char* attributes;
        tagEComboBoxStyle style;
        bool editable;
    };
    const Case kCases[] = {
        {"", ComboDropDownList, false},
        {"DropDownStyle=\"dropdown\"", ComboDropDown, true},
        {"DropDownStyle=\"DropDown\"", ComboDropDown, true},
        {"DropDownStyle=\"DropDownList\"", ComboDropDownList, false},
        {"DropDownStyle=\"simple\"", ComboDropDownList, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.attributes);
        ASSERT_EQ(buildBox(c.attributes), S_OK);
        tagEComboBoxStyle style{};
        combo()->get_DropDownStyle(&style);
        EXPECT_EQ(style, c.style);
        ASSERT_TRUE(box());
        EXPECT_EQ(box()->isEditable(), c.editable);
        // put stores only: the window keeps the style it was made with
        combo()->put_DropDownStyle(c.editable ? ComboDropDownList : ComboDropDown);
        EXPECT_EQ(box()->isEditable(), c.editable);
    }
}

TEST_F(ComboBoxTest, SinkTakesOnlyTextAndData)
{
    ASSERT_EQ(buildBox(""), S_OK);
    struct Case {
        std::vector<CComVariant> args;
        const char* answer; // what AddItem gives the script
    };
    const Case kCases[] = {
        {{CComVariant(u"a"), CComVariant(u"d")}, "a/d/0"},
        {{CComVariant(u"b"), CComVariant(7)}, "b/7/1"}, // data of any kind
        {{CComVariant(u"c")}, "none"},                  // one value: no entry
        {{CComVariant(u"c"), CComVariant(1), CComVariant(2)}, "none"},
        {{CComVariant(5), CComVariant(u"d")}, "none"},  // the text must be a string
        {{}, "none"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(text(u"add", c.args), c.answer);
    EXPECT_EQ(entries(), QStringList({"a", "b"}));
    EXPECT_EQ(text(u"count"), "2");
    // Insert: inside the list at its index, at the end (or beyond) appended
    call(u"insert", {CComVariant(1), CComVariant(u"mid"), CComVariant(u"")});
    call(u"insert", {CComVariant(3), CComVariant(u"end"), CComVariant(u"")});
    call(u"insert", {CComVariant(0), CComVariant(u"bad")});
    call(u"insert", {CComVariant(0), CComVariant(u"bad"), CComVariant(u""), CComVariant(u"")});
    EXPECT_EQ(entries(), QStringList({"a", "mid", "b", "end"}));
    EXPECT_EQ(text(u"count"), "4");
    // the descriptor's items come through the same sink; a missing Data is empty
    ASSERT_EQ(buildBox("", "<Items><Item Text=\"one\" Data=\"1\"/><Item Text=\"two\"/></Items>"), S_OK);
    EXPECT_EQ(entries(), QStringList({"one", "two"}));
    EXPECT_EQ(box()->currentIndex(), -1); // added entries select nothing
    EXPECT_EQ(text(u"add", {CComVariant(u"three"), CComVariant(u"")}), "three//2");
    CComVariant data;
    CComPtr<IDispatch> items;
    combo()->get_Items(&items);
    CComPtr<IControlItems> list;
    ASSERT_EQ(items.QueryInterface(&list.p), S_OK);
    CComVariant second;
    ASSERT_EQ(list->GetItem(1, &second), S_OK);
    CComPtr<IComboBoxItem> item;
    ASSERT_EQ(second.pdispVal->QueryInterface(IID_IComboBoxItem, reinterpret_cast<void**>(&item.p)), S_OK);
    item->get_data(&data);
    ASSERT_EQ(data.vt, VT_BSTR);
    EXPECT_EQ(KvBstrToUtf8(data.bstrVal), "");
}

TEST_F(ComboBoxTest, SortedBoxSelectsAndRenamesTheRightItem)
{
    ASSERT_EQ(buildBox("Sort=\"true\""), S_OK);
    // added as c, a, b: shown a, b, c; each item remembers where it went in
    EXPECT_EQ(text(u"add", {CComVariant(u"c"), CComVariant(u"")}), "c//0");
    EXPECT_EQ(text(u"add", {CComVariant(u"a"), CComVariant(u"")}), "a//0");
    EXPECT_EQ(text(u"add", {CComVariant(u"B"), CComVariant(u"")}), "B//1"); // case does not count
    EXPECT_EQ(entries(), QStringList({"a", "B", "c"}));
    call(u"select", {CComVariant(2)});
    EXPECT_EQ(text(u"selected"), "2:c"); // the collection's entry 2 is "B": the entry's own item answers
    // renaming the collection's first item ("c") renames its entry, which stays selected
    call(u"rename", {CComVariant(0), CComVariant(u"z")});
    EXPECT_EQ(entries(), QStringList({"a", "B", "z"}));
    EXPECT_EQ(box()->currentIndex(), 2);
    EXPECT_EQ(text(u"selected"), "2:z");
    // a new entry sorted in before the selection moves it down
    EXPECT_EQ(text(u"add", {CComVariant(u"0"), CComVariant(u"")}), "0//0");
    EXPECT_EQ(text(u"selected"), "3:z");
    VARIANT_BOOL sort = VARIANT_FALSE;
    combo()->get_Sort(&sort);
    EXPECT_EQ(sort, VARIANT_TRUE);
}

TEST_F(ComboBoxTest, SelectionFollowsRemovals)
{
    struct Case {
        const char* attributes;
        int remove;          // the collection position removed
        const char* entries; // what the box shows after it
        const char* selected;
    };
    // collection order d, b, c, a; a sorted box shows a, b, c, d with "c" selected (2)
    const Case kCases[] = {
        {"Sort=\"true\"", 3, "b,c,d", "1:c"},  // "a", shown before the selection
        {"Sort=\"true\"", 0, "a,b,c", "2:c"},  // "d", shown after it
        {"Sort=\"true\"", 2, "a,b,d", "-1:none"}, // the selected entry itself
        {"", 0, "b,c,a", "1:c"},               // unsorted: d, b, c, a with "c" at 2
        {"", 2, "d,b,a", "-1:none"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.attributes) + " remove " + std::to_string(c.remove));
        ASSERT_EQ(buildBox(c.attributes), S_OK);
        for (const char16_t* t : {u"d", u"b", u"c", u"a"})
            call(u"add", {CComVariant(t), CComVariant(u"")});
        call(u"select", {CComVariant(box()->findText("c"))});
        call(u"removeAt", {CComVariant(c.remove)});
        EXPECT_EQ(entries().join(","), c.entries);
        EXPECT_EQ(text(u"selected"), c.selected);
        // the window shows the same selection
        EXPECT_EQ(box()->currentText(), std::string(c.selected).starts_with("-1") ? QString() : QString("c"));
    }
    // all removed: nothing selected
    call(u"add", {CComVariant(u"x"), CComVariant(u"")});
    call(u"select", {CComVariant(0)});
    CComPtr<IDispatch> items;
    combo()->get_Items(&items);
    CComPtr<IControlItems> list;
    items.QueryInterface(&list.p);
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"RemoveAll")};
    DISPID id = DISPID_UNKNOWN;
    ASSERT_EQ(items->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    items->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
    EXPECT_EQ(box()->count(), 0);
    EXPECT_EQ(text(u"selected"), "-1:none");
}

TEST_F(ComboBoxTest, EventsOfTheUserAndOfScripts)
{
    ASSERT_EQ(buildBox("DropDownStyle=\"DropDown\"", "<Items><Item Text=\"one\"/><Item Text=\"two\"/></Items>"), S_OK);
    box()->show();
    // a script's selection fires once
    call(u"select", {CComVariant(1)});
    EXPECT_EQ(events(), "box:sel 1");
    // the user's: the down key picks the next entry
    call(u"select", {CComVariant(0)});
    events();
    QTest::keyClick(box(), Qt::Key_Down);
    EXPECT_EQ(events(), "box:sel 1");
    EXPECT_EQ(text(u"selected"), "1:two");
    // typing forgets the selection
    QTest::keyClicks(box()->lineEdit(), "x");
    EXPECT_EQ(events(), "box:typed -1");
    EXPECT_EQ(text(u"selected"), "-1:none");
    // opening and closing the list: OnDropDown twice
    box()->showPopup();
    box()->hidePopup();
    EXPECT_EQ(events(), "box:drop,box:drop");
    // codes it does not handle
    VARIANT_BOOL handled = VARIANT_TRUE;
    EXPECT_EQ(control(u"box")->OnCommand(2, &handled), S_OK);
    EXPECT_EQ(handled, VARIANT_FALSE);
    EXPECT_EQ(control(u"box")->OnCommand(1, nullptr), E_POINTER);
}

TEST_F(ComboBoxTest, MaxLengthAndSizes)
{
    ASSERT_EQ(buildBox("DropDownStyle=\"DropDown\" MaxLength=\"4\""), S_OK);
    EXPECT_EQ(box()->lineEdit()->maxLength(), 4);
    combo()->put_MaxLength(0); // 0 and below keep the limit
    combo()->put_MaxLength(-3);
    LONG limit = 0;
    combo()->get_MaxLength(&limit);
    EXPECT_EQ(limit, 4);
    EXPECT_EQ(box()->lineEdit()->maxLength(), 4);
    combo()->put_MaxLength(90);
    EXPECT_EQ(box()->lineEdit()->maxLength(), 90);

    // auto width: the text plus 25, at least 75; the height is the closed combo's
    EXPECT_EQ(width(u"box"), 75);
    const QString longText = "a rather long text for a combo box";
    box()->setEditText(longText);
    ASSERT_EQ(box()->currentText(), longText);
    EXPECT_EQ(width(u"box"), QFontMetrics(box()->font()).horizontalAdvance(longText) + 25);
    EXPECT_EQ(height(u"box"), box()->height());
    EXPECT_GT(height(u"box"), 0);

    // the list is as wide as its widest entry, and never narrower than its frame and scroll bar
    const int frame = 2 * 2 + box()->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, box());
    call(u"add", {CComVariant(u"i"), CComVariant(u"")});
    EXPECT_GE(box()->view()->minimumWidth(), frame);
    const QFontMetrics metrics(box()->font());
    call(u"add", {CComVariant(u"a much wider entry"), CComVariant(u"")});
    EXPECT_EQ(box()->view()->minimumWidth(),
              metrics.horizontalAdvance("a much wider entry") + metrics.averageCharWidth() + frame);
}

TEST_F(ComboBoxTest, ControlAndCollectionFreeEachOtherHoweverTheyEnd)
{
    // Create without an engine cannot make the collection: it fails and leaves no window
    CComPtr<IDControl> lone;
    ASSERT_EQ(CDComboBox::_createInstance(nullptr, IID_IDControl, reinterpret_cast<void**>(&lone.p)), S_OK);
    VARIANT_BOOL created = VARIANT_TRUE;
    EXPECT_EQ(lone->Create(nullptr, nullptr, 101, &created), E_FAIL);
    EXPECT_EQ(created, VARIANT_FALSE);
    LONG_PTR element = 1;
    lone->get_element(&element);
    EXPECT_EQ(element, 0);
    lone = nullptr;

    // a made combo with entries, dropped by the script's side without CleanUp:
    // the leak checker of this test program sees anything the two kept alive
    ASSERT_EQ(buildBox("", "<Items><Item Text=\"one\"/></Items>"), S_OK);
    CComPtr<IDispatch> items;
    combo()->get_Items(&items);
    CComPtr<IControlItems> list;
    ASSERT_EQ(items.QueryInterface(&list.p), S_OK);
    items = nullptr;
    // CleanUp empties the collection and disconnects it: later changes reach no window
    control(u"box")->CleanUp();
    LONG count = -1;
    list->GetCount(&count);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(box());
    CComPtr<IDispatch> afterwards;
    EXPECT_EQ(combo()->get_Items(&afterwards), S_FALSE);
}
