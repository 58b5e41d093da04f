// view_navigate_bench [ENTRIES]: the time from the analysis view's navigate to
// its finished event for a folder of ENTRIES files and folders (default
// 100,000; the tree of gen_tree's shape), first scanned from the disk, then
// answered from the main scan cache. Prints "name value" lines.
#include <CAnalyzeThread.h>
#include <CCacheUpdater.h>
#include <CConfiguration.h>
#include <CKVDiskCache.h>
#include <CKorvaneView.h>

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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
                std::ofstream(levelB + "/f" + std::to_string(f)) << std::string(std::size_t(f * 37 % 4096), 'k');
        }
    }
    return made;
}

// Milliseconds from navigate to the finished event (-1 when it was cancelled).
double timeNavigate(CKorvaneView& view, CFinishedCounter& counter, const std::string& path)
{
    const int finished = counter.m_finished, canceled = counter.m_canceled;
    QElapsedTimer clock;
    clock.start();
    view.navigate(CString(path), true, false);
    while (counter.m_finished == finished && counter.m_canceled == canceled)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return counter.m_finished > finished ? double(clock.nsecsElapsed()) / 1e6 : -1.0;
}

} // namespace

int main(int argc, char** argv)
{
    const long entries = argc > 1 ? std::atol(argv[1]) : 100000;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    char pattern[] = "/tmp/kvviewbench.XXXXXX";
    const char* base = ::mkdtemp(pattern);
    if (!base || entries <= 0) {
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
    QApplication app(qtArgc, qtArgv);

    const std::string tree = scratch + "/tree", idle = scratch + "/idle";
    std::filesystem::create_directories(idle);
    const long made = makeTree(tree, entries);
    double firstMs = -1, cachedMs = -1;
    {
        CKorvaneView view;
        CFinishedCounter counter;
        view.setEvents(&counter);
        CConfiguration& configuration = *view.getConfiguration();
        // the updater watches a folder that never changes, so the cache stays as scanned
        configuration.getCacheUpdater().startOn(&configuration.getDiskCache(), {CString(idle + "/")});
        firstMs = timeNavigate(view, counter, tree);
        timeNavigate(view, counter, idle);
        cachedMs = timeNavigate(view, counter, tree);
        view.setEvents(nullptr);
        view.shutdown();
        configuration.getCacheUpdater().stop();
    }
    std::printf("view_navigate_entries %ld\n", made);
    std::printf("view_navigate_first_scan_ms %.1f\n", firstMs);
    std::printf("view_navigate_cached_ms %.1f\n", cachedMs);
    std::filesystem::remove_all(scratch);
    return firstMs < 0 || cachedMs < 0 ? 1 : 0;
}
