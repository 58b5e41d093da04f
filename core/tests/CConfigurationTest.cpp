// The configuration: "cfg.xml" defaults, round trips, missing and damaged
// files, concurrent stores from two processes, the data folder, and the scan
// cache file rules (which file, clearing, purging, and what may be replaced).
#include <CAnalyzeManager.h>
#include <CCacheUpdater.h>
#include <CConfiguration.h>
#include <CDrivesEnumeration.h>
#include <CDriveChangesNotifier.h>
#include <CFilterManager.h>
#include <CKVDiskCache.h>
#include <CSerializeHelper.h>
#include <MessageBoxService.h>
#include <Sync.h>
#include <Volumes.h>
#include <WinGeometry.h>

#include <platform/tests/ScratchFolder.h>

#include <gtest/gtest.h>

#include <QXmlStreamReader>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Reads in binary so that comparisons are byte for byte. A missing file gives an empty string,
// just like an empty file, so a test that depends on the difference has to check for existence as
// well.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream is closed at the end of the statement, so the bytes can be read back as
// soon as this returns. Zero bytes in the string are written too. The folder must exist already:
// nothing here creates it or reports a failed open.
void writeFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Every element of an XML text as "parent/child" path -> text, in document order.
struct XmlElements {
    // A vector of pairs rather than a map, because one test checks the order of the elements and a
    // map would sort it away.
    std::vector<std::pair<std::string, std::string>> items;
    bool isWellFormed = false;

    // The first match wins. An absent element gives nullopt, which differs from an element that is
    // present with empty text.
    std::optional<std::string> get(const std::string& path) const
    {
        for (const auto& [p, text] : items)
            if (p == path)
                return text;
        return std::nullopt;
    }
};

// Keeps two stacks in step: the names from the root down to the current element, and for each of
// them its index in the items. For <a><b>x</b></a> the result is "a" with empty text, then "a/b"
// with "x".
XmlElements parseXml(const std::string& bytes)
{
    XmlElements result;
    QXmlStreamReader reader(QByteArray(bytes.data(), qsizetype(bytes.size())));
    std::vector<std::string> path;
    std::vector<std::size_t> open;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            path.push_back(reader.name().toString().toStdString());
            std::string joined;
            for (const auto& part : path)
                joined += (joined.empty() ? "" : "/") + part;
            // The index is taken before the item is appended, so it is the new item's own. An
            // index stays valid when the vector grows, while a pointer or reference would not.
            open.push_back(result.items.size());
            result.items.emplace_back(joined, std::string());
            EXPECT_TRUE(reader.attributes().isEmpty()) << "no attributes in cfg.xml: " << joined;
        } else if (reader.isCharacters() && !open.empty()) {
            // The reader may deliver one text in several pieces, so they are appended. Text
            // belongs to the innermost open element, not to its parents.
            result.items[open.back()].second += reader.text().toString().toStdString();
        } else if (reader.isEndElement()) {
            path.pop_back();
            open.pop_back();
        }
    }
    // The reader also reports its end after an error, so the loop stops on damaged input as well,
    // and only this check tells the two apart. The items read up to the error remain in the
    // result.
    result.isWellFormed = !reader.hasError();
    return result;
}

// Points every folder the configuration may touch at a fresh temporary folder.
class CConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With an empty path the folders below would be created relative to the current folder,
        // outside any scratch area.
        ASSERT_FALSE(m_scratch.path().empty());
        for (const char* sub : {"home", "data", "config", "run", "tmp", "registry"})
            fs::create_directories(m_root / sub);
        // The runtime folder is by convention accessible to its owner alone, so the mode is set
        // explicitly instead of being left to the umask.
        fs::permissions(m_root / "run", fs::perms::owner_all, fs::perm_options::replace);
        const std::pair<const char*, const char*> kVars[] = {
            {"HOME", "home"}, {"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", "config"},
            {"XDG_RUNTIME_DIR", "run"}, {"TMPDIR", "tmp"}, {"KORVANE_REGISTRY_DIR", "registry"},
        };
        // The variables are changed after the folders exist. Each ScopedEnv lives in m_env until
        // TearDown, so the redirection covers the whole test body.
        for (const auto& [name, sub] : kVars)
            m_env.emplace_back(std::make_unique<ScopedEnv>(name, (m_root / sub).string()));
    }

    void TearDown() override
    {
        m_env.clear(); // the old environment comes back before the folder goes
        std::error_code ignored;
        // Gives the owner full access to the root folder again, should a test have taken it away,
        // so that it can be removed. An error is ignored because a failed cleanup step should not
        // throw out of TearDown.
        fs::permissions(m_root, fs::perms::owner_all, fs::perm_options::add, ignored);
    }

    fs::path dataFolder() const { return m_root / "data" / "Korvane" / "Data"; }
    fs::path cfgFile() const { return dataFolder() / "cfg.xml"; }

    // The order of these members matters: m_root is initialised from m_scratch and so must come
    // after it, and m_env is declared last so that it is destroyed first.
    ScratchFolder m_scratch;
    const fs::path m_root = m_scratch.path();
    std::vector<std::unique_ptr<ScopedEnv>> m_env;
};

// Sets every setting to a value other than its default.
void changeEverySetting(CConfiguration& cfg)
{
    // The texts are chosen to be hard to store: leading and trailing blanks, markup, both kinds of
    // quotes, a line break, a negative coordinate and a letter outside ASCII. Two configurations
    // changed by this function compare equal, which some tests rely on. A new setting has to be
    // added here and in expectSameSettings, or the round trips do not cover it.
    cfg.enableCache(false);
    cfg.setClearCacheOpt(CConfiguration::CC_CLEAR_OLDEST);
    cfg.setCacheDaysToClear(12);
    cfg.setCacheFilename(" /leading blank/cache file.rbf");
    cfg.setCacheLimit(1234567);
    cfg.setLimitedCacheInExe(true);
    cfg.setAutostartAnalysis(true);
    cfg.setActualAxLayoutConfiguration("<DockingLayout><Pane id=\"1\"/></DockingLayout> & more ");
    cfg.setAppWindowSize(CRect(-8, 20, 1928, 1050), false);
    cfg.setCommandBarsCfg("<CommandBars>\n  <Bar name='main'/>\n</CommandBars>");
    cfg.setAppLayout("trailing blank ");
    cfg.setStatusBarVisibility(false);
    cfg.setCacheDirectory("/var/cache/k\xc3\xb6rvane");
    // The top byte holds 255 - alpha, so the four colours include a fully opaque one (0x00) and a
    // fully transparent one (0xFF). The lower bytes are blue, green and red, with red lowest.
    cfg.setSummaryColor(CConfiguration::SUM_COLOR_0, 0x00112233);
    cfg.setSummaryColor(CConfiguration::SUM_COLOR_1, 0x80FFFFFF);
    cfg.setSummaryColor(CConfiguration::SUM_COLOR_2, 0xFF000000);
    cfg.setSummaryColor(CConfiguration::SUM_COLOR_3, 0x01020304);
    CFilterManager filters;
    filters.applyCurrentFilter(2 | 8, "");
    CFilter custom;
    // The name is the key by which expectSameSettings finds this filter again, so the two must
    // agree. The mixed case of the second extension also has to survive.
    custom.setName("Mine");
    custom.addFilter(".abc");
    custom.addFilter(".XyZ");
    CFilterContainer container;
    container.addFilter(custom);
    filters.setCustomFilters(container);
    cfg.setFiltersManager(filters);
}

