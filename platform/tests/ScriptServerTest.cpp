// The engine as hosts reach it: "JScript" registered with kvregsvr into a
// temporary registry and created through CoCreateInstance, running a script
// that creates a registered COM server with new ActiveXObject, reads its
// settings, changes some and saves them to "cfg.xml".
#include "ScriptTestSupport.h"

#include <TextConv.h>
#include <xml/XmlDocument.h>

#include <cstdlib>

namespace {

// Plays a host that knows the engine just by its ProgID. A child process registers two shared
// libraries, then the engine is created from the registry, given a recording site, initialised,
// fed one script and connected. The script drives the settings server and leaves its findings in
// globals, which `report` joins into one string that the host fetches through the script dispatch.
// The saved file is then read back separately, so the check does not rest on the server's own
// word. The order is fixed: register, create, set the site, InitNew, parse, connect, call, Close.
class ScriptServerTest : public ScriptFixture {
protected:
    // Answers the raw status of std::system, where 0 means that the command ran and succeeded. The
    // single quotes keep a path with spaces one argument.
    static int s_register(const std::string& library)
    {
        const std::string command = std::string(KV_REGSVR) + " -s '" + library + "'";
        return std::system(command.c_str());
    }
};

TEST_F(ScriptServerTest, HostsCreateTheEngineByProgIdAndScriptsCreateServers)
{
    ASSERT_EQ(s_register(std::string(KV_TEST_BIN_DIR) + "/JScript.so"), 0);
    ASSERT_EQ(s_register(std::string(KV_TEST_BIN_DIR) + "/../tests/KvScriptTestServer.so"), 0);

    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"JScript", &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_JScript);
    CComPtr<IActiveScript> registered;
    ASSERT_EQ(registered.CoCreateInstance(u"JScript"), S_OK);
    CComPtr<CTestSite> hostSite(new CTestSite());
    ASSERT_EQ(registered->SetScriptSite(hostSite), S_OK);
    CComQIPtr<IActiveScriptParse> hostParse(registered.p);
    ASSERT_TRUE(hostParse);
    ASSERT_EQ(hostParse->InitNew(), S_OK);

    const std::string cfg = m_scratch / "cfg.xml";
    ScratchFolder::writeFile(cfg, "<settings><setting name=\"Language\" value=\"English\"/>"
                                  "<setting name=\"ShowHidden\" value=\"0\"/></settings>");
    // `before` is taken with two settings loaded, giving "English/2". ShowHidden goes from '0'
    // through Number to 1 and back to the string '1', and 'Added' is a new name, so Count ends at
    // 3.
    const std::u16string code = u"var settings = new ActiveXObject('KvScriptTest.Settings');\n"
                                u"var path = '" + utf8ToUtf16(cfg) + u"';\n"
                                u"if (!settings.Load(path)) throw new Error('not loaded');\n"
                                u"var before = settings.GetValue('Language') + '/' + settings.Count;\n"
                                u"settings.SetValue('Language', 'Deutsch');\n"
                                u"settings.SetValue('ShowHidden', String(Number(settings.GetValue('ShowHidden')) + 1));\n"
                                u"settings.SetValue('Added', 'yes');\n"
                                u"var saved = settings.Save(path);\n"
                                u"var missing;\n"
                                u"try { new ActiveXObject('No.Such.Server'); } catch (e) { missing = e.number + ':' + e.description; }\n"
                                u"function report() { return before + '|' + saved + '|' + settings.Count + '|' + missing; }\n";
    ASSERT_EQ(hostParse->ParseScriptText(code.c_str(), nullptr, nullptr, nullptr, 0, 0, 0, nullptr, nullptr), S_OK);
    ASSERT_EQ(registered->SetScriptState(SCRIPTSTATE_CONNECTED), S_OK);
    // An exception in the script's top-level code is recorded by the site, so it is listed here
    // with its line before the call to `report` can fail for a less telling reason.
    for (const RecordedError& e : hostSite->errors)
        ADD_FAILURE() << utf16ToUtf8(e.description) << " at line " << e.line;

    CComPtr<IDispatch> global;
    ASSERT_EQ(registered->GetScriptDispatch(nullptr, &global), S_OK);
    LPOLESTR names[1] = {const_cast<LPOLESTR>(u"report")};
    DISPID id = 0;
    ASSERT_EQ(global->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    CComVariant report;
    ASSERT_EQ(global->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &none, &report, nullptr, nullptr), S_OK);
    EXPECT_EQ(std::u16string(KvBstrView(report.bstrVal)), u"English/2|true|3|-2146827859:Automation server can't create object");
    // This engine is separate from the one SetUp made, and TearDown closes just the fixture's, so
    // the test closes its own.
    registered->Close();

    XmlDocument saved;
    ASSERT_TRUE(saved.load(CString(cfg.c_str())));
    std::map<std::string, std::string> values;
    for (const XmlNode& n : saved.documentElement().childElements("setting"))
        values[n.getAttribute("name").GetString()] = n.getAttribute("value").GetString();
    // operator[] yields an empty string for a setting missing from the file, so a lost entry fails
    // the comparison and does not crash.
    EXPECT_EQ(values["Language"], "Deutsch");
    EXPECT_EQ(values["ShowHidden"], "1");
    EXPECT_EQ(values["Added"], "yes");
}

} // namespace
