// The cells of the results lists: the pinned rule and folder order of the
// name cells, dates and type names resolved once with their sort rules (from
// the scan's data, never from the disk), the icon cache shared by kind and
// system image index, and a drive's tool links.
#include "CCachedIconManager.h"
#include "CColumn.h"
#include "CReportCells.h"
#include "ViewTestSupport.h"

#include <CSharedObjectPtr.h>
#include <FileTime.h>
#include <ITranslateInterface.h>
#include <Registry.h>
#include <SystemTools.h>
#include <TextConv.h>

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Stands in for the runner that would start programs: it keeps each argument list and reports
// success, so no tool is started by the tests.
class CRecordingRunner : public ISystemToolRunner {
public:
    bool run(const std::vector<std::string>& argv) override
    {
        m_calls.push_back(argv);
        return true;
    }
    std::vector<std::vector<std::string>> m_calls;
};

// Supplies fixed English words for the two link texts. Keys are matched by a part of their text,
// so anything around the identifier does not matter, and other keys come back unchanged.
class CLinkWords : public ITranslateInterface {
public:
    CString translate(const CString& key) override
    {
        if (key.Find("ID_REPORTVIEW_ACTION_CLEANUP") >= 0)
            return "Clean up";
        if (key.Find("ID_REPORTVIEW_ACTION_TOOLS") >= 0)
            return "Tools";
        return key;
    }
};

class ReportCellsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureViewApplication();
        ASSERT_TRUE(m_dir.isValid());
        m_root = fs::path(m_dir.path().toStdString());
        // These two texts are shared by all type cells, and the type name test compares captions
        // with exactly these words.
        CColumnItemType::setTypeTexts("Link", "Unknown");
    }
    void touch(const fs::path& path)
    {
        std::ofstream(path) << "x";
    }
    QTemporaryDir m_dir;
    fs::path m_root;
};

} // namespace

TEST_F(ReportCellsTest, PinnedRowsStayLastAndFoldersComeFirst)
{
    CXTPReportColumns columns;
    // Add returns the general column type, so the result is cast back to the type that was passed
    // in. The column list keeps ownership.
    auto* column = static_cast<CColumn*>(columns.Add(std::make_unique<CColumn>(1, 0, "Name", 100, &columns)));
    CMyTextItem pinned("Summary", true, QIcon(), true, nullptr);
    CMyTextItem drive("/", true, QIcon(), false, nullptr);
    for (bool ascending : {true, false}) {
        columns.SetSortColumn(column, ascending);
        // The pinned row's answer changes sign with the sort direction. A descending sort reverses
        // results, so 1 when ascending and -1 when descending both put the pinned row last.
        EXPECT_EQ(pinned.Compare(column, &drive), ascending ? 1 : -1);
        EXPECT_EQ(drive.Compare(column, &pinned), ascending ? -1 : 1);
    }
    columns.SetSortColumn(column, true);
    CMyTextItem folder("/x/zebra", false, QIcon(), false, nullptr);
    // The names alone would put zebra after Apple, so the negative result below can come only from
    // the folder flag.
    folder.setFolder(true);
    CMyTextItem file("/x/Apple", false, QIcon(), false, nullptr);
    CMyTextItem other("/x/banana", false, QIcon(), false, nullptr);
    EXPECT_LT(folder.Compare(column, &file), 0);
    EXPECT_GT(file.Compare(column, &folder), 0);
    EXPECT_LT(file.Compare(column, &other), 0); // without regard to case
    EXPECT_EQ(file.GetCaption(nullptr), "Apple");

    // The pinned total of 10 lies between 5 and 50, so its size alone would not place it at either
    // end of the list.
    CReportItemSize total(10, true), small(5, false), big(50, false);
    columns.SetSortColumn(column, false);
    EXPECT_EQ(total.Compare(column, &big), -1);
    // Ordinary rows keep the plain ascending sign even while the column sorts descending; only the
    // pinned row takes the direction into account.
    EXPECT_GT(big.Compare(column, &small), 0);
}

