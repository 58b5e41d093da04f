// view_navigate_bench [ENTRIES] [SCAN_ENTRIES]: the analysis view inside its
// frame at 1920 x 1080 with the result pages attached and the contents list in
// front, so every navigate really fills and paints the lists. Prints "name
// value" lines:
// - view_navigate_first_scan_ms, view_navigate_cached_ms: navigate to the
//   finished event and the painted lists for a tree of ENTRIES files and
//   folders (default 100,000; gen_tree's shape), scanned, then answered from
//   the main scan cache;
// - view_navigate_flat_cached_ms: the same second open of one folder holding
//   ENTRIES files;
// - view_list_bytes_per_row: the heap a contents list holds per row for that
//   flat folder (records, rows, the view's items; cells only of drawn rows);
// - view_scan_longest_timer_gap_ms: the longest gap of a 1 ms timer on the
//   user-interface thread while the view scans a tree of SCAN_ENTRIES entries
//   (default 1,000,000);
// - view_sort_longest_timer_gap_ms: the same while the contents list of the
//   flat folder is sorted by each of its columns in turn (header clicks).
// With VIEW_BENCH_TREES naming a folder, the trees are made there once and
// kept for later runs (making the 1,000,000-entry tree takes minutes).
// VIEW_BENCH_ONLY=scan measures the scan gap alone and VIEW_BENCH_ONLY=flat
// the flat folder's cached opens alone, without its sorts (the other figures
// print -1); VIEW_BENCH_SCAN_REPEATS=N scans the big tree N times, each from the
// disk again, and prints the median gap. VIEW_BENCH_TRACE_MS=T writes every
// event of the user-interface thread that took T ms or more to stderr. With
// VIEW_BENCH_REPEAT=N the cached opens (each flat one followed by its sorts)
// are made N times and the medians printed, steadier on a loaded machine.
#include <CAnalyzeManager.h>
#include <CCacheUpdater.h>
#include <CConfiguration.h>
#include <CContentsSwitchWindows.h>
#include <CDiskReportView.h>
#include <CKVDiskCache.h>
#include <CKorvaneView.h>
#include <CMyFrame.h>
#include <CResultsViewAdapter.h>
#include <CViewDirInfo.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPaintEvent>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Counts the view's reports; the bench waits for the finished one.
class CFinishedCounter : public CKorvaneView::CEvents {
public:
    void OnAnalyzeInProgress(double) override {}
    void OnAnalyzeStarted() override {}
    void OnAnalyzeFinished() override { ++m_finished; }
    void OnAnalyzeCanceled() override { ++m_canceled; }
    void SynchroView(const CString&) override {}
    void OnAnalyzeAllDrivesInProgress(double) override {}
    void OnAnalyzeAllDrivesFinished() override {}
    void OnAnalyzeAllDrivesCanceled() override {}
    int m_finished = 0;
    int m_canceled = 0;
};

// One clock for the trace lines, so events and timer gaps line up.
QElapsedTimer& traceClock()
{
    static QElapsedTimer s_clock = [] {
        QElapsedTimer clock;
        clock.start();
        return clock;
    }();
    return s_clock;
}

double traceThresholdMs()
{
    static const double s_threshold = [] {
        const char* trace = std::getenv("VIEW_BENCH_TRACE_MS");
        return trace ? std::atof(trace) : 0.0;
    }();
    return s_threshold;
}

