// The host's variables file and the texts it hands the plug-in.
#include <host/CInstallerVariables.h>

#include <gtest/gtest.h>

#include <cstring>

// Checks that a variables file is merged whole or refused whole, and that a text handed out stays
// readable after its variable changes.
TEST(InstallerVariables, FileLinesAreReadOrTheFileIsRefused)
{
    using namespace std::string_literals;
    struct Case {
        std::string bytes;
        int errorLine; // -1: read
        const char* title;
    };
    const Case cases[] = {
        {"# comment\n<DlgTitle>=Korvane Setup\r\n", -1, "Korvane Setup"},
        {"<DlgTitle>=a=b\\nc\\\\n\\t\n", -1, "a=b\nc\\n\\t"},
        {"<DlgTitle>=\n", -1, ""},
        {"<A>=1\n<DlgTitle>\n", 2, nullptr},
        {"=x\n", 1, nullptr},
        {"<DlgTitle>=\xff\n", 0, nullptr},
        {"<A>=1\n<B>=x\0y\n"s, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        CInstallerVariables variables;
        variables.set("<DlgTitle>", "old");
        CInstallerVariables::ParseError error;
        const bool isRead = variables.merge(c.bytes, &error);
        EXPECT_EQ(isRead, c.errorLine < 0);
        if (isRead)
            EXPECT_EQ(variables.value("<DlgTitle>"), std::string(c.title));
        else {
            EXPECT_EQ(error.line, c.errorLine);
            EXPECT_EQ(variables.value("<DlgTitle>"), std::string("old")); // a refused file changes nothing
        }
    }
    // One byte above the limit is refused, here without an error record to fill.
    EXPECT_FALSE(CInstallerVariables().merge(std::string(CInstallerVariables::kMaxFileBytes + 1, 'a')));
}

TEST(InstallerVariables, HandedOutTextsOutliveChanges)
{
    CInstallerVariables variables;
    EXPECT_STREQ(variables.get("<missing>"), "");
    variables.set("<LANGUAGE>", "English");
    const char* first = variables.get("<LANGUAGE>");
    variables.set("<LANGUAGE>", std::string(1000, 'x'));
    const char* second = variables.get("<LANGUAGE>");
    EXPECT_STREQ(first, "English"); // still readable
    EXPECT_EQ(std::strlen(second), 1000u);
    // Compares the pointers, not the characters.
    EXPECT_EQ(variables.get("<LANGUAGE>"), second); // unchanged: the same text
}