TEST_F(ReportCellsTest, DatesAreCreationTimesInFullAndUndatedSortLast)
{
    // the times the scan (or the list's reader) found: the cell itself never asks the disk
    const std::int64_t expected = 1650000000;
    CColumnLastModification dated((m_root / "dated.txt").string());
    // The first argument is the last write time and the second the creation time, both as 64-bit
    // file times, with 0 for a time that is not known.
    dated.setFileTimes(fileTimeToU64(fileTimeFromTimeT(std::time_t(expected))), 0);
    CColumnLastModification missing((m_root / "gone.txt").string());
    CColumnLastModification missingToo((m_root / "gone2.txt").string());
    EXPECT_EQ(missing.GetCaption(nullptr), "");
    EXPECT_FALSE(missing.isDated());
    // Asking for the caption is what resolves the time, so this must come before getTime is read
    // on the next line.
    ASSERT_EQ(dated.GetCaption(nullptr).IsEmpty(), false);
    EXPECT_EQ(dated.getTime(), expected);
    // The expected text is built with the same locale and long format at run time, so the test
    // holds under any language or time zone setting.
    EXPECT_EQ(dated.GetCaption(nullptr).str(),
              QLocale().toString(QDateTime::fromSecsSinceEpoch(expected), QLocale::LongFormat).toStdString());
    // An undated cell compares as greater than a dated one, and two undated cells as equal. The
    // column may be null, as these comparisons do not need it.
    EXPECT_EQ(missing.Compare(nullptr, &dated), 1);
    EXPECT_EQ(dated.Compare(nullptr, &missing), -1);
    EXPECT_EQ(missing.Compare(nullptr, &missingToo), 0);
    // the creation time where there is one, the last write in its place where not
    CColumnLastModification created((m_root / "created.txt").string());
    created.setFileTimes(fileTimeToU64(fileTimeFromTimeT(std::time_t(expected))),
                         fileTimeToU64(fileTimeFromTimeT(std::time_t(1600000000))));
    EXPECT_EQ(created.getTime(), 0); // not resolved before it is shown
    EXPECT_FALSE(created.GetCaption(nullptr).IsEmpty());
    EXPECT_EQ(created.getTime(), 1600000000);
    // other times set later (the reader's) are shown from then on; the same ones change nothing
    const CString shownBefore = dated.GetCaption(nullptr);
    dated.setFileTimes(fileTimeToU64(fileTimeFromTimeT(std::time_t(expected))), 0);
    EXPECT_EQ(dated.GetCaption(nullptr), shownBefore);
    // With no write time given, the creation time alone is enough to date the cell, and the text
    // already resolved is replaced.
    dated.setFileTimes(0, fileTimeToU64(fileTimeFromTimeT(std::time_t(1600000000))));
    EXPECT_NE(dated.GetCaption(nullptr), shownBefore);
    EXPECT_EQ(dated.getTime(), 1600000000);
    // Clearing both times makes the cell undated again, with an empty caption, rather than leaving
    // the old date on show.
    dated.setFileTimes(0, 0);
    EXPECT_EQ(dated.GetCaption(nullptr), "");
    EXPECT_FALSE(dated.isDated());
}

TEST_F(ReportCellsTest, TypeNamesOfLinksFoldersAndUnknownKindsComeFromTheScanBits)
{
    // nothing of these exists: the type comes from the name and the scan's folder and reparse bits
    EXPECT_EQ(CColumnItemType((m_root / "link").string(), true, true).GetCaption(nullptr), "Link");
    EXPECT_EQ(CColumnItemType((m_root / "missing.zzz").string(), false, false).GetCaption(nullptr), "Unknown");
    // The folder's type name depends on the system, so it is only checked to be present and
    // different from the two fixed texts.
    const CString folderType = CColumnItemType((m_root / "folder").string(), true, false).GetCaption(nullptr);
    EXPECT_FALSE(folderType.IsEmpty());
    EXPECT_NE(folderType, "Unknown");
    EXPECT_NE(folderType, "Link");
    const CString text = CColumnItemType((m_root / "a.txt").string(), false, false).GetCaption(nullptr);
    EXPECT_NE(text, "Unknown");
    // one kind, one text, whatever the case of the extension
    EXPECT_EQ(CColumnItemType((m_root / "B.TXT").string(), false, false).GetCaption(nullptr), text);
}

TEST_F(ReportCellsTest, IconsAreSharedByKindAndSystemIndex)
{
    CCachedIconManager cache;
    const QIcon first = cache.getIcon((m_root / "one.txt").string());
    // The second file lies in another folder and has an upper-case extension, yet it costs no new
    // query: the cache goes by kind, not by path. Neither file exists.
    const QIcon second = cache.getIcon((m_root / "nowhere" / "TWO.TXT").string());
    EXPECT_EQ(cache.getIconQueryCount(), 1);
    // Equal cache keys mean that both QIcon objects share the same data, not merely that they look
    // alike.
    EXPECT_EQ(first.cacheKey(), second.cacheKey());
    EXPECT_FALSE(first.isNull());
    const QIcon folder = cache.getIcon((m_root / "sub").string(), true);
    EXPECT_NE(folder.cacheKey(), first.cacheKey());
    EXPECT_EQ(cache.getIconQueryCount(), 2);
    cache.getIcon((m_root / "sub2").string(), true);
    EXPECT_EQ(cache.getIconQueryCount(), 2);
    // Reload drops the cached icons but not the query count, so asking again for a known kind
    // raises it from 2 to 3.
    cache.reload();
    cache.getIcon((m_root / "one.txt").string());
    EXPECT_EQ(cache.getIconQueryCount(), 3);
}

