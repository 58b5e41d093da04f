// The program's English translation table holds a text for every key that
// the program, the control, the shared code and the core use.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace {

// A file that can't be opened gives an empty string, not an error, so a caller that needs the file
// has to check for that.
std::string readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Collects the keys from three spellings in the .cpp and .h files below the folder. Capture group
// 1 drops the wrapper, so Korvane.[ID_X] and KORVANE_KEY("ID_X") both give ID_X, which the set
// keeps once.
std::set<std::string> keysUsedIn(const std::filesystem::path& folder)
{
    std::set<std::string> keys;
    const std::regex bracketed(R"x(Korvane\.\[([A-Z0-9_]+)\])x");
    const std::regex macro(R"x(KORVANE_KEY\("([A-Z0-9_]+)"\))x");
    // A bare quoted key is recognised only with this prefix; other quoted names are not collected.
    const std::regex plain(R"x("(ID_OVERVIEW_[A-Z0-9_]+)")x");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string path = entry.path().string();
        if (!entry.is_regular_file() || path.find("/tests/") != std::string::npos)
            continue;
        const std::string extension = entry.path().extension().string();
        if (extension != ".cpp" && extension != ".h")
            continue;
        const std::string text = readAll(entry.path());
        for (const std::regex* pattern : {&bracketed, &macro, &plain})
            for (auto it = std::sregex_iterator(text.begin(), text.end(), *pattern); it != std::sregex_iterator(); ++it)
                keys.insert((*it)[1]);
    }
    return keys;
}

} // namespace

TEST(TranslationKeysTest, EveryKeyOfTheProgramControlAndCoreHasAnEnglishText)
{
    const std::string table = readAll(KV_APP_SOURCE_DIR "/data/Resources/Langs/English/Translations.vocabra");
    // Stops here on a missing table, which would otherwise fail once for each key.
    ASSERT_FALSE(table.empty());
    std::set<std::string> keys;
    for (const char* folder : {"app", "view", "shared", "core"}) {
        const std::set<std::string> found = keysUsedIn(std::filesystem::path(KV_SOURCE_DIR) / folder);
        keys.insert(found.begin(), found.end());
    }
    EXPECT_GT(keys.size(), 40u); // the collection itself works
    for (const std::string& key : keys) {
        // Keys hold only capitals, digits and underscores, so they need no escaping in the
        // pattern. [^<]+ wants at least one character: a key with an empty text fails.
        const std::regex entry("<key name=\"" + key + "\">[^<]+</key>");
        EXPECT_TRUE(std::regex_search(table, entry)) << key;
    }
    EXPECT_TRUE(std::filesystem::exists(KV_TEST_BIN_DIR "/Resources/Langs/English/CommonTranslation.vocabra"));
}
