// Tests of what the cache updater watches: the trees the cache holds and only
// those (watches counted from /proc/self/fdinfo), within a budget (trees beyond
// it stay cached and stale), seeded on the watchers' threads (start never
// waits, a stop ends a seed walk), and re-seeds after overflows that walk only
// the cached trees, spaced in time.
#include "CacheDriftSupport.h"
#include "FakeVolumeSource.h"
#include "WarningLog.h"
#include "ScanFixture.h"

#include <CAnalyzeManager.h>
#include <CCacheUpdater.h>
#include <CDriveChangesNotifier.h>
#include <CKVDiskCache.h>
#include <TreeWatcher.h>

#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using scanfixture::CTempDir;

bool eventually(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    return cachedrift::waitUntil(condition, timeoutMs);
}

// root/f0 ... root/f<count-2>, one file each: count folders with root itself.
void makeTree(const std::string& root, int count)
{
    for (int i = 0; i + 1 < count; ++i) {
        const std::string folder = root + "/f" + std::to_string(i);
        scanfixture::makeDir(folder);
        scanfixture::writeFile(folder + "/x.txt", 10);
    }
}

void scanInto(CKVDiskCache& cache, const std::string& root)
{
    CAnalyzeManager manager;
    manager.setDiskCache(&cache);
    manager.setSmallFileSize(cache.getMinimalFileSize());
    manager.createAnalyze(CString(root));
}

bool known(CKVDiskCache& cache, const std::string& path)
{
    return cache.findNode(cache.findItem(CString(path)), CString(path)) != nullptr;
}

// Restores the process-wide seams a test set.
class CSeamsBack {
public:
    ~CSeamsBack()
    {
        CTreeWatcher::holdSeedingForTest(false);
        CDriveChangesNotifier::setFixedDrivesForTest(std::nullopt);
    }
};

bool waitBatches(CCacheUpdater& updater, std::uint64_t count)
{
    const std::uint64_t target = updater.batchCount() + count;
    return eventually([&] { return updater.batchCount() >= target; }, 10000);
}

} // namespace

TEST(CacheUpdaterWatchesTest, WatchesAreTheCachedFoldersAndOnlyThose)
{
    ASSERT_GE(CTreeWatcher::s_watchesOfThisProcess(), 0) << "no /proc here";
    const long before = CTreeWatcher::s_watchesOfThisProcess();
    CTempDir first, second, uncached;
    makeTree(first.path(), 40);
    makeTree(second.path(), 25);
    makeTree(uncached.path(), 60); // beside them on the same volume, never cached
    CKVDiskCache cache;
    CCacheUpdater updater;
    const std::list<CString> scope{CString(first.path() + "/"), CString(second.path() + "/"),
                                   CString(uncached.path() + "/")};

    // an empty cache watches nothing
    updater.startOn(&cache, scope);
    ASSERT_TRUE(updater.isRunning());
    ASSERT_TRUE(waitBatches(updater, 1));
    EXPECT_EQ(CTreeWatcher::s_watchesOfThisProcess(), before);
    EXPECT_EQ(updater.watchers().watcherCount(), 0u);
    updater.stop();

    // one cached tree of 40 folders: 40 watches, a few more at most
    scanInto(cache, first.path() + "/");
    updater.startOn(&cache, scope);
    EXPECT_GE(CTreeWatcher::s_watchesOfThisProcess() - before, 40);
    EXPECT_LE(CTreeWatcher::s_watchesOfThisProcess() - before, 40 + 4);
    scanfixture::writeFile(first.path() + "/f3/new.txt", 5);
    EXPECT_TRUE(eventually([&] { return known(cache, first.path() + "/f3/new.txt"); }));

    // a tree merged into the cache is watched from then on ...
    scanInto(cache, second.path() + "/");
    EXPECT_TRUE(eventually([&] { return CTreeWatcher::s_watchesOfThisProcess() - before == 40 + 25; }));
    scanfixture::writeFile(second.path() + "/f7/new.txt", 5);
    EXPECT_TRUE(eventually([&] { return known(cache, second.path() + "/f7/new.txt"); }));

    // ... and one that leaves it is no longer
    cache.lockUnlock(true);
    cache.removeItemsUnder(CString(first.path() + "/"));
    cache.lockUnlock(false);
    EXPECT_TRUE(eventually([&] { return CTreeWatcher::s_watchesOfThisProcess() - before == 25; }));
    EXPECT_EQ(updater.watchers().watcherCount(), 1u);
    updater.stop();
    EXPECT_EQ(CTreeWatcher::s_watchesOfThisProcess(), before);
}

