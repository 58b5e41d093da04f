// updater_bench [N...]: the time the cache updater takes to apply N files
// created in one watched folder at a 5 MiB minimal file size (none of them
// gets a node: each changes only its folder's sums). The files are made while
// the updater is paused, so they arrive as one late batch; the time counted is
// the updater's own (the batches that had work), not its one-second rhythm.
// Prints one "name value" pair per line.
#include <CAnalyzeManager.h>
#include <CCacheUpdater.h>
#include <CInfoNode.h>
#include <CKVDiskCache.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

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
        cache.setMinimalFileSize(kMinimalSize);
        CAnalyzeManager manager;
        manager.setDiskCache(&cache);
        manager.setSmallFileSize(kMinimalSize);
        manager.createAnalyze(CString(root));
        CCacheUpdater updater;
        updater.startOn(&cache, {CString(root)});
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
    return 0;
}
