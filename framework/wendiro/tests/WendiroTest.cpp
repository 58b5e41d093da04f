// Wendiro's objects made through the object loader: the slots that framework
// code calls by position, and scripts filling and reading both kinds.
#include <framework/helpers/tests/HelpersTestSupport.h>
#include <framework/wendiro/IWendiro.h>

namespace {

// Calls a method by its position in the virtual table, as callers that know
// only the slot number do.
template <class... Args>
HRESULT callSlot(IUnknown* object, int slot, Args... args)
{
    using Fn = HRESULT (*)(IUnknown*, Args...);
    // The object's first word points to its table of functions. Slots count from 0, with three of
    // IUnknown and four of IDispatch first, so an interface's own methods begin at 7.
    void** table = *reinterpret_cast<void***>(object);
    // The signature is deduced from the arguments and nothing converts them, so callers must pass
    // exactly the declared parameter types.
    return reinterpret_cast<Fn>(table[slot])(object, args...);
}

} // namespace

class WendiroTest : public HelpersTest {};

// Pins Add, Count and Item to slots 19, 18 and 15; moving a method in the interface breaks this
// test even though calls by name would still compile.
TEST_F(WendiroTest, CollectionAddCountAndItemSitInTheirSlots)
{
    HRESULT hr = E_FAIL;
    const CComPtr<IDispatch> made = createThroughLoader(u"Omnivell.Collection", &hr, u"Wendiro");
    ASSERT_EQ(hr, S_OK);
    CComQIPtr<IWendiroCollection> collection(made.p);
    ASSERT_TRUE(collection);
    // The plain VARIANT is a bitwise copy that owns nothing; the temporary CComVariant keeps the
    // string alive until the call returns.
    ASSERT_EQ(callSlot(collection.p, 19, VARIANT(CComVariant(u"first.txt"))), S_OK);
    ASSERT_EQ(callSlot(collection.p, 19, VARIANT(CComVariant(LONG(7)))), S_OK);
    LONG count = 0;
    ASSERT_EQ(callSlot(collection.p, 18, &count), S_OK);
    EXPECT_EQ(count, 2);
    CComVariant item;
    // The cast makes the deduced parameter VARIANT* rather than CComVariant*.
    ASSERT_EQ(callSlot(collection.p, 15, LONG(0), static_cast<VARIANT*>(&item)), S_OK);
    ASSERT_EQ(item.vt, VT_BSTR);
    EXPECT_EQ(KvBstrToUtf8(item.bstrVal), "first.txt");
    CComVariant outside;
    // With two items the last index is 1, so 2 is the first one outside.
    EXPECT_EQ(collection->get_Item(2, &outside), DISP_E_BADINDEX);
}

TEST_F(WendiroTest, HashTableAddSitsInItsSlotAndReplacesInPlace)
{
    HRESULT hr = E_FAIL;
    // The name is in lower case here, unlike its registration, so this also checks that the loader
    // ignores case in object names.
    const CComPtr<IDispatch> made = createThroughLoader(u"omnivell.hashtable", &hr, u"Wendiro");
    ASSERT_EQ(hr, S_OK);
    CComQIPtr<IWendiroHashTable> table(made.p);
    ASSERT_TRUE(table);
    const CComBSTR folder(u"folder"), printer(u"printer"), Printer(u"Printer");
    ASSERT_EQ(callSlot(table.p, 21, BSTR(folder), VARIANT(CComVariant(LONG(0)))), S_OK);
    ASSERT_EQ(callSlot(table.p, 21, BSTR(printer), VARIANT(CComVariant(LONG(1)))), S_OK);
    ASSERT_EQ(table->Add(folder, CComVariant(LONG(5))), S_OK); // replaces, keeps the first place
    LONG count = 0;
    ASSERT_EQ(table->get_Count(&count), S_OK);
    EXPECT_EQ(count, 2);
    CComBSTR first;
    ASSERT_EQ(table->KeyAt(0, &first), S_OK);
    EXPECT_EQ(KvBstrToUtf8(first), "folder");
    CComVariant value;
    ASSERT_EQ(table->get_Item(folder, &value), S_OK);
    EXPECT_EQ(value.vt, VT_I4);
    EXPECT_EQ(value.lVal, 5);
    // Starts as true, so the check below passes only if Exists really writes false.
    VARIANT_BOOL exists = VARIANT_TRUE;
    ASSERT_EQ(table->Exists(Printer, &exists), S_OK); // keys compare exactly
    EXPECT_EQ(exists, VARIANT_FALSE);
    // Removing the differently cased key must leave "printer" in place for the next call to find.
    EXPECT_EQ(table->Remove(Printer), S_FALSE);
    EXPECT_EQ(table->Remove(printer), S_OK);
    ASSERT_EQ(table->get_Count(&count), S_OK);
    EXPECT_EQ(count, 1);
}

TEST_F(WendiroTest, ScriptsFillEnumerateAndSearchBothKinds)
{
    addScriptItem(u"loader", loader());
    // In listing, the items go from b, 2 to a, b, 2 after the insert; Remove(2) takes index 2,
    // which happens to hold the number 2, and adding c gives a, b, c.
    ASSERT_EQ(runScript(u"function listing() {\n"
                        u"    var c = loader.CreateObject('Wendiro', 'Omnivell.Collection');\n"
                        u"    c.Add('b'); c.Add(2); c.Insert(0, 'a'); c.Remove(2); c.Add('c');\n"
                        u"    var seen = [];\n"
                        u"    for (var e = new Enumerator(c); !e.atEnd(); e.moveNext()) seen.push(e.item());\n"
                        u"    var copy = c.Copy(); copy.Remove(0);\n"
                        u"    return [seen.join(''), c.Count, c.IndexOf('c'), c.IndexOf('z'), c.Exists('b'),\n"
                        u"            new VBArray(c.ToArray()).toArray().join('/'), c.Join('+'), copy.Count].join('|');\n"
                        u"}\n"
                        u"function table() {\n"
                        u"    var t = loader.CreateObject('Wendiro', 'Omnivell.HashTable');\n"
                        u"    t.Add('one', 1); t.Add('two', 2); t.Add('three', 'III');\n"
                        u"    var keys = [];\n"
                        u"    for (var e = new Enumerator(t); !e.atEnd(); e.moveNext()) keys.push(e.item());\n"
                        u"    return [keys.join(','), t.Lookup('two'), typeof t.Lookup('none'), t.Lookup('none', 'dflt'),\n"
                        u"            t.IndexOfKey('three'), new VBArray(t.Values).toArray().join(','), t.Count].join('|');\n"
                        u"}\n"),
              S_OK)
        << scriptErrors();
    // The last field is 2 while Count is 3, which shows that removing from the copy leaves the
    // original alone.
    EXPECT_EQ(scriptText(u"listing"), "abc|3|2|-1|true|a/b/c|a+b+c|2");
    // Lookup without a fallback gives an empty variant, which the script sees as undefined; with
    // one, the absent key gives "dflt". The 2 after it is the position of "three".
    EXPECT_EQ(scriptText(u"table"), "one,two,three|2|undefined|dflt|2|1,2,III|3");
    EXPECT_EQ(scriptErrors(), "");
}
