// updater_bench [N...]: the time the cache updater takes to apply N files
// created in one watched folder at a 5 MiB minimal file size (none of them
// gets a node: each changes only its folder's sums). The files are made while
// the updater is paused, so they arrive as one late batch; the time counted is
// the updater's own (the batches that had work), not its one-second rhythm.
// Then, for a cached tree of 20,000 folders: the watches the process holds,
// the seed's time, the process's CPU while idle (scaled to a minute and as a
// share of one core), the CPU of one re-seed after an overflow (the watcher's
// walk, then the updater's re-read of the tree), and how long a stop in the
// middle of the seed takes. KV_BENCH_IDLE_SECONDS sets the idle span (10).
// Prints one "name value" pair per line.
#include <CAnalyzeManager.h>
#include <CCacheUpdater.h>
#include <CInfoNode.h>
#include <CDriveChangesNotifier.h>
#include <CKVDiskCache.h>
#include <TreeWatcher.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::uint64_t kMinimalSize = 5 * 1024 * 1024;

template <typename Condition>
bool waitUntil(Condition condition, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::uint32_t cachedFileCount(CKVDiskCache& cache, const std::string& folder)
{
    cache.lockUnlock(true);
    CCacheItem* item = cache._findItem(CString(folder), false);
    CInfoNode* node = item ? cache._findNode(item, CString(folder), false) : nullptr;
    const std::uint32_t count = node ? node->m_fileCount : 0;
    cache.lockUnlock(false);
    return count;
}

// Scans root into the cache at the bench's minimal file size.
void scanIntoCache(CKVDiskCache& cache, const std::string& root)
{
    cache.setMinimalFileSize(kMinimalSize);
    CAnalyzeManager manager;
    manager.setDiskCache(&cache);
    manager.setSmallFileSize(kMinimalSize);
    manager.createAnalyze(CString(root));
}

// Milliseconds of updater work to take in `count` new files; < 0 on failure.
double measure(int count)
{
    std::string pattern = std::filesystem::temp_directory_path().string() + "/kvupdbench.XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return -1;
    const std::string root = pattern + "/";
    const std::string folder = root + "many/";
    ::mkdir(folder.c_str(), 0755);
    double result = -1;
    {
        CKVDiskCache cache;
        scanIntoCache(cache, root);
        CCacheUpdater updater;
        updater.startOn(&cache, {CString(root)});
        // the tree was made in the second it was stored: its first seed has its
        // folders read again; that is done before the measured batch
        const std::uint64_t quiet = updater.quietBatchCount();
        waitUntil([&] { return updater.quietBatchCount() > quiet + 1; }, 60000);
        updater.pauseUpdating(true);
        for (int i = 0; i < count; ++i)
            std::ofstream(folder + "file" + std::to_string(i) + ".txt") << "some small content " << i;
        const std::uint64_t busyBefore = updater.busyMicros();
        updater.pauseUpdating(false);
        if (waitUntil([&] { return cachedFileCount(cache, folder) == std::uint32_t(count); }, 600000)) {
            // the batch that finished the folder is counted once it has ended
            const std::uint64_t batches = updater.batchCount();
            waitUntil([&] { return updater.batchCount() > batches; }, 10000);
            result = double(updater.busyMicros() - busyBefore) / 1000.0;
        }
        updater.stop();
    }
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    return result;
}

// CPU seconds of the whole process (user and system) so far.
double processCpuSeconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// root + 100 folders of 199 each: 20,001 folders.
int makeLargeTree(const std::string& root)
{
    int folders = 1;
    for (int top = 0; top < 100; ++top) {
        const std::string upper = root + "t" + std::to_string(top) + "/";
        ::mkdir(upper.c_str(), 0755);
        ++folders;
        for (int leaf = 0; leaf < 199; ++leaf, ++folders)
            ::mkdir((upper + "l" + std::to_string(leaf)).c_str(), 0755);
        std::ofstream(upper + "l0/file.txt") << "content";
    }
    return folders;
}

void measureLargeTree()
{
    std::string pattern = std::filesystem::temp_directory_path().string() + "/kvupdtree.XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return;
    const std::string root = pattern + "/";
    const int folders = makeLargeTree(root);
    std::printf("updater_tree_folders %d\n", folders);
    {
        CKVDiskCache cache;
        scanIntoCache(cache, root);

        const long before = CTreeWatcher::s_watchesOfThisProcess();
        CCacheUpdater updater;
        auto start = std::chrono::steady_clock::now();
        updater.startOn(&cache, {CString(root)});
        std::printf("updater_seed_%d_folders_ms %.1f\n", folders, secondsSince(start) * 1000.0);
        std::printf("updater_watches_%d_folders %ld\n", folders, CTreeWatcher::s_watchesOfThisProcess() - before);
        std::fflush(stdout);

        // idle: nothing changes on disk
        const char* idleText = std::getenv("KV_BENCH_IDLE_SECONDS");
        const int idleSeconds = idleText ? std::max(1, std::atoi(idleText)) : 10;
        waitUntil([&] { return updater.quietBatchCount() > 1; }, 60000);
        const double cpuBefore = processCpuSeconds();
        start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
        const double idleCpu = processCpuSeconds() - cpuBefore;
        const double idleWall = secondsSince(start);
        std::printf("updater_idle_cpu_ms_per_minute %.1f\n", idleCpu * 1000.0 * 60.0 / idleWall);
        std::printf("updater_idle_cpu_percent_of_core %.3f\n", idleCpu * 100.0 / idleWall);
        std::fflush(stdout);

        // one overflow: the watcher walks the tree again, then the updater reads it again
        const double overflowCpu = processCpuSeconds();
        start = std::chrono::steady_clock::now();
        updater.watchers().simulateOverflowForTest();
        waitUntil([&] { return updater.watchers().reseedCount() >= 1; }, 600000);
        const double reseedCpu = processCpuSeconds() - overflowCpu;
        const double reseedWall = secondsSince(start);
        waitUntil([&] { return updater.rewalkCount() >= 1; }, 600000);
        const std::uint64_t quiet = updater.quietBatchCount();
        waitUntil([&] { return updater.quietBatchCount() > quiet; }, 600000);
        const double rewalkCpu = processCpuSeconds() - overflowCpu;
        std::printf("updater_reseed_after_overflow_cpu_ms %.1f\n", reseedCpu * 1000.0);
        std::printf("updater_reseed_after_overflow_ms %.1f\n", reseedWall * 1000.0);
        std::printf("updater_reseed_and_reread_after_overflow_cpu_ms %.1f\n", rewalkCpu * 1000.0);
        std::printf("updater_watches_after_overflow %ld\n", CTreeWatcher::s_watchesOfThisProcess() - before);
        std::fflush(stdout);
        updater.stop();

        // a stop in the middle of the seed
        // (start() watches the trees on the fixed drives: the tree's root stands in)
        CDriveChangesNotifier::setFixedDrivesForTest(std::list<CString>{CString(root)});
        updater.start(&cache);
        waitUntil([&] { return CTreeWatcher::s_watchesOfThisProcess() - before > folders / 4; }, 600000);
        const long watchesAtStop = CTreeWatcher::s_watchesOfThisProcess() - before;
        start = std::chrono::steady_clock::now();
        updater.stop();
        std::printf("updater_stop_during_seed_ms %.2f\n", secondsSince(start) * 1000.0);
        std::printf("updater_stop_during_seed_watches_set %ld\n", watchesAtStop);
        CDriveChangesNotifier::setFixedDrivesForTest(std::nullopt);
    }
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {1000, 2000, 4000, 8000};
    for (int count : counts) {
        const double ms = measure(count);
        std::printf("updater_apply_%d_creations_ms %.1f\n", count, ms);
        if (ms > 0)
            std::printf("updater_apply_%d_creations_us_per_file %.2f\n", count, ms * 1000.0 / count);
        std::fflush(stdout);
    }
    measureLargeTree();
    return 0;
}
