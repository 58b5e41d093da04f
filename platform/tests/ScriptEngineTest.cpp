// The JScript engine through its Active Scripting interfaces: the script
// dispatch, named items and their global members, error reports with
// positions, failing calls as catchable errors, the collection helpers, and
// the lifetime of everything handed to script.
#include "ScriptTestSupport.h"

#include <SystemVersions.h>

#include <TextConv.h>

namespace {

// The tests put COM objects within script's reach with addItem, load JScript text, then call its
// global functions from C++ and compare the returned VARIANTs or strings. Errors that script does
// not catch are read from the recording site instead. CDynamicNames serves the one test whose
// object has to be discovered through IDispatchEx enumeration.
class ScriptEngineTest : public ScriptFixture {};

// An object whose names are only listed at run time, like a dialog engine's controls:
// "Ctl" (a property read), "Ping" (a method) and "Hidden" (no member kinds).
class CDynamicNames final : public CTestDispatchExBase {
public:
    // Looks up names[0] alone, by exact case, and answers its position in kNames plus 100, so
    // "Ping" at index 1 becomes 101. Further names, which would be parameter names, are ignored.
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override
    {
        for (int i = 0; i < 3; ++i)
            if (std::u16string_view(names[0]) == kNames[i]) {
                ids[0] = 100 + i;
                return S_OK;
            }
        return DISP_E_UNKNOWNNAME;
    }
    // The answer depends on the id and the call kind together: reading Ping as a plain property,
    // or calling Ctl as a plain method, ends in DISP_E_MEMBERNOTFOUND. Flags are tested bit by
    // bit, so a combined method-and-get request satisfies either kind. Ping reads params, which
    // must not be null then.
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*) override
    {
        CComVariant value;
        if (id == 100 && (flags & DISPATCH_PROPERTYGET)) {
            value = CComVariant(u"control");
        } else if (id == 101 && (flags & DISPATCH_METHOD)) {
            // Counted so that a test can tell a real call from a mere look at the member.
            ++pings;
            // Returning the argument count shows that the arguments arrived: Ping(1, 2) answers 2.
            value = CComVariant(int(params->cArgs));
        } else if (id == 102 && (flags & DISPATCH_PROPERTYGET)) {
            value = CComVariant(7);
        } else {
            return DISP_E_MEMBERNOTFOUND;
        }
        // VariantCopy clears the destination before it duplicates the value, so result has to be
        // an initialised VARIANT. The caller owns the copy, and the local value frees its own
        // string on return.
        return VariantCopy(result, &value);
        return DISP_E_MEMBERNOTFOUND;
    }
    // The flags are ignored: a request to create a missing name creates nothing, and a
    // case-insensitive lookup still compares exact case.
    HRESULT GetDispID(BSTR name, DWORD, DISPID* id) override
    {
        BSTR names[1] = {name};
        return GetIDsOfNames(IID_NULL, names, 1, 0, id);
    }
    // Shares Invoke's answers, so both dispatch routes behave alike; the locale and the caller's
    // service provider are dropped.
    HRESULT InvokeEx(DISPID id, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* ex, IServiceProvider*) override
    {
        return Invoke(id, IID_NULL, 0, flags, params, result, ex, nullptr);
    }
    HRESULT DeleteMemberByName(BSTR, DWORD) override { return E_NOTIMPL; }
    HRESULT DeleteMemberByDispID(DISPID) override { return E_NOTIMPL; }
    // Ctl declares itself readable but not callable, Ping the reverse. Hidden (102) fails with
    // E_NOTIMPL and leaves props unwritten, so a caller must not read it after a failure. The mask
    // of requested properties is not consulted.
    HRESULT GetMemberProperties(DISPID id, DWORD, DWORD* props) override
    {
        if (id == 100)
            *props = fdexPropCanGet | fdexPropCannotCall;
        else if (id == 101)
            *props = fdexPropCanCall | fdexPropCannotGet;
        else
            return E_NOTIMPL;
        return S_OK;
    }
    // The range check guards the index into kNames: 101 gives kNames[1], "Ping". The caller frees
    // the returned string.
    HRESULT GetMemberName(DISPID id, BSTR* name) override
    {
        if (id < 100 || id > 102)
            return DISP_E_UNKNOWNNAME;
        *name = SysAllocString(kNames[id - 100]);
        return S_OK;
    }
    // Enumeration runs 100, 101, 102 and then answers S_FALSE without writing next.
    // DISPID_STARTENUM is a negative marker and not a member id, so it is mapped to 100 explicitly
    // instead of being incremented.
    HRESULT GetNextDispID(DWORD, DISPID id, DISPID* next) override
    {
        const DISPID n = id == DISPID_STARTENUM ? 100 : id + 1;
        if (n > 102)
            return S_FALSE;
        *next = n;
        return S_OK;
    }
    HRESULT GetNameSpaceParent(IUnknown**) override { return E_NOTIMPL; }

