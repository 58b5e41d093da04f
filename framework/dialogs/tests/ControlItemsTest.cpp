// Item collections ("Paneron.ControlItems" through the object loader): the
// events their owner hears with the script's arguments, what is stored, and
// the index rules, driven from a dialog's script and through IControlItems.
#include "PaneronTestSupport.h"

#include <framework/loader/IObjectLoader.h>
#include <shared/ControlItemsConnection.h>

namespace {

// The owner's sink: records each event and answers as the test sets it.
class CItemsSink : public CComObjectRoot, public IDispatch {
public:
    // Only IDispatch is listed, so events reach the sink by number through Invoke and it needs no
    // event interface of its own.
    BEGIN_COM_MAP(CItemsSink)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    HRESULT GetTypeInfoCount(UINT* count) noexcept override
    {
        *count = 0;
        // A count of zero tells callers there is no type information, which agrees with
        // GetTypeInfo refusing below.
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) noexcept override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) noexcept override { return E_NOTIMPL; }
    // Copies the arguments of an event into an Event, then answers through the by-reference item
    // or through the result. It returns S_OK for any id, so a refusal is told by those values and
    // not by a failed call.
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT*) noexcept override
    {
        Event event;
        event.id = id;
        if (id == kItemsOnAddItem || id == kItemsOnInsert) {
            // rgvarg: item, params (and the index for OnInsert), each by reference
            const VARIANT* packed = params->rgvarg[1].pvarVal;
            if (packed->vt == (VT_ARRAY | VT_VARIANT)) {
                // Starting at -1 means that an empty array, or a failed bounds call, runs the loop
                // zero times and leaves params empty.
                LONG upper = -1;
                SafeArrayGetUBound(packed->parray, 1, &upper);
                for (LONG i = 0; i <= upper; ++i) {
                    // Declared inside the loop so that each element is read into an empty variant;
                    // push_back then stores a copy that outlives the call.
                    CComVariant value;
                    SafeArrayGetElement(packed->parray, &i, &value);
                    event.params.push_back(value);
                }
            }
            if (id == kItemsOnInsert)
                event.index = params->rgvarg[2].lVal;
            // With makeItems off the item is left as the caller passed it, which is how this owner
            // says that it built nothing.
            if (makeItems) {
                VARIANT* item = params->rgvarg[0].pvarVal;
                // Adds and inserts share one counter that is not reset, so the text shows the
                // order of creation and not the position: an insert after two adds makes "item 3".
                const std::string number = std::to_string(++made_);
                CComVariant made(u"item " + std::u16string(number.begin(), number.end()));
                // The caller gets a string of its own, since made frees its copy at the end of
                // this block.
                VariantCopy(item, &made);
            }
        } else if (id == kItemsOnRemoveItem) {
            // The type is kept beside the number because lVal is read whatever the type is; tests
            // check indexVt to learn that the index came as a 32-bit value.
            event.indexVt = params->rgvarg[0].vt;
            event.index = params->rgvarg[0].lVal;
            // A caller that wants no return value may pass null here.
            if (result) {
                result->vt = VT_BOOL;
                result->boolVal = allowRemoval ? VARIANT_TRUE : VARIANT_FALSE;
            }
        }
        // Events with no branch above, such as OnRemoveAll, are recorded too, with empty params
        // and index -1.
        events.push_back(std::move(event));
        return S_OK;
    }

    // The defaults mean "not carried by this event": index stays -1 for OnAddItem, and indexVt is
    // filled for OnRemoveItem alone.
    struct Event {
        DISPID id = 0;
        std::vector<CComVariant> params; // element 0 first: the call's last argument
        LONG index = -1;
        VARTYPE indexVt = VT_EMPTY;
    };
    // In order of arrival. A new event may move the elements, so a reference into the vector must
    // not be used after another call that raises one.
    std::vector<Event> events;
    bool makeItems = true;
    bool allowRemoval = true;

private:
    int made_ = 0;
};

} // namespace