// With a threshold set, every event the user-interface thread takes at least
// that long over (outermost events only) is written to stderr: what to mend
// first when the gap figure is too long.
class CTracingApplication : public QApplication {
public:
    CTracingApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override
    {
        const double threshold = traceThresholdMs();
        if (threshold <= 0)
            return QApplication::notify(receiver, event);
        const int type = event->type();
        if (m_depth > 0) {
            if (type != QEvent::Paint)
                return QApplication::notify(receiver, event);
            // the widgets a long repaint painted, with their own time
            const qint64 start = traceClock().nsecsElapsed();
            const bool result = QApplication::notify(receiver, event);
            const QRect area = static_cast<QPaintEvent*>(event)->rect();
            char line[200];
            std::snprintf(line, sizeof line, "    paint %.2f ms %s \"%s\" %dx%d at %d,%d\n",
                          double(traceClock().nsecsElapsed() - start) / 1e6, receiver->metaObject()->className(),
                          qPrintable(receiver->objectName()), area.width(), area.height(), area.x(), area.y());
            m_paints += line;
            return result;
        }
        ++m_depth;
        m_paints.clear();
        const qint64 start = traceClock().nsecsElapsed();
        const bool result = QApplication::notify(receiver, event);
        const double ms = double(traceClock().nsecsElapsed() - start) / 1e6;
        --m_depth;
        if (ms >= threshold)
            std::fprintf(stderr, "trace %.3f s: %.1f ms event %d to %s \"%s\"\n%s", double(start) / 1e9, ms, type,
                         receiver->metaObject()->className(), qPrintable(receiver->objectName()), m_paints.c_str());
        return result;
    }

private:
    int m_depth = 0;
    std::string m_paints;
};

// The longest gap between the ticks of a 1 ms timer while it runs.
class CTimerGapProbe {
public:
    CTimerGapProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (traceThresholdMs() > 0 && double(now - m_last) / 1e6 >= traceThresholdMs())
                std::fprintf(stderr, "trace %.3f s: timer gap %.1f ms\n", double(traceClock().nsecsElapsed()) / 1e9,
                             double(now - m_last) / 1e6);
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_timer.start();
    }
    double stop()
    {
        m_timer.stop();
        return double(std::max(m_longest, m_clock.nsecsElapsed() - m_last)) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

void writeFile(const std::string& path, std::size_t bytes)
{
    std::ofstream(path) << std::string(bytes, 'k');
}

// gen_tree's shape: folders of 50 small files, nested 3 deep.
long makeTree(const std::string& root, long entries)
{
    namespace fs = std::filesystem;
    fs::create_directories(root);
    long made = 0;
    for (long a = 0; made < entries; ++a) {
        const std::string levelA = root + "/a" + std::to_string(a);
        fs::create_directory(levelA);
        ++made;
        for (long b = 0; b < 20 && made < entries; ++b) {
            const std::string levelB = levelA + "/b" + std::to_string(b);
            fs::create_directory(levelB);
            ++made;
            for (long f = 0; f < 50 && made < entries; ++f, ++made)
                writeFile(levelB + "/f" + std::to_string(f), std::size_t(f * 37 % 4096));
        }
    }
    return made;
}

// Files and folders below root.
long countEntries(const std::string& root)
{
    long count = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(root); it != std::filesystem::recursive_directory_iterator(); ++it)
        ++count;
    return count;
}

// One folder of files with a few kinds of names.
void makeFlat(const std::string& root, long files)
{
    static const char* const kinds[] = {".txt", ".png", ".dat", ".cpp", ".log", ""};
    std::filesystem::create_directories(root);
    for (long i = 0; i < files; ++i)
        writeFile(root + "/file" + std::to_string(i) + kinds[i % 6], std::size_t(i * 37 % 4096));
}

// Everything posted so far handled, the paint requests included.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

// Milliseconds from navigate to the finished event and the painted pages (-1 when cancelled).
double timeNavigate(CKorvaneView& view, CFinishedCounter& counter, const std::string& path)
{
    const int finished = counter.m_finished, canceled = counter.m_canceled;
    QElapsedTimer clock;
    clock.start();
    const qint64 start = traceClock().nsecsElapsed();
    view.navigate(CString(path), true, false);
    const double navigateMs = double(traceClock().nsecsElapsed() - start) / 1e6;
    if (traceThresholdMs() > 0)
        std::fprintf(stderr, "trace %.3f s: %.1f ms navigate to %s (outside any event)\n", double(start) / 1e9,
                     navigateMs, path.c_str());
    while (counter.m_finished == finished && counter.m_canceled == canceled)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (traceThresholdMs() > 0)
        std::fprintf(stderr, "trace %.3f s: finished\n", double(traceClock().nsecsElapsed()) / 1e9);
    settle();
    if (traceThresholdMs() > 0)
        std::fprintf(stderr, "trace %.3f s: settled\n", double(traceClock().nsecsElapsed()) / 1e9);
    return counter.m_finished > finished ? double(clock.nsecsElapsed()) / 1e6 : -1.0;
}

