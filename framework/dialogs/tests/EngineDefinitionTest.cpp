// Small dialog definitions run through the engine with a stand-in dialog
// host: controls from elements, named items, handlers with `this` the
// control, case rules, the engine object's members, timers, the message box,
// errors and the safe resolution of a definition's files.
#include "PaneronTestSupport.h"

#include <framework/dialogs/CDialogElement.h>
#include <framework/vocabra/IVocabra.h>

#include <filesystem>
#include <fstream>

namespace {

// The form and script go in unescaped: the form must be well-formed markup, while CDATA lets the
// script use `<` and `&` as they are, so long as it never holds the text that closes the section.
// `extra` lands before the form, as a child of the root. The form is always named main, which is
// why the scripts below can say `main`.
std::string dialog(const std::string& form, const std::string& script, const std::string& extra = "")
{
    return "<dialog>" + extra + "<Form Name=\"main\" Text=\"T\">" + form + "</Form><script><![CDATA[" + script +
           "]]></script></dialog>";
}

void writeFile(const std::string& path, const std::string& bytes)
{
    // An output stream creates the file but not its folders, so the folders have to exist first.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Binary mode keeps a byte order mark and line ends as given. The stream is a temporary, so it
    // is flushed and closed at the end of this statement and the engine can read the whole file
    // right after.
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

// Adds nothing to the base fixture; it gives these tests a suite name of their own. The engine,
// the host and the captured boxes come from the base.
class EngineDefinitionTest : public PaneronTest {};

TEST_F(EngineDefinitionTest, ControlsOfTheDefinitionAreScriptGlobalsAndCaseRulesHold)
{
    // "PanelControl" and "panelcontrol" are the same built-in type; globals have the names' own case,
    // and of two names that differ only in case both reach the first control completed
    ASSERT_EQ(run(dialog("<PanelControl Name=\"Top\" Tag=\"first\"/><panelcontrol Name=\"top\" Tag=\"second\"/>"
                         "<panelcontrol Name=\"body\"/>",
                         "function names() { return Top.name + ',' + body.name + ',' + Top.type + ',' + main.name"
                         " + ',' + typeof BODY; }"
                         "function same() { return Top === top && top.tag == 'first'; }")),
              S_OK);
    // `typeof` on an unknown name gives 'undefined' instead of throwing, so BODY shows that script
    // names are matched by case even though `body` exists.
    EXPECT_EQ(text(u"names"), "Top,body,PanelControl,main,undefined");
    EXPECT_EQ(call(u"same").boolVal, VARIANT_TRUE);
    CComPtr<IDControl> found = control(u"TOP"); // the engine's own lookup ignores case
    ASSERT_TRUE(found);
    CComBSTR tag;
    found->get_tag(&tag);
    EXPECT_EQ(KvBstrToUtf8(tag), "first");
    // a type no registry names makes nothing, and its children are not made either
    ASSERT_EQ(run(dialog("<Nothing Name=\"gone\"><panelcontrol Name=\"inner\"/></Nothing>",
                         "function kinds() { return typeof gone + ',' + typeof inner; }")),
              S_OK);
    // The definition still loads with S_OK: an unknown element is skipped together with what it
    // contains and does not fail the whole dialog.
    EXPECT_EQ(text(u"kinds"), "undefined,undefined");
}

TEST_F(EngineDefinitionTest, ChildrenAreCreatedInsideTheirParentAndNumberedInCompletionOrder)
{
    ASSERT_EQ(run(dialog("<panelcontrol Name=\"outer\"><panelcontrol Name=\"inner\"/></panelcontrol>",
                         "function count() { return main.children.Count + ':' + outer.children.Count; }"
                         "function parentName() { return inner.parent.name; }")),
              S_OK);
    // The window counts its direct children: `inner` belongs to `outer` alone. Had it been
    // attached to the window as well, the first number would be 2.
    EXPECT_EQ(text(u"count"), "1:1");
    EXPECT_EQ(text(u"parentName"), "outer");
    // command identifiers from 100, the window control first (registered twice: it has no parent)
    ASSERT_GE(m_host->registered.size(), 4u);
    // With the window's two entries, the two panels make at least four registrations. The size is
    // asserted first because the vector is indexed without a bounds check.
    EXPECT_EQ(m_host->registered[0].id, 100);
    EXPECT_EQ(m_host->registered[1].id, 100);
    // a child's window lies inside its parent's
    LONG_PTR outerHandle = 0, innerHandle = 0;
    control(u"outer")->get_element(&outerHandle);
    control(u"inner")->get_element(&innerHandle);
    // The handle comes back pointer-sized, but the table is keyed by 32 bits, hence the narrowing.
    QWidget* outer = CHandleTable::instance().window(std::uint32_t(outerHandle));
    QWidget* inner = CHandleTable::instance().window(std::uint32_t(innerHandle));
    ASSERT_TRUE(outer && inner);
    EXPECT_EQ(inner->parentWidget(), outer);
}

// A script may meet the read-only property in two ways, an exception or an assignment that has no
// effect, and both are accepted. What must not happen is 'kept false', where `element` has become
// 5.
TEST_F(EngineDefinitionTest, ElementIsReadOnlyForScriptsAndThroughTheInterface)
{
    ASSERT_EQ(run(dialog("<panelcontrol Name=\"p\"/>",
                         "function tryPut() { try { p.element = 5; } catch (e) { return 'refused'; }"
                         " return 'kept ' + (p.element !== 5); }")),
              S_OK);
    const std::string answer = text(u"tryPut");
    EXPECT_TRUE(answer == "refused" || answer == "kept true") << answer;
    LONG_PTR before = 0, after = 0;
    control(u"p")->get_element(&before);
    // The interface has to answer with this exact code, so a native caller learns of the refusal
    // and not just that nothing changed.
    EXPECT_EQ(control(u"p")->put_element(1234), E_ACCESSDENIED);
    control(u"p")->get_element(&after);
    EXPECT_EQ(before, after);
    // Without this check the comparison above would also pass for a control that has no window, as
    // 0 equals 0.
    EXPECT_NE(before, 0);
}

TEST_F(EngineDefinitionTest, NamedItemsAreGlobalsAndTheEngineReportsRefusals)
{
    // The engine is made by hand here because the item has to be added between its creation and
    // Initialize, so that it is there when the definition's script is loaded.
    makeEngine();
    CComPtr<IDispatch> table;
    ASSERT_EQ(table.CoCreateInstance(CLSID_Vocabra), S_OK);
    CComPtr<IVocabra> vocabra;
    table.QueryInterface(&vocabra.p);
    vocabra->putString(CComBSTR(u"k"), CComBSTR(u"translated"));
    ASSERT_EQ(m_engine->AddNamedItem(CComBSTR(u"strings"), table), S_OK);
    EXPECT_EQ(m_engine->AddNamedItem(nullptr, table), E_POINTER);
    CComPtr<IDispatch> back, missing;
    EXPECT_EQ(m_engine->GetNamedItem(CComBSTR(u"strings"), &back), S_OK);
    // S_FALSE is a success code, so FAILED() does not notice a missing item; callers have to
    // compare with S_OK or look at the pointer.
    EXPECT_EQ(m_engine->GetNamedItem(CComBSTR(u"missing"), &missing), S_FALSE);
    CComVariant document(CComBSTR(utf8ToUtf16(dialog("", "function read() { return strings.getString('k'); }"))));
    ASSERT_EQ(m_engine->Initialize(m_host->token(), document), S_OK);
    EXPECT_EQ(text(u"read"), "translated");
    // once the script engine is closed it refuses items, and the caller learns it
    m_engine->CleanUp();
    EXPECT_TRUE(FAILED(m_engine->AddNamedItem(CComBSTR(u"late"), table)));
    CComPtr<IDispatch> none;
    // The refused item must not stay behind in the engine's own list, or a lookup would find
    // something the script never received.
    EXPECT_EQ(m_engine->GetNamedItem(CComBSTR(u"late"), &none), S_FALSE);
}

TEST_F(EngineDefinitionTest, HandlersOfTheColonFormRunWithThisTheControl)
{
    // `function item::event` connects to a named item's events; for the engine's own
    // controls the handler named in the element binds, and fires with `this` the control
    ASSERT_EQ(run(dialog("<panelcontrol Name=\"p\" Tag=\"the tag\"/>",
                         "var seen = '';"
                         "function engine::Nothing() {}"
                         "function whoAmI() { seen = this.tag; return this.name; }"
                         "function check() { return seen; }")),
              S_OK);
    // the engine object itself is the script item "engine": its members are globals too
    CComPtr<IDispatch> global;
    ASSERT_EQ(m_engine->GetScriptEngine(&global), S_OK);
    CComPtr<IDispatchEx> script;
    ASSERT_EQ(global.QueryInterface(&script.p), S_OK);
    DISPID id = DISPID_UNKNOWN;
    // The handler is called in two steps: its name is turned into an id, then the function object
    // is fetched, as a caller that stores a handler for later would do.
    ASSERT_EQ(script->GetDispID(CComBSTR(u"whoAmI"), 0, &id), S_OK);
    CComVariant function;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // A property get returns the function itself. DISPATCH_METHOD at this point would run whoAmI
    // at once, with no control as `this`.
    ASSERT_EQ(script->InvokeEx(id, 0, DISPATCH_PROPERTYGET, &none, &function, nullptr, nullptr), S_OK);
    ASSERT_EQ(function.vt, VT_DISPATCH);
    // fired by the control contract: argument 0 is the control, named DISPID_THIS
    CComPtr<IDispatch> self;
    control(u"p").QueryInterface(&self.p);
    // A plain VARIANT borrows the pointer without adding a reference. `self` owns it and outlives
    // the call, so the variant must not be cleared.
    VARIANT arg;
    arg.vt = VT_DISPATCH;
    arg.pdispVal = self;
    DISPID named[] = {DISPID_THIS};
    // One argument in all, and that one is named, so no positional arguments are left: the
    // function receives `this` and nothing else.
    DISPPARAMS params{&arg, named, 1, 1};
    CComVariant result;
    ASSERT_EQ(function.pdispVal->Invoke(DISPID_VALUE, IID_NULL, 1024, DISPATCH_METHOD, &params, &result, nullptr,
                                        nullptr),
              S_OK);
    EXPECT_EQ(KvBstrToUtf8(result.bstrVal), "p");
    // The return value proved `this.name`; the script variable set during the same call proves
    // that `this.tag` was readable too.
    EXPECT_EQ(text(u"check"), "the tag");
}

TEST_F(EngineDefinitionTest, EngineMembersAnswerAsTheirTableSays)
{
    ASSERT_EQ(run(dialog("", "function members() {"
                             "  var out = [];"
                             "  out.push(typeof rootPath, WindowHandle > 0, vocabra === null, typeof objectLoader);"
                             "  out.push(applyTheme());"
                             "  try { addShutdownHandler('a', objectLoader); } catch (e) { out.push('fail'); }"
                             "  out.push(removeShutdownHandler());"
                             "  return out.join(','); }"
                             "function closeIt() { Close(); return 'returned'; }")),
              S_OK);
    // `join` writes undefined as empty text. So applyTheme leaves the gap after 'object', 'fail'
    // shows that addShutdownHandler threw, and removeShutdownHandler leaves the empty end after
    // the last comma.
    EXPECT_EQ(text(u"members"), "string,true,true,object,,fail,");
    // Checked before the call as well, so that the single request counted below can come from
    // Close alone.
    EXPECT_EQ(m_host->closeRequests, 0);
    EXPECT_EQ(text(u"closeIt"), "returned"); // Close asks the window and returns at once
    EXPECT_EQ(m_host->closeRequests, 1);
}

TEST_F(EngineDefinitionTest, MessageBoxIsCapturedWithItsConvertedArguments)
{
    ASSERT_EQ(run(dialog("", "function ask() { return MessageBox('Question?', 'Title', 4 + 32); }"
                             "function one() { return MessageBox(42); }"
                             "function none() { try { MessageBox(); } catch (e) { return 'count'; } }")),
              S_OK);
    const CComVariant answer = call(u"ask");
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "Question?");
    EXPECT_EQ(m_boxes[0].caption, "Title");
    // 4 + 32 is added up in the script and reaches the box unchanged as 36; the expected answer is
    // then worked out from that same number.
    EXPECT_EQ(m_boxes[0].type, 36u);
    EXPECT_EQ(answer.vt, VT_I4);
    EXPECT_EQ(answer.lVal, KvMessageBoxDefaultAnswer(36));
    call(u"one");
    ASSERT_EQ(m_boxes.size(), 2u);
    // A number is converted to text for the message, and a caption left out arrives as empty text
    // instead of failing the call.
    EXPECT_EQ(m_boxes[1].text, "42");
    EXPECT_EQ(m_boxes[1].caption, "");
    // With no arguments the call throws. Had it gone through, `none` would have returned undefined
    // and not 'count'.
    EXPECT_EQ(text(u"none"), "count");
}

TEST_F(EngineDefinitionTest, ScriptTimersRunAndStopByTheirRules)
{
    ASSERT_EQ(run(dialog("", "var log = [];"
                             "function stopper(id) { log.push('s' + id); return false; }"
                             "function keeper(id) { log.push('k' + id); }"
                             "function once(id) { log.push('o' + id); return true; }"
                             "function other() { log.push('x'); }"
                             "SetTimer(1, 10, false, stopper);"
                             "SetTimer(2, 20, false, keeper);"
                             "SetTimer(3, 30, true, once);"
                             "SetTimer(2, 99, true, other);" // an id in use keeps its first handler
                             "function refused() { var out = [];"
                             "  try { SetTimer(1006, 10, false, keeper); } catch (e) { out.push('own'); }"
                             "  try { SetTimer(9, 10, false, 'keeper'); } catch (e) { out.push('type'); }"
                             "  return out.join(','); }"
                             "function result() { return log.join(','); }")),
              S_OK);
    // Timer 2 still has its interval of 20: the second SetTimer with that id changed neither the
    // interval nor, as the log below shows, the handler. 'x' never appears.
    EXPECT_EQ(m_host->timers, (std::map<UINT, int>{{1, 10}, {2, 20}, {3, 30}}));
    for (int round = 0; round < 2; ++round)
        for (UINT id : {1u, 2u, 3u})
            m_windowSide->OnTimer(id);
    // Round one logs s1, k2 and o3. Timer 1 then ends because its handler returned false, and
    // timer 3 because it was set to run once, even though its handler returned true. Timer 2
    // returns nothing, which counts as going on, so round two adds just k2.
    EXPECT_EQ(text(u"result"), "s1,k2,o3,k2");
    EXPECT_EQ(m_host->timers, (std::map<UINT, int>{{2, 20}}));
    // An id the engine keeps for itself and a handler given as text both throw. The two checks
    // that follow make sure the host was not asked for a timer before the refusal.
    EXPECT_EQ(text(u"refused"), "own,type");
    EXPECT_EQ(m_host->timers.count(1006), 0u);
    EXPECT_EQ(m_host->timers.count(9), 0u);
    // a timer message without an entry kills the window timer
    m_windowSide->OnTimer(77);
    EXPECT_EQ(m_host->kills[77], 1);
}

TEST_F(EngineDefinitionTest, ScriptErrorsAreLoggedWithCodeLineAndColumnAndTheFirstIsReported)
{
    // The folder is made beforehand so that the test does not depend on the logging code to create
    // it.
    std::filesystem::create_directories(dataFolder() + "/Omnivell/Logs");
    ASSERT_EQ(run(dialog("", "function fail() { null.x = 1; }\nfunction again() {\n  undefinedName();\n}")), S_OK);
    call(u"fail");
    call(u"again");
    const std::vector<std::string> lines = errorLogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Test dialog: "), std::string::npos) << lines[0];
    // lines of the composed script: the two prologue lines and the binder's line come first
    EXPECT_NE(lines[1].find("(line 6, column 3)"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find(": 800a1391: "), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("undefinedName"), std::string::npos) << lines[1];
    // only the first error of the engine is reported to the user
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].caption, "Omnivell Engine");
    // `rfind` with position 0 can match at the start only, so this tests the beginning of the text
    // and leaves the error details after it free.
    EXPECT_EQ(m_boxes[0].text.rfind("Unhandled exception occurred in Omnivell dialog (Test dialog).", 0), 0u);
}

