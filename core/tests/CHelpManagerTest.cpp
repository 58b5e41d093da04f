// Help pages: which page a context opens, the help folder's discovery and URLs.
#include <CContextHelpHelper.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Checks how a help context number becomes the URL of a page, without starting a viewer: SetUp
// replaces the helper's opener with a lambda that records the URL in m_opened and answers
// m_openerAnswer. The help folder has to be set first, by findHelpFile or setHelpFile; showHelp
// then picks the page for the context and passes its file URL to the opener. The folder search and
// the topic table are tested on a plain CHelpManager, which needs no opener.
class CHelpManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X in place, so the pattern has to be a writable string;
        // afterwards it holds the real name.
        std::string pattern = (fs::temp_directory_path() / "kvhelp-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        // Folders only: no page file is written, so the URLs are built and opened without the page
        // having to exist.
        fs::create_directories(m_root / "prog" / "help" / "Html");
        // The lambda reads m_openerAnswer at the time of the call, so a test can switch to failure
        // after SetUp.
        m_helper.setOpener([this](const CString& url) {
            m_opened.push_back(url.str());
            return m_openerAnswer;
        });
    }
    void TearDown() override { fs::remove_all(m_root); }

    std::string folder(const char* sub) const { return (m_root / sub).string(); }

    fs::path m_root;
    CContextHelpHelper m_helper;
    std::vector<std::string> m_opened;
    bool m_openerAnswer = true;
};

} // namespace

TEST_F(CHelpManagerTest, ContextsOpenTheirPagesAndUnknownOnesTheStartPage)
{
    m_helper.findHelpFile(folder("prog"), kHelpFolderName);
    ASSERT_EQ(m_helper.getHelpFile().str(), folder("prog") + "/help");
    // Joined without escaping, so the comparison needs a temporary path free of characters that
    // makeTopicUrl percent-encodes.
    const std::string base = "file://" + folder("prog") + "/help/";
    // 1 to 13 have pages of their own; 0 and 14 lie just outside that range, 99 and -1 further
    // away.
    const struct { int context; const char* page; } kCases[] = {
        {1, "Html/main.htm"}, {2, "Html/drivespane.htm"}, {3, "Html/summary.htm"},
        {4, "Html/contentspane.htm"}, {5, "Html/LargestFiles.htm"}, {6, "Html/LargestDirs.htm"},
        {7, "Html/ChartView.htm"}, {8, "Html/options.htm"}, {9, "Html/Options2.htm"},
        {10, "Html/Colors.htm"}, {11, "Html/Cache.htm"}, {12, "Html/Filters.htm"},
        {13, "Html/TreePanel.htm"}, {0, "index.html"}, {14, "index.html"}, {99, "index.html"}, {-1, "index.html"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.context);
        m_opened.clear();
        EXPECT_TRUE(m_helper.showHelp(c.context));
        ASSERT_EQ(m_opened.size(), 1u);
        EXPECT_EQ(m_opened[0], base + c.page);
    }
}

TEST_F(CHelpManagerTest, FindHelpFileTakesOnlyAnExistingHelpFolder)
{
    fs::create_directories(m_root / "other" / "help");
    std::ofstream(m_root / "plain") << "not a folder";
    const struct { std::string folder; std::string name; std::string want; } kCases[] = {
        {folder("missing"), "help", ""},                       // no such folder: unchanged
        {folder("prog"), "", ""},                              // empty name: unchanged
        {m_root.string(), "plain", ""},                        // a file is not a help folder
        {folder("prog"), "help", folder("prog") + "/help"},
        {folder("other") + "/", "help", folder("other") + "/help"}, // no doubled separator
        {folder("missing"), "help", folder("other") + "/help"},     // a miss keeps the last one
    };
    // One manager goes through the rows in order, so each row starts from the folder the row
    // before it left; reordering them changes the expected values.
    CHelpManager manager;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.folder + " | " + c.name);
        manager.findHelpFile(c.folder, c.name);
        EXPECT_EQ(manager.getHelpFile().str(), c.want);
    }
}

TEST_F(CHelpManagerTest, WithoutHelpFolderNothingIsOpened)
{
    EXPECT_TRUE(m_helper.makeTopicUrl("x.htm").IsEmpty());
    // 12 has a page of its own and 99 would get the start page; both fail before the opener is
    // called.
    EXPECT_FALSE(m_helper.showHelp(12));
    EXPECT_FALSE(m_helper.showHelp(99));
    EXPECT_TRUE(m_opened.empty()) << "a page relative to nothing must not be opened";
}

TEST_F(CHelpManagerTest, OpenerFailureIsReportedAndUrlsKeepTheNameBytes)
{
    // The byte FF is not valid UTF-8, and # and % have meanings of their own in a URL, so they
    // must come out as %FF, %23 and %25.
    const std::string odd = folder("prog") + "/odd name \xff#%";
    fs::create_directories(odd);
    m_helper.setHelpFile(CString(odd + "/"));
    EXPECT_EQ(m_helper.getHelpFile().str(), odd);
    EXPECT_EQ(m_helper.makeTopicUrl("Html/main.htm").str(),
              "file://" + folder("prog") + "/odd%20name%20%FF%23%25/Html/main.htm");
    m_openerAnswer = false;
    EXPECT_FALSE(m_helper.showHelp(1));
    EXPECT_EQ(m_opened.size(), 1u);
}

TEST_F(CHelpManagerTest, TopicTableOperations)
{
    CHelpManager manager;
    manager.addTopic(5, "first.htm");
    manager.addTopic(5, "second.htm");
    EXPECT_EQ(manager.getTopic(5), "second.htm");
    manager.setTopic({6, "six.htm"});
    EXPECT_EQ(manager.getTopic(6), "six.htm");
    EXPECT_TRUE(manager.getTopic(7).IsEmpty());

    // Source and copy are independent both ways: clearing the source keeps the copy's topic 5, and
    // the copy's help folder does not show up in the source.
    CHelpManager copy(manager);
    copy.setHelpFile("/somewhere");
    manager.clearTopics();
    EXPECT_TRUE(manager.getTopic(5).IsEmpty());
    EXPECT_EQ(copy.getTopic(5), "second.htm");
    EXPECT_TRUE(manager.getHelpFile().IsEmpty());

    manager.setTopics({{1, "a.htm"}, {2, "b.htm"}});
    EXPECT_EQ(manager.getTopic(2), "b.htm");
    // An empty map replaces the table instead of being merged into it, so topic 1 is gone.
    manager.setTopics(CHelpManager::TopicMap{});
    EXPECT_TRUE(manager.getTopic(1).IsEmpty());
}

TEST_F(CHelpManagerTest, ApplicationHelpIsTheHelpFolderBesideTheProgram)
{
    // readlink adds no terminator; the zeroed buffer and the byte held back supply it.
    char exe[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof(exe) - 1), 0);
    const fs::path help = fs::path(exe).parent_path() / kHelpFolderName;
    // Only a folder made by this test is removed at the end. If one exists already, the check
    // without a folder is skipped.
    const bool isMadeHere = !fs::exists(help);
    CHelpManager manager;
    if (isMadeHere) {
        manager.useApplicationHelpFile();
        EXPECT_TRUE(manager.getHelpFile().IsEmpty()) << "no help folder, no help path";
        fs::create_directory(help);
    }
    manager.useApplicationHelpFile();
    EXPECT_EQ(manager.getHelpFile().str(), help.string());
    if (isMadeHere)
        fs::remove(help);
}
