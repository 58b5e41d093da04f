// Objects with an IDispatchEx face as scripts reach them: names resolved with
// GetDispID (case-sensitive, ensured for a put) and members run with InvokeEx,
// for names GetIDsOfNames does not know; names asked again on every use.
#include "ScriptTestSupport.h"

#include <TextConv.h>

namespace {

// Serves its names only through IDispatchEx, like a translation table's keys:
// GetIDsOfNames and Invoke know nothing. "join" is a method, every other name
// a property (get and put) created on demand with fdexNameEnsure.
class CExOnly final : public CTestDispatchExBase {
public:
    // Failing for every name leaves GetDispID as the sole way to resolve one.
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        // Counted so that a test can prove the engine did not fall back to plain Invoke.
        ++plainInvokes;
        return DISP_E_MEMBERNOTFOUND;
    }
    // Resolves in a fixed order: `join`, then an exact, case-sensitive match, then the
    // unknown-name rules. A name asked for with fdexNameEnsure is created even when
    // `unknownIsDefault` is set, so puts still make real members.
    HRESULT GetDispID(BSTR name, DWORD flags, DISPID* id) override
    {
        // Recorded before the outcome is known, so failed lookups leave their flags here too.
        lastNameFlags = flags;
        const std::u16string text(KvBstrView(name));
        if (text == u"join") {
            *id = 1;
            return S_OK;
        }
        // An id is the slot position plus 10, so changing the text in a slot keeps its id and
        // value.
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == text) {
                *id = DISPID(10 + i);
                return S_OK;
            }
        if (!(flags & fdexNameEnsure)) {
            if (!unknownIsDefault)
                return DISP_E_UNKNOWNNAME;
            *id = DISPID_VALUE;
            return S_OK;
        }
        // Both vectors grow together to keep their indexes paired. With two names present, the
        // third gets id 10 + 3 - 1 = 12.
        names.push_back(text);
        values.emplace_back();
        *id = DISPID(10 + names.size() - 1);
        return S_OK;
    }
    HRESULT InvokeEx(DISPID id, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, IServiceProvider*) override
    {
        ++exInvokes;
        // This comes before the range test because DISPID_VALUE is 0 and would be rejected there
        // as below 10.
        if (id == DISPID_VALUE && unknownIsDefault) {
            CComVariant empty(u"");
            return result ? VariantCopy(result, &empty) : S_OK;
        }
        if (id == 1 && (flags & DISPATCH_METHOD)) {
            std::u16string joined;
            // Testing before decrementing keeps the unsigned index from wrapping when there are no
            // arguments. For `join('a', 2, 3.5)`, `rgvarg[2]` is `'a'` and is taken first, giving
            // `a-2-3.5`.
            for (UINT i = params->cArgs; i-- > 0;) { // script order is last to first
                CComVariant text;
                if (FAILED(VariantChangeType(&text, &params->rgvarg[i], 0, VT_BSTR)))
                    return DISP_E_TYPEMISMATCH;
                // The dash is added once some text has been collected, so leading empty arguments
                // leave none.
                joined += (joined.empty() ? u"" : u"-") + std::u16string(KvBstrView(text.bstrVal));
            }
            CComVariant out(joined.c_str());
            return result ? VariantCopy(result, &out) : S_OK;
        }
        // Past this point `id - 10` is a valid index into both vectors.
        if (id < 10 || std::size_t(id - 10) >= names.size())
            return DISP_E_MEMBERNOTFOUND;
        CComVariant& value = values[std::size_t(id - 10)];
        if (flags & DISPATCH_PROPERTYPUT) {
            // A put must carry exactly one named argument, DISPID_PROPERTYPUT, so a caller that
            // passes the value as an ordinary argument is refused.
            if (params->cNamedArgs != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
                return DISP_E_PARAMNOTOPTIONAL;
            // Named arguments come first in `rgvarg`, so the new value is element 0. VariantCopy
            // releases the old value before storing a copy.
            return VariantCopy(&value, &params->rgvarg[0]);
        }
        if (flags & DISPATCH_PROPERTYGET)
            return result ? VariantCopy(result, &value) : S_OK;
        return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT DeleteMemberByName(BSTR, DWORD) override { return E_NOTIMPL; }
    HRESULT DeleteMemberByDispID(DISPID) override { return E_NOTIMPL; }
    // Tells a caller whether a name is a method or a property: `join` can be called but not read,
    // the stored names can be read and written but not called. Masking with `fetch` returns just
    // the bits asked for.
    HRESULT GetMemberProperties(DISPID id, DWORD fetch, DWORD* props) override
    {
        if (id == 1)
            *props = fetch & (fdexPropCanCall | fdexPropCannotGet);
        else if (id >= 10 && std::size_t(id - 10) < names.size())
            *props = fetch & (fdexPropCanGet | fdexPropCanPut | fdexPropCannotCall);
        else
            return DISP_E_MEMBERNOTFOUND;
        return S_OK;
    }
    HRESULT GetMemberName(DISPID, BSTR*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT GetNextDispID(DWORD, DISPID, DISPID*) override { return S_FALSE; }
    HRESULT GetNameSpaceParent(IUnknown**) override { return E_NOTIMPL; }

    // Fills the table from a test. The value is written straight into its slot, so `exInvokes` is
    // not raised, though `lastNameFlags` is overwritten. The name must not be `join`, whose id 1
    // has no slot.
    void put(const std::u16string& name, const CComVariant& value)
    {
        DISPID id = 0;
        CComBSTR text(name);
        GetDispID(text, fdexNameEnsure, &id);
        values[std::size_t(id - 10)] = value;
    }

    std::vector<std::u16string> names; // DISPID 10 + i is names[i]
    // `values[i]` belongs to `names[i]`; the two must stay the same length.
    std::vector<CComVariant> values;
    bool unknownIsDefault = false; // unknown names answer DISPID_VALUE, which reads as ""
    DWORD lastNameFlags = 0;
    int exInvokes = 0;
    int plainInvokes = 0;

};

class ScriptDispatchEx : public ScriptFixture {};

TEST_F(ScriptDispatchEx, NamesAndCallsGoThroughTheExFace)
{
    CComPtr<CExOnly> table(new CExOnly());
    table->put(u"TITLE", CComVariant(u"Options"));
    table->put(u"Count", CComVariant(3));
    addItem(u"table", table, SCRIPTITEM_ISVISIBLE);
    // `write` covers both kinds of put: `Fresh` is unknown and has to be created, while `Count`
    // exists and goes from 3 to 4.
    ASSERT_EQ(run(u"function read() { return table.TITLE + '|' + table.Count + '|' + typeof table.join; }\n"
                  u"function call() { return table.join('a', 2, 3.5); }\n"
                  u"function write(v) { table.Fresh = v; table.Count = table.Count + 1; return table.Fresh + '|' + table.Count; }\n"
                  u"function caseMatters() { return typeof table.title + '|' + ('title' in table) + '|' + ('TITLE' in table); }\n"),
              S_OK);
    EXPECT_EQ(callString(u"read"), u"Options|3|function");
    EXPECT_EQ(callString(u"call"), u"a-2-3.5");
    EXPECT_EQ(callString(u"write", {CComVariant(u"new")}), u"new|4");
    // Being last also shows that the put to `Count` after it reused the existing slot.
    EXPECT_EQ(table->names.back(), u"Fresh"); // made by the put, with fdexNameEnsure
    // `title` differs from the stored `TITLE` in case alone and must count as absent.
    EXPECT_EQ(callString(u"caseMatters"), u"undefined|false|true");
    // The flags are those of the latest lookup, which came from script, since the `put` calls
    // above happened before the script ran.
    EXPECT_TRUE(table->lastNameFlags & fdexNameCaseSensitive);
    EXPECT_GT(table->exInvokes, 0);
    EXPECT_EQ(table->plainInvokes, 0);
    EXPECT_TRUE(site->errors.empty());
}

TEST_F(ScriptDispatchEx, NamesAreAskedAgainAfterTheObjectChanges)
{
    CComPtr<CExOnly> table(new CExOnly());
    table->put(u"FIRST", CComVariant(u"one"));
    addItem(u"table", table, SCRIPTITEM_ISVISIBLE);
    ASSERT_EQ(run(u"function read(name) { var v = table[name]; return typeof v + ':' + v; }\n"), S_OK);
    EXPECT_EQ(callString(u"read", {CComVariant(u"FIRST")}), u"string:one");
    // This failed lookup matters later: the engine must not remember that `LATER` was missing.
    EXPECT_EQ(callString(u"read", {CComVariant(u"LATER")}), u"undefined:undefined");
    // the object renames its member and adds the one asked for before
    table->names[0] = u"RENAMED";
    table->put(u"LATER", CComVariant(u"two"));
    // The slot keeps id 10 and its value after the rename, so an engine that had remembered the id
    // of `FIRST` would still read `one` here.
    EXPECT_EQ(callString(u"read", {CComVariant(u"FIRST")}), u"undefined:undefined");
    EXPECT_EQ(callString(u"read", {CComVariant(u"RENAMED")}), u"string:one");
    EXPECT_EQ(callString(u"read", {CComVariant(u"LATER")}), u"string:two");
}

TEST_F(ScriptDispatchEx, UnknownNamesAnsweredByTheDefaultMemberStillConvert)
{
    // a translation table answers every unknown name with its default member (an empty text)
    CComPtr<CExOnly> table(new CExOnly());
    table->unknownIsDefault = true;
    // Creates a real key despite the default-member mode, as `put` asks with fdexNameEnsure.
    table->put(u"toString", CComVariant(u"a key named toString"));
    // A second object without keys, so that its `toString` is answered by the default member
    // instead of a stored value.
    CComPtr<CExOnly> plain(new CExOnly());
    plain->unknownIsDefault = true;
    addItem(u"table", table, SCRIPTITEM_ISVISIBLE);
    addItem(u"plain", plain, SCRIPTITEM_ISVISIBLE);
    ASSERT_EQ(run(u"function unknown() { return typeof table.NOPE + ':' + table.NOPE.length; }\n"
                  u"function convert() { return 'x' + plain + '|' + String(plain); }\n"
                  u"function keyWins() { return table.toString; }\n"),
              S_OK);
    // An unknown name yields the empty string itself, hence type string and length 0, not
    // undefined.
    EXPECT_EQ(callString(u"unknown"), u"string:0");
    // Here a lookup of `toString` yields an empty text, which cannot be called. Conversion to
    // string must still succeed and give the ordinary object text.
    EXPECT_EQ(callString(u"convert"), u"x[object Object]|[object Object]");
    EXPECT_EQ(callString(u"keyWins"), u"a key named toString");
    // The first error's description is read only when there is one, since indexing an empty list
    // would be invalid.
    EXPECT_TRUE(site->errors.empty()) << (site->errors.empty() ? "" : utf16ToUtf8(site->errors[0].description));
}

TEST_F(ScriptDispatchEx, ScriptObjectOfAnotherEngineTakesNewMembers)
{
    // an object made by one engine, handed through COM to another that adds a member
    CHeld<CTestProbe> probe;
    addItem(u"probe", static_cast<ITestProbe*>(probe), SCRIPTITEM_ISVISIBLE);
    // The object belongs to the fixture's engine; the probe holds it so that the second engine can
    // pick it up.
    ASSERT_EQ(run(u"probe.Put({ a: 1 });\nfunction readBack() { return probe.Stored.a + '|' + probe.Stored.b; }\n"), S_OK);

    CComPtr<IActiveScript> other;
    ASSERT_EQ(KvCreateJScriptEngine(IID_IActiveScript, reinterpret_cast<void**>(&other)), S_OK);
    CComPtr<CTestSite> otherSite(new CTestSite());
    // The second site hands out the same probe, which makes it the meeting point of the two
    // engines.
    otherSite->items[u"probe"] = static_cast<ITestProbe*>(probe);
    ASSERT_EQ(other->SetScriptSite(otherSite), S_OK);
    CComQIPtr<IActiveScriptParse> otherParse(other.p);
    ASSERT_TRUE(otherParse);
    // The engine is initialised before the named item is added and the text is parsed, and `probe`
    // must be known before the script that uses it runs.
    ASSERT_EQ(otherParse->InitNew(), S_OK);
    ASSERT_EQ(other->AddNamedItem(u"probe", SCRIPTITEM_ISVISIBLE), S_OK);
    // Changes an existing member and adds a new one: `a` goes from 1 to 11, and `b` has to be
    // created on an object that another engine owns.
    ASSERT_EQ(otherParse->ParseScriptText(u"var o = probe.Stored;\no.a = o.a + 10;\no.b = 'added';\n", nullptr, nullptr,
                                          nullptr, 0, 0, 0, nullptr, nullptr),
              S_OK);
    // Text parsed before an engine starts is run once its state moves on, so the errors are
    // checked after this call.
    EXPECT_EQ(other->SetScriptState(SCRIPTSTATE_CONNECTED), S_OK);
    EXPECT_TRUE(otherSite->errors.empty()) << (otherSite->errors.empty() ? "" : utf16ToUtf8(otherSite->errors[0].description));
    // Closed before the read-back, so both changes must live in the first engine's object and not
    // in a wrapper kept by the second.
    EXPECT_EQ(other->Close(), S_OK);

    EXPECT_EQ(callString(u"readBack"), u"11|added");
}

} // namespace