// Controls are built before the script is compiled, so a failed Initialize leaves a half-built
// dialog: its controls can be found, but there is no script engine to ask for.
TEST_F(EngineDefinitionTest, ACompileErrorStopsInitializeAfterTheControlsExist)
{
    EXPECT_TRUE(FAILED(run(dialog("<panelcontrol Name=\"p\"/>", "function broken( {"))));
    EXPECT_TRUE(control(u"p"));
    CComPtr<IDispatch> global;
    EXPECT_EQ(m_engine->GetScriptEngine(&global), S_FALSE);
}

TEST_F(EngineDefinitionTest, UnparsableDefinitionShowsTheXmlErrorAndBuildsNothing)
{
    // The result is S_OK even though nothing could be parsed. The failure shows in the message box
    // and in the absence of controls, so a caller cannot detect it from the return value.
    EXPECT_EQ(run("<dialog><Form>"), S_OK);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].caption, "XML error");
    EXPECT_FALSE(m_boxes[0].text.empty());
    // Not even the window control is registered, although a `Form` tag was opened before the text
    // broke off.
    EXPECT_TRUE(m_host->registered.empty());
    CComBSTR root;
    EXPECT_EQ(m_engine->GetRootPath(&root), S_OK); // the current folder
}

TEST_F(EngineDefinitionTest, FilesOfTheDefinitionResolveBelowTheRootPath)
{
    const std::string root = m_scratch / "dialogs";
    // Of the three scripts, the last two name the same file outside the root, once by going up a
    // folder and once by its absolute path. They are passed over without failing the load.
    writeFile(root + "/Demo.dialog",
              "<dialog><vocabra src=\"strings.vocabra\"/><vocabra src=\"../outside.vocabra\"/>"
              "<script src=\"code.js\"/><script src=\"../outside.js\"/><script src=\"" +
                  std::string(m_scratch / "outside.js") + "\"/><Form Name=\"main\"/></dialog>");
    // The file begins with a UTF-8 byte order mark, which must not keep the script after it from
    // running.
    writeFile(root + "/code.js", "\xEF\xBB\xBF" "var fromFile = 'inside';\n");
    // This file really exists where both outside names point, so a missing `fromOutside` means the
    // name was refused and not that there was nothing to read.
    writeFile(m_scratch / "outside.js", "var fromOutside = 'escaped';\n");
    // The definition names strings.vocabra without a folder, while the file is placed in the
    // language folder below the root. The other vocabra is never written, and the load succeeds
    // all the same.
    writeFile(root + "/Resources/Langs/English/strings.vocabra", "");
    ASSERT_EQ(run(root + "/Demo.dialog"), S_OK);
    CComBSTR rootPath;
    ASSERT_EQ(m_engine->GetRootPath(&rootPath), S_OK);
    // The root path is taken from the definition's own file name: its folder, with the closing
    // slash kept.
    EXPECT_EQ(KvBstrToUtf8(rootPath), root + "/");
    CComPtr<IDispatch> global;
    ASSERT_EQ(m_engine->GetScriptEngine(&global), S_OK);
    CComPtr<IDispatchEx> script;
    global.QueryInterface(&script.p);
    DISPID id = DISPID_UNKNOWN;
    EXPECT_EQ(script->GetDispID(CComBSTR(u"fromFile"), 0, &id), S_OK);
    EXPECT_NE(script->GetDispID(CComBSTR(u"fromOutside"), 0, &id), S_OK); // neither "../" nor an absolute name
    // a definition given as text with a root path but no such file is parsed as text
    makeEngine();
    // The root path is set before Initialize, so the engine has a folder in which it could look
    // for the document before treating it as text.
    m_engine->SetRootPath(CComBSTR(utf8ToUtf16(root + "/")));
    CComVariant document(CComBSTR(utf8ToUtf16(dialog("<panelcontrol Name=\"fromText\"/>", ""))));
    ASSERT_EQ(m_engine->Initialize(m_host->token(), document), S_OK);
    EXPECT_TRUE(control(u"fromText"));
}

