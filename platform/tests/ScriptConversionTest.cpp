// The value conversions between COM and script, both ways, as tables.
#include "ScriptTestSupport.h"

#include <TextConv.h>

#include <cmath>
#include <functional>

namespace {

// Sends values across the COM and script boundary in both directions and checks what arrives.
// Setup publishes one probe object to the engine and loads script helpers. One table passes
// VARIANTs to `describe`, which reports them as text, and the other fetches script values by index
// through `make` and inspects the resulting VARIANT. The remaining tests check identity, member
// access and property storage, using the probe as the COM side that keeps what script gave it.
class ScriptConversionTest : public ScriptFixture {
protected:
    // The probe is added under its name before the script text runs, because `isProbe` and
    // `backAgain` look it up as a global. A failed assertion here keeps the test body from
    // running.
    void SetUp() override
    {
        ScriptFixture::SetUp();
        addItem(u"probe", static_cast<ITestProbe*>(probe), SCRIPTITEM_ISVISIBLE);
        // `describe` returns type, text and length joined by colons, with the length left blank
        // for non-strings: 42 gives `number:42:` and an empty string gives `string::0`. Dates are
        // shown as milliseconds and arrays joined with `/`, so the result does not depend on a
        // date format. The position of an entry in `values` is the index the tests pass to `make`,
        // so new entries belong at the end.
        ASSERT_EQ(run(u"function describe(v) {\n"
                      u"  var text = v instanceof Date ? String(v.getTime()) : v instanceof VBArray ? v.toArray().join('/') : String(v);\n"
                      u"  return typeof v + ':' + text + ':' + (typeof v == 'string' ? v.length : '');\n"
                      u"}\n"
                      u"function same(v) { return v; }\n"
                      u"function isProbe(v) { return v === probe; }\n"
                      u"function backAgain() { var o = { k: 1 }, f = function () {}; probe.Put(o); var a = probe.Stored === o;\n"
                      u"  probe.Put(f); return a && probe.Stored === f && probe.Echo(o) === o; }\n"
                      u"var values = [undefined, null, true, false, 5, -5, 2147483647, 2147483648, -2147483648, -2147483649,\n"
                      u"              2.5, -0, 'abc', '\\ud83d\\ude00', new Date(0), { a: 1 }, function () { return 7; },\n"
                      u"              NaN, '\\udc80x'];\n"
                      u"function make(i) { return values[i]; }\n"),
                  S_OK);
    }
    CHeld<CTestProbe> probe;
};

// Builds a string VARIANT from counted UTF-16 units, so lone surrogates pass unchanged and an
// empty text becomes a zero-length BSTR rather than a null one. The returned variant owns the
// string.
CComVariant s_bstr(std::u16string_view text)
{
    CComVariant v;
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(text.data(), UINT(text.size()));
    return v;
}


// Makes a VARIANT of an exact type. The callback must write the union member that belongs to `vt`,
// since nothing here checks the match.
CComVariant s_typed(VARTYPE vt, std::function<void(VARIANT&)> fill)
{
    CComVariant v;
    v.vt = vt;
    fill(v);
    return v;
}

TEST_F(ScriptConversionTest, VariantsBecomeScriptValues)
{
    // A one-dimensional array with lower bound 0 and two elements, which script sees as a VBArray;
    // `describe` joins them into `1/b`.
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, 2);
    CComVariant elements[2] = {CComVariant(1), s_bstr(u"b")};
    // SafeArrayPutElement stores a copy, so `elements` still owns and frees its own values.
    for (LONG i = 0; i < 2; ++i)
        SafeArrayPutElement(array, &i, &elements[i]);
    // From here the variant owns the array and frees it when cleared, so there is no separate
    // destroy call.
    CComVariant arrayValue;
    arrayValue.vt = VT_ARRAY | VT_VARIANT;
    arrayValue.parray = array;
    // The by-reference row holds the address of this variable, so it must stay alive until the
    // loop over the table is done.
    LONG byRefTarget = 9;