// Compares through the public getters, so it works for any two configurations, however they were
// filled. Most checks go on after a mismatch, so one run lists the settings that differ.
void expectSameSettings(const CConfiguration& a, const CConfiguration& b)
{
    EXPECT_EQ(a.isCacheEnabled(), b.isCacheEnabled());
    EXPECT_EQ(a.getClearCacheOpt(), b.getClearCacheOpt());
    EXPECT_EQ(a.getCacheDaysToClear(), b.getCacheDaysToClear());
    EXPECT_EQ(a.getCacheFilename(true), b.getCacheFilename(true));
    EXPECT_EQ(a.getCacheLimit(), b.getCacheLimit());
    EXPECT_EQ(a.isLimitedCacheInExe(), b.isLimitedCacheInExe());
    EXPECT_EQ(a.getAutostartAnalysis(), b.getAutostartAnalysis());
    EXPECT_EQ(a.getActualAxLayoutConfiguration(), b.getActualAxLayoutConfiguration());
    CRect ra, rb;
    // The two flags start out different: if a getter failed to write its output, the comparison
    // below would fail instead of passing by chance.
    bool ma = false, mb = true;
    a.getAppWindowSize(ra, ma);
    b.getAppWindowSize(rb, mb);
    EXPECT_EQ(ra, rb);
    EXPECT_EQ(ma, mb);
    EXPECT_EQ(a.getCommandBarsCfg(), b.getCommandBarsCfg());
    EXPECT_EQ(a.getAppLayout(), b.getAppLayout());
    EXPECT_EQ(a.getStatusBarVisibility(), b.getStatusBarVisibility());
    EXPECT_EQ(a.getCacheDirectory(), b.getCacheDirectory());
    for (int i = 0; i < 4; ++i) {
        const auto index = CConfiguration::ESumColor(i);
        EXPECT_EQ(a.getSummaryColor(index), b.getSummaryColor(index)) << i;
    }
    EXPECT_TRUE(a.getCurrentFilter() == b.getCurrentFilter());
    EXPECT_EQ(a.getFiltersManager().getCustomFilters().getNumFilters(),
              b.getFiltersManager().getCustomFilters().getNumFilters());
    const CFilter* mineA = a.getFiltersManager().getCustomFilters().getFilter(CString("Mine"));
    const CFilter* mineB = b.getFiltersManager().getCustomFilters().getFilter(CString("Mine"));
    // Either both configurations have the filter or neither does. This must stop the function, as
    // the comparison below dereferences both pointers once the first is set.
    ASSERT_EQ(mineA == nullptr, mineB == nullptr);
    if (mineA) {
        EXPECT_TRUE(*mineA == *mineB);
    }
}

} // namespace