// Connects one collection to one recording sink and offers the collection to the script as
// "items", so a test can act from either side and compare the events with what is stored.
class ControlItemsTest : public PaneronTest {
protected:
    void SetUp() override
    {
        PaneronTest::SetUp();
        CComPtr<IObjectLoader> loader;
        ASSERT_EQ(loader.CoCreateInstance(CLSID_ObjectLoader), S_OK);
        CComPtr<IDispatch> made;
        ASSERT_EQ(loader->CreateObject(CComBSTR(u"Paneron\\Paneron.dll"), CComBSTR(u"Paneron.ControlItems"), &made),
                  S_OK);
        m_dispatch = made;
        ASSERT_EQ(made.QueryInterface(&m_items.p), S_OK);
        CComObject<CItemsSink>* sink = nullptr;
        // The new object starts without a reference; m_sinkObject takes the first one below and
        // keeps it alive, while m_sink is a plain pointer for reading the records.
        CComObject<CItemsSink>::CreateInstance(&sink);
        m_sink = sink;
        m_sinkObject = static_cast<IDispatch*>(sink);
        CComPtr<IConnectionPointContainer> container;
        ASSERT_EQ(made.QueryInterface(&container.p), S_OK);
        ASSERT_EQ(container->FindConnectionPoint(DIID__IControlItemsEvents, &m_point), S_OK);
        // The cookie identifies this connection and is needed again to end it in TearDown.
        ASSERT_EQ(m_point->Advise(m_sinkObject, &m_cookie), S_OK);
        // The engine must exist before the name is added, and both come before script(), whose
        // code uses items as a global.
        makeEngine();
        ASSERT_EQ(m_engine->AddNamedItem(CComBSTR(u"items"), m_dispatch), S_OK);
    }
    void TearDown() override
    {
        cleanUp();
        // Null when SetUp stopped early or when a test has already disconnected the sink itself.
        if (m_point)
            m_point->Unadvise(m_cookie);
        m_point = nullptr;
        m_items = nullptr;
        m_dispatch = nullptr;
        m_sinkObject = nullptr;
        PaneronTest::TearDown();
    }
    // Wraps the code in a minimal dialog and initializes the engine with it. The CDATA section
    // lets the code use < and & unescaped, but it must not contain the sequence that closes such a
    // section.
    HRESULT script(const std::string& code)
    {
        CComVariant document(CComBSTR(utf8ToUtf16("<dialog><Form Name=\"main\"/><script><![CDATA[" + code +
                                                   "]]></script></dialog>")));
        return m_engine->Initialize(m_host->token(), document);
    }
    // Reads the collection through IControlItems, in index order. An item that is not a string
    // shows as "vt" and its type number, so bstrVal is read only when it holds a string.
    std::vector<std::string> stored()
    {
        std::vector<std::string> out;
        LONG count = 0;
        m_items->GetCount(&count);
        for (LONG i = 0; i < count; ++i) {
            CComVariant item;
            m_items->GetItem(i, &item);
            out.push_back(item.vt == VT_BSTR ? KvBstrToUtf8(item.bstrVal) : "vt" + std::to_string(item.vt));
        }
        return out;
    }

    CComPtr<IDispatch> m_dispatch;
    CComPtr<IControlItems> m_items;
    CItemsSink* m_sink = nullptr;
    CComPtr<IDispatch> m_sinkObject;
    CComPtr<IConnectionPoint> m_point;
    DWORD m_cookie = 0;
};

TEST_F(ControlItemsTest, AddItemHandsTheOwnerTheArgumentsLastFirstAndStoresItsItem)
{
    ASSERT_EQ(script("function add() { return items.AddItem('Caption', 7); }"
                     "function count() { return items.Count; }"),
              S_OK);
    EXPECT_EQ(text(u"add"), "item 1");
    ASSERT_EQ(m_sink->events.size(), 1u);
    const auto& event = m_sink->events[0];
    EXPECT_EQ(event.id, kItemsOnAddItem);
    // The script passed 'Caption', 7; the array holds them reversed, so 7 is element 0 and
    // "Caption" element 1.
    ASSERT_EQ(event.params.size(), 2u);
    EXPECT_EQ(event.params[0].vt, VT_I4);
    EXPECT_EQ(event.params[0].lVal, 7);
    EXPECT_EQ(KvBstrToUtf8(event.params[1].bstrVal), "Caption");
    EXPECT_EQ(call(u"count").lVal, 1);
    // an owner that builds nothing: nothing is stored
    m_sink->makeItems = false;
    // Type 0 is VT_EMPTY: the script gets an empty value back, not an exception.
    EXPECT_EQ(text(u"add"), "<vt 0>");
    EXPECT_EQ(stored(), (std::vector<std::string>{"item 1"}));
}