// The budget made small: what does not fit stays cached, is stale (a scan
// there walks the disk), and the log says so once. The shown tree goes first.
TEST(CacheUpdaterWatchesTest, TreesBeyondTheBudgetStayCachedStaleAndAreWalkedWhenShown)
{
    struct CCase {
        const char* name;
        bool isBigShown; // the big tree is shown: it gets its watches first
    };
    for (const CCase& test : {CCase{"cache order", false}, CCase{"the shown tree first", true}}) {
        SCOPED_TRACE(test.name);
        CTempDir big, small;
        makeTree(big.path(), 6);   // 6 folders
        makeTree(small.path(), 3); // 3 folders
        const std::string bigRoot = big.path() + "/", smallRoot = small.path() + "/";
        CKVDiskCache cache;
        scanInto(cache, smallRoot);
        scanInto(cache, bigRoot);
        CWarningLog log;
        CCacheUpdater updater;
        updater.watchers().setWatchBudgetForTest(7); // room for one of the two
        if (test.isBigShown)
            updater.setObservedPaths(CString(bigRoot + "f1/"), {}, {});
        updater.startOn(&cache, {CString(bigRoot), CString(smallRoot)});
        const std::string watchedRoot = test.isBigShown ? bigRoot : smallRoot;
        const std::string staleRoot = test.isBigShown ? smallRoot : bigRoot;
        EXPECT_EQ(cache.staleRoots(), std::set<CString>{CString(staleRoot)});
        EXPECT_TRUE(updater.watchers().isWatching(CString(watchedRoot)));
        EXPECT_FALSE(updater.watchers().isWatching(CString(staleRoot)));
        ASSERT_TRUE(waitBatches(updater, 3));
        // nothing is dropped, and the reason is logged once
        EXPECT_EQ(cache.getItemCount(), 2u);
        EXPECT_TRUE(known(cache, staleRoot + "f1/x.txt"));
        EXPECT_EQ(log.countOf("not watched, as their folders do not fit in the watch budget"), 1);
        EXPECT_EQ(log.countOf(staleRoot), 1);

        // the watched tree is kept current
        scanfixture::writeFile(watchedRoot + "f0/seen.txt", 7);
        EXPECT_TRUE(eventually([&] { return known(cache, watchedRoot + "f0/seen.txt"); }));
        // a change in the stale tree is not seen, but a scan there walks the disk
        // instead of answering from the cache, and the tree learns what it read
        scanfixture::writeFile(staleRoot + "f1/late.txt", 4321);
        ASSERT_TRUE(waitBatches(updater, 2));
        EXPECT_FALSE(known(cache, staleRoot + "f1/late.txt"));
        CAnalyzeManager manager;
        manager.setDiskCache(&cache);
        manager.setSmallFileSize(0);
        const CAnalyzeManager::CTreeNode& result = manager.createAnalyze(CString(staleRoot + "f1/"));
        EXPECT_EQ(std::uint64_t(result.m_size), 10u + 4321u);
        EXPECT_TRUE(known(cache, staleRoot + "f1/late.txt"));
        EXPECT_EQ(cache.getItemCount(), 2u);
        // still stale: the next scan walks again
        scanfixture::writeFile(staleRoot + "f1/later.txt", 1000);
        const CAnalyzeManager::CTreeNode& again = manager.createAnalyze(CString(staleRoot + "f1/"));
        EXPECT_EQ(std::uint64_t(again.m_size), 10u + 4321u + 1000u);
        ASSERT_TRUE(waitBatches(updater, 2));
        EXPECT_EQ(log.countOf("not watched, as their folders do not fit in the watch budget"), 1);
        updater.stop();
    }
}

