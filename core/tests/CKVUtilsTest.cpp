// Tests of the path, number-text and cluster helpers.
#include <CKVUtils.h>

#include "FakeVolumeSource.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cstdlib>
#include <limits>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <thread>
#include <unistd.h>

namespace {

// Sets the number locale for one test and puts the default back afterwards.
class CScopedNumberLocale {
public:
    // The setting belongs to CKVUtils as a whole, not to one thread: FormattingFromSeveralThreads
    // sets it here once and expects eight workers to format with it.
    explicit CScopedNumberLocale(const QLocale& locale) { CKVUtils::setNumberLocale(locale); }
    // Clears the override rather than bringing back an earlier one, so two of these objects must
    // not be nested: the end of the inner one would also end the outer one's locale.
    ~CScopedNumberLocale() { CKVUtils::setNumberLocale(std::nullopt); }
    // A copy would run the destructor twice, and the first run would drop the locale while the
    // other object still counts on it.
    CScopedNumberLocale(const CScopedNumberLocale&) = delete;
    CScopedNumberLocale& operator=(const CScopedNumberLocale&) = delete;
};

// Language and country are both spelled out so that the expected separators don't depend on the
// locale of the machine that runs the tests.
const QLocale kEnglishUs(QLocale::English, QLocale::UnitedStates);
const QLocale kGerman(QLocale::German, QLocale::Germany);

struct PathCase { const char* input; const char* expected; };

// Runs one path helper over a table of inputs. Taking a std::function lets static functions that
// return a CString and lambdas around the in-place helpers go through the same loop.
void s_checkPathFunction(const char* name, const std::function<CString(const CString&)>& function,
                         std::initializer_list<PathCase> cases)
{
    for (const PathCase& c : cases) {
        // All rows share the one EXPECT below, so the trace is what tells a reader of a failure
        // which helper and input it was.
        SCOPED_TRACE(std::string(name) + "(\"" + c.input + "\")");
        EXPECT_EQ(function(CString(c.input)).str(), c.expected);
    }
}

TEST(CKVUtilsPaths, PathParts)
{
    // The helper changes its argument in place, hence the copy in the lambda. The separator is "/"
    // whatever the name says. An empty path stays empty, since adding a separator would turn "no
    // path" into the root.
    s_checkPathFunction("addBackslash", [](const CString& p) { CString s = p; CKVUtils::addBackslash(s); return s; }, {
        {"/data", "/data/"}, {"/data/", "/data/"}, {"", ""}, {"/", "/"}, {"a", "a/"},
    });
    // Takes off a single separator, so "/data//" still ends in one. The root keeps its slash, as
    // without it nothing would be left of the path.
    s_checkPathFunction("removeBackslash", [](const CString& p) { CString s = p; CKVUtils::removeBackslash(s); return s; }, {
        {"/data/", "/data"}, {"/data", "/data"}, {"/data//", "/data/"}, {"", ""}, {"/", "/"},
    });
    // A trailing separator doesn't count as a level: "/data/sub/" and "/data/sub" both give
    // "/data/". The result keeps its own trailing slash, and a path with nothing above it, such as
    // "/" or "name/", gives an empty string.
    s_checkPathFunction("getParentPath", &CKVUtils::getParentPath, {
        {"/data/sub/", "/data/"}, {"/data/sub", "/data/"}, {"/data/a.txt", "/data/"},
        {"/data", "/"}, {"/", ""}, {"", ""}, {"name", ""}, {"name/", ""}, {"a/b", "a/"},
    });
    s_checkPathFunction("getParentFolder", &CKVUtils::getParentFolder, {
        {"/data/sub", "/data/"}, {"/data/sub/", "/data/"}, {"/", ""}, {"", ""}, {"x", ""},
    });
    // Unlike getParentPath, this cuts right after the last slash and goes no higher. "/data/"
    // therefore stays as it is, and "/" gives "/" where getParentPath gives an empty string.
    s_checkPathFunction("getFolderOfPath", &CKVUtils::getFolderOfPath, {
        {"/data/a.txt", "/data/"}, {"/data/", "/data/"}, {"/", "/"}, {"a.txt", ""}, {"", ""},
        {"/data/sub/x", "/data/sub/"},
    });
    // The trailing slash is ignored when looking for the last part, so "/data/sub/" gives "sub".
    // The root has no such part and comes back as "/".
    s_checkPathFunction("getLastComponent", &CKVUtils::getLastComponent, {
        {"/data/sub/", "sub"}, {"/data/sub", "sub"}, {"/data/a.txt", "a.txt"}, {"name", "name"},
        {"", ""}, {"/", "/"}, {"/x", "x"},
    });
}

TEST(CKVUtilsPaths, IsSubPathIsByteExact)
{
    struct Case { const char* folder; const char* path; bool expected; };
    // The added separator is what keeps siblings apart: "/Data/" and "/Database/x" differ at the
    // sixth character, while a bare "/Data" would be a prefix of both. The folder itself counts as
    // its own sub path, and an empty folder contains "/x".
    const Case cases[] = {
        {"/Data", "/Data/sub/x", true},
        {"/Data", "/data/sub/x", false},     // case-sensitive
        {"/Data", "/Database/x", false},     // both get a trailing "/"
        {"/Data/Sub", "/Data", false},       // shorter
        {"/Data", "/Data", true},
        {"/Data/", "/Data/x", true},
        {"/Data/", "/Data", false},          // shorter than the folder
        {"/", "/anything", true},
        {"", "/x", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " / " + c.path);
        EXPECT_EQ(CKVUtils::isSubPath(c.folder, c.path), c.expected);
    }
}

TEST(CKVUtilsPaths, FindNoCase)
{
    struct Case { const char* text; const char* part; int expected; };
    // Results are byte offsets, not character counts: in the last row the two-byte letter at
    // offset 2 pushes the match to 4, where counting characters would give 3. That literal is
    // split because "\x9F" followed directly by "e" would be read as one longer hex escape. An
    // empty part is found at 0.
    const Case cases[] = {
        {"Hello World", "world", 6}, {"Hello World", "HELLO", 0}, {"abc", "d", -1},
        {"abc", "", 0}, {"", "a", -1}, {"aAbB", "ab", 1}, {"short", "longer part", -1},
        {"Gr\xC3\xBC\xC3\x9F" "e", "\xC3\x9F" "E", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " ? " + c.part);
        EXPECT_EQ(CKVUtils::findNoCase(c.text, c.part), c.expected);
    }
}

// Gives each test its own directory tree on the real file system, with plain files, folders, links
// and a name containing "*", and deletes it afterwards.
class CKVUtilsFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, which is why the pattern is a writable
        // std::string and becomes the real path after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "kvutils-XXXXXX").string();
        // m_root is set after this check. If the directory can't be made, SetUp returns here and
        // nothing is created under paths such as "/dir".
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        std::filesystem::create_directories(m_root + "/dir/sub");
        // The star is an ordinary character of this folder's name. Together with the file "ab" it
        // exposes pattern matching: a helper that expanded "a?" would find both, while the tests
        // expect it to find neither.
        std::filesystem::create_directories(m_root + "/a*");
        s_touch(m_root + "/dir/file.txt");
        s_touch(m_root + "/ab");
        std::filesystem::create_directory_symlink(m_root + "/dir", m_root + "/linkToDir");
        std::filesystem::create_symlink(m_root + "/dir/file.txt", m_root + "/linkToFile");
        // Creating a link doesn't require its target to exist, and "missing" is never created, so
        // this link stays broken.
        std::filesystem::create_symlink(m_root + "/missing", m_root + "/dangling");
    }
    // remove_all deletes symbolic links themselves and doesn't follow them, so the order in which
    // the links and their targets go is of no concern.
    void TearDown() override { std::filesystem::remove_all(m_root); }

    // Creates an empty file. It returns void because the ASSERT macros need that, and a failed
    // ASSERT leaves just this helper, not SetUp.
    static void s_touch(const std::string& path)
    {
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }

    std::string m_root;
};

