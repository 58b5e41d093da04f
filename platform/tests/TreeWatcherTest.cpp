// Tests of the inotify tree watcher on scratch folders: the kinds of change, rename
// pairing, new folders with contents, renamed folders, the watch limit, overflow.
#include "ScratchFolder.h"
#include "WaitUntil.h"

#include <TreeWatcher.h>
#include <WatchBudget.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class CRecordingSink : public ITreeWatchSink {
public:
    void onTreeChanges(std::vector<CTreeChange>& changes) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_isWaiting = m_isHeld;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_isHeld; });
        m_isWaiting = false;
        m_changes.insert(m_changes.end(), changes.begin(), changes.end());
        m_changed.notify_all();
    }
    void onTreeLost(TreeWatchLoss reason) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_losses.push_back(reason);
        m_changed.notify_all();
    }
    // Waits up to 5 s for a change of that kind and path (and new path).
    bool waitFor(int kind, const std::string& path, const std::string& newPath = {})
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(5), [&] {
            for (const CTreeChange& c : m_changes)
                if (c.kind == kind && c.path == path && c.newPath == newPath)
                    return true;
            return false;
        });
    }
    bool waitForLoss(TreeWatchLoss reason, int seconds = 5)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(seconds), [&] {
            for (TreeWatchLoss r : m_losses)
                if (r == reason)
                    return true;
            return false;
        });
    }
    bool has(int kind, const std::string& path)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const CTreeChange& c : m_changes)
            if (c.kind == kind && c.path == path)
                return true;
        return false;
    }
    // Waits until the watcher's thread is blocked in the held sink: whatever
    // happens on disk from now until hold(false) is read in one batch.
    bool waitUntilBlocked()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(5), [this] { return m_isWaiting; });
    }
    // Records of that kind and path from index `from` on.
    std::size_t countOf(int kind, const std::string& path, std::size_t from)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::size_t count = 0;
        for (std::size_t i = from; i < m_changes.size(); ++i)
            count += m_changes[i].kind == kind && m_changes[i].path == path;
        return count;
    }
    void hold(bool held)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_isHeld = held;
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<CTreeChange> m_changes;
    std::vector<TreeWatchLoss> m_losses;
    bool m_isHeld = false;
    bool m_isWaiting = false;
};

void touch(const std::string& path)
{
    ScratchFolder::writeFile(path, "x");
}

} // namespace