    int pings = 0;

private:
    // A name's position is its id minus 100. The loop bound in GetIDsOfNames and the limit 102 in
    // GetMemberName and GetNextDispID have to change along with this array.
    static constexpr const char16_t* kNames[3] = {u"Ctl", u"Ping", u"Hidden"};
};

TEST_F(ScriptEngineTest, GlobalMembersOfAnIDispatchExItemComeFromItsListedNames)
{
    CComPtr<CDynamicNames> dynamic(new CDynamicNames());
    addItem(u"engine", dynamic, SCRIPTITEM_ISVISIBLE | SCRIPTITEM_ISSOURCE | SCRIPTITEM_GLOBALMEMBERS);
    // Hidden declares no member kinds yet still has to resolve as a bare global name, and
    // engine.Ctl shows that spreading the members leaves the item itself reachable.
    ASSERT_EQ(run(u"function use() { return Ctl + '|' + Ping(1, 2) + '|' + Hidden + '|' + typeof Ping + '|' + engine.Ctl; }"), S_OK);
    EXPECT_EQ(callString(u"use"), u"control|2|7|function|control");
    // The single call is Ping(1, 2); typeof Ping has to answer "function" without invoking the
    // member.
    EXPECT_EQ(dynamic->pings, 1);
}

TEST_F(ScriptEngineTest, VersionFunctionsAnswerTheSystemVersions)
{
    KvSystemVersions versions;
    versions.scriptEngine = KvVersionNumber{6, 2};
    // The override is installed through a free function and not through the engine, so it stays in
    // force until it is withdrawn below.
    KvSetSystemVersions(versions);
    ASSERT_EQ(run(u"function both() { return ScriptEngineMajorVersion() * 100 + ScriptEngineMinorVersion(); }"), S_OK);
    CComVariant both;
    // A non-fatal check: even if this call fails, the test goes on to withdraw the override.
    EXPECT_EQ(callGlobal(u"both", {}, &both), S_OK);
    // The same loaded function is called again afterwards, so the version functions must look the
    // numbers up at each call: 6 * 100 + 2 gives 602 first, then 5 * 100 + 8 gives 508.
    KvSetSystemVersions(std::nullopt);
    EXPECT_EQ(both.lVal, 602);
    EXPECT_EQ(callGlobal(u"both", {}, &both), S_OK);
    EXPECT_EQ(both.lVal, 508); // the standard answer again
}

TEST_F(ScriptEngineTest, ScriptDispatchCallsTopLevelFunctionsWithArguments)
{
    ASSERT_EQ(run(u"function add(a, b) { return a + b; }\nfunction greet(who) { return 'hello ' + who; }\n"), S_OK);
    CComVariant sum;
    ASSERT_EQ(callGlobal(u"add", {CComVariant(2), CComVariant(40)}, &sum), S_OK);
    // Script numbers are doubles, so a whole result such as 42 has to be handed over as VT_I4. The
    // lVal reads in these tests depend on that.
    EXPECT_EQ(sum.vt, VT_I4);
    EXPECT_EQ(sum.lVal, 42);
    EXPECT_TRUE(callString(u"greet", {CComVariant(u"world")}) == u"hello world");

    CComVariant major, minor;
    ASSERT_EQ(callGlobal(u"ScriptEngineMajorVersion", {}, &major), S_OK);
    ASSERT_EQ(callGlobal(u"ScriptEngineMinorVersion", {}, &minor), S_OK);
    EXPECT_EQ(major.lVal, 5);
    EXPECT_GT(minor.lVal, 5); // the set-up check wants a version above 5.5

    CComVariant none;
    // A missing function is a failed name lookup, reported by its own code and not as a script
    // exception.
    EXPECT_EQ(callGlobal(u"noSuchFunction", {}, &none), DISP_E_UNKNOWNNAME);
    // Each entry notice to the site needs its matching leave, also after the failed lookup. The
    // check for more than zero below keeps this one from passing as 0 == 0.
    EXPECT_EQ(site->entered, site->left);
    EXPECT_GT(site->entered, 0);
}

