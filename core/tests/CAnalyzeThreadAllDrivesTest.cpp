// Tests of the all-drives scan over scratch folders given as drives: one cache item
// per drive in the main cache, progress, the end, and the run without a main cache.
#include "ScanFixture.h"

#include <CAnalyzeThreadAllDrives.h>
#include <CKVDiskCache.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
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