TEST_F(CConfigurationTest, DefaultsWrittenToAFreshFile)
{
    CConfiguration cfg;
    // Constructing a configuration does not create the file; it takes a store to do that.
    ASSERT_FALSE(fs::exists(cfgFile()));
    ASSERT_TRUE(cfg.serialize(true));
    ASSERT_TRUE(fs::exists(cfgFile()));
    // The file holds paths of the user, so the modes are checked exactly: 0700 for both folders
    // and 0600 for the file, with nothing for group or others.
    EXPECT_EQ(fs::status(dataFolder()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(m_root / "data" / "Korvane").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(cfgFile()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    const XmlElements xml = parseXml(readFile(cfgFile()));
    ASSERT_TRUE(xml.isWellFormed);
    // Colour components appear in the file as plain decimals, with alpha itself and not its
    // complement: opaque is stored as 255 here, although the packed value has 0 in its top byte.
    const std::map<std::string, std::string> kWant = {
        {"cache_enabled", "true"}, {"cache_clear_opt", "0"}, {"cache_days_to_clear", "30"},
        {"cache_filename", ""}, {"cache_limit_size", "5242880"}, {"limited_cache_in_exe", "false"},
        {"autostart_analysis", "false"}, {"ax_layout_cfg", ""}, {"application_rect/left", "0"},
        {"application_rect/top", "0"}, {"application_rect/right", "0"}, {"application_rect/bottom", "0"},
        {"application_maximized", "true"}, {"xml_command_bars_cfg", ""}, {"xml_app_layout_cfg", ""},
        {"status_bar_visibility", "true"}, {"cache_directory", ""},
        {"SUMMARY_COLORS/A0", "255"}, {"SUMMARY_COLORS/R0", "70"}, {"SUMMARY_COLORS/G0", "137"}, {"SUMMARY_COLORS/B0", "102"},
        {"SUMMARY_COLORS/A1", "255"}, {"SUMMARY_COLORS/R1", "182"}, {"SUMMARY_COLORS/G1", "74"}, {"SUMMARY_COLORS/B1", "38"},
        {"SUMMARY_COLORS/A2", "255"}, {"SUMMARY_COLORS/R2", "182"}, {"SUMMARY_COLORS/G2", "74"}, {"SUMMARY_COLORS/B2", "38"},
        {"SUMMARY_COLORS/A3", "255"}, {"SUMMARY_COLORS/R3", "254"}, {"SUMMARY_COLORS/G3", "176"}, {"SUMMARY_COLORS/B3", "57"},
    };
    for (const auto& [name, text] : kWant)
        EXPECT_EQ(xml.get("KORVANE_CFG/" + name), text) << name;

    // The root's direct children, in the file's order.
    std::vector<std::string> order;
    // The root's name and its slash are 12 characters long. A path that starts with them and has
    // no further slash is a direct child, so "application_rect" is kept and
    // "application_rect/left" is not.
    for (const auto& [path, text] : xml.items)
        if (path.rfind("KORVANE_CFG/", 0) == 0 && path.find('/', 12) == std::string::npos)
            order.push_back(path.substr(12));
    const std::vector<std::string> kOrder = {
        "FILTER_MANAGER", "cache_enabled", "cache_clear_opt", "cache_days_to_clear", "cache_filename",
        "cache_limit_size", "limited_cache_in_exe", "autostart_analysis", "ax_layout_cfg",
        "application_rect", "application_maximized", "xml_command_bars_cfg", "xml_app_layout_cfg",
        "status_bar_visibility", "cache_directory", "SUMMARY_COLORS",
    };
    EXPECT_EQ(order, kOrder);

    // Read back into a configuration whose settings all differ: the defaults return.
    CConfiguration changed;
    changeEverySetting(changed);
    // Changing the filters has set the flag, so it must be cleared first; otherwise the check
    // after loading could not tell whether loading set it.
    changed.clearFilterChangedFlag();
    ASSERT_TRUE(changed.serialize(false));
    expectSameSettings(changed, CConfiguration());
    EXPECT_FALSE(changed.getFilterChangedFlag()) << "loading never sets the flag";
}

TEST_F(CConfigurationTest, EverySettingRoundTripsThroughFileAndText)
{
    CConfiguration original;
    changeEverySetting(original);
    EXPECT_TRUE(original.getFilterChangedFlag());
    ASSERT_TRUE(original.serialize(true));

    // The first of three ways back: the standard file, then a text in memory, then a file of any
    // name. Each one fills a new configuration, so a value that was lost shows up as its default.
    CConfiguration fromFile;
    ASSERT_TRUE(fromFile.serialize(false));
    expectSameSettings(original, fromFile);
    EXPECT_EQ(fromFile.getCacheFilename(true), " /leading blank/cache file.rbf");
    EXPECT_EQ(fromFile.getAppLayout(), "trailing blank ");

    CString xml;
    original.saveConfiguration(xml);
    ASSERT_FALSE(xml.IsEmpty());
    CConfiguration fromText;
    fromText.loadConfiguration(xml);
    expectSameSettings(original, fromText);

    const fs::path other = m_root / "tmp" / "other.xml";
    ASSERT_TRUE(original.saveConfigurationToFile(other.c_str()));
    CConfiguration fromOther;
    ASSERT_TRUE(fromOther.loadConfigurationFromFile(other.c_str()));
    expectSameSettings(original, fromOther);
    // A load from a missing file returns false and leaves the settings alone, which the comparison
    // after it confirms.
    EXPECT_FALSE(fromOther.loadConfigurationFromFile((m_root / "missing.xml").c_str()));
    expectSameSettings(original, fromOther);
}

TEST_F(CConfigurationTest, MissingElementsKeepTheirValues)
{
    CConfiguration cfg;
    changeEverySetting(cfg);
    // Built the same way as the tested configuration, then given just the changes the text should
    // cause. Any other difference means that loading touched a setting the text does not name.
    CConfiguration expected;
    changeEverySetting(expected);
    expected.setCacheDaysToClear(7);
    // Red is the lowest byte, so 0x80FFFFFF becomes 0x80FFFF05: green, blue and the alpha byte are
    // carried over from the value held before.
    expected.setSummaryColor(CConfiguration::SUM_COLOR_1, (0x80FFFFFF & ~0xFFu) | 5);

    // Only two values present; in colour 1 only its red component.
    cfg.loadConfiguration("<KORVANE_CFG><cache_days_to_clear>7</cache_days_to_clear>"
                          "<unknown_setting>1</unknown_setting>"
                          "<SUMMARY_COLORS><R1>5</R1></SUMMARY_COLORS></KORVANE_CFG>");
    expectSameSettings(expected, cfg);
}

// A component read from the file keeps its low eight bits (the packing's rule),
// whatever number the element holds.
TEST_F(CConfigurationTest, SummaryColourComponentsKeepTheirLowEightBits)
{
    struct Case { const char* text; std::uint32_t component; };
    // 300 is 0x12C and keeps 0x2C, 4660 is 0x1234 and keeps 0x34, and -1 has all bits set and
    // keeps 0xFF. 99999999999 does not fit 32 bits; cut off or limited to the largest int, its low
    // byte is 0xFF either way. Text that is no number counts as 0.
    const Case kCases[] = {
        {"0", 0x00}, {"255", 0xFF}, {"256", 0x00}, {"300", 0x2C}, {"511", 0xFF}, {"4660", 0x34},
        {"-1", 0xFF}, {"-256", 0x00}, {"2147483647", 0xFF}, {"99999999999", 0xFF}, {"junk", 0x00},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        CConfiguration cfg;
        const std::string v = c.text;
        // the same text for red, green and blue of colour 1; alpha 255 (0 in the top byte)
        cfg.loadConfiguration(CString("<KORVANE_CFG><SUMMARY_COLORS><A1>255</A1><R1>" + v + "</R1><G1>" + v + "</G1><B1>" + v
                                      + "</B1></SUMMARY_COLORS></KORVANE_CFG>"));
        // Alpha 255 leaves the top byte 0, so the expected value is the same component placed in
        // the three lower bytes, such as 0x002C2C2C for "300".
        EXPECT_EQ(cfg.getSummaryColor(CConfiguration::SUM_COLOR_1),
                  c.component | (c.component << 8) | (c.component << 16));
        // alpha follows the same rule (stored as 255 minus alpha)
        cfg.loadConfiguration(CString("<KORVANE_CFG><SUMMARY_COLORS><A2>" + v + "</A2></SUMMARY_COLORS></KORVANE_CFG>"));
        // For "300" the alpha is 44, so the top byte holds 255 - 44 = 211.
        EXPECT_EQ(cfg.getSummaryColor(CConfiguration::SUM_COLOR_2) >> 24, 255u - c.component);
    }
}

TEST_F(CConfigurationTest, DamagedFileLoadsNothingIsKeptAsideWithAMessageAndReplacedByTheNextStore)
{
    // Covers an empty file, plain text, a file cut in the middle of a tag, a foreign root, the
    // right element at the wrong depth, and a zero byte inside the text. The last one is given an
    // explicit length, as a C string would end at the zero byte. Where there is a setting to read,
    // it says false, the opposite of the default, so that a partial load would be noticed.
    const std::string kDamaged[] = {
        "",
        "not xml at all",
        "<KORVANE_CFG><cache_enabled>false</cache_enabled><cache_days_to",
        "<OTHER><cache_enabled>false</cache_enabled></OTHER>",
        "<OTHER><KORVANE_CFG><cache_enabled>false</cache_enabled></KORVANE_CFG></OTHER>",
        std::string("<KORVANE_CFG><cache_enabled>false</cache_enabled>\0</KORVANE_CFG>", 63),
    };
    // Normally the first store makes this folder, but here the damaged file is written before any
    // store.
    fs::create_directories(dataFolder());
    std::vector<std::string> messages;
    // The handler takes the place of the message box, so the test does not wait for a user and can
    // count what was said. It refers to the local vector, so the previous handler has to be put
    // back before the test ends.
    const KvMessageBoxHandler previous = KvSetMessageBoxHandler([&](const KvMessageBoxRequest& request) {
        messages.push_back(request.text);
        return IDOK;
    });
    const fs::path aside = cfgFile().string() + ".damaged";
    for (const std::string& bytes : kDamaged) {
        SCOPED_TRACE(bytes);
        messages.clear();
        // A copy kept from the previous round would otherwise satisfy the checks of this one.
        fs::remove(aside);
        writeFile(cfgFile(), bytes);
        CConfiguration cfg;
        // 99 is neither the default nor in any of the texts, so it shows that a failed load does
        // not reset the settings to their defaults either.
        cfg.setCacheDaysToClear(99);
        cfg.serialize(false);
        EXPECT_TRUE(cfg.isCacheEnabled());
        EXPECT_EQ(cfg.getCacheDaysToClear(), 99u);
        EXPECT_EQ(readFile(cfgFile()), bytes) << "loading must not rewrite the file";

        // It is the store, not the load, that puts the damaged bytes aside, as the file was still
        // unchanged just before.
        ASSERT_TRUE(cfg.serialize(true));
        CConfiguration back;
        back.serialize(false);
        EXPECT_EQ(back.getCacheDaysToClear(), 99u) << "the next store replaces the damaged file";
        if (bytes.empty()) {
            // nothing to keep, nothing to tell
            EXPECT_FALSE(fs::exists(aside));
            EXPECT_TRUE(messages.empty());
            continue;
        }
        // the damaged bytes are still there beside the new file, and the user was told once
        EXPECT_EQ(readFile(aside), bytes);
        ASSERT_EQ(messages.size(), 1u);
        // The message has to name the kept copy, so that the user can find it.
        EXPECT_NE(messages[0].find(aside.string()), std::string::npos) << messages[0];
    }
    KvSetMessageBoxHandler(previous);
}

TEST_F(CConfigurationTest, StoreThatCannotBeWrittenLeavesThePreviousFile)
{
    CConfiguration cfg;
    cfg.setCacheDaysToClear(5);
    ASSERT_TRUE(cfg.serialize(true));
    const std::string before = readFile(cfgFile());
    cfg.setCacheDaysToClear(6);
    // a file size limit makes the write fail once the temporary file exists
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the size limit raises SIGXFSZ, which ends the process by default. Ignored, it
    // lets the write fail with an ordinary error, which is the case under test.
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards without special rights.
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The results are kept in variables and checked after the limit and the signal handler are
    // restored, because a failing check writes output that the 16-byte limit could cut off too.
    const bool stored = cfg.serialize(true);
    const bool saved = cfg.saveConfigurationToFile(cfgFile().c_str());
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(stored);
    EXPECT_FALSE(saved);
    // Both ways of saving aim at the same file, so one comparison shows that neither of them
    // damaged it.
    EXPECT_EQ(readFile(cfgFile()), before);
}

TEST_F(CConfigurationTest, TextXmlCannotCarryLosesOnlyItsOwnSetting)
{
    // A folder name with a byte that is no UTF-8 is a legal Linux name, but XML
    // cannot carry it: that one value is left out, every other one is stored.
    CConfiguration stored;
    // The first store puts a valid folder into the file. Were the second store to keep that old
    // element instead of leaving it out, the load below would return "/cache/ok/".
    stored.setCacheDirectory("/cache/ok/");
    ASSERT_TRUE(stored.serialize(true));
    stored.setCacheDaysToClear(9);
    stored.setCacheDirectory("/cache\xff/");
    ASSERT_TRUE(stored.serialize(true));

    const std::string text = readFile(cfgFile());
    EXPECT_EQ(text.find("\xff"), std::string::npos);
    CConfiguration back;
    // A value set before loading tells a missing element, which keeps "/kept/", from an empty one,
    // which would clear it.
    back.setCacheDirectory("/kept/");
    ASSERT_TRUE(back.serialize(false));
    EXPECT_EQ(back.getCacheDaysToClear(), 9u);
    EXPECT_EQ(back.getCacheDirectory(), CString("/kept/")); // missing: keeps its value
}

TEST_F(CConfigurationTest, SaveToFileReplacesOnlyAConfigurationFile)
{
    CConfiguration cfg;
    changeEverySetting(cfg);
    const fs::path user = m_root / "tmp" / "notes.txt";
    writeFile(user, "my notes");
    EXPECT_FALSE(cfg.saveConfigurationToFile(user.c_str()));
    EXPECT_EQ(readFile(user), "my notes");

    const fs::path otherXml = m_root / "tmp" / "other.xml";
    // The configuration's element is in this file, but not as its root. Finding the name somewhere
    // in the text is not enough to count the file as one of ours.
    writeFile(otherXml, "<project><KORVANE_CFG/></project>");
    EXPECT_FALSE(cfg.saveConfigurationToFile(otherXml.c_str()));
    EXPECT_EQ(readFile(otherXml), "<project><KORVANE_CFG/></project>");

    const fs::path ours = m_root / "tmp" / "ours.xml";
    // A file with default settings is stored first, so the second save meets an existing
    // configuration and the comparison shows that its content was replaced.
    ASSERT_TRUE(CConfiguration().saveConfigurationToFile(ours.c_str()));
    ASSERT_TRUE(cfg.saveConfigurationToFile(ours.c_str())); // ours: replaced
    CConfiguration back;
    ASSERT_TRUE(back.loadConfigurationFromFile(ours.c_str()));
    expectSameSettings(cfg, back);
}

TEST_F(CConfigurationTest, TwoProcessesSavingAtOnceLeaveAValidFile)
{
    // Each writer stores a file whose days setting names the writer and whose
    // layout text (large, so writes take a while) must match it: any file
    // mixed from two writers, or cut short, shows up as a mismatch.
    auto layoutOf = [](unsigned writer) { return std::string(200000, char('a' + writer)); };
    // Writer w stores 100 + w as its days and a layout made of its own letter, so 100 goes with
    // "a" and 101 with "b". A reader can check a file by itself, without knowing which writer came
    // last.
    constexpr unsigned kWriters = 2;
    constexpr int kRounds = 15;
    std::vector<pid_t> children;
    for (unsigned w = 0; w < kWriters; ++w) {
        const pid_t pid = ::fork();
        ASSERT_NE(pid, -1);
        // The child leaves through _exit, with the number of failed stores reduced to its exit
        // status. A normal return would run the rest of the test program and the fixture's cleanup
        // a second time, while the parent still uses the folder.
        if (pid == 0) {
            CConfiguration cfg;
            cfg.setCacheDaysToClear(100 + w);
            cfg.setAppLayout(layoutOf(w));
            int failures = 0;
            for (int round = 0; round < kRounds; ++round)
                failures += cfg.serialize(true) ? 0 : 1;
            ::_exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }

    // Read while they write: every file seen is whole.
    auto checkFile = [&](bool mustExist) {
        CConfiguration seen;
        // 0 is outside the writers' range, so a load that claims success without reading the days
        // is caught below.
        seen.setCacheDaysToClear(0);
        const bool isRead = seen.serialize(false);
        // Until the first store has finished there may be no file yet, so a failed load is
        // accepted while the writers run, but not after them.
        if (!isRead) {
            EXPECT_FALSE(mustExist);
            return;
        }
        const unsigned days = unsigned(seen.getCacheDaysToClear());
        // Must hold before the next line, which subtracts 100 to find the writer. The assertion
        // leaves just the lambda, not the whole test.
        ASSERT_TRUE(days >= 100 && days < 100 + kWriters) << days;
        EXPECT_EQ(seen.getAppLayout().str(), layoutOf(days - 100));
    };
    for (int i = 0; i < 20; ++i)
        checkFile(false);
    for (pid_t pid : children) {
        int status = 0;
        // Waiting for both children also ensures that they have finished their last store, so the
        // final check can demand a file and the folder can be listed without catching one in
        // progress.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "a writer failed to store";
    }
    checkFile(true);
    // No temporary file is left beside it.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dataFolder()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"cfg.xml"});
}

TEST_F(CConfigurationTest, StoreWaitsForAnotherProcessHoldingTheLock)
{
    // The child takes the configuration lock, lets the parent start its store,
    // and writes its own file before releasing the lock: the parent's store,
    // which must wait for the lock, comes last.
    int ready[2];
    // The pipe tells the parent that the child really holds the lock. Without it the parent could
    // store before the child has taken the lock, and the test would prove nothing.
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
        // The name has to be the one the configuration uses for its own lock. With another name
        // the two processes would not meet, and the order of the stores would be left to chance.
        CNamedMutex lock("Korvane_F9FF6447-9D39-4c23-96A7-97A95AC43204_mutex");
        if (!lock.Lock(10000))
            ::_exit(2);
        char c = 'r';
        (void)!::write(ready[1], &c, 1);
        ::usleep(300 * 1000); // give the parent time to reach its wait
        CConfiguration child;
        child.setCacheDaysToClear(1);
        const bool isStored = child.serialize(true); // re-entrant: the child holds the lock
        lock.Unlock();
        ::_exit(isStored ? 0 : 1);
    }
    char c = 0;
    // Blocks until the child has written its byte, which it does after taking the lock.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    CConfiguration parent;
    parent.setCacheDaysToClear(2);
    // This call starts while the child still sleeps for its 300 ms with the lock held, so it has
    // to wait. Had it not waited, the child's later store would leave 1 in the file instead of 2.
    EXPECT_TRUE(parent.serialize(true));
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    CConfiguration back;
    ASSERT_TRUE(back.serialize(false));
    EXPECT_EQ(back.getCacheDaysToClear(), 2u);
}

TEST_F(CConfigurationTest, CacheFileNameRules)
{
    const std::string data = dataFolder().string() + "/";
    struct Case {
        const char* what;
        bool inExe;
        bool limitedInExe;
        unsigned long limit;
        const char* directory;   // through setCacheDirectory; null: none
        const char* fileXml;     // "cache_directory" read from "cfg.xml"; null: none
        const char* fileName;
        std::string want;
    };
    // A file name from the settings wins over everything. Otherwise the folder comes from the
    // settings, or else is the data folder, and the name is cache2.rbf for a limited cache and
    // cache.rbf for a full one. The cache is limited when the limit is not 0 and the caller is the
    // view control or the program's own limited option is on. So the program with that option on
    // and limit 0 still gets cache.rbf.
    const Case kCases[] = {
        {"program, defaults", true, false, 5242880, nullptr, nullptr, nullptr, data + "cache.rbf"},
        {"view control, defaults", false, false, 5242880, nullptr, nullptr, nullptr, data + "cache2.rbf"},
        {"program, limited cache on", true, true, 5242880, nullptr, nullptr, nullptr, data + "cache2.rbf"},
        {"view control, limited cache on", false, true, 5242880, nullptr, nullptr, nullptr, data + "cache2.rbf"},
        {"limit 0, program", true, true, 0, nullptr, nullptr, nullptr, data + "cache.rbf"},
        {"limit 0, view control", false, false, 0, nullptr, nullptr, nullptr, data + "cache.rbf"},
        {"folder from the options", true, false, 5242880, "/srv/cache", nullptr, nullptr, "/srv/cache/cache.rbf"},
        {"folder with separator", false, false, 5242880, "/srv/cache/", nullptr, nullptr, "/srv/cache/cache2.rbf"},
        {"folder from cfg.xml without separator", true, false, 5242880, nullptr, "/srv/cache", nullptr, "/srv/cache/cache.rbf"},
        {"file name wins", true, false, 0, "/srv/cache", nullptr, "/x/my.rbf", "/x/my.rbf"},
        {"file name wins (view)", false, true, 5242880, nullptr, nullptr, "/x/my.rbf", "/x/my.rbf"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        CConfiguration cfg;
        cfg.setLimitedCacheInExe(c.limitedInExe);
        cfg.setCacheLimit(c.limit);
        if (c.directory)
            cfg.setCacheDirectory(c.directory);
        // Loading takes a different path from the setter, and the folder in the text has no
        // separator at its end. The name must still come out as "/srv/cache/cache.rbf" and not run
        // together.
        if (c.fileXml)
            cfg.loadConfiguration(CString("<KORVANE_CFG><cache_directory>") + c.fileXml + "</cache_directory></KORVANE_CFG>");
        if (c.fileName)
            cfg.setCacheFilename(c.fileName);
        EXPECT_EQ(cfg.getCacheFilename(c.inExe).str(), c.want);
    }
    CConfiguration cfg;
    cfg.setCacheDirectory("/srv/cache");
    EXPECT_EQ(cfg.getCacheDirectory(), "/srv/cache/");
    // An empty folder stays empty and does not become "/", which would name the root of the file
    // system.
    cfg.setCacheDirectory("");
    EXPECT_EQ(cfg.getCacheDirectory(), "");
}

TEST_F(CConfigurationTest, NoDataFolderMeansNothingIsWritten)
{
    // The local application-data folder is a plain file: nothing can be made below it.
    const fs::path blocker = m_root / "blocker";
    // Even a process with full rights cannot create a folder below a plain file, so this works for
    // every user, unlike a test that takes away permissions.
    writeFile(blocker, "x");
    ::setenv("XDG_DATA_HOME", blocker.c_str(), 1);
    // The current folder is moved to an empty one, where a file written under a relative name
    // would show up. It is put back further down, as later tests share the process.
    const fs::path cwd = fs::current_path();
    fs::current_path(m_root / "tmp");

    CConfiguration cfg;
    EXPECT_TRUE(CConfiguration::getDataFolder().IsEmpty());
    EXPECT_TRUE(CConfiguration::getCfgFilename().IsEmpty());
    EXPECT_TRUE(cfg.getCacheFilename(true).IsEmpty());
    EXPECT_FALSE(cfg.serialize(true));
    EXPECT_FALSE(cfg.serialize(false));
    // These calls return nothing, so their effect is judged by the folder still being empty
    // afterwards. Both directions are tried.
    cfg.serializeDiskCache(true, false, true);
    cfg.serializeDiskCache(false, false, true);
    EXPECT_TRUE(fs::is_empty(m_root / "tmp")) << "nothing may land in another folder";
    // An empty folder joined with "/cfg.xml" would name a file in the root folder. One that has
    // been there for longer is tolerated; just a file written within the last minute counts as
    // ours.
    EXPECT_FALSE(fs::exists("/cfg.xml") && fs::last_write_time("/cfg.xml") > fs::file_time_type::clock::now() - std::chrono::minutes(1));
    fs::current_path(cwd);

    // A folder named in the settings is still used.
    cfg.setCacheDirectory((m_root / "tmp").c_str());
    // The data folder still cannot be made at this point, so a cache file here shows that a folder
    // from the settings does not depend on it.
    cfg.serializeDiskCache(true, false, true);
    EXPECT_TRUE(CKVDiskCache::s_isCacheFile((m_root / "tmp" / "cache.rbf").c_str()));

    // Once the folder can be made (another environment), it is found.
    ::setenv("XDG_DATA_HOME", (m_root / "data").c_str(), 1);
    // The earlier failure must not be remembered: the folder is looked up again after the
    // environment has changed.
    EXPECT_EQ(CConfiguration::getDataFolder().str(), dataFolder().string());
}

// ---------------------------------------------------------------- scan cache

namespace {

// Adds a cached folder (with one file) stored secondsAgo before now.
void addCachedFolder(CKVDiskCache& cache, const std::string& path, std::int64_t secondsAgo)
{
    // Builds the smallest tree that counts as a cached folder, a directory node with a file of 10
    // bytes that takes 4096 on disk. The callers pass the path with a slash at its end. Ownership
    // moves from the file to the root, then to the cache item and the cache. Nothing of it has to
    // exist on disk.
    auto root = std::make_unique<CInfoNode>(true);
    root->m_name = path.c_str();
    root->m_attributes = CInfoNode::kPackedDirectory;
    auto file = std::make_unique<CInfoNode>(false);
    file->m_name = "f.txt";
    file->m_size = 10;
    file->m_sizeOnDisk = 4096;
    root->addChild(std::move(file));
    cache.addItem(std::make_unique<CCacheItem>(std::move(root), std::int64_t(std::time(nullptr)) - secondsAgo));
}

// Lists the roots in the cache's own order, so the tests that compare whole lists also check that
// storing and loading keep that order.
std::vector<std::string> cachedRoots(CKVDiskCache& cache)
{
    std::vector<std::string> roots;
    for (std::uint32_t i = 0; i < cache.getItemCount(); ++i)
        roots.push_back(cache.getItem(i)->getNode()->m_name.str());
    return roots;
}

} // namespace

TEST_F(CConfigurationTest, CacheStoredAndLoadedInTheChosenFile)
{
    const std::string a = (m_root / "a").string() + "/";
    {
        // The block ends this configuration before the file is checked, and the later ones are new
        // objects, so what they hold can have come only from the file. In serializeDiskCache the
        // first flag selects storing, the second the dialog and the third the program rather than
        // the view control.
        CConfiguration cfg;
        addCachedFolder(cfg.getDiskCache(), a, 0);
        cfg.serializeDiskCache(true, false, true);
    }
    const fs::path file = dataFolder() / "cache.rbf";
    ASSERT_TRUE(CKVDiskCache::s_isCacheFile(file.c_str()));
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // The program with default settings uses the full cache, so no file for the limited one may
    // appear beside it.
    EXPECT_FALSE(fs::exists(dataFolder() / "cache2.rbf"));

    CConfiguration loaded;
    loaded.serializeDiskCache(false, false, true);
    EXPECT_EQ(cachedRoots(loaded.getDiskCache()), std::vector<std::string>{a});

    CConfiguration view; // the view control reads the limited cache, which is absent
    view.serializeDiskCache(false, false, false);
    EXPECT_TRUE(cachedRoots(view.getDiskCache()).empty());
}

TEST_F(CConfigurationTest, MissingCacheFileSetsTheLimitOnlyForALimitedCache)
{
    struct Case { bool inExe; bool limitedInExe; std::uint64_t want; };
    // The third case is the program with its full cache: the configured limit does not apply to
    // it, and the minimal file size stays as it was.
    const Case kCases[] = {{false, false, 777}, {true, true, 777}, {true, false, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.inExe << c.limitedInExe);
        CConfiguration cfg;
        cfg.setCacheLimit(777);
        cfg.setLimitedCacheInExe(c.limitedInExe);
        // 1 differs from the limit of 777, so it is visible whether the load replaced the value or
        // left it alone.
        cfg.getDiskCache().setMinimalFileSize(1);
        cfg.serializeDiskCache(false, false, c.inExe);
        EXPECT_EQ(cfg.getDiskCache().getMinimalFileSize(), c.want);
    }
}

TEST_F(CConfigurationTest, ClearOnExitDeletesOnlyACacheFile)
{
    const fs::path file = dataFolder() / "cache.rbf";
    {
        CConfiguration cfg;
        addCachedFolder(cfg.getDiskCache(), (m_root / "a").string() + "/", 0);
        cfg.serializeDiskCache(true, false, true);
    }
    ASSERT_TRUE(fs::exists(file));
    CConfiguration cfg;
    // From here on a store means deleting. The cache is given content first, so an absent file
    // cannot be explained by there having been nothing to store.
    cfg.setClearCacheOpt(CConfiguration::CC_CLEAR_ON_EXIT);
    addCachedFolder(cfg.getDiskCache(), (m_root / "b").string() + "/", 0);
    cfg.serializeDiskCache(true, false, true);
    EXPECT_FALSE(fs::exists(file)) << "storing with clear on exit deletes the file";
    cfg.serializeDiskCache(true, false, true); // nothing left to delete: still nothing written
    EXPECT_FALSE(fs::exists(file));

    // A file name from the settings that is not a cache file survives.
    const fs::path user = m_root / "tmp" / "thesis.doc";
    writeFile(user, "years of work");
    // The file name comes from the settings and could point anywhere, so the content has to show
    // that it is a cache before it is deleted.
    cfg.setCacheFilename(user.c_str());
    cfg.serializeDiskCache(true, false, true);
    EXPECT_EQ(readFile(user), "years of work");
}

TEST_F(CConfigurationTest, StoreNeverReplacesAFileThatIsNotACache)
{
    struct Case { const char* what; std::string bytes; };
    // An empty file is protected as well, although it holds no data. The third case has a version
    // number in front that does not match; its explicit lengths keep the zero bytes, which a C
    // string would lose.
    const Case kCases[] = {
        {"text", "years of work"},
        {"empty file", ""},
        {"other version", std::string("\x02\0\0\0", 4) + std::string(20, '\0')},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const fs::path user = m_root / "tmp" / "file.bin";
        writeFile(user, c.bytes);
        CConfiguration cfg;
        cfg.setCacheFilename(user.c_str());
        addCachedFolder(cfg.getDiskCache(), (m_root / "a").string() + "/", 0);
        cfg.serializeDiskCache(true, false, true);
        // Stores again with the dialog flag set, so both ways of storing are shown to respect the
        // foreign file.
        cfg.serializeDiskCache(true, true, true);
        EXPECT_EQ(readFile(user), c.bytes);
    }
    // A folder named by the settings: the cache file is made inside it.
    const fs::path folder = m_root / "tmp" / "cachedir";
    fs::create_directories(folder);
    CConfiguration cfg;
    cfg.setCacheDirectory(folder.c_str());
    cfg.serializeDiskCache(true, false, true);
    EXPECT_TRUE(CKVDiskCache::s_isCacheFile((folder / "cache.rbf").c_str()));
}

TEST_F(CConfigurationTest, IncompleteLoadNeverOverwritesTheFullFile)
{
    const fs::path file = dataFolder() / "cache.rbf";
    {
        CConfiguration cfg;
        // Several folders, so that a partly loaded cache would be noticeably smaller than the
        // file, and writing it back would lose data.
        for (int i = 0; i < 5; ++i)
            addCachedFolder(cfg.getDiskCache(), (m_root / ("f" + std::to_string(i))).string() + "/", 0);
        cfg.serializeDiskCache(true, false, true);
    }
    const std::string full = readFile(file);
    ASSERT_FALSE(full.empty());

    // Cancelled under the dialog: only part of the file is in memory.
    {
        CConfiguration cfg;
        // The runner stands in for the dialog. Cancel is set before the work starts, so the
        // outcome does not depend on timing as it would with a real click.
        cfg.setCacheDialogRunner([](CKVDiskCache& cache, const CString& path, bool store) {
            _CThreadSerializeHelper progress;
            progress.setCancel(true);
            return store ? cache.storeFile(path, &progress) : cache.loadFile(path, &progress);
        });
        // First the load is cancelled, then a store is tried with the dialog and one without. The
        // last one does not pass through the cancelling runner, so the file is protected because
        // the load was incomplete, not because the store was cancelled too.
        cfg.serializeDiskCache(false, true, true);
        cfg.serializeDiskCache(true, true, true);
        cfg.serializeDiskCache(true, false, true);
        EXPECT_EQ(readFile(file), full);
    }

    // Damaged on disk (cut short): the load fails, and the exit store leaves it.
    const std::string cut = full.substr(0, full.size() - 10);
    writeFile(file, cut);
    {
        CConfiguration cfg;
        cfg.serializeDiskCache(false, false, true);
        // Gives the cache something to store. The failed load must outweigh this new content, and
        // the damaged file has to stay as it is.
        addCachedFolder(cfg.getDiskCache(), (m_root / "new").string() + "/", 0);
        cfg.serializeDiskCache(true, false, true);
        EXPECT_EQ(readFile(file), cut);

        // Another file named by the settings is not affected by that failure.
        cfg.setCacheFilename((m_root / "tmp" / "fresh.rbf").c_str());
        // The block on storing belongs to the file that failed to load, not to the configuration
        // as a whole: under another name the same cache is written.
        cfg.serializeDiskCache(true, false, true);
        EXPECT_TRUE(CKVDiskCache::s_isCacheFile((m_root / "tmp" / "fresh.rbf").c_str()));
    }
}

TEST_F(CConfigurationTest, CancelledStoreLeavesThePreviousFile)
{
    const fs::path file = dataFolder() / "cache.rbf";
    {
        CConfiguration cfg;
        addCachedFolder(cfg.getDiskCache(), (m_root / "a").string() + "/", 0);
        cfg.serializeDiskCache(true, false, true);
    }
    const std::string before = readFile(file);
    CConfiguration cfg;
    addCachedFolder(cfg.getDiskCache(), (m_root / "b").string() + "/", 0);
    addCachedFolder(cfg.getDiskCache(), (m_root / "c").string() + "/", 0);
    // The cancelled store runs with content that differs from the file, so even a partial
    // replacement would change the bytes compared below.
    cfg.setCacheDialogRunner([](CKVDiskCache& cache, const CString& path, bool store) {
        _CThreadSerializeHelper progress;
        progress.setCancel(true);
        return store ? cache.storeFile(path, &progress) : cache.loadFile(path, &progress);
    });
    cfg.serializeDiskCache(true, true, true);
    EXPECT_EQ(readFile(file), before);
    // The folder is listed as a whole because the name of a temporary file is not known here.
    // Anything besides the cache file counts as a leftover.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dataFolder()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"cache.rbf"}) << "no temporary file left";
}

TEST_F(CConfigurationTest, PurgeAfterLoadingRemovesItemsOlderThanTheDays)
{
    constexpr std::int64_t kDay = 86400;
    const std::string recent = (m_root / "recent").string() + "/";
    const std::string old = (m_root / "old").string() + "/";
    {
        CConfiguration cfg;
        addCachedFolder(cfg.getDiskCache(), recent, 1 * kDay);
        // The ages lie on both sides of 30 days and below 50, so with a limit of 30 the old folder
        // goes, and with 50 both stay.
        addCachedFolder(cfg.getDiskCache(), old, 40 * kDay);
        cfg.serializeDiskCache(true, false, true);
    }
    struct Case { CConfiguration::ECacheClearOpt option; unsigned long days; std::vector<std::string> want; };
    // The two large values do not fit a signed 32-bit number: 4294967295 would turn into -1 day
    // and put the limit in the future, which would remove everything. The expected lists are in
    // the order in which the folders were added.
    const Case kCases[] = {
        {CConfiguration::CC_CLEAR_OLDEST, 30, {recent}},
        {CConfiguration::CC_CLEAR_OLDEST, 0, {recent, old}}, // 0 days: no purge
        {CConfiguration::CC_CLEAR_OFF, 30, {recent, old}},
        {CConfiguration::CC_CLEAR_OLDEST, 50, {recent, old}},
        // more days than a signed count holds ("-1" in the file): nothing is that old
        {CConfiguration::CC_CLEAR_OLDEST, 4294967295ul, {recent, old}},
        {CConfiguration::CC_CLEAR_OLDEST, 2147483648ul, {recent, old}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.option << " " << c.days);
        CConfiguration cfg;
        cfg.setClearCacheOpt(c.option);
        cfg.setCacheDaysToClear(c.days);
        // The purge happens in memory after loading and does not write the file back. That is why
        // the second case finds the old folder again although the first one has removed it.
        cfg.serializeDiskCache(false, false, true);
        EXPECT_EQ(cachedRoots(cfg.getDiskCache()), c.want);
    }
}

TEST_F(CConfigurationTest, CopiesShareOneImplementation)
{
    // Created on the heap so that the test can end its life before that of the copy.
    auto* copy = new CConfiguration();
    CConfiguration other(*copy);
    copy->setCacheDaysToClear(3);
    // A setting changed through one object is seen through the other, as copying shares the
    // settings instead of duplicating them. To get independent settings, a caller has to create a
    // new configuration.
    EXPECT_EQ(other.getCacheDaysToClear(), 3u);
    delete copy; // the other copy keeps the implementation alive
    EXPECT_EQ(other.getCacheDaysToClear(), 3u);
    other.setSummaryColor(CConfiguration::SUM_COLOR_2, 0x12345678);
    EXPECT_EQ(other.getSummaryColor(CConfiguration::SUM_COLOR_2), 0x12345678u);

    CFilterManager same;
    other.clearFilterChangedFlag();
    other.setFiltersManager(same); // equal to the held one: the flag is set all the same
    EXPECT_TRUE(other.getFilterChangedFlag());
}

TEST_F(CConfigurationTest, FileNamesForOtherDeliverables)
{
    EXPECT_EQ(CConfiguration::getLocalFilename(), "language.txt");
    EXPECT_EQ(CConfiguration::s_getHelpFilename(), "help");
    // The same address on both calls shows that the reference is to one lasting string and not to
    // something made anew for each call.
    EXPECT_EQ(&CConfiguration::s_getHelpFilename(), &CConfiguration::s_getHelpFilename());
    EXPECT_EQ(CConfiguration::getCfgFilename().str(), cfgFile().string());
}

// The configuration owns the cache updater: it starts it on its own scan cache,
// once, and stops it; the watched volumes are the fixed ones of the drive list.
TEST(CConfigurationCacheUpdater, StartsOnceOnItsCacheAndStops)
{
    // mkdtemp writes the final name into this buffer, so it has to be a modifiable array and not a
    // pointer to a literal. This test does without the fixture and makes and removes its own
    // folder.
    char pattern[] = "/tmp/kvcfgupd.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    ASSERT_EQ(::mkdir((root + "/docs").c_str(), 0755), 0);
    std::ofstream(root + "/docs/a.txt") << "a";

    // a fixture mount table: "/" a network volume (never watched), the folder a
    // fixed ext4 volume; the shared drive list follows it
    class CSource : public IVolumeSource {
    public:
        std::string m_text;
        std::optional<std::string> mountInfoText() const override { return m_text; }
        std::optional<CVfsStats> statVfs(const std::string&) const override { return CVfsStats{1000, 500, 4096, false}; }
        std::optional<CBlockDeviceInfo> blockDevice(const std::string&) const override { return std::nullopt; }
        std::string volumeLabel(const std::string&) const override { return {}; }
    };
    // The table has two mounts: the root as a network volume, and the test's folder as a local one
    // below it. The updater therefore watches inside this folder and leaves the real disks of the
    // machine alone.
    auto source = std::make_shared<CSource>();
    source->m_text = "20 1 0:50 / / rw - nfs4 nas:/export rw\n"
                     "21 20 8:1 / " + root + " rw - ext4 /dev/sda1 rw\n";
    // The default table is shared by the process, so the previous one is kept and put back at the
    // end. The drive list has to be refreshed after each exchange, or it would still show the
    // volumes of the other table.
    auto previous = CVolumeTable::setDefaultTable(std::make_shared<CVolumeTable>(source));
    CEnumAllDrives().refresh();
    {
        CConfiguration cfg;
        CCacheUpdater& updater = cfg.getCacheUpdater();
        EXPECT_FALSE(updater.isRunning());
        cfg.endCacheUpdating(); // stopping a stopped updater is harmless
        CAnalyzeManager manager;
        manager.setDiskCache(&cfg.getDiskCache());
        manager.setSmallFileSize(0);
        // Scanning with this cache attached puts the tree into it. This has to come before the
        // start, so that there is a cached tree for the updater to watch.
        manager.createAnalyze(CString(root + "/"));
        const auto known = [&cfg](const std::string& path) {
            CKVDiskCache& cache = cfg.getDiskCache();
            return cache.findNode(cache.findItem(CString(path)), CString(path)) != nullptr;
        };
        ASSERT_TRUE(known(root + "/docs/a.txt"));

        cfg.startCacheUpdating();
        ASSERT_TRUE(updater.isRunning());
        // the cached tree on the fixed volume is watched, seeded on its own thread
        for (int i = 0; i < 2000 && updater.isSeeding(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Seeding runs on another thread, so the loop above polls for up to 2000 x 5 ms = 10 s.
        // The watcher checks that follow make sense once it is done.
        EXPECT_FALSE(updater.isSeeding());
        EXPECT_EQ(updater.watchers().watcherCount(), 1u);
        EXPECT_TRUE(updater.watchers().isWatching(CString(root + "/")));
        // a second start leaves the running updater as it is
        cfg.startCacheUpdating();
        EXPECT_TRUE(updater.isRunning());
        EXPECT_EQ(updater.watchers().watcherCount(), 1u);

        // a change on disk reaches the configuration's cache
        std::ofstream(root + "/docs/b.txt") << "bb";
        // The change arrives asynchronously. Polling for up to 600 x 5 ms = 3 s ends as soon as it
        // is seen, so a normal run does not spend the full time.
        bool isSeen = false;
        for (int i = 0; i < 600 && !isSeen; ++i) {
            isSeen = known(root + "/docs/b.txt");
            if (!isSeen)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(isSeen);

        cfg.endCacheUpdating();
        EXPECT_FALSE(updater.isRunning());
        // Started again after a stop, which also shows that stopping is not final, and then left
        // running on purpose for the end of the block.
        cfg.startCacheUpdating();
        EXPECT_TRUE(updater.isRunning());
        // destroyed while running: the updater stops before the cache goes
    }
    // The configuration is already gone here, and its updater with it, so no watcher is running
    // when the table is exchanged and the folder removed.
    CVolumeTable::setDefaultTable(previous);
    CEnumAllDrives().refresh();
    std::filesystem::remove_all(root);
}
