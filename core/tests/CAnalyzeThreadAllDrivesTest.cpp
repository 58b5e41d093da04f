// Tests of the all-drives scan over scratch folders given as drives: one cache item
// per drive in the main cache, progress, the end, the run without a main cache, and
// the largest lists handed out while a drive is being scanned.
#include "ScanFixture.h"

#include <CAnalyzeThreadAllDrives.h>
#include <CFilter.h>
#include <CCacheItem.h>
#include <CKVDiskCache.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using scanfixture::CTempDir;

class CRecordingNotify : public CAnalyzeThreadAllDrives::INotify {
public:
    void onAllDrivesProgress(float progress) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_progress.push_back(progress);
    }
    void onAllDrivesFinished() override { ++m_finished; }
    void onAllDrivesCanceled() override { ++m_canceled; }

    std::mutex m_mutex;
    std::vector<float> m_progress;
    std::atomic<int> m_finished{0};
    std::atomic<int> m_canceled{0};
};

bool waitEnd(CAnalyzeThreadAllDrives& thread)
{
    for (int i = 0; i < 2000 && thread.isRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return !thread.isRunning();
}

// The paths of the largest files getLDF hands out for filter (null: all drives).
std::set<std::string> largestFilePaths(CAnalyzeThreadAllDrives& thread, CFilter* filter)
{
    std::list<CAnalyzeManager::CLargestFile> files;
    thread.getLDF(filter).getLargestFiles(files);
    thread.releaseLDF();
    std::set<std::string> paths;
    for (const CAnalyzeManager::CLargestFile& file : files)
        paths.insert(file.m_path.str());
    return paths;
}

} // namespace

TEST(CAnalyzeThreadAllDrives, FillsMainCacheWithOneItemPerDrive)
{
    CTempDir volumes[3];
    std::list<CString> roots;
    for (CTempDir& dir : volumes) {
        scanfixture::makeDir(dir.path() + "/sub");
        scanfixture::writeFile(dir.path() + "/sub/f.bin", 5000);
        roots.push_back(CString(dir.path() + "/"));
    }
    CKVDiskCache mainCache;
    CRecordingNotify notify;
    CAnalyzeThreadAllDrives thread;
    thread.setMainCache(mainCache);
    thread.setNotify(&notify);
    thread.setDrives(roots);
    thread.start();
    ASSERT_TRUE(waitEnd(thread));

    EXPECT_EQ(notify.m_finished, 1);
    EXPECT_EQ(notify.m_canceled, 0);
    EXPECT_EQ(mainCache.getItemCount(), 3u);
    for (const CString& root : roots)
        EXPECT_NE(mainCache.findItem(root), nullptr) << root.GetString();
    EXPECT_EQ(thread._getInternalCache().getItemCount(), 0u);
    {
        std::lock_guard<std::mutex> lock(notify.m_mutex);
        ASSERT_FALSE(notify.m_progress.empty());
        EXPECT_TRUE(std::is_sorted(notify.m_progress.begin(), notify.m_progress.end()));
        EXPECT_FLOAT_EQ(notify.m_progress.back(), 1.0f);
    }
    EXPECT_EQ(thread.getProgress(), 0.0f);

    // the largest files of all drives of the run
    std::list<CAnalyzeManager::CLargestFile> largest;
    thread.getLDF(nullptr).getLargestFiles(largest);
    thread.releaseLDF();
    EXPECT_EQ(largest.size(), 3u);
}

TEST(CAnalyzeThreadAllDrives, EndsWithoutMainCacheAndWithNoDrives)
{
    CTempDir volume;
    {
        // without a main cache the trees stay in the internal cache and the run ends
        CRecordingNotify notify;
        CAnalyzeThreadAllDrives thread;
        thread.setNotify(&notify);
        thread.setDrives({CString(volume.path() + "/")});
        thread.start();
        ASSERT_TRUE(waitEnd(thread));
        EXPECT_EQ(notify.m_finished, 1);
        EXPECT_EQ(thread._getInternalCache().getItemCount(), 1u);
        EXPECT_FALSE(thread.accessAndUpdateCache());
    }
    {
        // with a main cache and a stop while scanning: cancelled, not finished
        CKVDiskCache mainCache;
        CRecordingNotify notify;
        CAnalyzeThreadAllDrives thread;
        thread.setMainCache(mainCache);
        thread.setNotify(&notify);
        thread.setDrives({CString(volume.path() + "/")});
        thread.pauseAnalyze(true);
        EXPECT_TRUE(thread.isPause());
        thread.start();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_TRUE(thread.isRunning()); // held by the pause
        thread.stop();
        EXPECT_EQ(notify.m_finished, 0);
        EXPECT_EQ(notify.m_canceled, 1);
    }
}