TEST_F(ScriptEngineTest, ParsedBlocksWaitForTheStartAndRunInOrder)
{
    // The engine is not started yet, so this block and the next are only compiled and queued.
    ASSERT_EQ(parseText(u"var trace = 'a';"), S_OK);
    ASSERT_EQ(parseText(u"trace += 'b';"), S_OK);
    CComVariant early;
    ASSERT_EQ(callGlobal(u"String", {CComVariant(u"x")}, &early), S_OK); // the global object exists already
    // Starting runs the queue in parse order: trace becomes 'a', then 'ab'. In the reverse order
    // the += would meet an undeclared name and the 'b' would be lost.
    ASSERT_EQ(engine->SetScriptState(SCRIPTSTATE_STARTED), S_OK);
    ASSERT_EQ(parseText(u"trace += 'c'; function get() { return trace; }"), S_OK); // runs at once now
    EXPECT_TRUE(callString(u"get") == u"abc");
    SCRIPTSTATE state{};
    engine->GetScriptState(&state);
    EXPECT_EQ(state, SCRIPTSTATE_STARTED);
    // The first state the site hears of is the initialised one, before any start.
    EXPECT_EQ(site->states.front(), SCRIPTSTATE_INITIALIZED);
}

TEST_F(ScriptEngineTest, GlobalMembersOfAnItemAreGlobalNames)
{
    CHeld<CTestProbe> probe;
    addItem(u"engine", static_cast<ITestProbe*>(probe), SCRIPTITEM_ISVISIBLE | SCRIPTITEM_ISSOURCE | SCRIPTITEM_GLOBALMEMBERS);
    CHeld<CTestProbe> other;
    addItem(u"other", static_cast<ITestProbe*>(other), SCRIPTITEM_ISVISIBLE);
    // Assigning to Name must write through to the item instead of creating a separate script
    // global. That is why both Name and engine.Name read 'renamed' afterwards, while before keeps
    // the earlier 'probe'.
    ASSERT_EQ(run(u"var before = Name;\n"
                  u"Name = 'renamed';\n"
                  u"function report() {\n"
                  u"  return before + '|' + Add(2, 3) + '|' + Name + '|' + engine.Name + '|' + typeof Add + '|' +\n"
                  u"         other.Add(1, 1) + '|' + typeof Echo + '|' + (engine === engine) + '|' + (typeof other.Fail);\n"
                  u"}\n"),
              S_OK);
    // Lists what the site recorded before the comparison below, so a failure while loading shows
    // its cause and not just a wrong string.
    for (const RecordedError& e : site->errors)
        ADD_FAILURE() << utf16ToUtf8(e.description) << " at line " << e.line;
    EXPECT_EQ(callString(u"report"), u"probe|5|renamed|renamed|function|2|function|true|function");
    // only the item with the flag spreads its members; exact case: `name` is not `Name`
    ASSERT_EQ(parseText(u"function lower() { return typeof name + typeof add; }"), S_OK);
    // typeof on an unknown name yields 'undefined' instead of throwing, so two misses join into
    // this doubled word.
    EXPECT_TRUE(callString(u"lower") == u"undefinedundefined");
}

TEST_F(ScriptEngineTest, SyntaxErrorsReportTheirLineColumnAndText)
{
    // the dialog prologue's directive lines and a starting line of 10: lines keep counting as written
    const HRESULT hr = parseText(u"@cc_on\n@set @standalone=true;\nvar a = 1;\n    var b = ;\n", 10, 77);
    // The syntax error surfaces from the parse call itself, without the engine having been
    // started.
    EXPECT_EQ(hr, OLESCRIPT_E_SYNTAX);
    ASSERT_EQ(site->errors.size(), 1u);
    const RecordedError& e = site->errors[0];
    EXPECT_EQ(e.line, 13u);
    // The column is where the statement begins, after four spaces, and not the stray semicolon at
    // column 12.
    EXPECT_EQ(e.column, 4);
    EXPECT_TRUE(e.lineText == u"    var b = ;");
    // The context value passed to the parse call comes back unchanged, which lets a host tell
    // which text failed.
    EXPECT_EQ(e.context, 77u);
    EXPECT_EQ(e.source, u"JScript compilation error");
    EXPECT_FALSE(e.description.empty());
    // Duktape puts its own line number into syntax messages. It would contradict the position
    // reported above, so it must not reach the site.
    EXPECT_EQ(e.description.find(u"(line"), std::u16string::npos);
}