TEST_F(CKVUtilsFiles, IsFolderLooksAtTheFolderPart)
{
    struct Case { std::string path; bool expected; };
    // The path is judged up to its last slash. "<root>/dir/file.txt" asks about "<root>/dir/" and
    // holds, while the same text with a slash at the end asks whether file.txt is a folder and
    // fails. For "<root>/dir" the question is merely whether the root exists.
    const Case cases[] = {
        {"", false},
        {"/", true},
        {"/no-such-folder-anywhere", true},     // folder part "/": a root
        {"relative-name", true},                // no folder part
        {m_root + "/dir/", true},
        {m_root + "/dir", true},                // only the folder part counts
        {m_root + "/dir/file.txt", true},
        {m_root + "/dir/file.txt/", false},     // a file is no folder
        {m_root + "/missing/", false},
        {m_root + "/missing/x", false},
        {m_root + "/linkToDir/", true},
        {m_root + "/a*/", true},
        {m_root + "/a?/", false},               // no globbing: "a?" does not exist
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CKVUtils::isFolder(CString(c.path)), c.expected);
    }
}

TEST_F(CKVUtilsFiles, IsFileFindsNonDirectoryEntries)
{
    struct Case { std::string path; bool expected; };
    // Here the whole path is judged, in contrast to isFolder. Links are followed as far as telling
    // a directory from the rest, so linkToDir is refused, yet a link whose target is gone still
    // counts as an entry.
    const Case cases[] = {
        {"", false},
        {m_root + "/dir/file.txt", true},
        {m_root + "/dir", false},
        {m_root + "/dir/", false},
        {m_root + "/dir/.", false},
        {m_root + "/dir/..", false},
        {m_root + "/dir/file.txt/", false},
        {m_root + "/linkToFile", true},
        {m_root + "/linkToDir", false},         // a link to a directory is a directory entry
        {m_root + "/dangling", true},           // the link itself is found
        {m_root + "/missing", false},
        {m_root + "/a?", false},                // no globbing: would match "ab"
        {m_root + "/*", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CKVUtils::isFile(CString(c.path)), c.expected);
    }
}