TEST(CAnalyzeThreadAllDrives, LargestListsWithFilterAreThoseOfTheDriveBeingScanned)
{
    // drive A: scanned first; drive B: its own files first, then 10,000 empty
    // files in sub-folders, still to be walked when B is paused
    CTempDir driveA, driveB;
    const std::string rootA = driveA.path() + "/", rootB = driveB.path() + "/";
    scanfixture::writeFile(rootA + "a.mp3", 3000);
    scanfixture::writeFile(rootA + "a.txt", 4000);
    scanfixture::writeFile(rootB + "b.mp3", 5000);
    scanfixture::writeFile(rootB + "b.txt", 6000);
    for (int folder = 0; folder < 20; ++folder) {
        const std::string sub = rootB + "fill" + std::to_string(folder) + "/";
        scanfixture::makeDir(sub);
        for (int file = 0; file < 500; ++file)
            scanfixture::writeFile(sub + std::to_string(file) + ".dat", 0);
    }
    CKVDiskCache mainCache;
    CRecordingNotify notify;
    CAnalyzeThreadAllDrives thread;
    thread.setMainCache(mainCache);
    thread.setNotify(&notify);
    thread.setDrives({CString(rootA), CString(rootB)});
    CFilter mp3;
    mp3.addFilter(".mp3");
    CFilter none; // a filter without kinds passes every file

    thread.start();
    // Asked over and over while the scan runs (the locks must let both go on),
    // until drive B's walk has taken in B's own files; then B is held. The walk
    // waits for the lists' lock at its next entry, and the lock serves its takers
    // in turn, so between two looks the walk moves on by about one entry; the
    // pause is set before the lists let go.
    bool seenB = false;
    while (!seenB && thread.isRunning()) {
        std::list<CAnalyzeManager::CLargestFile> files;
        thread.getLDF(&mp3).getLargestFiles(files);
        seenB = std::any_of(files.begin(), files.end(),
                            [&](const CAnalyzeManager::CLargestFile& file) { return file.m_path.str() == rootB + "b.mp3"; });
        if (seenB)
            thread.pauseAnalyze(true);
        thread.releaseLDF();
    }
    ASSERT_TRUE(seenB);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(thread.isRunning());
    ASSERT_EQ(notify.m_finished, 0); // B is still being scanned

    // with a filter: only the files of B passing it
    EXPECT_EQ(largestFilePaths(thread, &mp3), std::set<std::string>{rootB + "b.mp3"});
    const std::set<std::string> unfiltered = largestFilePaths(thread, &none);
    EXPECT_TRUE(unfiltered.count(rootB + "b.txt"));
    EXPECT_TRUE(unfiltered.count(rootB + "b.mp3"));
    for (const std::string& path : unfiltered)
        EXPECT_EQ(path.rfind(rootB, 0), 0u) << path; // nothing of A
    // without a filter: the lists of all drives scanned so far in the run
    const std::set<std::string> all = largestFilePaths(thread, nullptr);
    for (const std::string& path : {rootA + "a.mp3", rootA + "a.txt", rootB + "b.mp3", rootB + "b.txt"})
        EXPECT_TRUE(all.count(path)) << path;

    thread.pauseAnalyze(false);
    ASSERT_TRUE(waitEnd(thread));
    EXPECT_EQ(notify.m_finished, 1);
    // no drive is being scanned any more: nothing for a filter, everything without
    EXPECT_TRUE(largestFilePaths(thread, &mp3).empty());
    const std::set<std::string> afterRun = largestFilePaths(thread, nullptr);
    EXPECT_TRUE(afterRun.count(rootA + "a.mp3"));
    EXPECT_TRUE(afterRun.count(rootB + "b.txt"));
}

// The filtered lists getLDF hands out are computed from the tree of a cache
// that keeps small files only in their folders' sums: those sums ignore the
// filter, so a folder whose files all fail it must not be listed by its size,
// and small files that pass are counted from the disk.
TEST(CAnalyzeThreadAllDrives, FilteredListsOfALimitedCacheCountOnlyFilesThatPass)
{
    constexpr std::uint64_t kMiB = 1024 * 1024;
    CTempDir drive;
    const std::string root = drive.path() + "/";
    scanfixture::makeDir(root + "texts");
    scanfixture::writeSparseFile(root + "texts/notes.txt", 6 * kMiB); // its only large file fails the filter
    scanfixture::writeFile(root + "texts/small.txt", 3000);
    scanfixture::makeDir(root + "music");
    scanfixture::writeSparseFile(root + "music/album.mp3", 7 * kMiB);
    scanfixture::writeFile(root + "music/jingle.mp3", 4000); // below the minimal size: no node
    scanfixture::writeFile(root + "music/cover.txt", 2000);

    // the tree the all-drives scan fills, at its 5 MiB minimal size
    CKVDiskCache internal;
    internal.setMinimalFileSize(5 * kMiB);
    CAnalyzeManager scan;
    scan.setDiskCache(&internal);
    scan.setSmallFileSize(5 * kMiB);
    scan.createAnalyze(CString(root));
    CCacheItem* item = internal.findItem(CString(root));
    ASSERT_NE(item, nullptr);

    // what getLDF does with it for a filter
    CFilter mp3;
    mp3.addFilter(".mp3");
    CAnalyzeManager filtered;
    filtered.setMinimalFileSize(internal.getMinimalFileSize());
    filtered.calculateLDF(*item->getNode(), &mp3);

    std::list<CAnalyzeManager::CTreeNode*> folders;
    filtered.getLargestDirs(folders);
    std::map<std::string, std::uint64_t> sizeOf;
    for (const CAnalyzeManager::CTreeNode* folder : folders)
        sizeOf[folder->m_name.str()] = folder->m_size;
    EXPECT_EQ(sizeOf.count(root + "texts") ? sizeOf[root + "texts"] : 0u, 0u);
    EXPECT_EQ(sizeOf[root + "music"], 7 * kMiB + 4000);
    std::list<CAnalyzeManager::CLargestFile> files;
    filtered.getLargestFiles(files);
    std::set<std::string> paths;
    for (const CAnalyzeManager::CLargestFile& file : files)
        paths.insert(file.m_path.str());
    EXPECT_EQ(paths, (std::set<std::string>{root + "music/album.mp3", root + "music/jingle.mp3"}));
}
