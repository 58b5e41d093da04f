// The translation client: key identifiers, the language setting, the table
// made through the object loader (once, also after a failure), lookups from
// other threads, and clients of the published translation object.
#include <CBaseTranslateInterface.h>
#include <COmnivellLocalization.h>
#include <CSharedTranslation.h>
#include <CSharedTranslationClient.h>

#include <KnownFolders.h>
#include <framework/testing/KvFrameworkTestEnv.h>

#include <thread>

namespace {

// Follows a key from its bracketed form to the text shown: the identifier is cut out of the key,
// the language setting selects a table file, a loaded table supplies the text or falls back to the
// identifier, and a client passes keys on to whichever translator is published. Order matters in
// these tests. The loader has to be registered before a load can produce a table, and the language
// has to be set before the load that should use it. Published objects are found process-wide, so
// the tests that need an empty slot skip themselves when it is taken.
const CString kFileKey = "Korvane.[ID_MENU_FILE][93D4B40D-EDD6-4941-9B10-3012D74C2C86]";
const CString kMissingKey = "Korvane.[ID_NOT_IN_TABLE][93D4B40D-EDD6-4941-9B10-3012D74C2C86]";

class TranslationClientTest : public KvFrameworkTest {
protected:
    // A control library loaded by an earlier test of this process publishes its
    // own object for good (ctest runs each test in a process of its own).
    static bool processHasPublisher() { return lookupSharedTranslation() != nullptr; }

    // Without this registration a load ends with no table and lookups give identifiers. A failed
    // ASSERT leaves only this helper, so the calling test carries on.
    void registerLoader() { ASSERT_EQ(runRegsvr(KV_REGSVR, {"-s", KV_LOADER_MODULE}), 0); }

    // Creates the registry key or opens the existing one, so repeated calls in a test overwrite
    // the same value. The type is a parameter because plain and expandable strings are both
    // accepted.
    void setLanguage(DWORD type, const std::string& value)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Velmora\\Korvane", 0, nullptr, 0, KEY_WRITE, nullptr,
                                  &key, nullptr),
                  0);
        // The size counts the terminating zero: "Deutsch" is written as 8 bytes and an empty value
        // as 1.
        EXPECT_EQ(RegSetValueExA(key, "Language", 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                                 DWORD(value.size() + 1)),
                  0);
        RegCloseKey(key);
    }
};

// A translator that says which translator answered.
class CNamedTranslator : public ITranslateInterface {
public:
    explicit CNamedTranslator(const char* name) : m_name(name) {}
    // The prefix identifies the object that answered, as in "frame:ID_MENU_FILE", which a bare
    // identifier could not do.
    CString translate(const CString& key) override { return m_name + ":" + extractKeyId(key); }

private:
    CString m_name;
};

} // namespace

TEST(TranslationKeys, IdentifierIsTheFirstBracketPair)
{
    struct Case {
        const char* key;
        const char* id;
    };
    // An empty pair counts as found and gives an empty identifier, while an unclosed bracket gives
    // the whole key back.
    const Case kCases[] = {
        {"Korvane.[ID_MENU_FILE][93D4B40D-EDD6-4941-9B10-3012D74C2C86]", "ID_MENU_FILE"},
        {"[ID_X]", "ID_X"},
        {"plain text", "plain text"},
        {"a]b[c]", "a]b[c]"}, // the first "]" comes before the first "[": the whole key
        {"[]", ""},
        {"x[open", "x[open"},
        {"", ""},
    };
    CBaseTranslateInterface base;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(extractKeyId(c.key).str(), c.id);
        // The base translator has no table, so its answer is the extracted identifier itself.
        EXPECT_EQ(base.translate(c.key).str(), c.id);
    }
}

