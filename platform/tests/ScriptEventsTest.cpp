// Events of a named item delivered to `function Item::Event(a, b)` handlers:
// arguments in script order, `this` bound to the item, results back to the
// firing code, and no delivery once disconnected or closed.
#include "ScriptTestSupport.h"

KV_REGISTER_DISPATCH_TABLE(_TestEvents)

namespace {

class ScriptEventsTest : public ScriptFixture {};

TEST_F(ScriptEventsTest, HandlersGetArgumentsInOrderWithThisAndReturnResults)
{
    CHeld<CTestEventSource> source;
    // the name the dialog binder gives an ActiveX control's event item
    const std::u16string item = u"Player_ayca2ttsie0nvkeo0vxlha6doilmdierr";
    addItem(item, static_cast<ITestProbe*>(source), SCRIPTITEM_ISVISIBLE | SCRIPTITEM_ISSOURCE);
    const std::u16string code = u"@cc_on\n@set @standalone=true;\n"
                                u"var log = [];\n"
                                u"function " + item + u"::OnSomething(count,text)\n{\n\treturn onSomething(count,text);\n}\n"
                                u"function onSomething(a, b) { log.push(a + ':' + b + ':' + this.Name); return a > 2; }\n"
                                u"function Player_ayca2ttsie0nvkeo0vxlha6doilmdierr::OnOther(n) { log.push('other ' + n + ' ' + this.Name + ' ' + (this === Player_ayca2ttsie0nvkeo0vxlha6doilmdierr)); }\n"
                                u"function getLog() { return log.join(';'); }\n";
    ASSERT_EQ(run(code), S_OK);
    ASSERT_TRUE(site->errors.empty());
    EXPECT_EQ(source->sinkCount(), 2u);

    std::vector<CComVariant> results = source->fire(1, {CComVariant(3), CComVariant(u"three")});
    ASSERT_EQ(results.size(), 2u); // one per handler connection; the OnOther one ignores this event
    EXPECT_EQ(results[0].vt, VT_BOOL);
    EXPECT_EQ(results[0].boolVal, VARIANT_TRUE);
    results = source->fire(1, {CComVariant(1), CComVariant(u"one")});
    EXPECT_EQ(results[0].boolVal, VARIANT_FALSE);
    source->put_Name(CComBSTR(u"renamed"));
    source->fire(2, {CComVariant(7)});
    // `this` in the forwarding handler is the item; onSomething is called plainly, so its `this` is global
    EXPECT_EQ(callString(u"getLog"), u"3:three:undefined;1:one:undefined;other 7 renamed true");

    // the renamed handler is an ordinary top-level function: reachable by name from script and from C++
    ASSERT_EQ(parseText(u"function direct() { return typeof Player_ayca2ttsie0nvkeo0vxlha6doilmdierr$$OnOther; }"), S_OK);
    EXPECT_TRUE(callString(u"direct") == u"function");

    ASSERT_EQ(engine->SetScriptState(SCRIPTSTATE_DISCONNECTED), S_OK);
    EXPECT_EQ(source->sinkCount(), 0u);
    EXPECT_TRUE(source->fire(2, {CComVariant(8)}).empty());
    ASSERT_EQ(engine->SetScriptState(SCRIPTSTATE_CONNECTED), S_OK);
    EXPECT_EQ(source->sinkCount(), 2u);
    engine->Close();
    EXPECT_EQ(source->sinkCount(), 0u); // Close disconnects: no sink keeps the source alive
}

TEST_F(ScriptEventsTest, AHandlerThatThrowsIsReportedAndAnswersAnException)
{
    CHeld<CTestEventSource> source;
    addItem(u"Src", static_cast<ITestProbe*>(source), SCRIPTITEM_ISVISIBLE | SCRIPTITEM_ISSOURCE);
    ASSERT_EQ(run(u"var a = 0;\nfunction Src::OnOther(n) {\n  throw new Error('handler failed ' + n);\n}\n"
                  u"function Src::NoSuchEvent() {}\n"
                  u"function Missing::OnOther() {}\n"),
              S_OK);
    EXPECT_EQ(source->sinkCount(), 1u); // unknown events and unknown items connect nothing
    source->fire(2, {CComVariant(4)});
    ASSERT_EQ(site->errors.size(), 1u);
    EXPECT_TRUE(site->errors[0].description == u"handler failed 4");
    EXPECT_EQ(site->errors[0].line, 2u);
    EXPECT_EQ(site->errors[0].column, 2);
}

TEST_F(ScriptEventsTest, AnItemWithoutTheSourceFlagGetsNoConnections)
{
    CHeld<CTestEventSource> source;
    addItem(u"Quiet", static_cast<ITestProbe*>(source), SCRIPTITEM_ISVISIBLE);
    ASSERT_EQ(run(u"function Quiet::OnOther(n) {}\n"), S_OK);
    EXPECT_EQ(source->sinkCount(), 0u);
}

} // namespace
