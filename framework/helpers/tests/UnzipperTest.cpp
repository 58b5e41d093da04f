// ZIP extraction: layout, stored times and the entry filter; entries that
// try to leave the target folder, links inside it, damaged and encrypted
// entries, each of which fails without leaving a file behind.
#include "ZipFixture.h"

#include <framework/helpers/CUnzipper.h>

#include <platform/tests/ScratchFolder.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;
using Kind = ZipFixtureEntry::Kind;

namespace {

// Each test builds its archives in a scratch folder and extracts into a subfolder of the same
// scratch folder. files() then shows everything that landed there, including a file that climbed
// out of its target, so comparing the whole list catches strays as well as missing files.
class Unzipper : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps googletest from running the test body, so no test goes on
        // to build paths from an empty scratch folder name.
        ASSERT_FALSE(m_scratch.path().empty());
        fs::create_directory(m_scratch / "outside");
    }
    // Archives that share a name overwrite each other, because buildZip creates the file anew. A
    // test that still has one archive open passes another name. The build is checked with EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    std::string archive(const std::vector<ZipFixtureEntry>& entries, const std::string& name = "fixture.zip")
    {
        const std::string path = m_scratch / name;
        EXPECT_TRUE(buildZip(path, entries));
        return path;
    }
    // Every file below the scratch folder but the archives, relative to it.
    std::vector<std::string> files() const
    {
        std::vector<std::string> found;
        // The iterator does not descend into linked folders by default, so files reached through a
        // directory link are not listed under the link's path.
        for (const auto& entry : fs::recursive_directory_iterator(m_scratch.path()))
            if (!entry.is_directory() && entry.path().extension() != ".zip")
                found.push_back(fs::relative(entry.path(), m_scratch.path()).string());
        // Directory iteration has no fixed order; sorting lets tests compare against a literal
        // list.
        std::sort(found.begin(), found.end());
        return found;
    }

    ScratchFolder m_scratch;
};

} // namespace

TEST_F(Unzipper, FixtureWithNormalClimbingAbsoluteAndBrokenEntries)
{
    // The last entry is stored raw with a CRC that does not match its 30000 bytes, a mismatch that
    // can be established only once all the data has been read.
    const std::string path = archive({{"docs/a.txt", "normal entry"},
                                      {"../escaped.txt", "climbs out"},
                                      {"/tmp/absolute-kv.txt", "absolute"},
                                      {"broken.txt", std::string(30000, 'b'), Kind::BrokenCrc}});
    const std::string target = m_scratch / "target";
    CUnzipper zip(path);
    ASSERT_TRUE(zip.FirstEntry());
    std::vector<bool> results;
    // FirstEntry already stands on an entry, so extraction comes before the first NextEntry. A
    // refused entry must not end the walk: four results are expected.
    do
        results.push_back(zip.ExtractEntry(target));
    while (zip.NextEntry());
    EXPECT_EQ(results, (std::vector<bool>{true, false, false, false}));
    // "../escaped.txt" would land directly in the scratch folder, where files() would list it. The
    // absolute name points elsewhere and needs its own check below.
    EXPECT_EQ(files(), std::vector<std::string>{"target/docs/a.txt"});
    EXPECT_EQ(ScratchFolder::readFile(target + "/docs/a.txt"), "normal entry");
    EXPECT_FALSE(fs::exists("/tmp/absolute-kv.txt"));

    // the whole extraction stops at the first refused entry
    CUnzipper again;
    EXPECT_FALSE(again.ExtractAll(path, m_scratch / "second"));
    EXPECT_TRUE(fs::exists(m_scratch / "second/docs/a.txt"));
}