TEST(CacheUpdaterWatchesTest, TreesOfNetworkVolumesStayCachedAndStale)
{
    CTempDir local, share;
    makeTree(local.path(), 3);
    makeTree(share.path(), 3);
    auto source = std::make_shared<CFakeVolumeSource>();
    source->m_mountInfo = "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                          "2 1 0:50 / " + share.path() + " rw - nfs4 nas:/export rw\n";
    CScopedVolumeTable scoped(source);
    CKVDiskCache cache;
    scanInto(cache, local.path() + "/");
    scanInto(cache, share.path() + "/");
    CCacheUpdater updater;
    updater.startOn(&cache, {CString(local.path() + "/"), CString(share.path() + "/")});
    EXPECT_EQ(cache.staleRoots(), std::set<CString>{CString(share.path() + "/")});
    ASSERT_TRUE(waitBatches(updater, 2));
    EXPECT_EQ(cache.getItemCount(), 2u);
    EXPECT_TRUE(known(cache, share.path() + "/f0/x.txt"));
    EXPECT_EQ(updater.watchers().watcherCount(), 1u);
    updater.stop();
}

// start() (what the program calls on its user-interface thread) returns while
// the watches are still being set, and a stop ends a seed walk between two
// folders: neither waits for the walk.
TEST(CacheUpdaterWatchesTest, StartNeverWaitsForTheSeedAndStopEndsIt)
{
    CSeamsBack seams;
    CTempDir dir;
    makeTree(dir.path(), 400);
    const std::string root = dir.path() + "/";
    CKVDiskCache cache;
    scanInto(cache, root);
    CDriveChangesNotifier::setFixedDrivesForTest(std::list<CString>{CString(root)});
    CCacheUpdater updater;

    CTreeWatcher::holdSeedingForTest(true); // every seed walk waits at its next folder
    updater.start(&cache);
    EXPECT_TRUE(updater.isRunning());
    ASSERT_TRUE(eventually([] { return CTreeWatcher::s_heldSeedsForTest() == 1; }));
    EXPECT_TRUE(updater.isSeeding());
    EXPECT_FALSE(updater.watchers().isWatching(CString(root)));

    // stopping while the walk is held: it ends before its next folder
    const auto before = std::chrono::steady_clock::now();
    updater.stop();
    const auto took = std::chrono::steady_clock::now() - before;
    EXPECT_LT(took, std::chrono::seconds(3));
    EXPECT_FALSE(updater.isRunning());
    EXPECT_EQ(CTreeWatcher::s_heldSeedsForTest(), 0);
    EXPECT_EQ(updater.watchers().watcherCount(), 0u);

    // released, a new start seeds the tree to its end
    CTreeWatcher::holdSeedingForTest(false);
    updater.start(&cache);
    EXPECT_TRUE(eventually([&] { return !updater.isSeeding(); }, 30000));
    EXPECT_TRUE(updater.watchers().isWatching(CString(root)));
    scanfixture::writeFile(root + "f398/after.txt", 3);
    EXPECT_TRUE(eventually([&] { return known(cache, root + "f398/after.txt"); }));
    updater.stop();
}