TEST_F(ScriptEngineTest, UncaughtThrowsReportWhereTheyWereThrown)
{
    // Lines and columns count from zero. A null description leaves the text unchecked, for a
    // message worded by the engine and not by the script.
    struct Case {
        const char16_t* code;
        ULONG line;
        LONG column;
        const char16_t* description;
        SCODE scode;
    };
    const Case cases[] = {
        {u"var x = 1;\n\n   throw new Error('boom');\n", 2, 3, u"boom", SCODE(0x800A139Eu)},
        {u"@cc_on\nvar s = 'x';\n  throw 'plain text';\n", 2, 2, u"plain text", SCODE(0x800A139Eu)},
        {u"function f() {\n\tnull.x;\n}\nf();\n", 1, 1, nullptr, SCODE(0x800A138Fu)},
        {u"var e = new Error('made early');\nvar y = 2;\n throw e;\n", 2, 1, u"made early", SCODE(0x800A139Eu)},
        {u"var z = 0;\nthrow { number: -2147024809, description: 'own object' };\n", 1, 0, u"own object", SCODE(0x80070057u)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.code));
        // Each case gets its own engine and site, so globals and recorded errors of one row cannot
        // show up in the next.
        CComPtr<IActiveScript> fresh;
        ASSERT_EQ(KvCreateJScriptEngine(IID_IActiveScript, reinterpret_cast<void**>(&fresh)), S_OK);
        CComPtr<CTestSite> s(new CTestSite());
        fresh->SetScriptSite(s);
        CComQIPtr<IActiveScriptParse> p(fresh.p);
        p->InitNew();
        // Parsing succeeds because nothing runs yet; the throw happens at the state change below,
        // which still answers S_OK and leaves the error to the site.
        ASSERT_EQ(p->ParseScriptText(c.code, nullptr, nullptr, nullptr, 5, 0, 0, nullptr, nullptr), S_OK);
        EXPECT_EQ(fresh->SetScriptState(SCRIPTSTATE_CONNECTED), S_OK);
        // Fatal on purpose of the reads below, which index errors[0].
        ASSERT_EQ(s->errors.size(), 1u);
        EXPECT_EQ(s->errors[0].line, c.line);
        EXPECT_EQ(s->errors[0].column, c.column);
        EXPECT_EQ(s->errors[0].context, 5u);
        EXPECT_EQ(s->errors[0].scode, c.scode);
        EXPECT_EQ(s->errors[0].source, u"JScript runtime error");
        if (c.description) {
            EXPECT_TRUE(s->errors[0].description == c.description);
        }
        fresh->Close();
    }
}