TEST_F(TranslationClientTest, LanguageIsAPlainFolderNameOrEnglish)
{
    // Has to run before the first setLanguage call, which creates the key.
    EXPECT_EQ(readLanguageSetting().str(), "English"); // no key at all
    struct Case {
        DWORD type;
        std::string value;
        std::string want;
    };
    // The value becomes one folder in the table's path, so separators, dot names and control
    // characters fall back to English. The French literal is split because the "a" after \xA7
    // would otherwise be read as another hex digit.
    const Case kCases[] = {
        {REG_SZ, "Deutsch", "Deutsch"},
        {REG_EXPAND_SZ, "Fran\xC3\xA7" "ais", "Fran\xC3\xA7" "ais"},
        {REG_SZ, "", "English"},
        {REG_SZ, "..", "English"},
        {REG_SZ, ".", "English"},
        {REG_SZ, "../../etc", "English"},
        {REG_SZ, "/tmp", "English"},
        {REG_SZ, "a\\b", "English"},
        {REG_SZ, "line\nbreak", "English"},
        {REG_SZ, std::string(300, 'L'), std::string(300, 'L')}, // no 256-byte buffer cuts it
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        setLanguage(c.type, c.value);
        EXPECT_EQ(readLanguageSetting().str(), c.want);
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Velmora\\Korvane", 0, KEY_WRITE, &key), 0);
    // The value stored before this was the accepted 300-letter name, so getting English here shows
    // that the number's type is rejected and no earlier result is kept.
    const DWORD number = 7;
    RegSetValueExA(key, "Language", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    RegCloseKey(key);
    EXPECT_EQ(readLanguageSetting().str(), "English");
}

TEST_F(TranslationClientTest, TranslationFileLiesBelowTheProgramFolder)
{
    const std::string program = knownFolderPath(KnownFolder::Program);
    EXPECT_EQ(COmnivellLocalization::getTranslationFilePath().str(),
              program + "/Resources/Langs/English/Translations.vocabra");
    // The path is worked out from the setting on each call, with no object or load involved.
    setLanguage(REG_SZ, "Deutsch");
    EXPECT_EQ(COmnivellLocalization::getTranslationFilePath().str(),
              program + "/Resources/Langs/Deutsch/Translations.vocabra");
    // A bad value is dropped whole; it is not trimmed down to the "Deutsch" folder, although that
    // name was accepted just before.
    setLanguage(REG_SZ, "../Deutsch");
    EXPECT_EQ(COmnivellLocalization::getTranslationFilePath().str(),
              program + "/Resources/Langs/English/Translations.vocabra");
}

TEST_F(TranslationClientTest, TableGivesTextsAndIdentifiers)
{
    registerLoader();
    COmnivellLocalization localization;
    EXPECT_EQ(localization.translate(kFileKey).str(), "ID_MENU_FILE"); // not loaded yet
    localization.load("ignored");
    ASSERT_TRUE(localization.isLoaded());
    EXPECT_EQ(localization.translate(kFileKey).str(), "&File");
    EXPECT_EQ(localization.translate(kMissingKey).str(), "ID_NOT_IN_TABLE");
    EXPECT_EQ(localization.translate("no brackets").str(), "no brackets");

    setLanguage(REG_SZ, "Deutsch");
    // A second object is needed because one that is already loaded ignores further load calls.
    COmnivellLocalization german;
    german.load("");
    EXPECT_EQ(german.translate(kFileKey).str(), "&Datei");
}

TEST_F(TranslationClientTest, LoadsOnceAlsoAfterAFailure)
{
    COmnivellLocalization localization;
    localization.load(""); // no loader registered: no table
    // Loaded means that a load was attempted, not that a table exists.
    EXPECT_TRUE(localization.isLoaded());
    EXPECT_EQ(localization.translate(kFileKey).str(), "ID_MENU_FILE");

    registerLoader();
    localization.load(""); // loaded already: nothing happens, even though a table could be made now
    EXPECT_EQ(localization.translate(kFileKey).str(), "ID_MENU_FILE");

    // Unloading clears that state, so the next load tries again and now finds the registered
    // loader.
    localization.unload();
    EXPECT_FALSE(localization.isLoaded());
    localization.load("");
    EXPECT_EQ(localization.translate(kFileKey).str(), "&File");
}

TEST_F(TranslationClientTest, OtherThreadsGetAFreshTableOrTheIdentifier)
{
    registerLoader();
    COmnivellLocalization localization;
    localization.load("");
    CString withCom, withoutCom;
    // Each thread is joined at once, so the captured strings and the shared object are never used
    // by two threads at the same time.
    std::thread([&] {
        // On an early return withCom stays empty, and the comparison with "&File" then fails the
        // test.
        if (CoInitialize(nullptr) != S_OK)
            return;
        withCom = localization.translate(kFileKey);
        CoUninitialize();
    }).join();
    std::thread([&] { withoutCom = localization.translate(kFileKey); }).join();
    EXPECT_EQ(withCom.str(), "&File");
    EXPECT_EQ(withoutCom.str(), "ID_MENU_FILE"); // no COM on that thread: no table can be made
    EXPECT_EQ(localization.translate(kFileKey).str(), "&File");
}

TEST_F(TranslationClientTest, FirstPublishedTranslatorWins)
{
    if (processHasPublisher())
        GTEST_SKIP() << "a loaded control library publishes in this process";
    CSharedTranslationClient client;
    EXPECT_EQ(client.translate(kFileKey), kFileKey); // nothing published: the whole key

    // Held by pointer so that its lifetime can be ended in the middle of the test, after the
    // second object has come and gone.
    auto first = std::make_unique<CSharedTranslation<CBaseTranslateInterface>>();
    {
        CSharedTranslation<CBaseTranslateInterface> second;
        EXPECT_TRUE(first->isPublished());
        EXPECT_FALSE(second.isPublished());
    }
    // The second object's destructor has run by now and must not have withdrawn the first one's
    // publication.
    EXPECT_EQ(lookupSharedTranslation(), static_cast<ITranslateInterface*>(first.get()));
    EXPECT_EQ(client.translate(kFileKey).str(), "ID_MENU_FILE");
    first.reset();
    EXPECT_EQ(lookupSharedTranslation(), nullptr);
}

TEST_F(TranslationClientTest, ClientNeverReachesAGonePublisher)
{
    if (processHasPublisher())
        GTEST_SKIP() << "a loaded control library publishes in this process";
    // The client outlives the publisher on purpose. After one has been found and lost it answers
    // with the identifier, whereas a client that never found one returns the whole key.
    CSharedTranslationClient client;
    {
        CSharedTranslation<CNamedTranslator> frame("frame");
        EXPECT_EQ(client.translate(kFileKey).str(), "frame:ID_MENU_FILE");
    }
    // the publisher is gone: the identifier, not a call into freed memory (ASan watches)
    EXPECT_EQ(client.translate(kFileKey).str(), "ID_MENU_FILE");
    // The same client picks up a later publisher, so losing one does not disable it for good.
    CSharedTranslation<CNamedTranslator> next("next");
    EXPECT_EQ(client.translate(kFileKey).str(), "next:ID_MENU_FILE");
}