// The middle of the figures (the mean of the two middle ones for an even count); -1 for none.
double median(std::vector<double> figures)
{
    if (figures.empty())
        return -1.0;
    std::sort(figures.begin(), figures.end());
    const std::size_t middle = figures.size() / 2;
    return figures.size() % 2 ? figures[middle] : (figures[middle - 1] + figures[middle]) / 2.0;
}

std::size_t heapInUse()
{
    return mallinfo2().uordblks;
}

// The heap one contents list holds per row of the flat folder, filled and painted.
double listBytesPerRow(const std::string& flat, QWidget& host)
{
    CAnalyzeManager analysis;
    analysis.createAnalyze(CString(flat + "/"));
    const std::size_t rows = analysis.getAnalyze().m_files.size() + analysis.getAnalyze().m_children.size();
    malloc_trim(0);
    const std::size_t before = heapInUse();
    auto list = std::make_unique<CDiskReportView>(&host);
    list->resize(host.size());
    list->show();
    list->update(analysis, false);
    settle();
    const std::size_t after = heapInUse();
    list.reset();
    return rows ? double(after > before ? after - before : 0) / double(rows) : -1.0;
}

// Sorts the flat folder's contents list by each column through header clicks.
double sortGap(CDiskReportView& list)
{
    CXTPReportControl* control = list.getReportControl();
    QHeaderView* header = control->header();
    CTimerGapProbe probe;
    probe.start();
    for (int round = 0; round < 2; ++round)
        for (int section = 0; section < header->count(); ++section) {
            QMetaObject::invokeMethod(header, [header, section] { emit header->sectionClicked(section); },
                                      Qt::QueuedConnection);
            QElapsedTimer wait;
            wait.start();
            while (wait.elapsed() < 400) // the dates come from the reader meanwhile
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    return probe.stop();
}

} // namespace