TEST_F(ScriptEngineTest, FailingCallsBecomeCatchableErrorsWithNumberAndDescription)
{
    CHeld<CTestProbe> probe;
    addItem(u"probe", static_cast<ITestProbe*>(probe), SCRIPTITEM_ISVISIBLE);
    ASSERT_EQ(run(u"function tryFail(code) {\n"
                  u"  try { probe.Fail(code); return 'no error'; }\n"
                  u"  catch (e) { return e.number + '|' + e.description + '|' + e.message + '|' + (e instanceof Error); }\n"
                  u"}\n"
                  u"function unknown() { try { probe.NoSuchMember(); } catch (e) { return String(e.number); } }\n"
                  u"function badCount() { try { probe.Add(1); } catch (e) { return e.number + '|' + e.description; } }\n"),
              S_OK);
    // A failed HRESULT shows up in script as a signed 32-bit number: 0x80070057 reads as
    // -2147024809.
    EXPECT_EQ(callString(u"tryFail", {CComVariant(int(E_INVALIDARG))}),
              u"-2147024809|the probe was told to fail|the probe was told to fail|true");
    EXPECT_EQ(callString(u"tryFail", {CComVariant(int(E_ACCESSDENIED))}),
              u"-2147024891|the probe was told to fail|the probe was told to fail|true");
    // an unknown name is no COM call: reading it gives undefined, calling it a TypeError
    EXPECT_EQ(callString(u"unknown"), u"undefined");
    // This is DISP_E_BADPARAMCOUNT, 0x8002000E, as a signed number. The text is the general one
    // for that code and not the probe's own.
    EXPECT_EQ(callString(u"badCount"), u"-2147352562|Wrong number of arguments or invalid property assignment");

    // uncaught, the failure reaches the site with its code and text
    site->errors.clear();
    // The engine is running by now, so the block executes inside the parse call. SCRIPT_E_REPORTED
    // tells the host that the site already has the details.
    EXPECT_EQ(parseText(u"var n = 1;\nprobe.Fail(-2147024809);\n"), SCRIPT_E_REPORTED);
    ASSERT_EQ(site->errors.size(), 1u);
    EXPECT_EQ(site->errors[0].scode, SCODE(E_INVALIDARG));
    EXPECT_TRUE(site->errors[0].description == u"the probe was told to fail");
    EXPECT_EQ(site->errors[0].line, 1u);
}

// A property whose read takes an argument (an indexed property such as a
// collection's Item or a file-system service's itemExists) is called with it.
TEST_F(ScriptEngineTest, PropertyReadsWithArgumentsAreCalledWithThem)
{
    CHeld<CTestProbe> probe;
    addItem(u"probe", static_cast<ITestProbe*>(probe), SCRIPTITEM_ISVISIBLE);
    ASSERT_EQ(run(u"function twice(n) { return String(probe.Twice(n)); }\n"
                  u"function plainRead() { probe.Put(5); return String(probe.Stored); }\n"
                  u"function missing() { try { probe.Twice(); return 'no error'; } catch (e) { return String(e.number); } }\n"),
              S_OK);
    // The result goes through String() in script, so the comparison does not depend on which
    // numeric VARIANT type comes back.
    EXPECT_EQ(callString(u"twice", {CComVariant(21)}), u"42");
    EXPECT_EQ(callString(u"twice", {CComVariant(-4)}), u"-8");
    // a read without arguments stays a read
    EXPECT_EQ(callString(u"plainRead"), u"5");
    // the call without its argument is refused by the object, as a catchable error
    EXPECT_EQ(callString(u"missing"), u"-2147352562");
}

TEST_F(ScriptEngineTest, CallbacksIntoScriptFromCppCalledByScript)
{
    CHeld<CTestProbe> probe;
    addItem(u"probe", static_cast<ITestProbe*>(probe), SCRIPTITEM_ISVISIBLE);
    // Control goes from C++ into script, out to the probe and back into a script function, which
    // gets 41 and returns 42. In throwing, the inner error has to travel back through the probe's
    // C++ frame as a failed call and be raised again in the outer script, where the catch sees it.
    ASSERT_EQ(run(u"function viaCpp() { return probe.Call(function (x) { return x + 1; }, 41); }\n"
                  u"function throwing() {\n"
                  u"  try { probe.Call(function () { throw new Error('inner'); }, 0); return 'not caught'; }\n"
                  u"  catch (e) { return 'caught'; }\n"
                  u"}\n"),
              S_OK);
    CComVariant r;
    ASSERT_EQ(callGlobal(u"viaCpp", {}, &r), S_OK);
    EXPECT_EQ(r.lVal, 42);
    EXPECT_TRUE(callString(u"throwing") == u"caught");
    EXPECT_TRUE(site->errors.empty()); // a nested failure goes back to its caller, not to the site
}