TEST_F(ControlItemsTest, ACallFromADescriptorReaderReachesTheOwnerAsTheScriptsCallDoes)
{
    // the call every control makes for its descriptor's entries: the owner hears what a script's call gives it
    ASSERT_EQ(script("function add() { return items.AddItem('Caption', 7); }"), S_OK);
    EXPECT_EQ(text(u"add"), "item 1");
    CComVariant added;
    // The arguments are listed in the script's order; the loop below shows that they arrive last
    // first, just as from the script.
    EXPECT_EQ(KvAddItemWithArguments(m_items, {CComVariant(u"Caption"), CComVariant(7)}, &added), S_OK);
    EXPECT_EQ(added.vt == VT_BSTR ? KvBstrToUtf8(added.bstrVal) : "none", "item 2");
    ASSERT_EQ(m_sink->events.size(), 2u);
    for (const auto& event : m_sink->events) {
        EXPECT_EQ(event.id, kItemsOnAddItem);
        ASSERT_EQ(event.params.size(), 2u);
        EXPECT_EQ(event.params[0].vt, VT_I4);
        EXPECT_EQ(event.params[0].lVal, 7);
        ASSERT_EQ(event.params[1].vt, VT_BSTR);
        EXPECT_EQ(KvBstrToUtf8(event.params[1].bstrVal), "Caption");
    }
    // no arguments at all (a report grid's row)
    EXPECT_EQ(KvAddItemWithArguments(m_items, {}), S_OK);
    EXPECT_TRUE(m_sink->events.back().params.empty());
    // an owner that builds nothing: nothing stored, no entry handed back, not a failure
    m_sink->makeItems = false;
    CComVariant none;
    EXPECT_EQ(KvAddItemWithArguments(m_items, {CComVariant(u"x")}, &none), S_FALSE);
    EXPECT_EQ(none.vt, VT_EMPTY);
    // "item 3" comes from the call without arguments; the refused 'x' left no gap or empty entry.
    EXPECT_EQ(stored(), (std::vector<std::string>{"item 1", "item 2", "item 3"}));
    EXPECT_EQ(KvAddItemWithArguments(nullptr, {CComVariant(u"x")}), E_POINTER);
}

TEST_F(ControlItemsTest, InsertConvertsAndChecksItsIndex)
{
    // A failed call becomes an exception in the script, which ins turns into 'refused' so the test
    // can compare text.
    ASSERT_EQ(script("function ins(i) { try { items.Insert(i, 'x'); return 'ok'; } catch (e) { return 'refused'; } }"
                     "function add() { items.AddItem('a'); }"),
              S_OK);
    call(u"add");
    call(u"add");
    // Drops the two add events so that the count below is the insert's alone; the sink's item
    // counter goes on from 2.
    m_sink->events.clear();
    EXPECT_EQ(text(u"ins", {CComVariant(1)}), "ok"); // inside: OnInsert at 1
    ASSERT_EQ(m_sink->events.size(), 1u);
    EXPECT_EQ(m_sink->events[0].id, kItemsOnInsert);
    EXPECT_EQ(m_sink->events[0].index, 1);
    EXPECT_EQ(stored(), (std::vector<std::string>{"item 1", "item 3", "item 2"}));
    EXPECT_EQ(text(u"ins", {CComVariant(u"3")}), "ok"); // "3" converts; equal to the count: appended
    // Three items are stored, so "3" is the end position and the owner hears OnAddItem, which
    // carries no index, in place of OnInsert.
    EXPECT_EQ(m_sink->events.back().id, kItemsOnAddItem);
    EXPECT_EQ(stored().size(), 4u);
    EXPECT_EQ(text(u"ins", {CComVariant(-1)}), "refused");
    // Four items are stored now, so 4 would still append while 9 lies past the end.
    EXPECT_EQ(text(u"ins", {CComVariant(9)}), "refused");
    EXPECT_EQ(text(u"ins", {CComVariant(u"one")}), "refused");
    EXPECT_EQ(stored().size(), 4u);
}

