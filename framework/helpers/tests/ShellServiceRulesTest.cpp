// The text rules of the shell service: dialog filters and the saved path's
// extension, environment strings, URL parts, printer names and the user's
// default-printer file.
#include <framework/helpers/ShellServiceRules.h>

#include <platform/tests/ScratchFolder.h>

#include <TextConv.h>

#include <gtest/gtest.h>

TEST(ShellServiceRules, FiltersReadInPairs)
{
    const std::vector<DialogFilter> filters = parseDialogFilters(u"Text files|*.txt;*.md||All files|*.*|Orphan");
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].pattern, u"*.txt;*.md");
    EXPECT_EQ(dialogFilterText(filters[0]), u"Text files (*.txt *.md)");
    EXPECT_EQ(dialogFilterText(filters[1]), u"All files (*.*)");
    EXPECT_TRUE(parseDialogFilters(u"").empty());
}

TEST(ShellServiceRules, SavedPathTakesTheExtensionOfASingleExtensionFilterOnly)
{
    struct Case {
        const char* chosen;
        std::optional<std::u16string> pattern;
        const char16_t* defExt;
        const char* want;
    };
    const Case cases[] = {
        {"/d/notes.md", u"*.txt", u"", "/d/notes.txt"},      // the filter's extension replaces the typed one
        {"/d/notes", u"*.txt", u"", "/d/notes.txt"},
        {"/d/notes.md", u"*.*", u"", "/d/notes.md"},         // a wildcard adds nothing
        {"/d/notes", u"*.*", u"", "/d/notes"},
        {"/d/notes", u"*.txt;*.md", u"", "/d/notes"},        // several patterns: the typed name stays
        {"/d/notes", u"*", u"", "/d/notes"},
        {"/d/notes", u"*.t?t", u"", "/d/notes"},
        {"/d/notes", std::nullopt, u"log", "/d/notes.log"},  // no filter: the default extension
        {"/d/notes.md", std::nullopt, u"log", "/d/notes.md"},
        {"/d.x/notes", std::nullopt, u"", "/d.x/notes"},     // a dot in a folder is no extension
        {"/d.x/notes", u"*.txt", u"", "/d.x/notes.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        EXPECT_EQ(savePathFor(c.chosen, c.pattern, c.defExt), c.want);
    }
}

TEST(ShellServiceRules, EnvironmentStrings)
{
    ScopedEnv value("KV_SHELL_TEST_VALUE", "ünï");
    ScopedEnv empty("KV_SHELL_TEST_EMPTY", "");
    struct Case {
        const char16_t* input;
        const char16_t* want;
    };
    const Case cases[] = {
        {u"a %KV_SHELL_TEST_VALUE% b", u"a ünï b"},
        {u"%KV_SHELL_TEST_VALUE%%KV_SHELL_TEST_VALUE%", u"ünïünï"},
        {u"[%KV_SHELL_TEST_EMPTY%]", u"[]"},
        {u"%KV_SHELL_NO_SUCH% %KV_SHELL_TEST_VALUE%", u"%KV_SHELL_NO_SUCH% ünï"},
        {u"100% sure", u"100% sure"},
        {u"%%", u"%%"},
        {u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.input));
        EXPECT_EQ(expandEnvironmentText(c.input), c.want);
    }
}

TEST(ShellServiceRules, UrlParts)
{
    const std::u16string url = u"https://anna:s%40cret@files.example.org:8443/a/b?x=1&y=2#frag";
    struct Case {
        LONG part;
        const char16_t* want;
    };
    const Case cases[] = {{1, u"files.example.org"}, {2, u"s@cret"}, {3, u"8443"}, {4, u"x=1&y=2"},
                          {5, u"https"},             {6, u"anna"},   {0, u"files.example.org"}, {42, u"files.example.org"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        EXPECT_EQ(urlPartOf(url, c.part), std::optional<std::u16string>(c.want));
    }
    EXPECT_EQ(urlPartOf(u"http://host/", 3), std::optional<std::u16string>(u""));
    EXPECT_FALSE(urlPartOf(u"no url at all", 1).has_value());
}

TEST(ShellServiceRules, PrinterNamesAndTheDefaultPrinterFile)
{
    EXPECT_TRUE(isAcceptablePrinterName(u"Office_Laser-2"));
    for (const char16_t* bad : {u"", u"Office Laser", u"tab\there", u"ctl\x01", u"a/b", u"a#b", u"line\n"})
        EXPECT_FALSE(isAcceptablePrinterName(bad)) << utf16ToUtf8(bad);

    ScratchFolder scratch;
    const std::string file = scratch / "lpoptions";
    ASSERT_TRUE(writeDefaultPrinterFile(file, "laser"));
    EXPECT_EQ(ScratchFolder::readFile(file), "Default laser\n");
    ScratchFolder::writeFile(file, "Default laser sides=two-sided-long-edge\nDest inkjet media=A4\nDest other\n");
    ASSERT_TRUE(writeDefaultPrinterFile(file, "inkjet"));
    EXPECT_EQ(ScratchFolder::readFile(file),
              "Default inkjet media=A4\nDest laser sides=two-sided-long-edge\nDest other\n");
}
