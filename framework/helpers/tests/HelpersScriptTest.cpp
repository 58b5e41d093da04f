// Scripts using the services of this library as dialog scripts do: each
// service made through the object loader from JScript, and its results read
// back by the test.
#include "HelpersTestSupport.h"

// Drives the code page, shell and file system services from JScript, where each script creates the
// loader by ProgID and asks it for a service. Top-level variables keep those objects alive between
// calls, so runScript must succeed before scriptText can call a function. Most functions join
// their results with a bar, which lets one string comparison check values, types and caught
// exceptions together.
TEST_F(HelpersTest, ScriptConvertsTextThroughTheCodePageService)
{
    ASSERT_EQ(runScript(u"var loader = new ActiveXObject('Korvane.ObjectLoader');\n"
                        u"var i18n = loader.CreateObject('Helpers', 'Omnivell.I18N');\n"
                        u"function roundTrip(text, codePage) {\n"
                        u"    var bytes = i18n.ConvertFromUnicode(1, codePage, text);\n"
                        u"    return i18n.ConvertToUnicode(1, codePage, bytes);\n"
                        u"}\n"
                        u"function facts() {\n"
                        u"    var refused = 'accepted';\n"
                        u"    try { i18n.ConvertFromUnicode(1, 1252, '\\u4e2d'); } catch (e) { refused = 'refused'; }\n"
                        u"    var list = i18n.codePages;\n"
                        u"    return [list.count > 4, list.item(0).codePage > 0, i18n.GetCodePageInfo(1251).webCharset,\n"
                        u"            i18n.GetCharsetInfo('KOI8-R').internetEncoding, i18n.CanConvertString('\\u4e2d', 1252),\n"
                        u"            refused, i18n.activeCodePage,\n"
                        u"            i18n.ConvertToUnicode(2, 1252, 'caf\\u00e9')].join('|');\n"
                        u"}\n"),
              S_OK)
        << scriptErrors();
    // All of these characters, the euro sign included, exist in code page 1252, so the round trip
    // loses nothing.
    EXPECT_EQ(scriptText(u"roundTrip", {CComVariant(u"Grüße €"), CComVariant(1252)}), "Grüße €");
    // The emoji lies beyond U+FFFF and travels as a surrogate pair, which both conversions must
    // keep together.
    EXPECT_EQ(scriptText(u"roundTrip", {CComVariant(u"中文 \U0001F600"), CComVariant(1201)}), "中文 \U0001F600");
    // The fields follow the order of the array in facts(). U+4E2D has no place in 1252, so the
    // query answers false and the conversion throws; 20866 is the code page of KOI8-R, and 65001
    // is UTF-8 as the active one.
    EXPECT_EQ(scriptText(u"facts"), "true|true|windows-1251|20866|false|refused|65001|café");
}

TEST_F(HelpersTest, ScriptUsesTheShellService)
{
    const std::string out = m_scratch / "child.out";
    // The variable is set before the script starts the child, which needs it at launch to know
    // where to write.
    setEnv("KV_TEST_CHILD_OUT", out);
    ASSERT_EQ(runScript(u"var loader = new ActiveXObject('Korvane.ObjectLoader');\n"
                        u"var shell = loader.CreateObject('Helpers', 'Omnivell.ShellService');\n"
                        u"function run(child) {\n"
                        u"    var code = shell.ExecuteEx(0, '', child, '3 \"two words\"', '', true);\n"
                        u"    var host = shell.GetUrlPart('http://me:pw@example.org:81/', 1);\n"
                        u"    var refused = 'accepted';\n"
                        u"    try { shell.SendChangeNotify(1, '/a', ''); } catch (e) { refused = 'refused'; }\n"
                        u"    return [code, host, refused, shell.errorLookup(2).length > 0].join('|');\n"
                        u"}\n"),
              S_OK)
        << scriptErrors();
    // The leading 3 is the child's result and matches its first argument. The host comes back
    // without the user name, password or port 81.
    EXPECT_EQ(scriptText(u"run", {CComVariant(KV_TEST_CHILD)}), "3|example.org|refused|true");
    // The first line of the child's output is skipped and the rest shows one argument per line,
    // proving that the quotes kept "two words" together as a single argument.
    EXPECT_EQ(ScratchFolder::readFile(out).substr(ScratchFolder::readFile(out).find('\n') + 1), "3\ntwo words\n");
}

TEST_F(HelpersTest, ScriptListsSharesThroughTheFileSystemService)
{
    // no network: this computer's user shares, and a name that never reaches the network
    ASSERT_EQ(runScript(u"var loader = new ActiveXObject('Korvane.ObjectLoader');\n"
                        u"var fs = loader.CreateObject('Helpers', 'Omnivell.FileSystem');\n"
                        u"function shares() {\n"
                        u"    var own = fs.GetNetSharesInfo();\n"
                        u"    var refused = 'listed';\n"
                        u"    try { fs.GetNetSharesInfo('no/such host'); } catch (e) { refused = (e.number >>> 0).toString(16); }\n"
                        u"    return [typeof own.Count, own.Count >= 0, refused].join('|');\n"
                        u"}\n"),
              S_OK)
        << scriptErrors();
    // The shift by 0 turns the negative error number into an unsigned one, giving 80070035 in hex;
    // its low part 0x35 is system error 53. The count is only checked for being a number of at
    // least 0, as the shares depend on the computer.
    EXPECT_EQ(scriptText(u"shares"), "number|true|80070035");
}