TEST_F(ReportCellsTest, ToolLinksOfADrive)
{
    // Kept so that the end of the test can restore it. A null value means that the variable was
    // not set, which differs from being set but empty.
    const QByteArray oldRegistry = qgetenv("KORVANE_REGISTRY_DIR");
    // Must be set before the key is created below, so that the test's entries go into the
    // temporary folder.
    qputenv("KORVANE_REGISTRY_DIR", (m_dir.path() + "/reg").toUtf8());
    const std::string program = (m_root / "tool").string();
    {
        // The tool is a real file with execute permission, though the recording runner only notes
        // the command and never starts it.
        std::ofstream(program) << "#!/bin/sh\n";
        fs::permissions(program, fs::perms::owner_all);
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Velmora\\Korvane\\Tools", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              0);
    for (const auto& [name, text] : {std::pair<const char*, std::string>{"DiskCleanup", program + " --clean %p"},
                                     {"DriveTools", program + " --drive=%p"}})
        ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                 DWORD(text.size() + 1)),
                  0);
    RegCloseKey(key);
    CRecordingRunner runner;
    // The runner pointer is shared by all action cells and points to a local object, so it is set
    // back to null at the end of the test.
    CActionItem::setToolRunner(&runner);
    CLinkWords words;
    // Publishes the words under the shared translation name for the rest of this scope. It is
    // declared after them and so goes first.
    const CSharedObjectPtr published(static_cast<ITranslateInterface*>(&words), kSharedTranslationName);

    CActionItem writable("/media/my disk/", false);
    EXPECT_TRUE(writable.hasCleanupLink());
    EXPECT_TRUE(writable.hasToolsLink());
    const QRect cell(0, 0, 300, 20);
    // The hit test gives the index of the link under the point, 0 for clean-up and 1 for tools
    // here, and -1 where there is no link.
    EXPECT_EQ(writable.HitTestHyperlink(cell, QPoint(5, 10)), 0);
    EXPECT_EQ(writable.HitTestHyperlink(cell, QPoint(295, 10)), -1);
    int toolsAt = -1;
    // Text widths depend on the font, so the left edge of the tools link is found by trying each x
    // in turn instead of expecting a fixed position.
    for (int x = 0; x < cell.width() && toolsAt < 0; ++x)
        if (writable.HitTestHyperlink(cell, QPoint(x, 10)) == 1)
            toolsAt = x;
    EXPECT_GT(toolsAt, 20); // after the clean-up text and the blanks
    writable.runAction(0);
    writable.runAction(1);
    writable.runAction(2); // no such link
    CActionItem readOnly("/media/cd/", true);
    EXPECT_FALSE(readOnly.hasCleanupLink());
    EXPECT_EQ(readOnly.HitTestHyperlink(cell, QPoint(5, 10)), -1); // the clean-up text is no link
    // Indexes count only the links that a drive has. Without clean-up the tools link moves to 0,
    // so this call runs the drive tool, as the third recorded command shows.
    readOnly.runAction(0);
    // Two calls come from the writable drive and one from the read-only one; the call with index 2
    // added nothing.
    ASSERT_EQ(runner.m_calls.size(), 3u);
    // The drive path replaces %p inside a single argument, so the blank in "my disk" does not
    // split it.
    EXPECT_EQ(runner.m_calls[0], (std::vector<std::string>{program, "--clean", "/media/my disk/"}));
    EXPECT_EQ(runner.m_calls[1], (std::vector<std::string>{program, "--drive=/media/my disk/"}));
    EXPECT_EQ(runner.m_calls[2], (std::vector<std::string>{program, "--drive=/media/cd/"}));

    CActionItem::setToolRunner(nullptr);
    // An unset variable is removed again instead of being left behind as an empty one.
    if (oldRegistry.isNull())
        qunsetenv("KORVANE_REGISTRY_DIR");
    else
        qputenv("KORVANE_REGISTRY_DIR", oldRegistry);
}
