// Painting the contents list touches no file system: the platform's calls
// that reach files (stat, statx, open, opendir, access, readlink and their
// relatives) are counted through the link seam of this test program
// (FileSystemCallSeam) while a page of 1,000 rows never drawn before is
// painted, for a scanned folder and for the same folder answered from a
// scan-cache tree (which keeps no times).
#include "CDiskReportView.h"
#include "CReportRecords.h"
#include "FileSystemCallSeam.h"
#include "ViewTestSupport.h"

#include <CAnalyzeManager.h>
#include <CKVDiskCache.h>
#include <CKVUtils.h>

#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using FileSystemCallSeam::CCountingScope;

class PaintWithoutFileSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureViewApplication();
        ASSERT_TRUE(m_dir.isValid());
        m_root = fs::path(m_dir.path().toStdString()) / "many";
        fs::create_directories(m_root);
        // files of several kinds, a few folders and a link to a folder
        static const char* const kinds[] = {".txt", ".png", ".dat", ".cpp", ".log", ".JPG", ""};
        for (int i = 0; i < 2200; ++i)
            std::ofstream(m_root / ("file" + std::to_string(i) + kinds[i % 7])) << std::string(std::size_t(i % 97), 'k');
        for (int i = 0; i < 20; ++i)
            fs::create_directory(m_root / ("folder" + std::to_string(i)));
        fs::create_directory_symlink(m_root / "folder0", m_root / "link");
    }

    // Shows rows [first, first + pageRows) of the list in one page and counts the
    // calls of their first painting (the window's own, through the event loop).
    // The folder scanned into the cache, then analysed again: answered from the cache's tree (no times there).
    void analyseThroughCache(CKVDiskCache& cache, CAnalyzeManager& cached) const
    {
        {
            CAnalyzeManager scan;
            scan.setDiskCache(&cache);
            scan.createAnalyze(CString(m_root.string() + "/"));
        }
        cached.setDiskCache(&cache);
        cached.createAnalyze(CString(m_root.string() + "/"));
    }
    // Until the list's reader has dated the record (at most 20 s).
    static void waitForTimes(const CMyRecord& record)
    {
        QElapsedTimer wait;
        wait.start();
        while (!record.getFacts().m_writeTime && wait.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    static int callsPaintingPage(CDiskReportView& list, int first, int pageRows)
    {
        CXTPReportControl* control = list.getReportControl();
        const int rowHeight = control->visualRect(control->GetModel()->index(0, 0)).height();
        list.resize(900, control->header()->height() + rowHeight * pageRows + 4);
        list.show();
        QApplication::processEvents();
        CCountingScope counting;
        control->verticalScrollBar()->setValue(first); // per-item scrolling: the value is the top row
        QApplication::processEvents();
        return counting.calls();
    }

    QTemporaryDir m_dir;
    fs::path m_root;
};

} // namespace

TEST_F(PaintWithoutFileSystemTest, APageOf1000RowsNeverDrawnBeforeMakesNoFileSystemCall)
{
    CAnalyzeManager analysis;
    analysis.createAnalyze(CString(m_root.string() + "/"));
    CDiskReportView list;
    list.update(analysis, false);
    CXTPReportControl* control = list.getReportControl();
    ASSERT_GE(control->GetRows()->GetCount(), 2200);
    control->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);

    // the seam sees what it should: asking the disk on this thread is counted
    {
        CCountingScope counting;
        struct stat info {};
        ::stat(m_root.c_str(), &info);
        EXPECT_GE(counting.calls(), 1);
    }
    // the first page brings in the icons of every kind (the icon theme's files)
    callsPaintingPage(list, 0, 1000);
    // the rows of the next page were never drawn: their cells are made while painting
    const int calls = callsPaintingPage(list, 1000, 1000);
    EXPECT_EQ(calls, 0) << "last call: " << FileSystemCallSeam::lastCall();
    EXPECT_TRUE(control->GetRows()->GetAt(1500)->GetRecord()->HasItems());
    EXPECT_FALSE(control->GetRows()->GetAt(2150)->GetRecord()->HasItems()) << "rows never shown make no cells";
}

TEST_F(PaintWithoutFileSystemTest, ATreeFromTheScanCacheIsDatedByTheReaderNotByThePainting)
{
    CKVDiskCache cache;
    CAnalyzeManager cached;
    analyseThroughCache(cache, cached);
    ASSERT_FALSE(cached.getAnalyze().m_files.empty());
    // a cache answer knows no times: the reader must find them
    ASSERT_EQ(cached.getAnalyze().m_files.front().m_facts.m_writeTime, 0u) << "the cache did not answer this folder";

    CDiskReportView list;
    list.update(cached, false);
    callsPaintingPage(list, 0, 1000);
    EXPECT_EQ(callsPaintingPage(list, 1000, 1000), 0) << "last call: " << FileSystemCallSeam::lastCall();
    // the reader's answers date the drawn rows, on the user-interface thread, later
    CXTPReportControl* control = list.getReportControl();
    CXTPReportRecord* drawn = control->GetRows()->GetAt(1200)->GetRecord();
    auto* record = dynamic_cast<CMyRecord*>(drawn);
    ASSERT_NE(record, nullptr);
    waitForTimes(*record);
    EXPECT_NE(record->getFacts().m_writeTime, 0u);
    EXPECT_FALSE(drawn->GetItem(3)->GetCaption(nullptr).IsEmpty());
}

TEST_F(PaintWithoutFileSystemTest, TheReaderDatesADrawnRowByDrawingItsDateCellAlone)
{
    CKVDiskCache cache;
    CAnalyzeManager cached;
    analyseThroughCache(cache, cached);
    ASSERT_FALSE(cached.getAnalyze().m_files.empty());
    ASSERT_EQ(cached.getAnalyze().m_files.front().m_facts.m_writeTime, 0u) << "the cache did not answer this folder";

    CDiskReportView list;
    list.update(cached, false);
    CXTPReportControl* control = list.getReportControl();
    std::vector<std::pair<int, int>> changedColumns; // first and last column of each change
    QObject::connect(control->GetModel(), &QAbstractItemModel::dataChanged,
                     [&changedColumns](const QModelIndex& from, const QModelIndex& to) {
                         changedColumns.emplace_back(from.column(), to.column());
                     });
    callsPaintingPage(list, 0, 40); // the drawn rows ask the reader for their times
    CXTPReportRecord* drawn = control->GetRows()->GetAt(10)->GetRecord();
    auto* record = dynamic_cast<CMyRecord*>(drawn);
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(drawn->HasItems());
    waitForTimes(*record);
    ASSERT_NE(record->getFacts().m_writeTime, 0u);

    // the name, size and type cells stay as they are; only the dates are drawn again
    ASSERT_FALSE(changedColumns.empty());
    for (const auto& [first, last] : changedColumns) {
        EXPECT_EQ(first, 3);
        EXPECT_EQ(last, 3);
    }
    EXPECT_TRUE(drawn->HasItems());
    EXPECT_FALSE(drawn->GetItem(3)->GetCaption(nullptr).IsEmpty());
}