TEST_F(Unzipper, NamesThatLeaveTheFolderOrReadOtherwiseAreRefused)
{
    // "..", "./" and "" leave no file name at all, while "a/../../x.txt" enters one folder and
    // climbs two.
    const char* refused[] = {"../x.txt", "a/../../x.txt", "/abs.txt", "C:/x.txt", "c:x.txt", "a\\b.txt", "..", "./", ""};
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(CUnzipper::s_safeComponents(name).has_value());
    }
    // Empty and "." components are dropped rather than refused.
    EXPECT_EQ(CUnzipper::s_safeComponents("a//./b/c.txt"), (std::vector<std::string>{"a", "b", "c.txt"}));
    // Dots matter only when ".." is a whole component; inside a longer name they are ordinary
    // characters.
    EXPECT_EQ(CUnzipper::s_safeComponents("a..b/..c"), (std::vector<std::string>{"a..b", "..c"}));

    for (const char* name : {"../x.txt", "a/../../x.txt", "C:/x.txt", "a\\b.txt"}) {
        SCOPED_TRACE(name);
        CUnzipper zip;
        // With the target two levels deep, "../x.txt" would become t/x.txt, still inside the
        // scratch folder and so visible to files().
        EXPECT_FALSE(zip.ExtractAll(archive({{name, "data"}}), m_scratch / "t/deeper"));
        EXPECT_TRUE(files().empty());
    }
}

TEST_F(Unzipper, DamagedOrEncryptedEntriesFailAndLeaveNoPartialFile)
{
    // a damaged entry in the middle: earlier files stay, it and later ones are not there
    CUnzipper zip;
    // Extraction in archive order stops at b.txt: a.txt stays, the output begun for b.txt must be
    // gone, and c.txt is not attempted.
    EXPECT_FALSE(zip.ExtractAll(archive({{"a.txt", "first"},
                                         {"b.txt", std::string(50000, 'x'), Kind::BrokenCrc},
                                         {"c.txt", "third"}}),
                                m_scratch / "target"));
    EXPECT_EQ(files(), std::vector<std::string>{"target/a.txt"});

    CUnzipper locked;
    // Only the encryption flag is set; the bytes are stored plain with a correct CRC. A reader
    // that ignored the flag would extract the entry successfully, so the failure has to come from
    // the flag.
    EXPECT_FALSE(locked.ExtractAll(archive({{"secret.txt", "not really secret", Kind::Encrypted}}, "locked.zip"),
                                   m_scratch / "locked"));
    EXPECT_EQ(files(), std::vector<std::string>{"target/a.txt"});

    // bytes that are no archive at all
    ScratchFolder::writeFile(m_scratch / "junk.zip", "PK\x03\x04 not an archive");
    CUnzipper junk;
    EXPECT_FALSE(junk.ExtractAll(m_scratch / "junk.zip", m_scratch / "junk"));
}

TEST_F(Unzipper, LinksInsideTheTargetAreNeverFollowed)
{
    const std::string target = m_scratch / "target";
    fs::create_directory(target);
    // Two links are planted before extraction: a folder link on the way to an entry, and a file
    // link at an entry's final name. The first must make extraction fail, the second must be
    // replaced.
    fs::create_directory_symlink(m_scratch / "outside", target + "/sub");
    ScratchFolder::writeFile(m_scratch / "outside/victim.txt", "keep me");
    fs::create_symlink(m_scratch / "outside/victim.txt", target + "/victim.txt");

    CUnzipper zip(archive({{"victim.txt", "replaced"}, {"sub/planted.txt", "through a link"}}));
    ASSERT_TRUE(zip.FirstEntry());
    EXPECT_TRUE(zip.ExtractEntry(target)); // the link is replaced by a file of its own
    EXPECT_FALSE(fs::is_symlink(target + "/victim.txt"));
    EXPECT_EQ(ScratchFolder::readFile(target + "/victim.txt"), "replaced");
    // Opening the existing name for writing would have followed the link and changed this file
    // instead.
    EXPECT_EQ(ScratchFolder::readFile(m_scratch / "outside/victim.txt"), "keep me");
    ASSERT_TRUE(zip.NextEntry());
    EXPECT_FALSE(zip.ExtractEntry(target));
    EXPECT_FALSE(fs::exists(m_scratch / "outside/planted.txt"));
}