    struct Case {
        const char* name;
        CComVariant value;
        const char16_t* expected;
    };
    // Several rows sit on conversion edges. A bool of 1 must read as true although VARIANT_TRUE is
    // -1. Currency is scaled by 10000, so 12345 becomes 1.2345. UI4 4000000000 must not turn
    // negative as a signed 32-bit value would. DATE 25569 is 1 January 1970, so 25569.5 is half a
    // day later, 43200000 ms. A null BSTR reads as an empty string, while a null object pointer
    // reads as null.
    const Case cases[] = {
        {"empty", CComVariant(), u"undefined:undefined:"},
        {"null", s_typed(VT_NULL, [](VARIANT&) {}), u"object:null:"},
        {"bool true", CComVariant(true), u"boolean:true:"},
        {"bool false", CComVariant(false), u"boolean:false:"},
        {"bool non-zero", s_typed(VT_BOOL, [](VARIANT& v) { v.boolVal = 1; }), u"boolean:true:"},
        {"I4", CComVariant(42), u"number:42:"},
        {"I2", s_typed(VT_I2, [](VARIANT& v) { v.iVal = -7; }), u"number:-7:"},
        {"UI1", s_typed(VT_UI1, [](VARIANT& v) { v.bVal = 200; }), u"number:200:"},
        {"UI4", s_typed(VT_UI4, [](VARIANT& v) { v.ulVal = 4000000000u; }), u"number:4000000000:"},
        {"I8", s_typed(VT_I8, [](VARIANT& v) { v.llVal = 1099511627776LL; }), u"number:1099511627776:"},
        {"R8", CComVariant(2.5), u"number:2.5:"},
        {"R4", s_typed(VT_R4, [](VARIANT& v) { v.fltVal = 0.5f; }), u"number:0.5:"},
        {"CY", s_typed(VT_CY, [](VARIANT& v) { v.cyVal.int64 = 12345; }), u"number:1.2345:"},
        {"BSTR", s_bstr(u"h\u00e9llo"), u"string:h\u00e9llo:5"},
        {"BSTR empty", s_bstr(u""), u"string::0"},
        {"BSTR null", s_typed(VT_BSTR, [](VARIANT& v) { v.bstrVal = nullptr; }), u"string::0"},
        {"BSTR surrogate pair keeps UTF-16 length", s_bstr(u"\U0001F600"), u"string:\U0001F600:2"},
        {"BSTR lone surrogate survives", s_bstr(u"a\xDC80"), u"string:a\xDC80:2"},
        {"DATE", s_typed(VT_DATE, [](VARIANT& v) { v.date = 25569.5; }), u"object:43200000:"},
        {"DISPATCH null", s_typed(VT_DISPATCH, [](VARIANT& v) { v.pdispVal = nullptr; }), u"object:null:"},
        {"missing optional", s_typed(VT_ERROR, [](VARIANT& v) { v.scode = DISP_E_PARAMNOTFOUND; }), u"undefined:undefined:"},
        {"SAFEARRAY", arrayValue, u"object:1/b:"},
        {"by reference", s_typed(VT_I4 | VT_BYREF, [&](VARIANT& v) { v.plVal = &byRefTarget; }), u"number:9:"},
    };
    // The trace adds the row name to a failure, and EXPECT lets the later rows run after one
    // fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(callString(u"describe", {c.value}), std::u16string(c.expected));
    }
    CComVariant byRef = cases[std::size(cases) - 1].value;
    byRef.vt = VT_EMPTY; // not ours to free
}