TEST_F(ScriptEngineTest, ExceptionsNeverCrossDuktapeErrorJumps)
{
    CHeld<CTestProbe> probe;
    addItem(u"probe", static_cast<ITestProbe*>(probe), SCRIPTITEM_ISVISIBLE);
    // Duktape may unwind with long jumps, which skip C++ destructors, and a C++ exception must not
    // unwind through its C frames. Failures therefore have to be translated at each border, and
    // script sees an Error object.
    ASSERT_EQ(run(u"function cppThrow() { try { probe.Throw(); return 'not caught'; } catch (e) { return 'caught ' + (e instanceof Error); } }\n"
                  u"function trapThrows() {\n"
                  u"  var p = new Proxy({}, { getPrototypeOf: function () { throw new Error('trap'); } });\n"
                  u"  probe.Put(p); probe.Put(new Date(NaN)); return 'survived';\n"
                  u"}\n"
                  u"function later() { return probe.Add(20, 22); }\n"),
              S_OK);
    EXPECT_TRUE(callString(u"cppThrow") == u"caught true");
    CComVariant r;
    EXPECT_EQ(callGlobal(u"trapThrows", {}, &r), DISP_E_EXCEPTION); // an invalid date has no OLE date
    // The value is still that of the first Put: the invalid date failed during conversion, before
    // the probe could store it, so 'survived' was never returned.
    EXPECT_EQ(probe->stored.vt, VT_DISPATCH);                       // the Proxy went over as an object
    ASSERT_EQ(callGlobal(u"later", {}, &r), S_OK);                  // the heap is still sound
    EXPECT_EQ(r.lVal, 42);
}

TEST_F(ScriptEngineTest, EnumeratorAndVBArrayWalkCollectionsAndArrays)
{
    CHeld<CTestProbe> probe;
    addItem(u"probe", static_cast<ITestProbe*>(probe), SCRIPTITEM_ISVISIBLE);
    // The second enumerator steps forward and back, so it must yield the first element, 10, again.
    // An Enumerator made without a collection counts as already at its end. The arrays have
    // indexes 0 to 2, which makes getItem(3) the first index out of range.
    ASSERT_EQ(run(u"function walk() {\n"
                  u"  var out = [];\n"
                  u"  for (var e = new Enumerator(probe); !e.atEnd(); e.moveNext()) out.push(e.item());\n"
                  u"  var again = new Enumerator(probe); again.moveNext(); again.moveFirst();\n"
                  u"  return out.join(',') + '|' + again.item() + '|' + new Enumerator().atEnd();\n"
                  u"}\n"
                  u"function arrays() {\n"
                  u"  var v = new VBArray(probe.MakeArray());\n"
                  u"  probe.Put(probe.MakeArray());\n"
                  u"  return v.dimensions() + '|' + v.lbound() + '|' + v.ubound(1) + '|' + v.getItem(1) + '|' + v.toArray().join(',');\n"
                  u"}\n"
                  u"function notCollection() { try { new Enumerator(5); } catch (e) { return e.description; } }\n"
                  u"function outOfRange() { try { new VBArray(probe.MakeArray()).getItem(3); } catch (e) { return e.description; } }\n"),
              S_OK);
    EXPECT_EQ(callString(u"walk"), u"10,twenty,30.5|10|true");
    // In order: one dimension, lower bound 0, upper bound 2, element 1, then all the elements
    // joined.
    EXPECT_EQ(callString(u"arrays"), u"1|0|2|two|1,two,3.5");
    EXPECT_EQ(probe->stored.vt, VT_ARRAY | VT_VARIANT); // a VBArray handed back is a SAFEARRAY again
    // Starting at -1 keeps a failed bound query from passing as the expected 2.
    LONG upper = -1;
    SafeArrayGetUBound(probe->stored.parray, 1, &upper);
    EXPECT_EQ(upper, 2);
    EXPECT_TRUE(callString(u"notCollection") == u"Object is not a collection");
    EXPECT_TRUE(callString(u"outOfRange") == u"Subscript out of range");
}

