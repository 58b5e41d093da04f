// Scripts and hosts that attack the engine itself: accessors on the built-in
// prototypes that the engine's own stores and error objects would run, error
// values whose fields throw, nesting deep enough to exhaust the native stack,
// and sites that throw where COM forbids it. One table: after each case the
// engine still runs script, its value stack and entry depth are balanced, and
// Close gives back every reference.
#include "ScriptTestSupport.h"

#include <TextConv.h>

namespace {

enum class HostStep {
    None,
    StoredObjectNames, // the host looks up and lists the names of the object the script stored
};

struct HostileCase {
    const char* name;
    std::vector<const char16_t*> blocks; // parsed and run in order
    int lastBlockRuns = 1;               // the last block is parsed and run this many times
    const char16_t* stored = nullptr;    // what the probe holds afterwards (a string); null: not checked
    std::size_t errors = 0;              // errors reported to the site
    HostStep host = HostStep::None;
    bool throwInEnter = false;
    bool throwInItemInfo = false;
};

const HostileCase kCases[] = {
    {.name = "SetterOnObjectPrototypeForReferenceIds",
     .blocks = {u"for (var i = 0; i < 64; ++i)\n"
                u"  Object.defineProperty(Object.prototype, String(i), { set: function () { throw new Error('setter'); } });\n"
                u"probe.Put(probe.Call(function (x) { return 'called ' + x; }, 1));\n"},
     .stored = u"called 1"},
    {.name = "SetterOnObjectPrototypeBeforeTheHostWrapsTheGlobal",
     .blocks = {u"Object.defineProperty(Object.prototype, '1', { set: function () { throw 1; } });\n"}},
    // enough blocks that a store of run blocks with a prototype would turn sparse and consult it
    {.name = "AccessorsOnArrayPrototypeForPendingBlocks",
     .blocks = {u"for (var i = 1; i < 200; ++i)\n"
                u"  Object.defineProperty(Array.prototype, String(i), { set: function () { throw 1; }, get: function () { throw 2; } });\n",
                u"runs = (typeof runs == 'number' ? runs : 0) + 1; probe.Put('runs ' + runs);\n"},
     .lastBlockRuns = 80,
     .stored = u"runs 80"},
    {.name = "ErrorWhoseDescriptionThrows", .blocks = {u"throw { get description() { throw 1; } };\n"}, .errors = 1},
    {.name = "CallbacksNestedPastTheNativeStack",
     .blocks = {u"function f(n) { return n ? probe.Call(function (m) { return f(m); }, n - 1) : 0; }\n"
                u"try { f(1000); probe.Put('no error'); } catch (e) { probe.Put('caught'); }\n"},
     .stored = u"caught"},
    {.name = "UncaughtCallbacksNestedPastTheNativeStack",
     .blocks = {u"function f(n) { return n ? probe.Call(function (m) { return f(m); }, n - 1) : 0; }\nf(1000);\n"},
     .errors = 1},
    {.name = "SetterOnErrorFieldsOfAFailedCall",
     .blocks = {u"Object.defineProperty(Error.prototype, 'number', { set: function () { throw 1; } });\n"
                u"Object.defineProperty(Object.prototype, 'description', { set: function () { throw 2; } });\n"
                u"try { probe.Fail(-2147024809); } catch (e) { probe.Put(e.number + '|' + e.description); }\n"},
     .stored = u"-2147024809|the probe was told to fail"},
    {.name = "GetterOnFileNameWhileAFailedCallThrows",
     .blocks = {u"Object.defineProperty(Object.prototype, 'fileName', { get: function () { throw 3; } });\n"
                u"try { probe.Fail(-2147024809); } catch (e) { probe.Put('caught ' + e.number); }\n"},
     .stored = u"caught -2147024809"},
    {.name = "AccessorsOnArrayPrototypeWhileTheHostListsNames",
     .blocks = {u"Object.defineProperty(Array.prototype, '0', { get: function () { throw 4; }, set: function () {} });\n"
                u"probe.Put({ Mixed: 1 });\n"},
     .host = HostStep::StoredObjectNames},
    {.name = "SetterOnArrayPrototypeWhileAVBArrayIsCopied",
     .blocks = {u"Object.defineProperty(Array.prototype, '0', { set: function () { throw 5; } });\n"
                u"var a = new VBArray(probe.MakeArray()).toArray();\n"
                u"probe.Put(a.length + '|' + a.hasOwnProperty(0));\n"},
     .stored = u"3|true"},
    {.name = "SiteThrowingInOnEnterScript", .blocks = {u"probe.Put('ran');\n"}, .stored = u"ran", .throwInEnter = true},
    {.name = "SiteThrowingInGetItemInfo", .blocks = {u"var seen = typeof probe;\n"}, .throwInItemInfo = true},
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

class ScriptHostileTest : public ScriptFixture, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(ScriptHostileTest, EngineSurvivesAndStaysBalanced)
{
    const HostileCase& c = GetParam();
    CHeld<CTestProbe> probe;
    const ULONG probeRefs = probe->refs();
    site->throwInEnter = c.throwInEnter;
    site->throwInItemInfo = c.throwInItemInfo;
    addItem(u"probe", static_cast<ITestProbe*>(probe), SCRIPTITEM_ISVISIBLE);
    ASSERT_EQ(engine->SetScriptState(SCRIPTSTATE_CONNECTED), S_OK);
    for (std::size_t i = 0; i < c.blocks.size(); ++i)
        for (int run = 0; run < (i + 1 == c.blocks.size() ? c.lastBlockRuns : 1); ++run)
            parseText(c.blocks[i]);

    if (c.host == HostStep::StoredObjectNames) {
        ASSERT_EQ(probe->stored.vt, VT_DISPATCH);
        CComQIPtr<IDispatchEx> object(probe->stored.pdispVal);
        ASSERT_TRUE(object);
        DISPID id = DISPID_UNKNOWN;
        EXPECT_EQ(object->GetDispID(CComBSTR(u"MIXED"), 0, &id), S_OK) << "names are found ignoring case";
        DISPID first = DISPID_UNKNOWN, next = DISPID_UNKNOWN;
        EXPECT_EQ(object->GetNextDispID(fdexEnumAll, DISPID_STARTENUM, &first), S_OK);
        EXPECT_EQ(first, id);
        EXPECT_EQ(object->GetNextDispID(fdexEnumAll, first, &next), S_FALSE);
    }
    if (c.stored) {
        ASSERT_EQ(probe->stored.vt, VT_BSTR);
        EXPECT_TRUE(KvBstrView(probe->stored.bstrVal) == c.stored) << utf16ToUtf8(KvBstrView(probe->stored.bstrVal));
    }
    EXPECT_EQ(site->errors.size(), c.errors);
    for (const RecordedError& e : site->errors)
        EXPECT_FALSE(e.description.empty());
    EXPECT_EQ(site->entered, site->left) << "every entry into script is left again";

    // the engine still runs script and answers the host
    site->throwInEnter = site->throwInItemInfo = false;
    EXPECT_EQ(parseText(u"function answer() { return String(6 * 7); }\n"), S_OK);
    EXPECT_TRUE(callString(u"answer") == u"42");
    EXPECT_EQ(site->entered, site->left);

    probe->stored.Clear(); // the script objects it holds go before the engine
    engine->Close();
    site->items.clear();
    EXPECT_EQ(probe->refs(), probeRefs) << "Close gives back every reference to the item";
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptHostileTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

} // namespace
