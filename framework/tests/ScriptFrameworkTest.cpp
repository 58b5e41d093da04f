// Dialog scripts against the real framework services: the JScript engine made
// by ProgID from a temporary registry, the configuration wrapper changing
// "cfg.xml", and translation tables made through the object loader.
#include <framework/testing/KvFrameworkTestEnv.h>
#include <framework/testing/KvTestScriptHost.h>

#include <CConfiguration.h>
#include <CFilterManager.h>

// Runs scripts in a JScript engine against framework modules registered afresh for each test. The
// fixture registers the modules in the scratch registry and then starts the engine, which finds
// its class there by ProgID. A test first runs script text that creates its objects and defines
// functions, then calls those functions by name and compares what they return. Script globals
// outlive each run, so later text and calls work on the same objects. Errors that no script
// catches collect at the recording site, which the tests check as well. ScriptTranslations adds a
// translation table that is already loaded.
class ScriptOnFramework : public KvFrameworkTest {
protected:
    void SetUp() override
    {
        // The base goes first: it points the registry variable at the scratch folder and
        // initialises COM. The kvregsvr processes started below inherit that environment, so they
        // register into the test's own registry.
        KvFrameworkTest::SetUp();
        for (const char* module : {"JScript.so", "KVConfigWrapLib.so", "KVObjectLoader.so", "Vocabra.so"})
            ASSERT_EQ(runRegsvr(KV_REGSVR, {"-s", binFolder() + "/" + module}), 0) << module;
        ASSERT_TRUE(m_script.start()); // by ProgID, as the dialog host makes it
    }
    void TearDown() override
    {
        // The engine is closed while COM is still initialised, because the base's TearDown
        // uninitialises it. Left to the member's destructor, the close would come only after that;
        // the destructor's second close finds null pointers and does nothing.
        m_script.close();
        KvFrameworkTest::TearDown();
    }

    KvTestScriptHost m_script;
};

TEST_F(ScriptOnFramework, ConfigurationWrapperChangesReachCfgXml)
{
    const std::string file = m_scratch / "cfg.xml";
    {
        // the settings the options dialog finds
        CConfiguration before;
        // These values differ from what the script sets later, except for the limit, which the
        // script leaves alone to show that saving keeps it.
        before.enableCache(true);
        before.setCacheDaysToClear(30);
        before.setCacheLimit(2048);
        before.setCacheDirectory(CString("/data/old"));
        ASSERT_TRUE(before.saveConfigurationToFile(CString(file)));
    }
    // This run only creates cfg and defines the functions. Both functions share the one cfg
    // object, so changeAndSave starts from whatever readSettings loaded.
    ASSERT_EQ(m_script.run(u"var cfg = new ActiveXObject('KVConfigWrapLib.KVConfigWrapper');\n"
                  u"function readSettings(file) {\n"
                  u"    cfg.loadConfigurationFromFile(file);\n"
                  u"    return [cfg.isCacheEnabled(), cfg.getCacheDays(), cfg.getCacheLimit(),\n"
                  u"            cfg.getCacheDirectory(), cfg.getCustomFiltersCount()].join('|');\n"
                  u"}\n"
                  u"function changeAndSave(file) {\n"
                  u"    cfg.enableCache(!cfg.isCacheEnabled());\n"
                  u"    cfg.setCacheDays(cfg.getCacheDays() + 15);\n"
                  u"    cfg.setCacheOptions(2);\n"
                  u"    cfg.setCacheDirectory('/data/new');\n"
                  u"    cfg.addCustomFilter('Films');\n"
                  u"    var extensions = ['mkv', 'avi'];\n"
                  u"    for (var i = 0; i < extensions.length; ++i)\n"
                  u"        cfg.addExtensionToFilter('Films', extensions[i]);\n"
                  u"    cfg.setCurrentCustomFilterName('Films');\n"
                  u"    cfg.saveConfigurationToFile(file);\n"
                  u"    return cfg.getNumExtensionsInFilter('Films');\n"
                  u"}\n"),
              S_OK)
        << m_script.errors();
    // The directory was set as "/data/old" and reads back with a closing slash. The last field is
    // the custom filter count, still 0.
    EXPECT_EQ(m_script.text(u"readSettings", {CComVariant(file.c_str())}), "true|30|2048|/data/old/|0");
    // Must follow readSettings, since the new values are computed from the loaded ones: enabled
    // turns from true to false, and the days go from 30 to 30 + 15 = 45.
    const CComVariant count = m_script.call(u"changeAndSave", {CComVariant(file.c_str())});
    // The type is checked because lVal is meaningful only for VT_I4; the 2 stands for 'mkv' and
    // 'avi'.
    EXPECT_EQ(count.vt, VT_I4);
    EXPECT_EQ(count.lVal, 2);
    EXPECT_TRUE(m_script.site()->errors.empty()) << m_script.errors();

    // a fresh configuration reads the script's changes, and what it left alone
    CConfiguration after;
    ASSERT_TRUE(after.loadConfigurationFromFile(CString(file)));
    EXPECT_FALSE(after.isCacheEnabled());
    EXPECT_EQ(after.getCacheDaysToClear(), 45u);
    // The script passed the plain number 2 to setCacheOptions; it comes back as this enumerator.
    EXPECT_EQ(after.getClearCacheOpt(), CConfiguration::CC_CLEAR_OLDEST);
    EXPECT_EQ(after.getCacheDirectory(), CString("/data/new/"));
    EXPECT_EQ(after.getCacheLimit(), 2048u);
    const auto* films = after.getFiltersManager().getCustomFilters().getFilter(CString("Films"));
    // Stops the test here on null, as the next line dereferences the pointer.
    ASSERT_NE(films, nullptr);
    EXPECT_EQ(films->size(), 2u);
    EXPECT_EQ(after.getFiltersManager().getCurrentFilter().getName(), CString("Films"));
}