TEST_F(EngineDefinitionTest, APathLongerThanTheSystemTakesIsRefusedNotCut)
{
    makeEngine();
    // 5000 letters and two slashes make 5002 characters.
    const std::string longPath = "/" + std::string(5000, 'a') + "/";
    EXPECT_TRUE(FAILED(m_engine->SetRootPath(CComBSTR(utf8ToUtf16(longPath)))));
    CComBSTR root;
    EXPECT_EQ(m_engine->GetRootPath(&root), S_FALSE); // nothing was kept, not even a cut part
    // The refusal does no lasting harm: the same engine accepts a usable path afterwards.
    EXPECT_EQ(m_engine->SetRootPath(CComBSTR(u"C:\\dialogs\\")), S_OK);
    // `root` can be passed again because the S_FALSE answer left it empty. Taking the address of a
    // CComBSTR that holds a string would lose that string.
    m_engine->GetRootPath(&root);
    EXPECT_EQ(KvBstrToUtf8(root), "C:/dialogs/"); // a backslash from a definition is a separator
}

TEST_F(EngineDefinitionTest, AFormElementLearnsTheRootPath)
{
    makeEngine();
    // The path has to be set before CreateControl, as that call hands it on to the form element.
    m_engine->SetRootPath(CComBSTR(utf8ToUtf16(std::string(m_scratch / "forms") + "/")));
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXML("<form Name=\"inner\"/>"));
    CComPtr<IDispatch> element;
    ASSERT_EQ(CDialogElement::Make(doc.documentElement(), &element), S_OK);
    CComPtr<IDControl> made;
    // No Initialize is needed for this: the control is made straight from the element, and the
    // null parent makes it a form that stands by itself.
    EXPECT_EQ(m_engine->CreateControl(CComBSTR(u"form"), CComVariant(element.p), nullptr, &made), S_OK);
    EXPECT_TRUE(made);
    // The path is read back from the XML document itself, which shows that the engine wrote it
    // into the element as an attribute and did not just pass it to the control.
    EXPECT_EQ(std::string(doc.documentElement().getAttribute("rootPath").GetString()),
              std::string(m_scratch / "forms") + "/");
}

