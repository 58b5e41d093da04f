// The translation table through its real roads: made by the object loader from
// the program folder (and by ProgID after registration), translation files in
// a scratch folder, keys as IDispatchEx members, "%1".."%9".
#include <framework/loader/IObjectLoader.h>
#include <framework/testing/KvFrameworkTestEnv.h>
#include <framework/vocabra/IVocabra.h>

#include <TextConv.h>
#include <xml/XmlDocument.h>

#include <algorithm>
#include <map>

namespace {

// The module keeps its log path for life: every test of this program logs here.
const std::string& s_sharedData()
{
    // Constructed on the first call, so the folder exists before its path is handed out, and each
    // fixture sees the same path.
    static ScratchFolder s_folder; // removed when the test program ends
    return s_folder.path();
}

// Copies the table into a sorted map, so two tables compare equal whatever order their enumerators
// deliver the keys in.
std::map<std::u16string, std::u16string> contentsOf(IVocabra* table)
{
    std::map<std::u16string, std::u16string> contents;
    CComPtr<IEnumString> keys;
    if (FAILED(table->enumKeys(&keys)))
        return contents;
    LPOLESTR key = nullptr;
    ULONG fetched = 0;
    // Next gives S_OK only when it delivers the full count asked for, here one key; S_FALSE at the
    // end of the list stops the loop.
    while (keys->Next(1, &key, &fetched) == S_OK) {
        CComBSTR value;
        table->getString(CComBSTR(key), &value);
        contents[key] = std::u16string(value.view());
        // Each string that Next delivers belongs to the caller. It is freed last, after both the
        // lookup and the map have used it.
        CoTaskMemFree(key);
    }
    return contents;
}

// An absent key also answers S_OK, with its own name as the text, so only the returned text tells
// a hit from a miss.
std::u16string text(IVocabra* table, const char16_t* key)
{
    CComBSTR value;
    EXPECT_EQ(table->getString(CComBSTR(key), &value), S_OK);
    return std::u16string(value.view());
}

} // namespace

// Gives each test its own loader and an empty table made by it. The data folder and the log file
// in it are shared by the tests, so SetUp has to empty the log.
class Vocabra : public KvFrameworkTest {
protected:
    std::string dataFolder() override { return s_sharedData(); }

    void SetUp() override
    {
        KvFrameworkTest::SetUp();
        // The registration has to come first: the next line finds the loader by its ProgID.
        ASSERT_EQ(runRegsvr(KV_REGSVR, {"-s", binFolder() + "/KVObjectLoader.so"}), 0);
        ASSERT_EQ(m_loader.CoCreateInstance(u"Korvane.ObjectLoader"), S_OK);
        m_table = newTable();
        // Stops the test here when no table could be made, since the tests use m_table without
        // checking it.
        ASSERT_TRUE(m_table);
        std::filesystem::create_directories(logFolder());
        // Emptying the file gives each test a log of its own although the path stays the same;
        // otherwise a search could hit a line left by an earlier test.
        ScratchFolder::writeFile(logFolder() + "/Omnivell.log", "");
    }
    void TearDown() override
    {
        // The table goes before the loader that made it, and both before the base class takes its
        // environment down.
        m_table = nullptr;
        m_loader = nullptr;
        KvFrameworkTest::TearDown();
    }

    // The loader hands out a plain IDispatch, which is then asked for IVocabra. The result is null
    // when either step fails, so callers have to check it or let the test crash on it.
    CComPtr<IVocabra> newTable()
    {
        CComPtr<IDispatch> object;
        EXPECT_EQ(m_loader->CreateObject(CComBSTR(u"Vocabra"), CComBSTR(u"Omnivell.Vocabra"), &object), S_OK);
        return CComQIPtr<IVocabra>(object.p);
    }
    // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs on.
    void put(const char16_t* key, const char16_t* value)
    {
        ASSERT_EQ(m_table->putString(CComBSTR(key), CComBSTR(value)), S_OK);
    }
    std::string logFolder() { return s_sharedData() + "/Omnivell/Logs"; }
    std::string logText() { return ScratchFolder::readFile(logFolder() + "/Omnivell.log"); }

    CComPtr<IObjectLoader> m_loader;
    CComPtr<IVocabra> m_table;
};

