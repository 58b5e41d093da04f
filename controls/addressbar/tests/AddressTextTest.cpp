// What the edit mode makes of a typed location: blanks, quotes, "~" and
// environment variables expanded without a shell, relative texts, any length.
#include "AddressText.h"

#include <gtest/gtest.h>

#include <map>

TEST(AddressTextTest, TypedTextBecomesAPath)
{
    const std::map<QString, QString> environment = {
        {"HOME", "/home/ada"}, {"DATA", "/srv/data"}, {"EMPTY", ""}, {"ODD", "$HOME"}};
    // No value and an empty value are different answers: EMPTY is set and vanishes from the text,
    // while UNSET is absent and its reference stays as typed.
    const KvEnvironmentLookup lookup = [&](const QString& name) -> std::optional<QString> {
        const auto it = environment.find(name);
        if (it == environment.end())
            return std::nullopt;
        return it->second;
    };
    struct Case {
        const char* typed;
        const char* current;
        const char* want; // nullptr: nothing to carry out
    };
    // Slashes are not merged: in "~/$DATA" the "~" becomes "/home/ada", the typed slash stays and
    // the value brings its own, which gives "/home/ada//srv/data".
    const Case cases[] = {
        {"/usr/share", "", "/usr/share"},
        {"   /usr/share \t", "", "/usr/share"},
        {"\"/usr/share\"", "", "/usr/share"},
        {"\"\"/usr/share\"\"", "", "/usr/share"},
        {"\"/usr/sh\"are", "", "\"/usr/sh\"are"}, // quotes only around the whole text
        {"", "", nullptr},
        {"   ", "", nullptr},
        {"\"\"", "", nullptr},
        {"~", "", "/home/ada"},
        {"~/Music", "", "/home/ada/Music"},
        {"~ada/Music", "", "~ada/Music"},          // another user's home is not guessed
        {"$HOME/Music", "", "/home/ada/Music"},
        {"${DATA}/2024", "", "/srv/data/2024"},
        {"$DATA$EMPTY/x", "", "/srv/data/x"},
        {"/a/$UNSET/b", "", "/a/$UNSET/b"},        // an unset variable stays as typed
        {"/a/${UNSET", "", "/a/${UNSET"},
        {"/price$", "", "/price$"},
        {"$ODD", "", "$HOME"},                     // a value is never expanded again
        {"~/$DATA", "", "/home/ada//srv/data"},
        {"Reports", "/data/Projects", "/data/Projects/Reports"},
        {"Reports", "/", "/Reports"},
        {"Reports", "", "Reports"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::optional<QString> got = normalizeAddressText(QString::fromUtf8(c.typed), lookup, QString::fromUtf8(c.current));
        // The continue keeps a null want away from EXPECT_EQ below, since comparing a std::string
        // with a null char pointer is undefined.
        if (!c.want) {
            EXPECT_FALSE(got.has_value());
            continue;
        }
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->toStdString(), c.want);
    }
}

TEST(AddressTextTest, LongPathsStayWhole)
{
    QString path;
    // Each piece has 25 characters, so the loop stops after 120 rounds with exactly 3000.
    while (path.size() < 3000)
        path += QStringLiteral("/segment-with-a-long-name");
    // The blanks lie outside the quotes, so they have to be trimmed first for the quotes to
    // enclose the whole text.
    const std::optional<QString> got = normalizeAddressText(QStringLiteral(" \"") + path + QStringLiteral("\" "),
                                                            [](const QString&) { return std::nullopt; });
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, path);
}

TEST(AddressTextTest, ProcessEnvironmentIsRead)
{
    ::setenv("KV_TRELLIQ_TEST_FOLDER", "/tmp/kv", 1);
    EXPECT_EQ(kvProcessEnvironment()(QStringLiteral("KV_TRELLIQ_TEST_FOLDER")), QStringLiteral("/tmp/kv"));
    ::unsetenv("KV_TRELLIQ_TEST_FOLDER");
    // A removed variable has to give nullopt, not an empty string, or expansion would erase the
    // reference instead of leaving it as typed.
    EXPECT_FALSE(kvProcessEnvironment()(QStringLiteral("KV_TRELLIQ_TEST_FOLDER")).has_value());
}
