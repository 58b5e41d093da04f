// Tests of the change watchers and the cache updater on a scratch folder watched as
// a volume: changes reach the cache, notifications are spaced (injected clock),
// lost changes make the volume stale.
#include "FakeVolumeSource.h"
#include "ScanFixture.h"

#include <platform/tests/WaitUntil.h>

#include <CAnalyzeManager.h>
#include <CAnalyzeThreadAllDrives.h>
#include <CCacheUpdater.h>
#include <CDriveChangesNotifier.h>
#include <CKVDiskCache.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using scanfixture::CTempDir;

// Polls until the condition holds or the time-out passes.
template <typename Condition>
bool eventually(Condition condition, int timeoutMs = 2000)
{
    return waitUntil(condition, timeoutMs);
}

// The updater calls back from its own thread while the test polls the count, so the counter is
// atomic.
class CCountingNotify : public CCacheUpdater::IChangeNotify {
public:
    void onCacheChanged() override { ++m_count; }
    std::atomic<int> m_count{0};
};

class CacheUpdaterTest : public ::testing::Test {
protected:
    // Builds the tree and scans it into the cache before any watcher exists, so later differences
    // can reach the cache only through the updater. A failed assertion here makes the test
    // framework skip the test body.
    void SetUp() override
    {
        m_root = m_dir.path() + "/";
        scanfixture::makeDir(m_dir.path() + "/docs");
        scanfixture::makeDir(m_dir.path() + "/docs/old");
        scanfixture::makeDir(m_dir.path() + "/other");
        scanfixture::writeFile(m_dir.path() + "/docs/a.txt", 100);
        scanfixture::writeFile(m_dir.path() + "/docs/gone.txt", 200);
        scanfixture::writeFile(m_dir.path() + "/docs/old/inner.txt", 300);
        // With this threshold and the manager's one at zero, the tests can look up files of a few
        // bytes by name.
        m_cache.setMinimalFileSize(0);
        CAnalyzeManager manager;
        manager.setDiskCache(&m_cache);
        manager.setSmallFileSize(0);
        manager.createAnalyze(m_root);
        ASSERT_TRUE(known(m_root + "docs/a.txt"));
        // The clock counts milliseconds and moves only when a test adds to m_now, so notification
        // spacing does not depend on machine speed. Batches and polling still run in real time.
        m_updater.setClock([this] { return m_now.load(); });
    }

    bool known(const std::string& path)
    {
        return m_cache.findNode(m_cache.findItem(path), path) != nullptr;
    }
    // Waits for further batches counted from the moment of the call: at 12, waitBatches(2) returns
    // once the count reaches 14. It is also used with no new change on disk, so it relies on idle
    // batches being counted.
    bool waitBatches(std::uint64_t count)
    {
        const std::uint64_t target = m_updater.batchCount() + count;
        return eventually([&] { return m_updater.batchCount() >= target; }, 5000);
    }

    CTempDir m_dir;
    std::string m_root;
    // Declared before the updater and therefore destroyed after it; tests that end without stop()
    // depend on this order.
    CKVDiskCache m_cache;
    CCacheUpdater m_updater;
    std::atomic<std::uint64_t> m_now{1'000'000};
};

} // namespace

TEST_F(CacheUpdaterTest, ChangesOnDiskReachTheCache)
{
    m_updater.startOn(&m_cache, {CString(m_root)});
    ASSERT_TRUE(m_updater.isRunning());
    ASSERT_EQ(m_updater.watchers().watcherCount(), 1u);

    scanfixture::writeFile(m_root + "docs/new.txt", 50);
    EXPECT_TRUE(eventually([&] { return known(m_root + "docs/new.txt"); }));

    ASSERT_EQ(std::remove((m_root + "docs/gone.txt").c_str()), 0);
    EXPECT_TRUE(eventually([&] { return !known(m_root + "docs/gone.txt"); }));

    ASSERT_EQ(std::rename((m_root + "docs/old").c_str(), (m_root + "docs/renamed").c_str()), 0);
    // The child is looked up under the new folder name, so the whole subtree has to follow the
    // rename, not just the folder's own node.
    EXPECT_TRUE(eventually([&] { return known(m_root + "docs/renamed/inner.txt") && !known(m_root + "docs/old"); }));

    ASSERT_EQ(std::rename((m_root + "docs/a.txt").c_str(), (m_root + "other/a.txt").c_str()), 0);
    EXPECT_TRUE(eventually([&] { return known(m_root + "other/a.txt") && !known(m_root + "docs/a.txt"); }));

    // a new folder with contents is scanned and grafted in
    scanfixture::makeDir(m_root + "fresh");
    // The file may appear before or after the new folder is noticed; either way it has to end up
    // in the cache.
    scanfixture::writeFile(m_root + "fresh/f.bin", 10);
    EXPECT_TRUE(eventually([&] { return known(m_root + "fresh/f.bin"); }));

    // sizes follow: the folder node of docs/ now holds new.txt only
    EXPECT_TRUE(eventually([&] {
        // Traced in bytes: 100 + 200 at the start, + 50 for new.txt, - 200 for gone.txt, - 100 for
        // a.txt moved away, leaving 50. The 300 bytes of docs/renamed/inner.txt are not included,
        // so m_size covers only files directly in the folder.
        CInfoNode* docs = m_cache.findNode(m_cache.findItem(m_root + "docs/"), m_root + "docs/");
        return docs && docs->m_size == 50;
    }));
    m_updater.stop();
    EXPECT_FALSE(m_updater.isRunning());
}