TEST_F(ScriptOnFramework, ConfigurationWrapperRefusalIsACatchableError)
{
    // the wrapper refuses a filter it does not have: the script gets an Error with the HRESULT
    ASSERT_EQ(m_script.run(u"var cfg = new ActiveXObject('KVConfigWrapLib.KVConfigWrapper');\n"
                  u"function choose(name) {\n"
                  u"    try { cfg.setCurrentCustomFilterName(name); return 'chosen ' + cfg.getCurrentCustomFilterName(); }\n"
                  u"    catch (e) { return (e instanceof Error) + '|' + e.number + '|' + (e.description.length > 0); }\n"
                  u"}\n"
                  u"function addAndChoose(name) { cfg.addCustomFilter(name); return choose(name); }\n"),
              S_OK)
        << m_script.errors();
    // A script sees the HRESULT in e.number as a signed 32-bit number, so E_INVALIDARG
    // (0x80070057) is expected as -2147024809.
    EXPECT_EQ(m_script.text(u"choose", {CComVariant(u"Nope")}), "true|" + std::to_string(std::int32_t(E_INVALIDARG)) + "|true");
    EXPECT_EQ(m_script.text(u"addAndChoose", {CComVariant(u"Mine")}), "chosen Mine");
    // Errors caught by the script must not reach the site. The count of exactly one below also
    // relies on the list being empty here.
    EXPECT_TRUE(m_script.site()->errors.empty()) << m_script.errors();

    // uncaught, the same failure reaches the site with its line
    ASSERT_NE(m_script.run(u"\ncfg.setCurrentCustomFilterName('Nope');\n"), S_OK);
    ASSERT_EQ(m_script.site()->errors.size(), 1u);
    // The script text opens with a line break, so the failing call stands on its second line,
    // number 1.
    EXPECT_EQ(m_script.site()->errors[0].line, 1u); // zero-based, as the site is told
    EXPECT_EQ(m_script.site()->errors[0].scode, SCODE(E_INVALIDARG));
}

// Adds a table file and a global `vocabra`, made through the object loader and loaded from that
// file, with small script functions around it for the tests to call.
class ScriptTranslations : public ScriptOnFramework {
protected:
    void SetUp() override
    {
        ScriptOnFramework::SetUp();
        m_file = m_scratch / "Dialog.vocabra";
        ScratchFolder::writeFile(m_file, "<?xml version='1.0' encoding='UTF-8'?>\n"
                                         "<table language='English'>\n"
                                         "  <key name='OPTDLG_TITLE'>Options</key>\n"
                                         "  <key name='OPTDLG_FREE'>%1 GB free of %2 GB</key>\n"
                                         "  <key name='OPTDLG_SIZE'>Größe</key>\n"
                                         "</table>\n");
        ASSERT_EQ(m_script.run(u"var loader = new ActiveXObject('Korvane.ObjectLoader');\n"
                      u"var vocabra = loader.CreateObject('Vocabra', 'Omnivell.Vocabra');\n"
                      u"function load(file) { vocabra.load(file); return vocabra.language; }\n"
                      u"function read(key) { return vocabra[key]; }\n"
                      u"function title() { return vocabra.OPTDLG_TITLE + ' / ' + vocabra.OPTDLG_SIZE; }\n"
                      u"function free(a, b) { return vocabra.getStringWithParams('OPTDLG_FREE', 2, [a, b]); }\n"
                      u"function method(key) { return vocabra.getString(key); }\n"
                      u"function relabel(language) { vocabra.language = language; return vocabra.language; }\n"
                      u"function kinds() {\n"
                      u"    return [typeof vocabra.OPTDLG_TITLE, typeof vocabra.getStringWithParams,\n"
                      u"            typeof vocabra.NO_SUCH_KEY, 'OPTDLG_TITLE' in vocabra, typeof ('' + vocabra)].join(',');\n"
                      u"}\n"),
                  S_OK)
            << m_script.errors();
        // Loads the table for every test of this fixture; "English" comes from the file's language
        // attribute.
        ASSERT_EQ(m_script.text(u"load", {CComVariant(m_file.c_str())}), "English");
    }
    std::string m_file;
};

