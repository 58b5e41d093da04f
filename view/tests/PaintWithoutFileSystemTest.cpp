// Painting the contents list touches no file system: the platform's calls
// that reach files (stat, statx, open, opendir, access, readlink and their
// relatives) are counted through a link seam of this test program while a
// page of 1,000 rows never drawn before is painted, for a scanned folder and
// for the same folder answered from a scan-cache tree (which keeps no times).
#include "CDiskReportView.h"
#include "CReportRecords.h"
#include "ViewTestSupport.h"

#include <CAnalyzeManager.h>
#include <CKVDiskCache.h>
#include <CKVUtils.h>

#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Counted on the thread that armed the seam only (the list's reader works on its own).
thread_local bool t_isCounting = false;
std::atomic<int> g_fileSystemCalls{0};
thread_local std::string t_lastCall;

void counted(const char* what)
{
    if (!t_isCounting)
        return;
    ++g_fileSystemCalls;
    t_lastCall = what;
}

// The mode an open call carries after its flags (only with O_CREAT or O_TMPFILE).
mode_t modeArgument(int flags, va_list args)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(args, int)) : 0;
}

template <class F>
F next(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// Counts the calls of one painting on this thread.
class CCountingScope {
public:
    CCountingScope()
    {
        g_fileSystemCalls = 0;
        t_isCounting = true;
    }
    ~CCountingScope() { t_isCounting = false; }
    CCountingScope(const CCountingScope&) = delete;
    CCountingScope& operator=(const CCountingScope&) = delete;
    int calls() const { return g_fileSystemCalls; }
};

} // namespace

// The seam: these definitions come before the C library's in the lookup order,
// count, and hand on to the next definition (the sanitizer's or the C library's).
extern "C" {
int statx(int dirfd, const char* path, int flags, unsigned mask, struct statx* buffer)
{
    counted("statx");
    static const auto real = next<int (*)(int, const char*, int, unsigned, struct statx*)>("statx");
    return real(dirfd, path, flags, mask, buffer);
}
int stat(const char* path, struct stat* buffer)
{
    counted("stat");
    static const auto real = next<int (*)(const char*, struct stat*)>("stat");
    return real(path, buffer);
}
int lstat(const char* path, struct stat* buffer)
{
    counted("lstat");
    static const auto real = next<int (*)(const char*, struct stat*)>("lstat");
    return real(path, buffer);
}
int fstatat(int dirfd, const char* path, struct stat* buffer, int flags)
{
    counted("fstatat");
    static const auto real = next<int (*)(int, const char*, struct stat*, int)>("fstatat");
    return real(dirfd, path, buffer, flags);
}
int open(const char* path, int flags, ...)
{
    counted("open");
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    static const auto real = next<int (*)(const char*, int, ...)>("open");
    return real(path, flags, mode);
}
int open64(const char* path, int flags, ...)
{
    counted("open64");
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    static const auto real = next<int (*)(const char*, int, ...)>("open64");
    return real(path, flags, mode);
}
int openat(int dirfd, const char* path, int flags, ...)
{
    counted("openat");
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat");
    return real(dirfd, path, flags, mode);
}
DIR* opendir(const char* path)
{
    counted("opendir");
    static const auto real = next<DIR* (*)(const char*)>("opendir");
    return real(path);
}
int access(const char* path, int mode)
{
    counted("access");
    static const auto real = next<int (*)(const char*, int)>("access");
    return real(path, mode);
}
ssize_t readlink(const char* path, char* buffer, size_t size)
{
    counted("readlink");
    static const auto real = next<ssize_t (*)(const char*, char*, size_t)>("readlink");
    return real(path, buffer, size);
}
}

namespace {

namespace fs = std::filesystem;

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
    EXPECT_EQ(calls, 0) << "last call: " << t_lastCall;
    EXPECT_TRUE(control->GetRows()->GetAt(1500)->GetRecord()->HasItems());
    EXPECT_FALSE(control->GetRows()->GetAt(2150)->GetRecord()->HasItems()) << "rows never shown make no cells";
}

TEST_F(PaintWithoutFileSystemTest, ATreeFromTheScanCacheIsDatedByTheReaderNotByThePainting)
{
    // the scan fills the cache; the second analysis is answered from its tree (no times there)
    CKVDiskCache cache;
    {
        CAnalyzeManager scan;
        scan.setDiskCache(&cache);
        scan.createAnalyze(CString(m_root.string() + "/"));
    }
    CAnalyzeManager cached;
    cached.setDiskCache(&cache);
    cached.createAnalyze(CString(m_root.string() + "/"));
    ASSERT_FALSE(cached.getAnalyze().m_files.empty());
    const bool fromCache = cached.getAnalyze().m_files.front().m_facts.m_writeTime == 0;

    CDiskReportView list;
    list.update(cached, false);
    callsPaintingPage(list, 0, 1000);
    EXPECT_EQ(callsPaintingPage(list, 1000, 1000), 0) << "last call: " << t_lastCall;
    if (!fromCache)
        GTEST_SKIP() << "the cache did not answer this folder";
    // the reader's answers date the drawn rows, on the user-interface thread, later
    CXTPReportControl* control = list.getReportControl();
    CXTPReportRecord* drawn = control->GetRows()->GetAt(1200)->GetRecord();
    auto* record = dynamic_cast<CMyRecord*>(drawn);
    ASSERT_NE(record, nullptr);
    QElapsedTimer wait;
    wait.start();
    while (!record->getFacts().m_writeTime && wait.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    EXPECT_NE(record->getFacts().m_writeTime, 0u);
    EXPECT_FALSE(drawn->GetItem(3)->GetCaption(nullptr).IsEmpty());
}