TEST_F(ScriptConversionTest, ScriptValuesBecomeVariants)
{
    struct Case {
        int index;
        const char* name;
        VARTYPE vt;
        // Reads the union member that belongs to `vt`, so it may run only once the type is known
        // to match.
        std::function<bool(const VARIANT&)> check;
    };
    // `index` is the position in the script's `values` array. Whole numbers that fit 32 bits come
    // out as VT_I4 and others as VT_R8: 2147483647 is still I4, 2147483648 is not. Negative zero
    // must be VT_R8, as an integer would lose its sign. Date 0 comes back as 25569 days, the
    // reverse of the DATE row in the other table.
    const Case cases[] = {
        {0, "undefined", VT_EMPTY, [](const VARIANT&) { return true; }},
        {1, "null", VT_NULL, [](const VARIANT&) { return true; }},
        {2, "true", VT_BOOL, [](const VARIANT& v) { return v.boolVal == VARIANT_TRUE; }},
        {3, "false", VT_BOOL, [](const VARIANT& v) { return v.boolVal == VARIANT_FALSE; }},
        {4, "small whole", VT_I4, [](const VARIANT& v) { return v.lVal == 5; }},
        {5, "negative whole", VT_I4, [](const VARIANT& v) { return v.lVal == -5; }},
        {6, "int32 max", VT_I4, [](const VARIANT& v) { return v.lVal == 2147483647; }},
        {7, "above int32", VT_R8, [](const VARIANT& v) { return v.dblVal == 2147483648.0; }},
        {8, "int32 min", VT_I4, [](const VARIANT& v) { return v.lVal == -2147483647 - 1; }},
        {9, "below int32", VT_R8, [](const VARIANT& v) { return v.dblVal == -2147483649.0; }},
        {10, "fraction", VT_R8, [](const VARIANT& v) { return v.dblVal == 2.5; }},
        {11, "negative zero", VT_R8, [](const VARIANT& v) { return v.dblVal == 0 && std::signbit(v.dblVal); }},
        {12, "string", VT_BSTR, [](const VARIANT& v) { return KvBstrView(v.bstrVal) == u"abc"; }},
        {13, "surrogate pair", VT_BSTR, [](const VARIANT& v) { return KvBstrView(v.bstrVal) == u"\U0001F600"; }},
        {14, "date", VT_DATE, [](const VARIANT& v) { return std::fabs(v.date - 25569.0) < 1e-9; }},
        {15, "object", VT_DISPATCH, [](const VARIANT& v) { return CComQIPtr<IDispatchEx>(v.pdispVal) != nullptr; }},
        {16, "function", VT_DISPATCH, [](const VARIANT& v) { return v.pdispVal != nullptr; }},
        {17, "NaN", VT_R8, [](const VARIANT& v) { return std::isnan(v.dblVal); }},
        {18, "lone surrogate", VT_BSTR, [](const VARIANT& v) { return KvBstrView(v.bstrVal) == std::u16string_view(u"\xDC80x", 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CComVariant result;
        ASSERT_EQ(callGlobal(u"make", {CComVariant(c.index)}, &result), S_OK);
        EXPECT_EQ(result.vt, c.vt);
        // Without this guard a wrong type would let the check read another union member, for
        // example a number's bits as a string pointer.
        if (result.vt == c.vt) {
            EXPECT_TRUE(c.check(result));
        }
    }
}

TEST_F(ScriptConversionTest, ObjectsRoundTripAsThemselves)
{
    // a COM object handed to script and back is the same object, and the same wrapper in script
    CComVariant in(static_cast<IDispatch*>(static_cast<ITestProbe*>(probe)));
    CComVariant out;
    ASSERT_EQ(callGlobal(u"same", {in}, &out), S_OK);
    ASSERT_EQ(out.vt, VT_DISPATCH);
    // Both sides reach IDispatch through ITestProbe, so they name the same base and a plain
    // pointer comparison is enough.
    EXPECT_EQ(out.pdispVal, static_cast<IDispatch*>(static_cast<ITestProbe*>(probe)));
    CComVariant isProbe;
    ASSERT_EQ(callGlobal(u"isProbe", {in}, &isProbe), S_OK);
    EXPECT_EQ(isProbe.boolVal, VARIANT_TRUE);

    // a script object handed to COM and back is itself again
    CComVariant back;
    // The script stores an object and then a function in the probe, comparing each with `===`
    // after reading it back, and also passes the object through `Echo`.
    ASSERT_EQ(callGlobal(u"backAgain", {}, &back), S_OK);
    EXPECT_EQ(back.boolVal, VARIANT_TRUE);

    // a script object handed out twice is one wrapper; its members are reachable through IDispatchEx
    CComVariant first, second;
    // Index 15 is `{ a: 1 }`; fetching it twice must give the same interface pointer.
    ASSERT_EQ(callGlobal(u"make", {CComVariant(15)}, &first), S_OK);
    ASSERT_EQ(callGlobal(u"make", {CComVariant(15)}, &second), S_OK);
    EXPECT_EQ(first.pdispVal, second.pdispVal);
    CComQIPtr<IDispatchEx> ex(first.pdispVal);
    DISPID id = 0;
    ASSERT_EQ(ex->GetDispID(CComBSTR(u"a"), fdexNameCaseSensitive, &id), S_OK);
    EXPECT_EQ(ex->GetDispID(CComBSTR(u"A"), fdexNameCaseSensitive, &id), DISP_E_UNKNOWNNAME);
    ASSERT_EQ(ex->GetDispID(CComBSTR(u"A"), 0, &id), S_OK); // Automation callers may differ in case
    CComVariant a;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // `id` now comes from the lookup of `A` without the case flag, so reading 1 shows that it
    // reached member `a`.
    ASSERT_EQ(ex->InvokeEx(id, 0, DISPATCH_PROPERTYGET, &none, &a, nullptr, nullptr), S_OK);
    EXPECT_EQ(a.lVal, 1);
    // A property put marks the new value as a named argument with this DISPID, hence one argument
    // and one name in `put`.
    DISPID named = DISPID_PROPERTYPUT;
    CComVariant value(u"put");
    DISPPARAMS put{&value, &named, 1, 1};
    DISPID bId = 0;
    // `b` does not exist yet; fdexNameEnsure creates it and yields the id that the put needs.
    ASSERT_EQ(ex->GetDispID(CComBSTR(u"b"), fdexNameEnsure, &bId), S_OK);
    ASSERT_EQ(ex->InvokeEx(bId, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr), S_OK);
    DISPID next = 0;
    // Enumeration starts at DISPID_STARTENUM and continues from the id last returned. It must give
    // `a`, then the added `b`, then S_FALSE, with the same ids as the lookups gave.
    ASSERT_EQ(ex->GetNextDispID(fdexEnumAll, DISPID_STARTENUM, &next), S_OK);
    EXPECT_EQ(next, id);
    ASSERT_EQ(ex->GetNextDispID(fdexEnumAll, next, &next), S_OK);
    EXPECT_EQ(next, bId);
    EXPECT_EQ(ex->GetNextDispID(fdexEnumAll, next, &next), S_FALSE);

    // a script function called through DISPID_VALUE, with a `this` of the caller's choosing
    CComVariant fn;
    ASSERT_EQ(callGlobal(u"make", {CComVariant(16)}, &fn), S_OK);
    CComVariant seven;
    ASSERT_EQ(fn.pdispVal->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_METHOD, &none, &seven, nullptr, nullptr), S_OK);
    EXPECT_EQ(seven.lVal, 7);
    ASSERT_EQ(parseText(u"function who() { return this.Name; }"), S_OK);
    CComPtr<IDispatch> global;
    // A null item name asks for the engine's global object, where `who` is a member.
    engine->GetScriptDispatch(nullptr, &global);
    CComQIPtr<IDispatchEx> globalEx(global.p);
    DISPID whoId = 0;
    ASSERT_EQ(globalEx->GetDispID(CComBSTR(u"who"), 0, &whoId), S_OK);
    CComVariant whoFn;
    // A property get fetches the function object itself without calling it, so that it can be
    // invoked below with a chosen `this`.
    ASSERT_EQ(globalEx->InvokeEx(whoId, 0, DISPATCH_PROPERTYGET, &none, &whoFn, nullptr, nullptr), S_OK);
    ASSERT_EQ(whoFn.vt, VT_DISPATCH);
    DISPID thisId = DISPID_THIS;
    CComVariant self(static_cast<IDispatch*>(static_cast<ITestProbe*>(probe)));
    // The single argument is named DISPID_THIS, so it becomes `this` and the function receives no
    // ordinary arguments. `this.Name` then reads the probe's name.
    DISPPARAMS withThis{&self, &thisId, 1, 1};
    CComVariant name;
    ASSERT_EQ(whoFn.pdispVal->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_METHOD, &withThis, &name, nullptr, nullptr), S_OK);
    EXPECT_TRUE(KvBstrView(name.bstrVal) == u"probe");
}

TEST_F(ScriptConversionTest, ValuesPutIntoComPropertiesAndBack)
{
    ASSERT_EQ(parseText(u"function roundTrip(v) { probe.Put(v); return probe.Stored; }\n"
                        u"function setName(n) { probe.Name = n; return probe.Name; }\n"),
              S_OK);
    // The explicit length keeps three units, with an unpaired high surrogate in the middle. A
    // detour through strict UTF-8 could not carry it.
    const std::u16string odd(u"x\xD800y", 3);
    CComVariant back;
    ASSERT_EQ(callGlobal(u"roundTrip", {s_bstr(odd)}, &back), S_OK);
    EXPECT_TRUE(KvBstrView(back.bstrVal) == odd);
    // Looks at the COM side directly: the probe must hold a real string, not just something that
    // reads back as one.
    EXPECT_EQ(probe->stored.vt, VT_BSTR);
    EXPECT_TRUE(callString(u"setName", {CComVariant(u"new name")}) == u"new name");
}

} // namespace