TEST_F(ScriptTranslations, KeysReadAsPropertiesGiveTheirTexts)
{
    EXPECT_EQ(m_script.text(u"title"), "Options / Größe");
    // An unknown key has type string, not undefined, because it reads as empty text.
    EXPECT_EQ(m_script.text(u"kinds"), "string,function,string,true,string"); // the table converts to text too
    // a member that is neither a key nor a method reads as the empty string
    EXPECT_EQ(m_script.text(u"read", {CComVariant(u"NO_SUCH_KEY")}), "");
    EXPECT_EQ(m_script.text(u"method", {CComVariant(u"OPTDLG_TITLE")}), "Options");
    // getString answers an unknown key with the key itself, unlike the property read above, which
    // gives empty text.
    EXPECT_EQ(m_script.text(u"method", {CComVariant(u"NO_SUCH_KEY")}), "NO_SUCH_KEY");
    // the table's own property, written and read by name
    EXPECT_EQ(m_script.text(u"relabel", {CComVariant(u"Deutsch")}), "Deutsch");
    EXPECT_TRUE(m_script.site()->errors.empty()) << m_script.errors();
}

TEST_F(ScriptTranslations, ParametersThroughGetStringWithParams)
{
    // a fills %1 and b fills %2; the script passes them on as an array with the count 2.
    struct Case {
        CComVariant a, b;
        const char* expected;
    } cases[] = {
        {CComVariant(u"12"), CComVariant(u"500"), "12 GB free of 500 GB"},
        {CComVariant(3.5), CComVariant(1024), "3.5 GB free of 1024 GB"},
        {CComVariant(u"Größe"), CComVariant(), "Größe GB free of  GB"}, // undefined fills nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_script.text(u"free", {c.a, c.b}), c.expected) << c.expected;
    EXPECT_TRUE(m_script.site()->errors.empty()) << m_script.errors();
}

TEST_F(ScriptTranslations, KeysAreLookedUpAgainOnEveryRead)
{
    // a cleared table hands the first key's member number to the next new key:
    // a script's second read of a removed key must not give another key's text
    ASSERT_EQ(m_script.run(u"function reuse() {\n"
                  u"    var first = vocabra.OPTDLG_TITLE;\n"
                  u"    vocabra.clear();\n"
                  u"    vocabra.putString('OTHER', 'other text');\n"
                  u"    return [first, vocabra.OPTDLG_TITLE, vocabra.OTHER].join('|');\n"
                  u"}\n"
                  u"function shadow() { vocabra.putString('load', 'Laden'); return vocabra.load; }\n"),
              S_OK)
        << m_script.errors();
    // After clear, OPTDLG_TITLE reads as empty, which leaves nothing between the two bars, while
    // OTHER gives its own text.
    EXPECT_EQ(m_script.text(u"reuse"), "Options||other text");
    // a key named like a method hides the method from scripts
    EXPECT_EQ(m_script.text(u"shadow"), "Laden");
    EXPECT_TRUE(m_script.site()->errors.empty()) << m_script.errors();
}

TEST_F(ScriptTranslations, TableHandedInByTheHostWorksAlike)
{
    // the dialog runtime hands its table to scripts as an item (the engine's "vocabra" member)
    CComPtr<IDispatch> table;
    {
        CComPtr<IDispatch> loader;
        ASSERT_EQ(loader.CoCreateInstance(u"Korvane.ObjectLoader"), S_OK);
        LPOLESTR names[] = {const_cast<LPOLESTR>(u"CreateObject")};
        DISPID id = 0;
        ASSERT_EQ(loader->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
        // DISPPARAMS holds arguments last first, so this is CreateObject('Vocabra',
        // 'Omnivell.Vocabra'), as in the fixture's script.
        CComVariant args[] = {CComVariant(u"Omnivell.Vocabra"), CComVariant(u"Vocabra")}; // reversed
        DISPPARAMS params{args, nullptr, 2, 0};
        CComVariant result;
        ASSERT_EQ(loader->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
        ASSERT_EQ(result.vt, VT_DISPATCH);
        // table takes its own reference, so the object outlives result and loader, which are
        // released at the end of this block.
        table = result.pdispVal;
    }
    // The item must be added before the run below, whose top-level code already uses `strings`.
    m_script.addItem(u"strings", table);
    // This is a new table, separate from the fixture's, so it has to load the file itself.
    ASSERT_EQ(m_script.run(u"strings.load(" + std::u16string(u"'") + std::u16string(m_file.begin(), m_file.end()) +
                  u"');\n"
                  u"function viaItem() { return strings.OPTDLG_TITLE + '|' + strings.getStringWithParams('OPTDLG_FREE', 1, ['7']); }\n"),
              S_OK)
        << m_script.errors();
    // With a count of 1 only %1 is filled; %2 becomes empty, leaving two spaces before the last
    // GB.
    EXPECT_EQ(m_script.text(u"viaItem"), "Options|7 GB free of  GB");
    EXPECT_TRUE(m_script.site()->errors.empty()) << m_script.errors();
}