TEST_F(EngineDefinitionTest, TheObjectLoaderRefusesModulesOutsideItsFolderFromScripts)
{
    // Both functions turn an exception into 'refused', so each check below compares plain text and
    // one refused call does not end the test.
    ASSERT_EQ(run(dialog("", "function tryLoad(name) { try { objectLoader.CreateObject(name, 'Omnivell.Vocabra');"
                             " return 'made'; } catch (e) { return 'refused'; } }"
                             "function tryActiveX(name) { try { new ActiveXObject(name); return 'made'; }"
                             " catch (e) { return 'refused'; } }")),
              S_OK);
    EXPECT_EQ(text(u"tryLoad", {CComVariant(u"Vocabra")}), "made");
    // The bare module name has just worked with the same ProgID, so the two refusals come from the
    // path in the name and not from an object that cannot be created.
    EXPECT_EQ(text(u"tryLoad", {CComVariant(u"../bin/Vocabra")}), "refused");
    EXPECT_EQ(text(u"tryLoad", {CComVariant(utf8ToUtf16(binFolder() + "/Vocabra"))}), "refused");
    EXPECT_EQ(text(u"tryActiveX", {CComVariant(u"Omnivell.Vocabra")}), "made");
    // An unknown ProgID throws in the script; it does not hand back null or an empty object.
    EXPECT_EQ(text(u"tryActiveX", {CComVariant(u"No.Such.ProgID")}), "refused");
}