TEST_F(Unzipper, LayoutFlatFlagTimesAndDefaultFolder)
{
    // Packed DOS date and time: years since 1980, month, day, hour, minute, then seconds in steps
    // of two. The 13 therefore reads back as 26 seconds.
    const unsigned long dosDate = (ULONG(2021 - 1980) << 25) | (3u << 21) | (14u << 16) | (15u << 11) | (9u << 5) | 13u;
    const std::string path = archive({{"docs/", ""}, {"docs/a.txt", "alpha", Kind::Normal, dosDate}, {"b.md", "beta"}});
    CUnzipper zip;
    ASSERT_TRUE(zip.ExtractAll(path, m_scratch / "nested"));
    EXPECT_EQ(ScratchFolder::readFile(m_scratch / "nested/docs/a.txt"), "alpha");
    EXPECT_EQ(ScratchFolder::readFile(m_scratch / "nested/b.md"), "beta");

    struct stat st{};
    ASSERT_EQ(::stat((m_scratch / "nested/docs/a.txt").c_str(), &st), 0);
    // A DOS time carries no zone and is taken as local time, so the file's time is converted back
    // the same way and the check holds in any time zone.
    std::tm local{};
    ::localtime_r(&st.st_mtime, &local);
    EXPECT_EQ(local.tm_year + 1900, 2021);
    EXPECT_EQ(local.tm_mon + 1, 3);
    EXPECT_EQ(local.tm_mday, 14);
    EXPECT_EQ(local.tm_hour, 15);
    EXPECT_EQ(local.tm_min, 9);
    EXPECT_EQ(local.tm_sec, 26);

    CUnzipper flat;
    // The flat flag drops the folder part of each name, so docs/a.txt becomes flat/a.txt and no
    // docs folder appears.
    ASSERT_TRUE(flat.ExtractAll(path, m_scratch / "flat", true));
    EXPECT_EQ(ScratchFolder::readFile(m_scratch / "flat/a.txt"), "alpha");
    EXPECT_FALSE(fs::exists(m_scratch / "flat/docs"));

    // an extraction that names no folder goes beside the archive
    CUnzipper beside(path);
    EXPECT_EQ(beside.defaultFolder(), m_scratch / "fixture");
    // The filter is an extension without its dot, matched regardless of case. It passes over
    // "docs/" and stops at docs/a.txt; the later NextEntry finds b.md unsuitable and reports the
    // end.
    ASSERT_TRUE(beside.FirstEntry("TXT"));
    UnzipEntryInfo info;
    ASSERT_TRUE(beside.GetEntryInfo(info));
    EXPECT_EQ(info.name, "docs/a.txt");
    EXPECT_EQ(info.uncompressedSize, 5u);
    EXPECT_EQ(info.dosTime, DWORD(dosDate));
    EXPECT_TRUE(beside.ExtractEntry());
    EXPECT_TRUE(fs::exists(m_scratch / "fixture/docs/a.txt"));
    EXPECT_FALSE(beside.NextEntry("txt"));
    // A dot in a parent folder's name is not taken for an extension, and in the next case only the
    // last extension is cut off.
    EXPECT_EQ(CUnzipper::s_defaultFolderOf("/x.d/archive"), "/x.d/archive");
    EXPECT_EQ(CUnzipper::s_defaultFolderOf("/x/a.b.zip"), "/x/a.b");
}

TEST_F(Unzipper, FolderOnlyAndEmptyArchives)
{
    CUnzipper folders;
    // Folder entries count as success and the target itself is made, but they create no
    // subfolders.
    EXPECT_TRUE(folders.ExtractAll(archive({{"one/", ""}, {"one/two/", ""}}), m_scratch / "target"));
    EXPECT_TRUE(fs::is_directory(m_scratch / "target"));
    EXPECT_TRUE(fs::is_empty(m_scratch / "target"));

    CUnzipper empty;
    // An archive without entries is a failure, unlike one that holds only folders.
    EXPECT_FALSE(empty.ExtractAll(archive({}, "empty.zip"), m_scratch / "none"));
    CUnzipper closed;
    EXPECT_FALSE(closed.ExtractTo(m_scratch / "none"));
    EXPECT_FALSE(closed.ExtractEntry(m_scratch / "none"));
}