TEST_F(CacheUpdaterTest, NotificationsComeAtMostEveryTenSeconds)
{
    CCountingNotify notify;
    m_updater.setNotify(&notify, false);
    m_updater.setObservedPaths(CString(m_root + "docs/"), {}, {});
    m_updater.startOn(&m_cache, {CString(m_root)});

    scanfixture::writeFile(m_root + "docs/one.txt", 1);
    // The first change is reported without moving the clock, as no earlier notification holds it
    // back.
    EXPECT_TRUE(eventually([&] { return notify.m_count == 1; }, 3000));

    // a second change 5 s later: applied, but not reported yet
    m_now += 5000;
    scanfixture::writeFile(m_root + "docs/two.txt", 1);
    EXPECT_TRUE(eventually([&] { return known(m_root + "docs/two.txt"); }));
    // The file being in the cache does not prove that the notification step has run, so one more
    // batch must pass before the absence of a call means anything.
    ASSERT_TRUE(waitBatches(1));
    EXPECT_EQ(notify.m_count, 1);

    // once 10 s have passed the pending change is reported at the next batch
    m_now += 5000;
    // The clock is now exactly 10000 past the first notification, so the limit is inclusive. No
    // new file is written: the pending change alone triggers the call.
    EXPECT_TRUE(eventually([&] { return notify.m_count == 2; }, 3000));

    // changes outside the observed paths, and modifications, never notify
    m_now += 20000;
    // The spacing has long expired here, so a missing notification can only come from the path and
    // kind filters.
    scanfixture::writeFile(m_root + "other/x.txt", 1);
    EXPECT_TRUE(eventually([&] { return known(m_root + "other/x.txt"); }));
    scanfixture::writeFile(m_root + "docs/one.txt", 500); // kind 3 only
    ASSERT_TRUE(waitBatches(2));
    EXPECT_EQ(notify.m_count, 2);

    // delayNotify(30): nothing for 30 s; suppressNotify keeps it pending
    m_updater.delayNotify(30);
    // The delay starts at 1030000 and ends at 1060000 on the injected clock. The checks below fall
    // at 1059000, still inside it, and at 1061000, just past it.
    scanfixture::writeFile(m_root + "docs/three.txt", 1);
    EXPECT_TRUE(eventually([&] { return known(m_root + "docs/three.txt"); }));
    ASSERT_TRUE(waitBatches(1));
    m_now += 29000;
    ASSERT_TRUE(waitBatches(1));
    EXPECT_EQ(notify.m_count, 2);
    // Suppression must be on before the clock passes the end of the delay, or a batch in between
    // could report the change.
    m_updater.suppressNotify(true);
    m_now += 2000;
    ASSERT_TRUE(waitBatches(1));
    EXPECT_EQ(notify.m_count, 2);
    m_updater.suppressNotify(false);
    EXPECT_TRUE(eventually([&] { return notify.m_count == 3; }, 3000));
    // The notify object is local and dies before the fixture's updater, so the updater has to be
    // stopped first.
    m_updater.stop();
}

TEST_F(CacheUpdaterTest, PauseHoldsChangesUntilResumed)
{
    m_updater.startOn(&m_cache, {CString(m_root)});
    m_updater.pauseUpdating(true);
    scanfixture::makeDir(m_root + "later");
    scanfixture::writeFile(m_root + "later/l.txt", 7);
    scanfixture::writeFile(m_root + "docs/p.txt", 7);
    // That something does not happen cannot be polled for, so this waits in real time, long enough
    // for an unpaused updater to have acted.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_FALSE(known(m_root + "docs/p.txt"));
    m_updater.pauseUpdating(false);
    EXPECT_TRUE(eventually([&] { return known(m_root + "docs/p.txt") && known(m_root + "later/l.txt"); }, 3000));
}