TEST(CKVUtilsVolumes, RootPathAndClusterSizeComeFromTheVolume)
{
    // Must be in place before the first lookup and live until the last one: the roots and cluster
    // sizes expected below are those of the fake volumes, not of the mounts on this machine.
    CScopedVolumeTable volumes(makeFakeVolumes());
    struct Case { const char* path; const char* root; std::uint32_t cluster; };
    // Where several mount points fit, the longest wins: "/media/usb/photos/" lies below "/" and
    // "/media/usb/" and gets the latter. Matching stops at whole names, so "/media/usbx/a" falls
    // back to "/". A root comes back with its trailing slash even if the path had none.
    const Case cases[] = {
        {"/home/user/a.txt", "/", 4096},
        {"/media/usb/photos/", "/media/usb/", 32768},
        {"/media/usb", "/media/usb/", 32768},
        {"/media/usbx/a", "/", 4096},
        {"/tmp/x", "/tmp/", 4096},
        {"/mnt/nas/share/file", "/mnt/nas/", 0},     // network: sizes on disk are sizes
        {"/mnt/broken/x", "/mnt/broken/", 0},        // statvfs fails
        {"relative/path", "relative/path", 0},       // no volume: unchanged
        {"", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CKVUtils::getRootPath(c.path).str(), c.root);
        EXPECT_EQ(CKVUtils::getClusterSize(c.path), c.cluster);
    }
}

TEST(CKVUtilsVolumes, RoundUpToCluster)
{
    CScopedVolumeTable volumes(makeFakeVolumes());
    struct Case { const char* path; std::uint32_t cluster; std::uint64_t size, expected; };
    // A cluster of 0 asks for the size of the volume that holds the path. 8193 is two clusters of
    // 4096 plus one byte and becomes 12288. Near the top, UINT64_MAX - 4095 is the last multiple
    // of 4096 that fits: UINT64_MAX - 8190 rounds up to it, while anything above it has no
    // multiple left and stays unchanged instead of wrapping to 0.
    const Case cases[] = {
        {"/any", 4096, 1, 4096},
        {"/any", 4096, 8192, 8192},
        {"/any", 4096, 8193, 12288},
        {"/any", 4096, 0, 0},
        {"/any", 512, 4096, 4096},
        {"/media/usb/f", 0, 1, 32768},             // cluster of the volume
        {"/home/f", 0, 4097, 8192},
        {"/mnt/nas/f", 0, 12345, 12345},           // network: unchanged
        {"relative", 0, 12345, 12345},             // no volume: unchanged
        {"/any", 4096, UINT64_MAX, UINT64_MAX},    // no larger multiple fits
        {"/any", 4096, UINT64_MAX - 4095, UINT64_MAX - 4095},
        {"/any", 4096, UINT64_MAX - 8190, UINT64_MAX - 4095},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.cluster) + " " + std::to_string(c.size));
        EXPECT_EQ(CKVUtils::roundUpToCluster(c.path, c.cluster, c.size), c.expected);
    }
}