// An overflow re-seeds the cached trees (one walk each, nothing else is
// walked), and overflows within the spacing are merged into the next re-seed.
TEST(CacheUpdaterWatchesTest, OverflowsReseedOnlyTheCachedTreesAtMostOncePerSpacing)
{
    CTempDir first, second, uncached;
    makeTree(first.path(), 5);
    makeTree(second.path(), 4);
    makeTree(uncached.path(), 50);
    const long before = CTreeWatcher::s_watchesOfThisProcess();
    CKVDiskCache cache;
    scanInto(cache, first.path() + "/");
    scanInto(cache, second.path() + "/");
    std::atomic<std::uint64_t> now{1'000'000};
    CCacheUpdater updater;
    updater.watchers().setReseedSpacing(5000, [&now] { return now.load(); });
    updater.startOn(&cache, {CString(first.path() + "/"), CString(second.path() + "/"),
                             CString(uncached.path() + "/")});
    ASSERT_EQ(updater.watchers().watcherCount(), 2u);

    updater.watchers().simulateOverflowForTest();
    ASSERT_TRUE(eventually([&] { return updater.watchers().reseedCount() == 2; }));
    // the updater walks the two cached trees again, once each
    EXPECT_TRUE(eventually([&] { return updater.rewalkCount() == 2; }));
    EXPECT_EQ(CTreeWatcher::s_watchesOfThisProcess() - before, 5 + 4);

    // a second overflow 1 s later: seen, but no walk until the spacing has passed
    now += 1000;
    updater.watchers().simulateOverflowForTest();
    ASSERT_TRUE(eventually([&] { return updater.watchers().overflowCount() == 4; }));
    ASSERT_TRUE(waitBatches(updater, 2));
    EXPECT_EQ(updater.watchers().reseedCount(), 2u);
    EXPECT_EQ(updater.rewalkCount(), 2u);
    // a change made meanwhile still arrives
    scanfixture::writeFile(first.path() + "/f1/meanwhile.txt", 3);
    EXPECT_TRUE(eventually([&] { return known(cache, first.path() + "/f1/meanwhile.txt"); }));
    // and a third one is merged into the same re-seed
    updater.watchers().simulateOverflowForTest();
    ASSERT_TRUE(eventually([&] { return updater.watchers().overflowCount() == 6; }));
    EXPECT_EQ(updater.watchers().reseedCount(), 2u);

    now += 5000;
    EXPECT_TRUE(eventually([&] { return updater.watchers().reseedCount() == 4; }));
    EXPECT_TRUE(eventually([&] { return updater.rewalkCount() == 4; }));
    ASSERT_TRUE(waitBatches(updater, 2));
    EXPECT_EQ(updater.watchers().reseedCount(), 4u);
    EXPECT_EQ(updater.rewalkCount(), 4u);
    EXPECT_EQ(CTreeWatcher::s_watchesOfThisProcess() - before, 5 + 4);
    updater.stop();
}

// Between the moment the cache stored a tree and the moment its watches are
// set nothing watches it: the first seed reports the folders changed since
// (by their modification time), and the updater reads them again.
TEST(CacheUpdaterWatchesTest, ChangesBetweenTheStoreAndTheWatchAreCaughtUp)
{
    CTempDir dir;
    makeTree(dir.path(), 6);
    const std::string root = dir.path() + "/";
    CKVDiskCache cache;
    scanInto(cache, root);
    // the disk moves on before the updater watches the tree
    scanfixture::writeFile(root + "f2/unseen.txt", 55);
    scanfixture::makeDir(root + "f4/newsub");
    scanfixture::writeFile(root + "f4/newsub/deep.txt", 66);
    ASSERT_EQ(std::remove((root + "f1/x.txt").c_str()), 0);
    CCacheUpdater updater;
    updater.startOn(&cache, {CString(root)});
    EXPECT_TRUE(eventually([&] {
        return known(cache, root + "f2/unseen.txt") && known(cache, root + "f4/newsub/deep.txt")
               && !known(cache, root + "f1/x.txt");
    }));
    EXPECT_TRUE(known(cache, root + "f3/x.txt"));
    updater.stop();
}