TEST_F(Vocabra, LoadsKeysAnywhereBelowAnyRootAndLogsDuplicates)
{
    const std::string first = m_scratch / "First.vocabra";
    const std::string second = m_scratch / "Second.vocabra";
    // The root is not <vocabra>, one key lies two levels deep, one has no name and one name comes
    // twice. None of this may make the load fail.
    ScratchFolder::writeFile(first, "<?xml version='1.0' encoding='UTF-8'?>\n"
                                    "<table language='Deutsch'>\n"
                                    "  <key name='ID_MENU_FILE'>Datei</key>\n"
                                    "  <group><deeper><key name='ID_DEEP'>tief <b>innen</b></key></deeper></group>\n"
                                    "  <key>no name</key>\n"
                                    "  <key name='ID_TWICE'>erst</key>\n"
                                    "  <key name='ID_TWICE'>dann</key>\n"
                                    "  <key name='ID_UMLAUT'>Größe</key>\n"
                                    "</table>\n");
    ScratchFolder::writeFile(second, "<vocabra><key name='ID_MENU_FILE'>File</key><key name='ID_NEW'>New</key></vocabra>");
    ASSERT_EQ(m_table->load(CComBSTR(first)), S_OK);
    EXPECT_EQ(text(m_table, u"ID_MENU_FILE"), u"Datei");
    // The text of nested elements is joined in document order: "tief " and "innen" give "tief
    // innen".
    EXPECT_EQ(text(m_table, u"ID_DEEP"), u"tief innen");
    // Of two keys with one name in the same file the later value wins; the load still succeeds and
    // the log names the key.
    EXPECT_EQ(text(m_table, u"ID_TWICE"), u"dann");
    EXPECT_EQ(text(m_table, u"ID_UMLAUT"), u"Größe");
    CComBSTR language;
    ASSERT_EQ(m_table->get_language(&language), S_OK);
    EXPECT_EQ(language.view(), u"Deutsch");

    // a second file merges, later values winning; its missing language leaves ours
    ASSERT_EQ(m_table->load(CComBSTR(second)), S_OK);
    EXPECT_EQ(text(m_table, u"ID_MENU_FILE"), u"File");
    EXPECT_EQ(text(m_table, u"ID_NEW"), u"New");
    // A getter overwrites the pointer it is given without freeing it, so the old string is
    // released first.
    language.Empty();
    m_table->get_language(&language);
    EXPECT_EQ(language.view(), u"Deutsch");
    // Four names come from the first file (ID_MENU_FILE, ID_DEEP, ID_TWICE, ID_UMLAUT) and ID_NEW
    // from the second. The nameless key adds nothing, and replacing ID_MENU_FILE adds no entry.
    EXPECT_EQ(contentsOf(m_table).size(), 5u);

    const std::string log = logText();
    // The search text starts with the "] " that ends a log line's prefix, so it matches from the
    // start of the message without depending on the time in front.
    EXPECT_NE(log.find("] Vocabra: invalid <key> in " + first + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] Vocabra: duplicated key: ID_TWICE (in " + first + ")\n"), std::string::npos) << log;
    // A key already in the table from an earlier load counts as duplicated too, and the line names
    // the file that brought it again.
    EXPECT_NE(log.find("] Vocabra: duplicated key: ID_MENU_FILE (in " + second + ")\n"), std::string::npos) << log;
}

TEST_F(Vocabra, LoadFailuresAreReportedAndNeverSucceed)
{
    EXPECT_EQ(m_table->load(nullptr), E_POINTER);
    const std::string missing = m_scratch / "Missing.vocabra";
    // ERROR_FILE_NOT_FOUND is 2, so the HRESULT is 0x80070002, the same number the log line below
    // has to show.
    EXPECT_EQ(m_table->load(CComBSTR(missing)), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_NE(logText().find("] Failed to load XML document: " + missing + "; 0x80070002 ("), std::string::npos)
        << logText();

    const std::string broken = m_scratch / "Broken.vocabra";
    // The second key is never closed, so the end tag of the root does not match and the parser has
    // to give up.
    ScratchFolder::writeFile(broken, "<vocabra><key name='ID_A'>A</key>\n<key name='ID_B'>B</vocabra>");
    EXPECT_EQ(m_table->load(CComBSTR(broken)), E_FAIL);
    EXPECT_NE(logText().find("] XML parse error: "), std::string::npos);
    // The parse report spans several lines with the URL on one of its own, so it is searched for
    // apart from the heading.
    EXPECT_NE(logText().find("URL: " + broken + "\n"), std::string::npos);
}

// The document type declares one entity for a local file and one for a loopback address; neither
// content may turn up in a value.
TEST_F(Vocabra, TranslationFilesReachNoEntityOrNetwork)
{
    const std::string secret = m_scratch / "secret.txt";
    ScratchFolder::writeFile(secret, "TOPSECRET");
    const std::string file = m_scratch / "Entities.vocabra";
    ScratchFolder::writeFile(file, "<?xml version='1.0'?>\n"
                                   "<!DOCTYPE vocabra [<!ENTITY leak SYSTEM 'file://" + secret + "'>"
                                   "<!ENTITY remote SYSTEM 'http://127.0.0.1:9/x'>]>\n"
                                   "<vocabra><key name='ID_LEAK'>[&leak;]</key><key name='ID_NET'>[&remote;]</key></vocabra>");
    // The result is left unchecked because the test accepts both a refused load and one that drops
    // the entities.
    m_table->load(CComBSTR(file));
    for (const char16_t* key : {u"ID_LEAK", u"ID_NET"}) {
        const std::u16string value = text(m_table, key);
        EXPECT_EQ(value.find(u"TOPSECRET"), std::u16string::npos);
        // Two outcomes pass. The key itself comes back when the table has no such entry, as after
        // a refused load; "[]" means that the entity was replaced by nothing.
        EXPECT_TRUE(value == key || value == u"[]") << utf16ToUtf8(value);
    }
}

TEST_F(Vocabra, SavedFilesLoadToTheSameTable)
{
    // The characters & and < have to be escaped when saving, or the file could not be parsed
    // again.
    put(u"ID_A", u"Alpha & <Omega>");
    put(u"ID_B", u"  spaced\ttext ");
    put(u"ID_C", u"Größe %1");
    put(u"", u"empty key");
    // Replaces the first value of ID_A, so the file must hold the new text and only one entry for
    // the key.
    put(u"ID_A", u"Alpha again");
    ASSERT_EQ(m_table->put_language(CComBSTR(u"English")), S_OK);
    const std::string file = m_scratch / "Saved.vocabra";
    ASSERT_EQ(m_table->save(CComBSTR(file)), S_OK);
    // The saved file can be read and written by its owner only.
    EXPECT_EQ(ScratchFolder::modeOf(file), mode_t(0600));

    // Read once through the DOM alone, because load() accepts any root name and so could not prove
    // that the root is "vocabra".
    XmlDocument document;
    ASSERT_TRUE(document.load(CString(file)));
    EXPECT_EQ(document.documentElement().nodeName(), CString("vocabra"));
    EXPECT_EQ(document.documentElement().getAttribute("language"), CString("English"));

    CComPtr<IVocabra> reloaded = newTable();
    ASSERT_EQ(reloaded->load(CComBSTR(file)), S_OK);
    CComBSTR language;
    reloaded->get_language(&language);
    EXPECT_EQ(language.view(), u"English");
    std::map<std::u16string, std::u16string> saved = contentsOf(m_table);
    // the DOM trims a text's outer blanks when reading, as the file format's reader always did
    saved[u"ID_B"] = u"spaced\ttext";
    EXPECT_EQ(contentsOf(reloaded), saved);
    EXPECT_EQ(reloaded->save(nullptr), E_POINTER);
    // The parent folder does not exist and save() must not report success; which error it returns
    // is left open.
    EXPECT_NE(m_table->save(CComBSTR(m_scratch / "no/such/folder/x.vocabra")), S_OK);
}

// A placeholder is a percent sign with one digit from 1 to 9. Each case goes through
// getStringWithParams directly, then the same rules are checked through Invoke, where a script's
// variants have to be turned into that list first.
TEST_F(Vocabra, TextParameters)
{
    // The count is kept apart from the list, so that a case can announce fewer parameters than it
    // holds.
    struct Case {
        const char16_t* value;
        LONG count;
        std::vector<const char16_t*> params; // null: a null string
        const char16_t* want;
    };
    // A number above the count becomes nothing, while a null string within the count becomes
    // "(null)". Only one digit is read, so "%10" with "x" is "%1" followed by "0" and gives "x0".
    // "%%" gives one percent sign, a single one at the end vanishes, and "%0" and "%x" stay as
    // they are.
    const Case cases[] = {
        {u"Found %1 files in %2", 2, {u"12", u"C:\\"}, u"Found 12 files in C:\\"},
        {u"Found %1 files in %2", 1, {u"12", u"C:\\"}, u"Found 12 files in "},
        {u"100%%", 0, {}, u"100%"},
        {u"50%", 0, {}, u"50"},
        {u"%0 and %x", 0, {}, u"%0 and %x"},
        {u"%1 and %2", 2, {u"a", nullptr}, u"a and (null)"},
        {u"%10", 1, {u"x"}, u"x0"},
        {u"%9%1", 9, {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9"}, u"91"},
        {u"no params", 3, {u"a", u"b", u"c"}, u"no params"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.value));
        put(u"ID_T", c.value);
        // The holders own the strings and params only borrows their pointers. The pointers are
        // collected once the holders are complete, as a growing vector may relocate its elements.
        std::vector<CComBSTR> holders;
        for (const char16_t* p : c.params)
            holders.emplace_back(p);
        std::vector<BSTR> params;
        for (CComBSTR& h : holders)
            params.push_back(h.m_str);
        CComBSTR result;
        // In the cases without parameters data() may be null, which has to be fine with a count of
        // 0.
        ASSERT_EQ(m_table->getStringWithParams(CComBSTR(u"ID_T"), c.count, params.data(), &result), S_OK);
        EXPECT_EQ(result.view(), c.want);
    }
    // an absent key comes back unchanged and unsubstituted
    CComBSTR param(u"X");
    CComBSTR result;
    // The key itself contains "%1" to prove that the fallback is not substituted; otherwise the
    // result would be "ID_X_ABSENT".
    ASSERT_EQ(m_table->getStringWithParams(CComBSTR(u"ID_%1_ABSENT"), 1, &param.m_str, &result), S_OK);
    EXPECT_EQ(result.view(), u"ID_%1_ABSENT");
    EXPECT_EQ(m_table->getStringWithParams(CComBSTR(u"ID_T"), 0, nullptr, nullptr), E_POINTER);
    EXPECT_EQ(text(m_table, u"ID_ABSENT"), u"ID_ABSENT");
    EXPECT_EQ(m_table->getString(CComBSTR(u"ID_T"), nullptr), E_POINTER);

    // as a script calls it: the parameters in an array
    put(u"ID_T", u"%2-%1");
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, 2);
    ASSERT_TRUE(array);
    CComVariant first(u"one"), second(7);
    LONG index = 0;
    // SafeArrayPutElement stores a copy, so the two local variants still free their own contents.
    SafeArrayPutElement(array, &index, &first);
    index = 1;
    SafeArrayPutElement(array, &index, &second);
    // DISPPARAMS holds the arguments last to first: the key is in args[2], the count in args[1]
    // and the array in args[0].
    CComVariant args[3];
    args[0].vt = VARTYPE(VT_ARRAY | VT_VARIANT);
    args[0].parray = array; // cleared with the variant
    args[1] = CComVariant(2);
    args[2] = CComVariant(u"ID_T");
    DISPPARAMS dispParams{args, nullptr, 3, 0};
    CComVariant out;
    // 8 is the DISPID of getStringWithParams. Element 0 of the array serves "%1" and element 1
    // serves "%2", so "%2-%1" gives "7-one", with the number turned into text.
    ASSERT_EQ(m_table->Invoke(8, IID_NULL, 0, DISPATCH_METHOD, &dispParams, &out, nullptr, nullptr), S_OK);
    ASSERT_EQ(out.vt, VT_BSTR);
    EXPECT_EQ(KvBstrView(out.bstrVal), u"7-one");

    // a script's count beyond what the array holds fills the missing ones with
    // nothing; only "%1".."%9" can be read, so a huge count costs nothing
    put(u"ID_T", u"%1|%2|%9");
    for (const LONG count : {LONG(3), LONG(0x7FFFFFFF)}) {
        SCOPED_TRACE(count);
        CComVariant scriptArgs[3];
        // A plain value in place of an array counts as a list of one parameter.
        scriptArgs[0] = CComVariant(u"only");
        scriptArgs[1] = CComVariant(count);
        scriptArgs[2] = CComVariant(u"ID_T");
        DISPPARAMS scriptParams{scriptArgs, nullptr, 3, 0};
        CComVariant filled;
        ASSERT_EQ(m_table->Invoke(8, IID_NULL, 0, DISPATCH_METHOD, &scriptParams, &filled, nullptr, nullptr), S_OK);
        ASSERT_EQ(filled.vt, VT_BSTR);
        // "%2" lies within both counts but has no value, so it reads "(null)". "%9" is beyond a
        // count of 3 and becomes nothing, yet lies within the huge count and then reads "(null)"
        // too.
        EXPECT_EQ(KvBstrView(filled.bstrVal), count == 3 ? u"only|(null)|" : u"only|(null)|(null)");
    }
}

TEST_F(Vocabra, KeysAreDynamicMembers)
{
    CComQIPtr<IDispatchEx> ex(m_table.p);
    ASSERT_TRUE(ex);
    put(u"ID_HELLO", u"Hello %1, %2!");
    put(u"ID_OTHER", u"Other");
    put(u"load", u"shadowing text");
    put(u"ID_HELLO", u"Hi %1, %2!"); // a new value keeps the position

    // The id starts at -99 because 0 is a real answer here, for unknown names; a call that wrote
    // nothing would show.
    auto dispIdOf = [&](const char16_t* name) {
        DISPID id = -99;
        EXPECT_EQ(ex->GetDispID(CComBSTR(name), fdexNameCaseSensitive, &id), S_OK);
        return id;
    };
    // Keys are numbered from 21 in the order in which they were first put, which leaves the lower
    // numbers to the interface's own members.
    EXPECT_EQ(dispIdOf(u"ID_HELLO"), 21);
    EXPECT_EQ(dispIdOf(u"ID_OTHER"), 22);
    EXPECT_EQ(dispIdOf(u"load"), 23);        // a key shadows the method for scripts
    EXPECT_EQ(dispIdOf(u"getString"), 5);    // the interface's own members
    // The interface's own names are found in any case, even though the case-sensitive flag is
    // passed.
    EXPECT_EQ(dispIdOf(u"GETSTRING"), 5);
    EXPECT_EQ(dispIdOf(u"id_hello"), 5 - 5); // keys are case-sensitive: unknown names are DISPID 0
    EXPECT_EQ(dispIdOf(u"nothing"), 0);

    // Takes the arguments in reading order and reverses its own copy, as DISPPARAMS wants the last
    // one first. The result is overwritten, so callers clear it between calls.
    auto invoke = [&](DISPID id, WORD flags, std::vector<CComVariant> args, CComVariant& result) {
        std::reverse(args.begin(), args.end());
        DISPPARAMS params{args.data(), nullptr, UINT(args.size()), 0};
        return ex->InvokeEx(id, 0, flags, &params, &result, nullptr, nullptr);
    };
    CComVariant result;
    ASSERT_EQ(invoke(21, DISPATCH_METHOD, {CComVariant(u"Ann"), CComVariant(3)}, result), S_OK);
    EXPECT_EQ(KvBstrView(result.bstrVal), u"Hi Ann, 3!");
    result.Clear();
    // A property read returns the stored text with its placeholders; only a call substitutes them.
    ASSERT_EQ(invoke(21, DISPATCH_PROPERTYGET, {}, result), S_OK);
    EXPECT_EQ(KvBstrView(result.bstrVal), u"Hi %1, %2!");
    result.Clear();
    // With both flags set the call wins: there are no parameters, so both placeholders become
    // nothing.
    ASSERT_EQ(invoke(21, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, result), S_OK);
    EXPECT_EQ(KvBstrView(result.bstrVal), u"Hi , !");
    result.Clear();
    CComVariant null;
    null.vt = VT_NULL;
    ASSERT_EQ(invoke(21, DISPATCH_METHOD, {null, CComVariant(u"x")}, result), S_OK);
    EXPECT_EQ(KvBstrView(result.bstrVal), u"Hi (null), x!");
    result.Clear();
    // Scripts cannot assign to a key; values change through putString or load.
    EXPECT_EQ(invoke(21, DISPATCH_PROPERTYPUT, {CComVariant(u"x")}, result), DISP_E_MEMBERNOTFOUND);
    // DISPID 0 answers a read with a BSTR, so a script that reads an unknown name gets a text and
    // not an error.
    ASSERT_EQ(invoke(0, DISPATCH_PROPERTYGET, {}, result), S_OK);
    EXPECT_EQ(result.vt, VT_BSTR);
    EXPECT_EQ(KvBstrView(result.bstrVal), u"");
    result.Clear();
    ASSERT_EQ(invoke(5, DISPATCH_METHOD, {CComVariant(u"ID_OTHER")}, result), S_OK); // getString through InvokeEx
    EXPECT_EQ(KvBstrView(result.bstrVal), u"Other");
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // A caller that does not want the result may pass null for it.
    EXPECT_EQ(ex->InvokeEx(22, 0, DISPATCH_PROPERTYGET, &none, nullptr, nullptr, nullptr), S_OK);

    DWORD properties = 0;
    ASSERT_EQ(ex->GetMemberProperties(21, 0xFFFFFFFF, &properties), S_OK);
    EXPECT_EQ(properties, 0x2841u);
    // The answer is cut down to the flags asked for. A key reports fdexPropCanGet but not
    // fdexPropCanCall, although InvokeEx accepts it as a method as well.
    ASSERT_EQ(ex->GetMemberProperties(22, fdexPropCanGet | fdexPropCanCall, &properties), S_OK);
    EXPECT_EQ(properties, DWORD(fdexPropCanGet));
    ASSERT_EQ(ex->GetMemberProperties(8, fdexPropCanGet | fdexPropCanCall, &properties), S_OK);
    EXPECT_EQ(properties, DWORD(fdexPropCanCall)); // getStringWithParams is a method
    EXPECT_EQ(ex->GetMemberProperties(99, fdexPropCanGet, &properties), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(ex->GetMemberProperties(21, fdexPropCanGet, nullptr), E_POINTER);

    CComBSTR name;
    ASSERT_EQ(ex->GetMemberName(23, &name), S_OK);
    EXPECT_EQ(name.view(), u"load");
    name.Empty();
    // The keys occupy 21 to 23, so 24 is the first number without a name.
    EXPECT_EQ(ex->GetMemberName(24, &name), DISP_E_UNKNOWNNAME);
    std::vector<DISPID> walk;
    DISPID id = DISPID_STARTENUM;
    // Each number found is passed back in to get the next. The walk lists the keys only, not the
    // interface's own members.
    while (ex->GetNextDispID(fdexEnumAll, id, &id) == S_OK)
        walk.push_back(id);
    EXPECT_EQ(walk, (std::vector<DISPID>{21, 22, 23}));
    EXPECT_EQ(ex->DeleteMemberByDispID(21), E_NOTIMPL);

    // after clear the positions start again
    ASSERT_EQ(m_table->clear(), S_OK);
    EXPECT_EQ(ex->GetNextDispID(fdexEnumAll, DISPID_STARTENUM, &id), S_FALSE);
    EXPECT_EQ(ex->GetMemberName(21, &name), DISP_E_UNKNOWNNAME);
    put(u"ID_NEW", u"new");
    // Numbers do not outlive clear(): 21 meant ID_HELLO before and means ID_NEW now, so a DISPID
    // kept from earlier would reach another key.
    EXPECT_EQ(dispIdOf(u"ID_NEW"), 21);
}

TEST_F(Vocabra, LanguageCloneAndClear)
{
    CComBSTR language(u"English");
    ASSERT_EQ(m_table->put_language(language), S_OK);
    ASSERT_EQ(m_table->put_publicKeyFile(CComBSTR(u"key.pub")), S_OK);
    put(u"ID_A", u"A");
    CComPtr<IVocabra> copy;
    // The copy has its own entries: changes made to the original from here on must not show in it.
    ASSERT_EQ(m_table->Clone(&copy), S_OK);
    EXPECT_EQ(m_table->Clone(nullptr), E_POINTER);
    put(u"ID_A", u"changed");
    put(u"ID_B", u"B");
    EXPECT_EQ(text(copy, u"ID_A"), u"A");
    // The copy has no ID_B, so the name itself comes back.
    EXPECT_EQ(text(copy, u"ID_B"), u"ID_B");
    CComBSTR copied;
    ASSERT_EQ(copy->get_language(&copied), S_OK);
    EXPECT_EQ(copied.view(), u"English");

    ASSERT_EQ(m_table->clear(), S_OK);
    EXPECT_TRUE(contentsOf(m_table).empty());
    CComBSTR none;
    ASSERT_EQ(m_table->get_language(&none), S_OK);
    // clear() drops the language with the keys; the getter then succeeds and leaves a null string.
    EXPECT_FALSE(none);
    EXPECT_EQ(m_table->get_language(nullptr), E_POINTER);
    ASSERT_EQ(m_table->put_language(nullptr), S_OK);
    EXPECT_EQ(contentsOf(copy).size(), 1u);
}

TEST_F(Vocabra, KeysEnumerator)
{
    put(u"ID_1", u"1");
    put(u"ID_2", u"2");
    put(u"ID_3", u"3");
    CComPtr<IEnumString> keys;
    ASSERT_EQ(m_table->enumKeys(&keys), S_OK);
    // One slot more than there are keys, so Next falls short: it returns S_FALSE but still
    // delivers three strings, which have to be freed.
    LPOLESTR items[4] = {};
    ULONG fetched = 0;
    ASSERT_EQ(keys->Next(4, items, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 3u);
    std::vector<std::u16string> seen;
    for (ULONG i = 0; i < fetched; ++i) {
        seen.emplace_back(items[i]);
        CoTaskMemFree(items[i]);
    }
    // Sorted first, because the test does not fix the order of the keys.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"ID_1", u"ID_2", u"ID_3"}));
    ASSERT_EQ(keys->Reset(), S_OK);
    EXPECT_EQ(keys->Skip(2), S_OK);
    CComPtr<IEnumString> clone;
    // The clone starts at the position of its source, with one key left. Reading that key from the
    // clone does not move the source.
    ASSERT_EQ(keys->Clone(&clone), S_OK);
    ASSERT_EQ(clone->Next(1, items, &fetched), S_OK);
    EXPECT_EQ(fetched, 1u);
    CoTaskMemFree(items[0]);
    // The source still has one key left, so skipping five runs off the end and the next read finds
    // nothing.
    EXPECT_EQ(keys->Skip(5), S_FALSE);
    // The fetched count may be null when a single item is asked for.
    EXPECT_EQ(keys->Next(1, items, nullptr), S_FALSE);
}

TEST_F(Vocabra, RegisteredClassesByProgId)
{
    const std::string module = binFolder() + "/Vocabra.so";
    ASSERT_EQ(runRegsvr(KV_REGSVR, {"-s", module}), 0);
    CComPtr<IVocabra> byProgId;
    ASSERT_EQ(byProgId.CoCreateInstance(u"Omnivell.Vocabra"), S_OK);
    CComPtr<IEnumString> enumerator;
    // An enumerator created by its ProgID belongs to no table, so it has nothing to deliver and
    // ends at once.
    ASSERT_EQ(enumerator.CoCreateInstance(u"Omnivell.VocabraKeysEnumerator"), S_OK);
    LPOLESTR item = nullptr;
    EXPECT_EQ(enumerator->Next(1, &item, nullptr), S_FALSE);
    EXPECT_TRUE(classesKeyExists("Omnivell.Vocabra.1\\CLSID"));
    // Unregistering has to remove the ProgID and the CLSID key, even while objects of the module
    // are still held here.
    ASSERT_EQ(runRegsvr(KV_REGSVR, {"-s", "-u", module}), 0);
    EXPECT_FALSE(classesKeyExists("Omnivell.Vocabra"));
    EXPECT_FALSE(classesKeyExists("CLSID\\" + KvGuidToString(CLSID_Vocabra)));
}