TEST_F(ControlItemsTest, RemovalAsksTheOwnerWithA32BitIndex)
{
    // remove answers 'ok' whenever nothing was thrown, so an owner's veto also reads as 'ok' and
    // has to be checked through the stored items.
    ASSERT_EQ(script("function add() { items.AddItem('a'); }"
                     "function remove(i) { try { items.RemoveItem(i); return 'ok'; } catch (e) { return 'refused'; } }"
                     "function clear() { items.RemoveAll(); }"),
              S_OK);
    call(u"add");
    call(u"add");
    m_sink->allowRemoval = false;
    EXPECT_EQ(text(u"remove", {CComVariant(0)}), "ok");
    EXPECT_EQ(stored().size(), 2u); // the owner said no
    EXPECT_EQ(m_sink->events.back().indexVt, VT_I4);
    m_sink->allowRemoval = true;
    EXPECT_EQ(text(u"remove", {CComVariant(0)}), "ok");
    EXPECT_EQ(stored(), (std::vector<std::string>{"item 2"}));
    EXPECT_EQ(text(u"remove", {CComVariant(u"0")}), "refused"); // a string is not an index
    // an index past 65,535 reaches the owner whole
    EXPECT_EQ(m_items->Remove(70000), S_FALSE); // outside the items: no event
    const CComVariant row(u"row");
    LONG count = 0;
    m_items->GetCount(&count);
    // One item is left, so the loop brings the count to 70001 and makes 70000 the last valid
    // index. Cut to 16 bits it would arrive as 4464.
    for (LONG i = count; i < 70001; ++i)
        m_items->AddItem(row);
    EXPECT_EQ(m_items->Remove(70000), S_OK);
    EXPECT_EQ(m_sink->events.back().id, kItemsOnRemoveItem);
    EXPECT_EQ(m_sink->events.back().index, 70000);
    m_items->GetCount(&count);
    EXPECT_EQ(count, 70000);
    // Clearing through the interface raises no event, so the script's clear below starts from a
    // single item and before counts only what came earlier.
    m_items->RemoveAll();
    m_items->AddItem(CComVariant(u"item 2"));
    const std::size_t before = m_sink->events.size();
    call(u"clear");
    ASSERT_EQ(m_sink->events.size(), before + 1);
    EXPECT_EQ(m_sink->events.back().id, kItemsOnRemoveAll);
    EXPECT_TRUE(stored().empty());
}

TEST_F(ControlItemsTest, ItemsAreReadByIndexAndByNumberedName)
{
    // one turns an exception into text, so a failed lookup shows up in the joined result without
    // hiding the other three.
    ASSERT_EQ(script("function add() { items.AddItem('a'); }"
                     "function one(f) { try { return String(f()); } catch (e) { return 'E:' + e.description; } }"
                     "function second() { return one(function () { return items[1]; }) + '|' +"
                     " one(function () { return items['2']; }) + '|' + one(function () { return items.Item(0); })"
                     " + '|' + one(function () { return items[5] === undefined; }); }"),
              S_OK);
    for (int i = 0; i < 3; ++i)
        call(u"add");
    // Numbers and numeric names both count from zero: items[1] is "item 2" and items['2'] is "item
    // 3". An index past the end reads as undefined and does not throw.
    EXPECT_EQ(text(u"second"), "item 2|item 3|item 1|true");
}

TEST_F(ControlItemsTest, TheInterfaceAddsAndClearsWithoutEvents)
{
    CComVariant value(u"direct");
    EXPECT_EQ(m_items->AddItem(value), S_OK);
    EXPECT_EQ(m_items->RemoveAll(), S_OK);
    EXPECT_EQ(m_items->AddItem(value), S_OK);
    EXPECT_TRUE(m_sink->events.empty());
    CComVariant out;
    // One item is stored, so 0 is the only valid index; both neighbours give S_FALSE, which is a
    // success code, so callers must compare and not just test for failure.
    EXPECT_EQ(m_items->GetItem(1, &out), S_FALSE);
    EXPECT_EQ(m_items->GetItem(-1, &out), S_FALSE);
    // without a sink nothing is added by a script call
    m_point->Unadvise(m_cookie);
    // Cleared so that TearDown does not end the same connection a second time.
    m_point = nullptr;
    ASSERT_EQ(script("function add() { return items.AddItem('a'); }"), S_OK);
    call(u"add");
    LONG count = 0;
    m_items->GetCount(&count);
    // The one item is "direct" from the interface call; with no owner to fill in an item, the
    // script's call stored nothing.
    EXPECT_EQ(count, 1);
}

TEST_F(ControlItemsTest, ColonHandlersOfANamedItemHearItsEvents)
{
    // `function item::event` in the dialog's script connects to a named item's events
    // (the collection's own event interface, found by the event's name)
    ASSERT_EQ(script("var heard = [];"
                     "function items::OnRemoveAll() { heard.push('all'); }"
                     "function items::OnRemoveItem(index) { heard.push('item ' + index); return true; }"
                     "function add() { items.AddItem('a'); }"
                     "function clear() { items.RemoveAll(); }"
                     "function remove(i) { items.RemoveItem(i); }"
                     "function result() { return heard.join(','); }"),
              S_OK);
    call(u"add");
    call(u"add");
    call(u"remove", {CComVariant(1)});
    call(u"clear");
    // Here "item 1" is the handler's prefix and the index 1; the entry removed was the second one,
    // whose own text is "item 2".
    EXPECT_EQ(text(u"result"), "item 1,all");
    EXPECT_TRUE(stored().empty());
}