TEST(TreeWatcherTest, ReportsCreateRemoveModifyAndRenames)
{
    ScratchFolder root;
    ASSERT_EQ(::mkdir((root / "a").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((root / "b").c_str(), 0755), 0);
    touch(root / "a/old.txt");
    touch(root / "a/moving.txt");
    CRecordingSink sink;
    CTreeWatcher watcher(root.path(), sink);
    ASSERT_TRUE(watcher.start());
    EXPECT_EQ(watcher.status(), CTreeWatcher::Status::Watching);
    EXPECT_EQ(watcher.watchCount(), 3u);

    touch(root / "a/new.txt");
    EXPECT_TRUE(sink.waitFor(CTreeChange::kAdded, root / "a/new.txt"));
    EXPECT_TRUE(sink.waitFor(CTreeChange::kModified, root / "a/new.txt")); // the write

    ASSERT_EQ(::unlink((root / "a/new.txt").c_str()), 0);
    EXPECT_TRUE(sink.waitFor(CTreeChange::kRemoved, root / "a/new.txt"));

    ASSERT_EQ(::rename((root / "a/old.txt").c_str(), (root / "a/renamed.txt").c_str()), 0);
    EXPECT_TRUE(sink.waitFor(CTreeChange::kRenamed, root / "a/old.txt", root / "a/renamed.txt"));

    // a move between two folders is one rename
    ASSERT_EQ(::rename((root / "a/moving.txt").c_str(), (root / "b/moved.txt").c_str()), 0);
    EXPECT_TRUE(sink.waitFor(CTreeChange::kRenamed, root / "a/moving.txt", root / "b/moved.txt"));

    // a folder rename fixes the paths below it
    ASSERT_EQ(::rename((root / "b").c_str(), (root / "c").c_str()), 0);
    EXPECT_TRUE(sink.waitFor(CTreeChange::kRenamed, root / "b", root / "c"));
    touch(root / "c/inside.txt");
    EXPECT_TRUE(sink.waitFor(CTreeChange::kAdded, root / "c/inside.txt"));
    EXPECT_TRUE(sink.waitFor(CTreeChange::kModified, root / "c/inside.txt")); // the write
    EXPECT_FALSE(sink.has(CTreeChange::kAdded, root / "b/inside.txt"));
    // the write's close may come a read later: records are in order, so once a
    // sentinel made after it is seen, every record of the write is in
    touch(root / "sentinel-1");
    EXPECT_TRUE(sink.waitFor(CTreeChange::kAdded, root / "sentinel-1"));

    // reading is never reported; the watcher thread appends meanwhile, so the
    // count is taken under the sink's lock
    const std::size_t before = [&] {
        std::lock_guard<std::mutex> lock(sink.m_mutex);
        return sink.m_changes.size();
    }();
    (void)ScratchFolder::readFile(root / "c/inside.txt");
    touch(root / "sentinel-2");
    EXPECT_TRUE(sink.waitFor(CTreeChange::kAdded, root / "sentinel-2"));
    {
        std::lock_guard<std::mutex> lock(sink.m_mutex);
        for (std::size_t i = before; i < sink.m_changes.size(); ++i)
            EXPECT_NE(sink.m_changes[i].path, root / "c/inside.txt");
    }

    // one write read in one batch is one record, however many events it makes
    const std::size_t beforeWrite = [&] {
        std::lock_guard<std::mutex> lock(sink.m_mutex);
        return sink.m_changes.size();
    }();
    sink.hold(true);
    touch(root / "trigger");
    ASSERT_TRUE(sink.waitUntilBlocked());
    ScratchFolder::writeFile(root / "c/inside.txt", std::string(200000, 'y'));
    touch(root / "sentinel-3");
    sink.hold(false);
    EXPECT_TRUE(sink.waitFor(CTreeChange::kAdded, root / "sentinel-3"));
    EXPECT_EQ(sink.countOf(CTreeChange::kModified, root / "c/inside.txt", beforeWrite), 1u);
    watcher.stop();
    EXPECT_EQ(watcher.status(), CTreeWatcher::Status::Ended);
    EXPECT_EQ(watcher.watchCount(), 0u);
}

TEST(TreeWatcherTest, MovesInAndOutAndNewFoldersWithContents)
{
    ScratchFolder root;
    ScratchFolder outside;
    ASSERT_EQ(::mkdir((root / "in").c_str(), 0755), 0);
    CRecordingSink sink;
    CTreeWatcher watcher(root.path(), sink);
    ASSERT_TRUE(watcher.start());

    // a folder made outside with contents, moved in: it and what it holds are added
    ASSERT_EQ(::mkdir((outside / "pack").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((outside / "pack/deep").c_str(), 0755), 0);
    touch(outside / "pack/deep/f.txt");
    ASSERT_EQ(::rename((outside / "pack").c_str(), (root / "in/pack").c_str()), 0);
    EXPECT_TRUE(sink.waitFor(CTreeChange::kAdded, root / "in/pack"));
    EXPECT_TRUE(sink.waitFor(CTreeChange::kAdded, root / "in/pack/deep"));
    EXPECT_TRUE(sink.waitFor(CTreeChange::kAdded, root / "in/pack/deep/f.txt"));
    // and it is watched
    touch(root / "in/pack/deep/g.txt");
    EXPECT_TRUE(sink.waitFor(CTreeChange::kAdded, root / "in/pack/deep/g.txt"));

    // moved out of the tree: removed, and its watches go
    const std::size_t watches = watcher.watchCount();
    ASSERT_EQ(::rename((root / "in/pack").c_str(), (outside / "back").c_str()), 0);
    EXPECT_TRUE(sink.waitFor(CTreeChange::kRemoved, root / "in/pack"));
    for (int i = 0; i < 500 && watcher.watchCount() != watches - 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(watcher.watchCount(), watches - 2);

    // a file moved in is added
    touch(outside / "single.txt");
    ASSERT_EQ(::rename((outside / "single.txt").c_str(), (root / "single.txt").c_str()), 0);
    EXPECT_TRUE(sink.waitFor(CTreeChange::kAdded, root / "single.txt"));

    // a folder created with mkdir -p gets its child reported too
    ASSERT_EQ(::mkdir((root / "made").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((root / "made/child").c_str(), 0755), 0);
    EXPECT_TRUE(sink.waitFor(CTreeChange::kAdded, root / "made"));
    EXPECT_TRUE(sink.waitFor(CTreeChange::kAdded, root / "made/child"));
}

TEST(TreeWatcherTest, SymbolicLinksAreNotFollowed)
{
    ScratchFolder root;
    ScratchFolder target;
    ASSERT_EQ(::symlink(target.path().c_str(), (root / "link").c_str()), 0);
    CRecordingSink sink;
    CTreeWatcher watcher(root.path(), sink);
    ASSERT_TRUE(watcher.start());
    EXPECT_EQ(watcher.watchCount(), 1u);
}

TEST(TreeWatcherTest, FailsForMissingRootAndAtTheWatchLimit)
{
    CRecordingSink sink;
    CTreeWatcher missing("/no/such/folder-kvtest", sink);
    EXPECT_FALSE(missing.start());
    EXPECT_EQ(missing.status(), CTreeWatcher::Status::Failed);

    ScratchFolder root;
    for (const char* dir : {"a", "b", "c"})
        ASSERT_EQ(::mkdir((root / dir).c_str(), 0755), 0);
    CTreeWatcher limited(root.path(), sink, CTreeWatchOptions{2});
    EXPECT_FALSE(limited.start());
    EXPECT_TRUE(sink.waitForLoss(TreeWatchLoss::WatchLimit));
    EXPECT_EQ(limited.watchCount(), 0u);

    // the limit reached later, by a new folder: the watcher gives up and says so
    CRecordingSink later;
    CTreeWatcher growing(root.path(), later, CTreeWatchOptions{4});
    ASSERT_TRUE(growing.start());
    ASSERT_EQ(::mkdir((root / "d").c_str(), 0755), 0);
    EXPECT_TRUE(later.waitForLoss(TreeWatchLoss::WatchLimit));
    for (int i = 0; i < 500 && growing.status() != CTreeWatcher::Status::Ended; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(growing.status(), CTreeWatcher::Status::Ended);
    EXPECT_EQ(growing.watchCount(), 0u);

    EXPECT_GT(CTreeWatcher::s_watchBudget(), 0u);
}

TEST(TreeWatcherTest, QueueOverflowIsReportedAndWatchingGoesOn)
{
    ScratchFolder root;
    touch(root / "one");
    touch(root / "two");
    CRecordingSink sink;
    CTreeWatcher watcher(root.path(), sink);
    ASSERT_TRUE(watcher.start());

    // the sink holds the watcher's thread, so the kernel queue fills up
    sink.hold(true);
    touch(root / "first");
    ASSERT_TRUE(sink.waitUntilBlocked());
    int limit = 16384;
    if (FILE* f = std::fopen("/proc/sys/fs/inotify/max_queued_events", "r")) {
        if (std::fscanf(f, "%d", &limit) != 1)
            limit = 16384;
        std::fclose(f);
    }
    for (int i = 0; i <= limit + 10; ++i)
        ::chmod((root / (i % 2 ? "one" : "two")).c_str(), i % 4 < 2 ? 0644 : 0600);
    sink.hold(false);
    EXPECT_TRUE(sink.waitForLoss(TreeWatchLoss::Overflow, 10));
    EXPECT_EQ(watcher.status(), CTreeWatcher::Status::Watching);
    touch(root / "after");
    EXPECT_TRUE(sink.waitFor(CTreeChange::kAdded, root / "after"));
}

namespace {


void makeFolders(ScratchFolder& root, int count)
{
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(::mkdir((root / ("d" + std::to_string(i))).c_str(), 0755), 0);
}

struct CSeedingBack {
    ~CSeedingBack() { CTreeWatcher::holdSeedingForTest(false); }
};

} // namespace

TEST(TreeWatcherTest, SeedsOnItsThreadAndAStopEndsTheWalk)
{
    CSeedingBack back;
    ScratchFolder root;
    makeFolders(root, 30);
    CRecordingSink sink;
    CTreeWatchOptions options;
    options.isSeedAwaited = false;
    CTreeWatcher watcher(root.path(), sink, options);
    CTreeWatcher::holdSeedingForTest(true);
    EXPECT_TRUE(watcher.start()); // at once: the walk is held
    ASSERT_TRUE(waitUntil([] { return CTreeWatcher::s_heldSeedsForTest() == 1; }));
    EXPECT_EQ(watcher.status(), CTreeWatcher::Status::Seeding);
    watcher.stop();
    EXPECT_EQ(watcher.status(), CTreeWatcher::Status::Ended);
    EXPECT_EQ(watcher.watchCount(), 0u);
    EXPECT_EQ(CTreeWatcher::s_heldSeedsForTest(), 0);

    CTreeWatcher::holdSeedingForTest(false);
    EXPECT_TRUE(watcher.start());
    EXPECT_TRUE(waitUntil([&] { return watcher.status() == CTreeWatcher::Status::Watching; }));
    EXPECT_EQ(watcher.watchCount(), 31u);
    touch(root / "d29/new.txt");
    EXPECT_TRUE(sink.waitFor(CTreeChange::kAdded, root / "d29/new.txt"));
}

TEST(TreeWatcherTest, WatchersOfOneOwnerShareOneBudget)
{
    ScratchFolder first, second;
    makeFolders(first, 2);  // 3 watches
    makeFolders(second, 2); // 3 more
    auto budget = std::make_shared<CWatchBudget>(5);
    CTreeWatchOptions options;
    options.budget = budget;
    CRecordingSink firstSink, secondSink;
    CTreeWatcher one(first.path(), firstSink, options);
    CTreeWatcher two(second.path(), secondSink, options);
    ASSERT_TRUE(one.start());
    EXPECT_EQ(budget->used(), 3u);
    EXPECT_FALSE(two.start()); // 3 + 3 > 5
    EXPECT_TRUE(secondSink.waitForLoss(TreeWatchLoss::WatchLimit));
    EXPECT_EQ(budget->used(), 3u); // what the failed one took is given back
    one.stop();
    EXPECT_EQ(budget->used(), 0u);
    EXPECT_TRUE(two.start());
    EXPECT_EQ(budget->used(), 3u);
}

TEST(TreeWatcherTest, OverflowsWithinTheSpacingAreMergedIntoOneReseed)
{
    ScratchFolder root;
    makeFolders(root, 3);
    std::atomic<std::uint64_t> now{50'000};
    CTreeWatchOptions options;
    options.reseedSpacingMs = 4000;
    options.clock = [&now] { return now.load(); };
    CRecordingSink sink;
    CTreeWatcher watcher(root.path(), sink, options);
    ASSERT_TRUE(watcher.start());

    watcher.simulateOverflowForTest();
    ASSERT_TRUE(sink.waitForLoss(TreeWatchLoss::Overflow));
    EXPECT_EQ(watcher.reseedCount(), 1u);
    // within the spacing: counted, not walked; a folder made meanwhile waits for the walk
    now += 1000;
    watcher.simulateOverflowForTest();
    ASSERT_TRUE(waitUntil([&] { return watcher.overflowCount() == 2; }));
    watcher.simulateOverflowForTest();
    ASSERT_TRUE(waitUntil([&] { return watcher.overflowCount() == 3; }));
    EXPECT_EQ(watcher.reseedCount(), 1u);
    touch(root / "d0/meanwhile.txt");
    EXPECT_TRUE(sink.waitFor(CTreeChange::kAdded, root / "d0/meanwhile.txt")); // changes still arrive
    EXPECT_EQ(watcher.reseedCount(), 1u);
    // the spacing passed: one walk for both
    now += 3000;
    EXPECT_TRUE(waitUntil([&] { return watcher.reseedCount() == 2; }));
    touch(root / "sentinel");
    EXPECT_TRUE(sink.waitFor(CTreeChange::kAdded, root / "sentinel"));
    EXPECT_EQ(watcher.reseedCount(), 2u);
    EXPECT_EQ(watcher.watchCount(), 4u);
}
