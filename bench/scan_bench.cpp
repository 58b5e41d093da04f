// scan_bench PATH [--filter N] [--min-size BYTES]: one folder analysis through
// CAnalyzeThread (as the view runs it), printed as "name value" lines: the totals,
// the largest-list lengths, wall and CPU time and the peak resident memory.
// N is a set of file-kind flags (1 video, 2 audio, ..., 64 other).
#include <CAnalyzeThread.h>
#include <CPredefinedFilter.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <list>
#include <mutex>
#include <string>

#include <sys/resource.h>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: scan_bench PATH [--filter N] [--min-size BYTES]\n");
    return 2;
}

bool parseNumber(const char* text, unsigned long long& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtoull(text, &end, 10);
    return errno == 0 && end != text && *end == '\0';
}

// Wakes the main thread when the scan ends, so waiting costs no CPU of its own
// (waitForEndWork polls every millisecond, which would show up in cpu_seconds).
class CEndNotify : public CAnalyzeThread::INotify {
public:
    void onProgress(float) override {}
    void onFinished() override { end(); }
    void onCanceled() override { end(); }
    void onStarted() override {}
    void waitForEnd()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_ended; });
    }

private:
    void end()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ended = true;
        }
        m_changed.notify_all();
    }
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_ended = false;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    // the scan takes absolute paths (a relative one finds no volume, hence no cluster size)
    std::error_code absoluteError;
    const std::string path = std::filesystem::absolute(argv[1], absoluteError).lexically_normal().string();
    unsigned long long filterFlags = 0;
    unsigned long long minimalSize = 0;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--filter") == 0 && i + 1 < argc) {
            if (!parseNumber(argv[++i], filterFlags))
                return usage();
        } else if (std::strcmp(argv[i], "--min-size") == 0 && i + 1 < argc) {
            if (!parseNumber(argv[++i], minimalSize))
                return usage();
        } else {
            return usage();
        }
    }

    CAnalyzeThread thread;
    CEndNotify endNotify;
    thread.setNotify(&endNotify);
    if (filterFlags != 0)
        thread.setFilters(CPredefinedFilter(static_cast<unsigned long>(filterFlags)));
    thread.getAnalyzeManager().setMinimalFileSize(minimalSize);

    // cpu_seconds is the scan's: the process's CPU from here to the end of the
    // worker, so loading the libraries and parsing the arguments stay out.
    struct rusage before {};
    ::getrusage(RUSAGE_SELF, &before);
    const auto started = std::chrono::steady_clock::now();
    thread.startAnalyze(CString(path));
    endNotify.waitForEnd();
    thread.waitForEndWork(); // the worker is leaving run() now
    const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const struct rusage& u) {
        return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    const double cpuSeconds = seconds(usage) - seconds(before);

    thread.lockUnlock(true);
    thread.lockUnlockAll(true);
    const CAnalyzeManager& manager = thread.getAnalyzeManager();
    const CAnalyzeManager::CTreeNode& root = manager.getAnalyze();
    std::list<CAnalyzeManager::CLargestFile> files;
    std::list<CAnalyzeManager::CTreeNode*> folders;
    manager.getLargestFiles(files);
    manager.getLargestDirs(folders);
    std::printf("files %u\n", unsigned(root.m_fileCount));
    std::printf("folders %u\n", unsigned(root.m_folderCount));
    std::printf("size %llu\n", static_cast<unsigned long long>(root.m_size.load()));
    std::printf("size_on_disk %llu\n", static_cast<unsigned long long>(root.m_sizeOnDisk.load()));
    std::printf("largest_files %zu\n", files.size());
    std::printf("largest_folders %zu\n", folders.size());
    thread.lockUnlockAll(false);
    thread.lockUnlock(false);
    std::printf("wall_seconds %.3f\n", wallSeconds);
    std::printf("cpu_seconds %.3f\n", cpuSeconds);
    std::printf("peak_rss_kib %ld\n", usage.ru_maxrss);
    return 0;
}