TEST_F(CacheUpdaterTest, StaleVolumeIsWalkedAgain)
{
    m_updater.startOn(&m_cache, {CString(m_root)});
    // the cache drifts from the disk without a change record (as after an overflow)
    ASSERT_TRUE(m_cache.removeFile(m_root + "docs/a.txt", true));
    ASSERT_FALSE(known(m_root + "docs/a.txt"));
    // The file never left the disk, so no watcher event will restore it; only the walk triggered
    // by this mark can.
    m_updater.watchers().log().markStale(CString(m_root));
    EXPECT_TRUE(eventually([&] { return known(m_root + "docs/a.txt"); }, 3000));
    // The new walk has to update the existing cached tree rather than add a second one for the
    // same root.
    EXPECT_EQ(m_cache.getItemCount(), 1u);
}

TEST(CDriveChangesNotifier, LogTakesRecordsInOrderAndMissingRootsFail)
{
    CDriveChangesNotifier::CLogChanges log;
    log.add({1, "/a", ""});
    log.add({4, "/b", "/c"});
    CDriveChangesNotifier::CRecords out;
    log.take(out, false);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out.back().m_newPath, "/c");
    // The previous take with false left the records in the log, so they are delivered again; true
    // removes them, which is why the next call gives none. The size stays 2, not 4, because the
    // output is replaced rather than appended to.
    log.take(out, true);
    EXPECT_EQ(out.size(), 2u);
    log.take(out, true);
    EXPECT_TRUE(out.empty());

    CDriveChangesNotifier notifier;
    CTempDir dir;
    // One missing root makes the result false, yet the valid root is still watched. It is given
    // without a trailing slash and found below with one.
    EXPECT_FALSE(notifier.watchPaths({CString("/no/such/root-kvtest/"), CString(dir.path())}));
    EXPECT_EQ(notifier.watcherCount(), 1u);
    EXPECT_TRUE(notifier.isWatching(CString(dir.path() + "/")));
    scanfixture::writeFile(dir.path() + "/r.txt", 1);
    EXPECT_TRUE(eventually([&] {
        CDriveChangesNotifier::CRecords records;
        // Taking with false keeps the records in the log, so a poll that comes too early loses
        // nothing for the next one.
        notifier.log().take(records, false);
        for (const auto& r : records)
            if (r.m_kind == 1 && r.m_path == CString(dir.path() + "/r.txt"))
                return true;
        return false;
    }));
}

TEST(CDriveChangesNotifier, AFixedVolumeMountedLaterHasItsCachedTreesWatched)
{
    CTempDir first, later;
    const CString laterRoot(later.path() + "/");
    scanfixture::makeDir(later.path() + "/docs");
    CKVDiskCache cache;
    CAnalyzeManager manager;
    manager.setDiskCache(&cache);
    manager.setSmallFileSize(0);
    manager.createAnalyze(laterRoot);
    // Restores the real drive list even when an assertion leaves the test early. Declared before
    // the updater, it runs after the updater is destroyed, so the updater never sees the list
    // switch back.
    struct CSeamBack {
        ~CSeamBack() { CDriveChangesNotifier::setFixedDrivesForTest(std::nullopt); }
    } seamBack;
    CDriveChangesNotifier::setFixedDrivesForTest(std::list<CString>{CString(first.path() + "/")});
    CCacheUpdater updater;
    updater.start(&cache);
    // Seeding runs in the background; without this wait a watcher count of zero could merely mean
    // that it had not finished.
    ASSERT_TRUE(eventually([&] { return !updater.isSeeding(); }));
    EXPECT_EQ(updater.watchers().watcherCount(), 0u); // its tree is on no fixed drive

    // the volume appears in the drive list: its cached tree is watched from now on
    CDriveChangesNotifier::setFixedDrivesForTest(std::list<CString>{CString(first.path() + "/"), laterRoot});
    EXPECT_EQ(updater.watchNewFixedDrives(), 1);
    EXPECT_EQ(updater.watchNewFixedDrives(), 0); // once only
    // The file is written only once the watch is in place, as a change made earlier might go
    // unrecorded.
    EXPECT_TRUE(eventually([&] { return updater.watchers().isWatching(laterRoot); }));
    scanfixture::writeFile(later.path() + "/docs/late.txt", 1);
    EXPECT_TRUE(eventually([&] {
        const CString path(later.path() + "/docs/late.txt");
        return cache.findNode(cache.findItem(path), path) != nullptr;
    }));
    updater.stop();

    // an updater started on explicit roots adds no fixed drive of the machine,
    // and with an empty cache it watches nothing
    CKVDiskCache empty;
    updater.startOn(&empty, {CString(first.path() + "/")});
    // The replaced drive list still names both folders, so the zero comes from starting on
    // explicit roots, not from a lack of drives.
    EXPECT_EQ(updater.watchNewFixedDrives(), 0);
    EXPECT_EQ(updater.watchers().watcherCount(), 0u);
    // This cache was declared after the updater and is destroyed before it, so the updater must
    // stop using it here.
    updater.stop();
}