TEST_F(ScriptEngineTest, CloseReleasesEverythingHandedToScript)
{
    const int liveBefore = CTestProbe::liveCount();
    CHeld<CTestProbe> probe;
    // Taken before addItem, so it counts just the references held on the C++ side and can be
    // compared again after Close.
    const ULONG refsBefore = probe->refs();
    addItem(u"probe", static_cast<ITestProbe*>(probe), SCRIPTITEM_ISVISIBLE | SCRIPTITEM_GLOBALMEMBERS);
    // Storing cb in the probe ties the two sides together: script holds the probe while the probe
    // holds a script function. The children, the enumerator and the global member call each add
    // references that Close has to give back.
    ASSERT_EQ(run(u"var kids = [];\n"
                  u"for (var i = 0; i < 20; ++i) kids.push(probe.MakeChild());\n"
                  u"var same = probe.Echo(probe) === probe;\n"
                  u"var e = new Enumerator(probe);\n"
                  u"var held = MakeChild();\n"
                  u"function cb(x) { return x * 2; }\n"
                  u"probe.Put(cb);\n"
                  u"function isSame() { return same; }\n"),
              S_OK);
    site->items.clear(); // the engine holds its own references now
    EXPECT_TRUE(site->errors.empty());
    CComVariant same;
    ASSERT_EQ(callGlobal(u"isSame", {}, &same), S_OK);
    EXPECT_EQ(same.boolVal, VARIANT_TRUE); // one wrapper per object: identity holds
    // The probe itself, 20 children in kids and one in held make 22; Echo returns an existing
    // object and adds none.
    EXPECT_EQ(CTestProbe::liveCount(), liveBefore + 22);

    // the script function the probe holds answers while the engine lives...
    ASSERT_EQ(probe->stored.vt, VT_DISPATCH);
    // A reference of its own keeps the function alive once the probe's stored value is cleared on
    // the next line.
    CComPtr<IDispatch> function = probe->stored.pdispVal;
    probe->stored.Clear();
    CComVariant arg(21), doubled;
    // One positional argument and no named ones; cb doubles 21 to 42.
    DISPPARAMS params{&arg, nullptr, 1, 0};
    ASSERT_EQ(function->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_METHOD, &params, &doubled, nullptr, nullptr), S_OK);
    EXPECT_EQ(doubled.lVal, 42);

    ASSERT_EQ(engine->Close(), S_OK);
    // Of the 22 objects, only the probe that this test still holds may remain.
    EXPECT_EQ(CTestProbe::liveCount(), liveBefore + 1);
    // The live count alone would miss a leaked reference to the probe, because the test keeps it
    // alive anyway.
    EXPECT_EQ(probe->refs(), refsBefore);

    // ...and after Close answers an error instead of touching the heap
    CComVariant late;
    EXCEPINFO info{};
    // The host may keep a script function beyond Close, so the object itself has to stay valid and
    // refuse the call.
    EXPECT_EQ(function->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_METHOD, &params, &late, &info, nullptr), E_UNEXPECTED);
    // The caller owns whatever strings a failed call put into info, so they are freed here.
    KvClearExcepInfo(&info);
    CComQIPtr<IDispatchEx> ex(function.p);
    ASSERT_TRUE(ex);
    DISPID id = 0;
    EXPECT_EQ(ex->GetDispID(CComBSTR(u"length"), 0, &id), E_UNEXPECTED);
    function.Release();
    CComPtr<IDispatch> global;
    EXPECT_EQ(engine->GetScriptDispatch(nullptr, &global), E_UNEXPECTED);
    EXPECT_EQ(parseText(u"1;"), E_UNEXPECTED);
}

TEST_F(ScriptEngineTest, UnreachableObjectsAreReleasedByTheCollector)
{
    const int liveBefore = CTestProbe::liveCount();
    CHeld<CTestProbe> probe;
    addItem(u"probe", static_cast<ITestProbe*>(probe), SCRIPTITEM_ISVISIBLE);
    // Each child is used once and then dropped, so after churn no script variable refers to any of
    // the 50.
    ASSERT_EQ(run(u"function churn() { for (var i = 0; i < 50; ++i) probe.MakeChild().Add(i, 1); }\n"
                  u"function collect() { var x = []; for (var i = 0; i < 100000; ++i) x.push({}); }\n"),
              S_OK);
    CComVariant r;
    ASSERT_EQ(callGlobal(u"churn", {}, &r), S_OK);
    // When a collection happens is up to the heap, so up to five rounds of allocation are tried,
    // ending as soon as only the probe is left.
    for (int round = 0; round < 5 && CTestProbe::liveCount() > liveBefore + 1; ++round)
        ASSERT_EQ(callGlobal(u"collect", {}, &r), S_OK); // allocation drives Duktape's collector
    // Close has not been called, so the children can only have been released by garbage collection
    // or reference counting inside the heap.
    EXPECT_EQ(CTestProbe::liveCount(), liveBefore + 1);
}

} // namespace