TEST(CKVUtilsNumbers, FillNumberFormatFromLocale)
{
    struct Case { QLocale locale; const char* decimal; const char* thousand; UINT grouping; };
    // The French thousands separator takes three bytes in UTF-8, so separators have to be handled
    // as strings and never as single characters.
    const Case cases[] = {
        {kEnglishUs, ".", ",", 3},
        {kGerman, ",", ".", 3},
        {QLocale(QLocale::English, QLocale::India), ".", ",", 3},  // 3;2;0 read as a number
        {QLocale(QLocale::French, QLocale::France), ",", "\xE2\x80\xAF", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        CScopedNumberLocale scoped(c.locale);
        CNumberFormat format;
        CKVUtils::fillNumberFormat(format, 2);
        // The number of digits is the caller's argument and isn't taken from the locale.
        EXPECT_EQ(format.NumDigits, 2u);
        EXPECT_EQ(format.LeadingZero, 1u);
        EXPECT_EQ(format.Grouping, c.grouping);
        EXPECT_EQ(format.DecimalSep, c.decimal);
        EXPECT_EQ(format.ThousandSep, c.thousand);
        EXPECT_EQ(format.NegativeOrder, 1u);
    }
    // Works on a copy, as the constant is shared by the other tests. With group separators
    // switched off in the locale, Grouping has to become 0 even though the locale still has a ","
    // to offer.
    QLocale plain = kEnglishUs;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    CScopedNumberLocale scoped(plain);
    CNumberFormat format;
    CKVUtils::fillNumberFormat(format, 0);
    EXPECT_EQ(format.Grouping, 0u);
    EXPECT_EQ(CKVUtils::formatDouble(1234567.3, 1).str(), "1234567.3");
}

TEST(CKVUtilsNumbers, FormatNumberEnglishAndGerman)
{
    struct Case { const char* number; unsigned digits; const char* english; const char* german; };
    // Numbers go in as text, so rounding works on the decimal digits: "0.05" is exactly half and
    // goes up to 0.1. A carry can add a digit and with it a new group, as when 999.96 becomes
    // 1,000.0. The sign is settled after rounding, and the 20-digit value shows that no digits are
    // lost to a double. Input uses "." in either locale, so "1,5" is no number even for German.
    const Case cases[] = {
        {"1234.5", 1, "1,234.5", "1.234,5"},
        {"1234567.891", 2, "1,234,567.89", "1.234.567,89"},
        {"-1234.5", 1, "-1,234.5", "-1.234,5"},
        {"0", 1, "0.0", "0,0"},
        {"999", 0, "999", "999"},
        {"1000", 0, "1,000", "1.000"},
        {"0.05", 1, "0.1", "0,1"},            // half away from zero
        {"0.04", 1, "0.0", "0,0"},
        {"-0.04", 1, "0.0", "0,0"},           // no "-0.0"
        {"-0.05", 1, "-0.1", "-0,1"},
        {"9.99", 1, "10.0", "10,0"},
        {"999.96", 1, "1,000.0", "1.000,0"},
        {"2.5", 0, "3", "3"},
        {".5", 1, "0.5", "0,5"},
        {"7.", 2, "7.00", "7,00"},
        {"007", 0, "7", "7"},
        {"18446744073709551615", 0, "18,446,744,073,709,551,615", "18.446.744.073.709.551.615"},
        // not plain number texts: returned as they came
        {"", 1, "", ""},
        {"abc", 1, "abc", "abc"},
        {"12a", 1, "12a", "12a"},
        {"1,5", 1, "1,5", "1,5"},
        {"+1", 1, "+1", "+1"},
        {"1e5", 1, "1e5", "1e5"},
        {"-", 1, "-", "-"},
        {".", 1, ".", "."},
        {"1.2.3", 1, "1.2.3", "1.2.3"},
        {"%s%n", 1, "%s%n", "%s%n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.number) + " digits " + std::to_string(c.digits));
        {
            // The braces end the English setting before the German one starts, because the
            // destructor clears whatever locale is set at that moment.
            CScopedNumberLocale scoped(kEnglishUs);
            EXPECT_EQ(CKVUtils::formatNumber(c.number, c.digits).str(), c.english);
        }
        {
            CScopedNumberLocale scoped(kGerman);
            EXPECT_EQ(CKVUtils::formatNumber(c.number, c.digits).str(), c.german);
        }
    }
}

TEST(CKVUtilsNumbers, FormatDoubleMatchesTheLocale)
{
    {
        CScopedNumberLocale scoped(kEnglishUs);
        EXPECT_EQ(CKVUtils::formatDouble(1234.5, 1).str(), "1,234.5");
        EXPECT_EQ(CKVUtils::formatDouble(0.0, 1).str(), "0.0");
        EXPECT_EQ(CKVUtils::formatDouble(-2.25, 0).str(), "-2");
        // This value is exact as a double but lies above the largest 64-bit integer, so the digits
        // can't be produced by way of an integer type.
        EXPECT_EQ(CKVUtils::formatDouble(1e20, 0).str(), "100,000,000,000,000,000,000");
        EXPECT_EQ(CKVUtils::formatDouble(1.0 / 3.0, 12).str(), "0.333333333333");
        EXPECT_EQ(CKVUtils::formatDouble(std::numeric_limits<double>::infinity(), 1).str(), "inf");
    }
    // our formatting agrees with Qt's own for locales that group by three
    const QLocale locales[] = {kEnglishUs, kGerman, QLocale(QLocale::French, QLocale::France),
                               QLocale(QLocale::German, QLocale::Switzerland), QLocale(QLocale::Japanese, QLocale::Japan)};
    // One value has a sign and two separators, another is 1e12, whose 13 digits need four
    // separators.
    const double values[] = {0.0, 1.5, 999.95, 1234.5, -1234567.125, 1e12};
    for (const QLocale& locale : locales) {
        CScopedNumberLocale scoped(locale);
        for (const double value : values) {
            SCOPED_TRACE(locale.name().toStdString() + " " + std::to_string(value));
            // The expected text comes straight from the QLocale object, independent of the
            // override set above.
            EXPECT_EQ(CKVUtils::formatDouble(value, 1).str(), locale.toString(value, 'f', 1).toStdString());
        }
    }
    // India groups 3 then 2; the format keeps only the first group size
    CScopedNumberLocale scoped(QLocale(QLocale::English, QLocale::India));
    // With Indian grouping this would read 12,34,567.5.
    EXPECT_EQ(CKVUtils::formatDouble(1234567.5, 1).str(), "1,234,567.5");
}

TEST(CKVUtilsNumbers, ApplyNumberFormatGroupingAndNegativeOrders)
{
    struct Case { UINT grouping; UINT leadingZero; UINT negativeOrder; const char* decimal; const char* thousand;
                  const char* number; unsigned digits; const char* expected; };
    // The digits of grouping are group sizes from the right. A last digit other than 0 repeats, so
    // 32 cuts 123456789 into 789, 56, 34, 12, while the 0 in 30 ends grouping after 789. With
    // leadingZero 0, a value of "0" without decimals leaves no characters at all.
    const Case cases[] = {
        {3, 1, 1, ".", ",", "1234567", 0, "1,234,567"},
        {0, 1, 1, ".", ",", "1234567", 0, "1234567"},
        {32, 1, 1, ".", ",", "123456789", 0, "12,34,56,789"},
        {30, 1, 1, ".", ",", "123456789", 0, "123456,789"},
        {2, 1, 1, ".", ",", "12345", 0, "1,23,45"},
        {3, 0, 1, ".", ",", "0.5", 1, ".5"},
        {3, 0, 1, ".", ",", "0", 0, ""},
        {3, 1, 0, ".", ",", "-1234.5", 1, "(1,234.5)"},
        {3, 1, 2, ".", ",", "-1.5", 1, "- 1.5"},
        {3, 1, 3, ".", ",", "-1.5", 1, "1.5-"},
        {3, 1, 4, ".", ",", "-1.5", 1, "1.5 -"},
        {3, 1, 1, "\xD9\xAB", "\xE2\x80\xAF", "-1234.5", 1, "-1\xE2\x80\xAF" "234\xD9\xAB" "5"},
        {3, 1, 1, ".", "", "1234", 0, "1234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.number) + " grouping " + std::to_string(c.grouping));
        CNumberFormat format;
        format.NumDigits = c.digits;
        format.LeadingZero = c.leadingZero;
        format.Grouping = c.grouping;
        format.DecimalSep = c.decimal;
        format.ThousandSep = c.thousand;
        format.NegativeOrder = c.negativeOrder;
        // Comparing with a filled optional tells the empty text of the "0" row apart from no
        // result.
        EXPECT_EQ(CKVUtils::applyNumberFormat(c.number, format, "-"), std::optional<std::string>(c.expected));
    }
}

TEST(CKVUtilsNumbers, FormattingFromSeveralThreads)
{
    CScopedNumberLocale scoped(kGerman);
    std::vector<std::string> results(8);
    {
        // The inner block matters: a jthread joins in its destructor, so the results are complete
        // when the vector goes and before they are compared.
        std::vector<std::jthread> threads;
        // The results vector has its final size before the threads start, and each thread writes
        // just its own element, so no lock is needed. The index is captured by value because the
        // loop goes on changing it.
        for (std::size_t i = 0; i < results.size(); ++i)
            threads.emplace_back([&results, i] {
                std::string last;
                for (int n = 0; n < 200; ++n)
                    last = CKVUtils::formatDouble(1234.5 + double(i), 1).str();
                results[i] = last;
            });
    }
    // Thread i formats 1234.5 + i, so for i = 7 the value 1241.5 has to read "1.241,5".
    for (std::size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(results[i], "1." + std::to_string(234 + i) + ",5");
}

} // namespace