int main(int argc, char** argv)
{
    const long entries = argc > 1 ? std::atol(argv[1]) : 100000;
    const long scanEntries = argc > 2 ? std::atol(argv[2]) : 1000000;
    const char* repeat = std::getenv("VIEW_BENCH_REPEAT");
    const int repeats = std::max(1, repeat ? std::atoi(repeat) : 1);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    char pattern[] = "/tmp/kvviewbench.XXXXXX";
    const char* base = ::mkdtemp(pattern);
    if (!base || entries <= 0 || scanEntries <= 0) {
        std::perror("view_navigate_bench");
        return 1;
    }
    const std::string scratch = base;
    // the configuration's data stays in the scratch folder
    setenv("XDG_DATA_HOME", (scratch + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (scratch + "/config").c_str(), 1);
    int qtArgc = 1;
    char name[] = "view_navigate_bench";
    char* qtArgv[] = {name, nullptr};
    CTracingApplication app(qtArgc, qtArgv);

    // kept trees are named for their sizes; a tree is complete once its marker file exists
    const char* kept = std::getenv("VIEW_BENCH_TREES");
    const std::string trees = kept && *kept ? std::string(kept) : scratch;
    const std::string tree = trees + "/tree" + std::to_string(entries), flat = trees + "/flat" + std::to_string(entries),
                      big = trees + "/big" + std::to_string(scanEntries), idle = scratch + "/idle";
    std::filesystem::create_directories(idle);
    const auto makeOnce = [](const std::string& root, auto make) {
        const std::string marker = root + ".made";
        if (std::filesystem::exists(marker))
            return;
        std::filesystem::remove_all(root);
        make(root);
        std::ofstream{marker};
    };
    makeOnce(tree, [entries](const std::string& root) { makeTree(root, entries); });
    makeOnce(flat, [entries](const std::string& root) { makeFlat(root, entries); });
    makeOnce(big, [scanEntries](const std::string& root) { makeTree(root, scanEntries); });
    const char* only = std::getenv("VIEW_BENCH_ONLY");
    const bool scanOnly = only && std::strcmp(only, "scan") == 0;
    const bool flatOnly = only && std::strcmp(only, "flat") == 0;
    const char* repeatsText = std::getenv("VIEW_BENCH_SCAN_REPEATS");
    const int scanRepeats = std::max(1, repeatsText ? std::atoi(repeatsText) : 1);
    const long treeEntries = scanOnly ? -1 : countEntries(tree);

    int flatRows = 0;
    double firstMs = -1, cachedMs = -1, flatCachedMs = -1, scanGapMs = -1, sortGapMs = -1, bytesPerRow = -1;
    {
        CMyFrame frame;
        frame.resize(1920, 1080);
        frame.show();
        CKorvaneView& view = *frame.getView();
        CFinishedCounter counter;
        view.setEvents(&counter);
        CConfiguration& configuration = *view.getConfiguration();
        // a full cache (the cache limit 0): the second opens list every file from memory
        configuration.setCacheLimit(0);
        // the updater watches a folder that never changes, so the cache stays as scanned
        configuration.getCacheUpdater().startOn(&configuration.getDiskCache(), {CString(idle + "/")});
        frame.activatePane(4); // the contents list in front
        if (!scanOnly) {
            // a cached open comes after another folder was shown, as when the user goes back
            const auto timeCachedOpen = [&](const std::string& path) {
                timeNavigate(view, counter, idle);
                return timeNavigate(view, counter, path);
            };
            std::vector<double> cached, flatCached, sortGaps;
            if (!flatOnly) {
                firstMs = timeNavigate(view, counter, tree);
                for (int i = 0; i < repeats; ++i)
                    cached.push_back(timeCachedOpen(tree));
            }

            timeNavigate(view, counter, flat);
            CDiskReportView* contents = frame.resultPages()->view().getContentsPage()->getContentsList();
            for (int i = 0; i < repeats; ++i) {
                flatCached.push_back(timeCachedOpen(flat));
                flatRows = contents ? contents->getReportControl()->GetRows()->GetCount() : 0;
                // each open's records are new: the date sort waits for the reader again
                if (flatRows >= entries && !flatOnly) {
                    sortGaps.push_back(sortGap(*contents));
                    contents->sortByColumn(3); // the first order again (size), so every open is the same
                }
            }
            const bool allOpened = std::none_of(cached.begin(), cached.end(), [](double ms) { return ms < 0; }) &&
                                   std::none_of(flatCached.begin(), flatCached.end(), [](double ms) { return ms < 0; });
            cachedMs = allOpened && !flatOnly ? median(cached) : -1.0;
            flatCachedMs = allOpened ? median(flatCached) : -1.0;
            sortGapMs = median(sortGaps);
        }

        std::vector<double> gaps;
        for (int i = 0; i < (flatOnly ? 0 : scanRepeats); ++i) {
            // from the disk each time: a cached answer would not scan
            configuration.getDiskCache().clear();
            timeNavigate(view, counter, idle);
            CTimerGapProbe probe;
            probe.start();
            timeNavigate(view, counter, big);
            gaps.push_back(probe.stop());
            std::fprintf(stderr, "scan %d: longest gap %.1f ms\n", i + 1, gaps.back());
        }
        scanGapMs = median(gaps);

        if (!scanOnly && !flatOnly)
            bytesPerRow = listBytesPerRow(flat, frame);
        view.setEvents(nullptr);
        view.shutdown();
        configuration.getCacheUpdater().stop();
    }
    std::printf("view_navigate_entries %ld\n", treeEntries);
    std::printf("view_navigate_first_scan_ms %.1f\n", firstMs);
    std::printf("view_navigate_cached_ms %.1f\n", cachedMs);
    std::printf("view_navigate_flat_rows %d\n", flatRows);
    std::printf("view_navigate_flat_cached_ms %.1f\n", flatCachedMs);
    std::printf("view_list_bytes_per_row %.0f\n", bytesPerRow);
    std::printf("view_scan_entries %ld\n", scanEntries);
    std::printf("view_scan_longest_timer_gap_ms %.1f\n", scanGapMs);
    std::printf("view_sort_longest_timer_gap_ms %.1f\n", sortGapMs);
    std::filesystem::remove_all(scratch);
    return !scanOnly && ((!flatOnly && (firstMs < 0 || cachedMs < 0)) || flatCachedMs < 0) ? 1 : 0;
}
