// Tests that hold the live scan cache against the disk: sequences of changes
// applied in one batch, changes lost in a queue overflow, and a seeded random
// churn; each compares the whole cached tree with a walk of the disk.
#include "CacheDriftSupport.h"
#include "ScanFixture.h"

#include <CAnalyzeManager.h>
#include <CCacheUpdater.h>
#include <CDriveChangesNotifier.h>
#include <CKVDiskCache.h>
#include <DirIterator.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

using scanfixture::CTempDir;
using scanfixture::makeDir;
using scanfixture::writeFile;
using scanfixture::writeSparseFile;

// The tests use minimal sizes of 0 and 5 MiB. Their sparse files of 6 to 9 MiB lie above both,
// while the plain files of a few bytes or kilobytes lie below the larger one.
constexpr std::uint64_t kMiB = 1024 * 1024;

// A failed ASSERT returns from this helper only. The test is marked as failed, but the caller goes
// on with its next step.
void renameOrFail(const std::string& from, const std::string& to)
{
    ASSERT_EQ(std::rename(from.c_str(), to.c_str()), 0) << from << " -> " << to;
}

// The error code overload keeps a failed removal from throwing. What stays behind does not falsify
// a comparison, since the expected side is read from the disk itself.
void removeTree(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

// A watched scratch tree, scanned into a cache, with the updater running on it.
class CLiveCache {
public:
    // The root keeps a trailing slash, so paths are built by plain appending. The minimal size is
    // stored because the cache, the scan and the disk snapshot must all use the same one.
    explicit CLiveCache(std::uint64_t minimalSize) : m_minimalSize(minimalSize)
    {
        m_root = m_dir.path() + "/";
    }
    // Stops the updater while the cache it was given by pointer still exists. Members are
    // destroyed in reverse order, so m_updater also goes before m_cache and m_dir; keep it
    // declared last.
    ~CLiveCache() { m_updater.stop(); }

    // The base tree every sequence starts from.
    void makeBaseTree()
    {
        // Only big.bin and big2.bin reach the 5 MiB limit. The other files test how small files
        // are accounted for in their folders. Sparse files have the full size without the data
        // being written.
        makeDir(m_root + "src");
        writeFile(m_root + "src/small.txt", 1000);
        writeSparseFile(m_root + "src/big.bin", 9 * kMiB);
        makeDir(m_root + "src/sub");
        writeFile(m_root + "src/sub/c.txt", 300);
        makeDir(m_root + "src/sub/deeper");
        writeFile(m_root + "src/sub/deeper/d.txt", 50);
        makeDir(m_root + "dst");
        writeFile(m_root + "dst/e.txt", 2000);
        writeSparseFile(m_root + "dst/big2.bin", 6 * kMiB);
        makeDir(m_root + "dst/inner");
        writeFile(m_root + "dst/inner/f.txt", 10);
        makeDir(m_root + "other");
        writeFile(m_root + "other/g.txt", 70);
    }

    // The order matters: the scan fills the cache first, then the updater takes over that same
    // cache and root. The limit is set on both the cache and the manager, and one root must give
    // exactly one watcher.
    void scanAndStart()
    {
        m_cache.setMinimalFileSize(m_minimalSize);
        CAnalyzeManager manager;
        manager.setDiskCache(&m_cache);
        manager.setSmallFileSize(m_minimalSize);
        manager.createAnalyze(CString(m_root));
        m_updater.startOn(&m_cache, {CString(m_root)});
        ASSERT_TRUE(m_updater.isRunning());
        ASSERT_EQ(m_updater.watchers().watcherCount(), 1u);
    }

    // Must return true before differences() is read after a change; otherwise the cache may simply
    // not have caught up yet.
    bool settle() { return cachedrift::settle(m_updater, m_cache, m_root); }

    // Empty when cache and disk agree. The disk is the expected side, and its snapshot takes the
    // minimal size so that small files are treated as the cache treats them.
    std::string differences()
    {
        return cachedrift::differences(cachedrift::snapshotDisk(m_root, m_minimalSize),
                                       cachedrift::snapshotCache(m_cache, m_root));
    }

    // No slash is added, as m_root already ends in one: t / "src/sub" is the root followed by
    // "src/sub".
    std::string operator/(const std::string& name) const { return m_root + name; }

    CTempDir m_dir;
    std::string m_root;
    std::uint64_t m_minimalSize;
    CKVDiskCache m_cache;
    CCacheUpdater m_updater;
};

// The name only serves the failure trace. apply changes the disk through paths and leaves the
// cache to the updater.
struct CSequence {
    const char* name;
    std::function<void(const CLiveCache&)> apply;
};

const std::vector<CSequence>& sequences()
{
    // Tests address the entries by index, and the range at the instantiation below is written by
    // hand as 0 to 9. An added sequence runs only if that range grows too.
    static const std::vector<CSequence> kSequences = {
        {"temp folder then rename",
         [](const CLiveCache& t) {
             // When the batch is applied, the paths under tmp are already gone; their contents can
             // be read under final only.
             makeDir(t / "tmp");
             writeFile(t / "tmp/in.txt", 400);
             writeSparseFile(t / "tmp/large.bin", 7 * kMiB);
             makeDir(t / "tmp/sub");
             writeFile(t / "tmp/sub/x.txt", 20);
             renameOrFail(t / "tmp", t / "final");
         }},
        {"deep subtree then rename",
         [](const CLiveCache& t) {
             // Level 0 makes deep, level 1 deep/l0, and so on to deep/l0/.../l6 at level 7. The
             // files f0 to f7 have 100 to 107 bytes, so a lost or doubled level shows in the sums.
             std::string path = t / "deep";
             for (int level = 0; level < 8; ++level) {
                 makeDir(path);
                 writeFile(path + "/f" + std::to_string(level), 100 + level);
                 path += "/l" + std::to_string(level);
             }
             writeSparseFile(t / "deep/l0/l1/big.bin", 8 * kMiB);
             renameOrFail(t / "deep", t / "deep2");
         }},
        {"rename twice",
         [](const CLiveCache& t) {
             // s2 exists only between the two renames, so the updater can never find it on the
             // disk when it handles the batch.
             renameOrFail(t / "src", t / "s2");
             renameOrFail(t / "s2", t / "s3");
         }},
        {"rename then delete",
         [](const CLiveCache& t) {
             // The folder vanishes under a name the cache has never held, yet src must leave the
             // cache with all its contents.
             renameOrFail(t / "src", t / "s2");
             removeTree(t / "s2");
         }},
        {"swap",
         [](const CLiveCache& t) {
             // Afterwards src and dst both exist again but with each other's contents. Checking
             // that a path still exists is therefore not enough to notice the change.
             renameOrFail(t / "src", t / "tmp");
             renameOrFail(t / "dst", t / "src");
             renameOrFail(t / "tmp", t / "dst");
         }},
        {"create a file then rename its parent",
         [](const CLiveCache& t) {
             // The new files were announced below src, but by the time of the batch they can be
             // reached below src2 only.
             writeFile(t / "src/new.txt", 555);
             writeSparseFile(t / "src/new-big.bin", 6 * kMiB);
             renameOrFail(t / "src", t / "src2");
         }},
        {"delete a small file then rename the parent",
         [](const CLiveCache& t) {
             // At the 5 MiB limit this file is only part of its folder's sums, and its size can no
             // longer be read from the disk once it is deleted.
             ASSERT_EQ(std::remove((t / "src/small.txt").c_str()), 0);
             renameOrFail(t / "src", t / "src2");
         }},
        {"move a folder into another, then rename the target",
         [](const CLiveCache& t) {
             // The subtree moves twice, first by its own rename and then with its new ancestor,
             // and gains a file in between. It must end once, below dst2/inner/sub.
             renameOrFail(t / "src/sub", t / "dst/inner/sub");
             writeFile(t / "dst/inner/sub/late.txt", 30);
             renameOrFail(t / "dst", t / "dst2");
         }},
        {"replace a file by a folder of the same name",
         [](const CLiveCache& t) {
             // One name changes its kind within the batch, so the cached file must go and a folder
             // with one file must take its place.
             ASSERT_EQ(std::remove((t / "other/g.txt").c_str()), 0);
             makeDir(t / "other/g.txt");
             writeFile(t / "other/g.txt/inside", 5);
         }},
    };
    return kSequences;
}

// The parameters are the index into sequences() and the minimal file size.
class CacheUpdaterSequenceTest : public ::testing::TestWithParam<std::tuple<std::size_t, std::uint64_t>> {
};

} // namespace

// Each sequence happens while the updater is paused (as around the view's own
// scans), so all of it is applied in one batch, long after the disk moved on.
TEST_P(CacheUpdaterSequenceTest, OneBatchLeavesTheCacheLikeTheDisk)
{
    const auto [index, minimalSize] = GetParam();
    const CSequence& sequence = sequences()[index];
    SCOPED_TRACE(std::string(sequence.name) + ", minimal size " + std::to_string(minimalSize));
    CLiveCache live(minimalSize);
    live.makeBaseTree();
    live.scanAndStart();
    // Shows that the scan alone matches the disk, so a difference found later comes from the
    // updating.
    ASSERT_EQ(live.differences(), "");

    live.m_updater.pauseUpdating(true);
    sequence.apply(live);
    live.m_updater.pauseUpdating(false);
    ASSERT_TRUE(live.settle());
    EXPECT_EQ(live.differences(), "");

    // and it stays current: later changes inside the moved folders arrive
    for (const char* folder : {"final", "deep2/l0", "s3/sub", "src2/sub", "dst2/inner/sub", "other/g.txt"})
        if (std::filesystem::is_directory(live / folder))
            writeFile(live / (std::string(folder) + "/after.txt"), 42);
    // Folders that this sequence did not make were skipped above. After "swap", for example, none
    // of the listed ones is a folder, so nothing new was written and this settles at once or
    // nearly so.
    ASSERT_TRUE(live.settle());
    EXPECT_EQ(live.differences(), "");
}

// 9 sequences with 2 minimal sizes give 18 tests.
INSTANTIATE_TEST_SUITE_P(Sequences, CacheUpdaterSequenceTest,
                         ::testing::Combine(::testing::Range<std::size_t>(0, 9),
                                            ::testing::Values(std::uint64_t(0), 5 * kMiB)));

// Events lost in a queue overflow: the watcher walks its tree again, the
// updater reads the volume again, and what happens meanwhile is not lost.
TEST(CacheUpdaterOverflowTest, FoldersMadeOrRenamedInTheLostWindowStayCurrent)
{
    // With a minimal size of 0 even files of a few bytes are expected as nodes of their own, which
    // the lookups at the end depend on.
    CLiveCache live(0);
    live.makeBaseTree();
    // With 300 files each, these folders give the second reading of the volume real work while
    // they are being renamed.
    for (const char* folder : {"big1", "big2", "big3"}) {
        makeDir(live / folder);
        for (int i = 0; i < 300; ++i)
            writeFile(live / (std::string(folder) + "/f" + std::to_string(i)), 10);
    }
    live.scanAndStart();
    ASSERT_TRUE(live.settle());

    // the lost window: a folder made, a folder renamed, a file written
    live.m_updater.watchers().holdReadingForTest(true);
    // Reading is held, so these three changes reach the disk while their events stay unread.
    makeDir(live / "made");
    renameOrFail(live / "src", live / "moved");
    writeFile(live / "other/lost.txt", 11);
    // while the volume is read again (its root listed, nothing below it read
    // yet) three large folders are renamed
    live.m_updater.setScanHookForTest([&live] {
        // These renames hit folders that the new reading has listed under their old names but not
        // yet entered.
        for (const char* folder : {"big1", "big2", "big3"})
            renameOrFail(live / folder, live / (std::string(folder) + "-renamed"));
    });
    // The hook has to be in place before this call, because the overflow is what sets off the new
    // reading of the volume.
    live.m_updater.watchers().simulateOverflowForTest();
    ASSERT_TRUE(live.settle());
    EXPECT_EQ(live.differences(), "");
    EXPECT_TRUE(cachedrift::isCachedFolder(live.m_cache, live / "big2-renamed/"));

    // later changes in the folders of the lost window reach the cache
    writeFile(live / "made/later.txt", 33);
    writeFile(live / "moved/sub/later.txt", 44);
    makeDir(live / "moved/newsub");
    writeFile(live / "big1-renamed/later.txt", 55);
    ASSERT_TRUE(live.settle());
    EXPECT_EQ(live.differences(), "");
    // Looking the files up one by one names the folder whose changes no longer arrive, should one
    // fail.
    for (const char* file : {"made/later.txt", "moved/sub/later.txt", "big1-renamed/later.txt"}) {
        const std::string path = live / file;
        EXPECT_NE(live.m_cache.findNode(live.m_cache.findItem(CString(path)), CString(path)), nullptr) << file;
    }
}

namespace {

// A seeded random stream of changes against a watched tree. The model of the
// tree only chooses what to change; the disk is what the cache is held to.
class CChurn {
public:
    // The model starts with the root as "", so there is always at least one folder to draw from.
    CChurn(const std::string& root, std::uint32_t seed) : m_root(root), m_random(seed) { m_folders.insert(""); }

    // The limits are cumulative, so each branch has the difference to the previous limit as its
    // percentage: a draw of 30 deletes a file (22 to 31, 10 percent), and 96 to 99 make a burst.
    void step()
    {
        const int choice = pick(100);
        if (choice < 22)
            createFile(randomFolder());
        else if (choice < 32)
            deleteFile();
        else if (choice < 40)
            renameFile(false);
        else if (choice < 48)
            renameFile(true);
        else if (choice < 56)
            makeFolder(randomFolder());
        else if (choice < 61)
            removeFolder(randomFolder(false));
        else if (choice < 68)
            moveFolder(false);
        else if (choice < 74)
            moveFolder(true);
        else if (choice < 80)
            tempFolderThenRename();
        else if (choice < 85)
            renameThenDelete();
        else if (choice < 92)
            modifyFile();
        else if (choice < 96)
            deepSubtree();
        else
            burst();
    }

private:
    // Gives 0 to below - 1, and below must be above 0. The engine's output is fixed by the C++
    // standard, so the same seed gives the same draws.
    int pick(int below) { return int(m_random() % std::uint32_t(below)); }
    // One serial number serves all stems (f1, d2, r3), so no name is used twice and no rename
    // lands on an existing entry.
    std::string fresh(const char* stem) { return stem + std::to_string(++m_serial); }
    std::string full(const std::string& rel) const { return m_root + rel; }
    // The root is "", so join("", "f1") must give "f1" and not "/f1"; the prefix tests of the
    // model rely on paths without a leading slash.
    static std::string join(const std::string& folder, const std::string& name)
    {
        return folder.empty() ? name : folder + "/" + name;
    }
    // An empty result has two meanings: the root when rootAllowed is true, and no folder at all
    // when it is false. The early return also keeps the loop below from drawing the root forever.
    std::string randomFolder(bool rootAllowed = true)
    {
        if (m_folders.size() == 1 && !rootAllowed)
            return {};
        for (;;) {
            auto it = m_folders.begin();
            std::advance(it, pick(int(m_folders.size())));
            if (rootAllowed || !it->empty())
                return *it;
        }
    }
    std::string randomFile()
    {
        if (m_files.empty())
            return {};
        auto it = m_files.begin();
        std::advance(it, pick(int(m_files.size())));
        return *it;
    }
    // One file in ten gets 5 MiB to just under 8 MiB, the others 0 to 19,999 bytes, so both sides
    // of the 5 MiB limit occur. Inserting a path the model already has changes nothing.
    void writeRandomFile(const std::string& rel)
    {
        if (pick(10) == 0)
            writeSparseFile(full(rel), 5 * kMiB + std::uint64_t(pick(3 * 1024)) * 1024);
        else
            writeFile(full(rel), std::uint64_t(pick(20000)));
        m_files.insert(rel);
    }
    void createFile(const std::string& folder) { writeRandomFile(join(folder, fresh("f"))); }
    // As in the other operations on single files, the model follows only when the call on the disk
    // succeeded.
    void deleteFile()
    {
        const std::string file = randomFile();
        if (!file.empty() && std::remove(full(file).c_str()) == 0)
            m_files.erase(file);
    }
    // The other folder is drawn at random and may be the file's own, which then makes it a plain
    // rename in place.
    void renameFile(bool toOtherFolder)
    {
        const std::string file = randomFile();
        if (file.empty())
            return;
        const std::size_t slash = file.rfind('/');
        const std::string folder = toOtherFolder ? randomFolder() : (slash == std::string::npos ? "" : file.substr(0, slash));
        const std::string target = join(folder, fresh("r"));
        if (std::rename(full(file).c_str(), full(target).c_str()) == 0) {
            m_files.erase(file);
            m_files.insert(target);
        }
    }
    // If the folder can't be made, the parent is returned, so a caller can still create its file
    // there.
    std::string makeFolder(const std::string& parent)
    {
        const std::string folder = join(parent, fresh("d"));
        if (::mkdir(full(folder).c_str(), 0755) != 0)
            return parent;
        m_folders.insert(folder);
        return folder;
    }
    // Moves everything of the model at or below from to below to.
    void moveInModel(const std::string& from, const std::string& to)
    {
        // Moved names are collected first and inserted after the loop, so the walk does not meet
        // them again. Moving d2 to m5 turns "d2/f3" into "m5/f3"; the slash in the prefix keeps
        // "d21" out.
        for (std::set<std::string>* set : {&m_folders, &m_files}) {
            std::vector<std::string> moved;
            for (auto it = set->begin(); it != set->end();) {
                if (*it == from || it->starts_with(from + "/")) {
                    moved.push_back(to + it->substr(from.size()));
                    it = set->erase(it);
                } else {
                    ++it;
                }
            }
            set->insert(moved.begin(), moved.end());
        }
    }
    void dropFromModel(const std::string& top)
    {
        for (std::set<std::string>* set : {&m_folders, &m_files})
            for (auto it = set->begin(); it != set->end();)
                it = (*it == top || it->starts_with(top + "/")) ? set->erase(it) : std::next(it);
    }
    // The check for an empty name is vital: full("") is the watched root, and without it the whole
    // tree would be deleted whenever no other folder exists.
    void removeFolder(const std::string& folder)
    {
        if (folder.empty())
            return;
        removeTree(full(folder));
        dropFromModel(folder);
    }
    void moveFolder(bool toOtherFolder)
    {
        const std::string folder = randomFolder(false);
        if (folder.empty())
            return;
        const std::size_t slash = folder.rfind('/');
        std::string parent = slash == std::string::npos ? "" : folder.substr(0, slash);
        if (toOtherFolder) {
            parent = randomFolder();
            // Moving d2 to d2/d5 is impossible, so such a draw makes the step do nothing. The
            // slash again tells d2/d5 from a sibling such as d25.
            if (parent == folder || parent.starts_with(folder + "/"))
                return; // not into itself
        }
        const std::string target = join(parent, fresh("m"));
        if (std::rename(full(folder).c_str(), full(target).c_str()) == 0)
            moveInModel(folder, target);
    }
    void tempFolderThenRename()
    {
        const std::string temp = join(randomFolder(), fresh(".tmp"));
        if (::mkdir(full(temp).c_str(), 0755) != 0)
            return;
        m_folders.insert(temp);
        // Counts from pick(5) down to 0, which makes 1 to 5 files.
        for (int i = pick(5); i >= 0; --i)
            createFile(temp);
        if (pick(2) == 0)
            createFile(makeFolder(temp));
        const std::string target = join(randomFolder(), fresh("t"));
        // The folder drawn may be the temporary one or lie inside it. The folder then keeps its
        // temporary name, and the model already has it so.
        if (target.starts_with(temp + "/"))
            return;
        if (std::rename(full(temp).c_str(), full(target).c_str()) == 0)
            moveInModel(temp, target);
    }
    // Renames within the same parent and deletes right after, so the new name is often gone before
    // the updater looks at it.
    void renameThenDelete()
    {
        const std::string folder = randomFolder(false);
        if (folder.empty())
            return;
        const std::size_t slash = folder.rfind('/');
        const std::string target = join(slash == std::string::npos ? "" : folder.substr(0, slash), fresh("x"));
        if (std::rename(full(folder).c_str(), full(target).c_str()) != 0)
            return;
        moveInModel(folder, target);
        removeFolder(target);
    }
    // The new size is drawn afresh, so a file may cross the 5 MiB limit in either direction and
    // gain or lose its own node.
    void modifyFile()
    {
        const std::string file = randomFile();
        if (!file.empty())
            writeRandomFile(file);
    }
    // Makes 3 to 6 nested folders with a file in each, so that contents appear while their folder
    // may not be watched yet.
    void deepSubtree()
    {
        std::string folder = randomFolder();
        for (int depth = 3 + pick(4); depth > 0; --depth) {
            const std::string next = join(folder, fresh("n"));
            if (::mkdir(full(next).c_str(), 0755) != 0)
                return;
            m_folders.insert(next);
            createFile(next);
            folder = next;
        }
    }
    // Puts 100 to 399 new files into a single folder.
    void burst()
    {
        const std::string folder = randomFolder();
        for (int i = 100 + pick(300); i > 0; --i)
            createFile(folder);
    }

    std::string m_root;
    std::mt19937 m_random;
    std::set<std::string> m_folders; // relative paths; "" is the root
    std::set<std::string> m_files;
    int m_serial = 0;
};

// Text that is no number reads as seed 0. Without the variable each run draws its own seed, which
// the test prints on failure.
std::uint32_t churnSeed()
{
    if (const char* text = std::getenv("KV_CHURN_SEED"))
        return std::uint32_t(std::strtoul(text, nullptr, 10));
    return std::random_device()();
}

} // namespace

// About 20 seconds of random changes in rounds; after each round the updater
// is let settle (a sentinel, then a quiet batch) and the cache must be the disk.
// KV_CHURN_SEED=<seed> repeats a run.
TEST(CacheUpdaterChurnTest, RandomChangesLeaveTheCacheLikeTheDisk)
{
    const std::uint32_t seed = churnSeed();
    SCOPED_TRACE("churn seed " + std::to_string(seed) + " (KV_CHURN_SEED=" + std::to_string(seed) + " repeats it)");
    CLiveCache live(5 * kMiB);
    live.makeBaseTree();
    live.scanAndStart();
    CChurn churn(live.m_root, seed);
    // A second engine with another seed, so that the timing takes no draws from the churn's stream
    // and the order of changes depends on the seed alone.
    std::mt19937 timing(seed ^ 0x5a5a5a5au);
    // The time is checked only between rounds, so the last round runs past the end. How many
    // rounds fit depends on the machine, even with the same seed.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(14);
    int round = 0;
    while (std::chrono::steady_clock::now() < end) {
        ++round;
        // a round: bursts of changes, some while paused (one late batch),
        // with pauses between them so that batches fall anywhere in between
        const bool isPaused = round % 3 == 0;
        // Every third round is paused throughout, so its 6 bursts of 5 to 44 steps come to the
        // updater as late changes.
        live.m_updater.pauseUpdating(isPaused);
        for (int burst = 0; burst < 6; ++burst) {
            for (int i = 5 + int(timing() % 40); i > 0; --i)
                churn.step();
            std::this_thread::sleep_for(std::chrono::milliseconds(timing() % 400));
        }
        live.m_updater.pauseUpdating(false);
        ASSERT_TRUE(live.settle()) << "round " << round;
        const std::string difference = live.differences();
        // Stops at the first bad round, as a later one would only carry the same difference along.
        ASSERT_EQ(difference, "") << "round " << round;
    }
}

namespace {

// A chain of folders made by descriptors (no whole path is ever given), one
// file in each; removed the same way, as path-based removal stops at PATH_MAX.
class CDeepTree {
public:
    // Each level is made relative to its parent's descriptor, which is closed once the child is
    // open, so one folder descriptor is held from level to level. File sizes are 100 + level; 200
    // levels give 39,900 bytes in 200 files. The deepest folder stays empty.
    CDeepTree(const std::string& top, int depth, std::size_t nameLength) : m_top(top)
    {
        int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        m_deepest = top;
        for (int level = 0; level < depth && fd >= 0; ++level) {
            std::string name = "level" + std::to_string(level) + "-";
            // Pads the name to its full length, "level0-" followed by x's. A nameLength shorter
            // than the prefix would cut it instead.
            name.resize(nameLength, 'x');
            const std::string file = "file" + std::to_string(level);
            const int fileFd = ::openat(fd, file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fileFd >= 0) {
                const std::string bytes(std::size_t(100 + level), 'z');
                m_size += std::uint64_t(::write(fileFd, bytes.data(), bytes.size()));
                ::close(fileFd);
                ++m_files;
            }
            // A failure gives -1, which ends the loop. The test notices it by counting m_files.
            const int child = ::mkdirat(fd, name.c_str(), 0755) == 0
                                  ? ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                  : -1;
            ::close(fd);
            fd = child;
            m_deepest += "/" + name;
        }
        if (fd >= 0)
            ::close(fd);
    }
    // The tree is declared after its scratch folder in the test, so this runs first and leaves
    // that folder empty.
    ~CDeepTree()
    {
        const int fd = ::open(m_top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            removeBelow(fd);
            ::close(fd);
        }
    }
    // A copy would remove the same tree a second time in its destructor.
    CDeepTree(const CDeepTree&) = delete;
    CDeepTree& operator=(const CDeepTree&) = delete;

    static void removeBelow(int dirFd)
    {
        // Opens the folder a second time because closedir closes the descriptor given to
        // fdopendir, while dirFd is still needed for the removals and belongs to the caller.
        const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
        if (!dir)
            return;
        // All names are read before the first removal, so the listing is not changed while it
        // runs, and its descriptor is closed before going deeper.
        std::vector<std::pair<std::string, bool>> entries;
        for (dirent* e = ::readdir(dir); e; e = ::readdir(dir))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                entries.emplace_back(e->d_name, e->d_type == DT_DIR);
        ::closedir(dir);
        for (const auto& [name, isDir] : entries) {
            if (isDir) {
                const int child = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (child >= 0) {
                    removeBelow(child);
                    ::close(child);
                }
            }
            ::unlinkat(dirFd, name.c_str(), isDir ? AT_REMOVEDIR : 0);
        }
    }

    std::string m_top;
    std::string m_deepest; // longer than PATH_MAX
    int m_files = 0;
    std::uint64_t m_size = 0;
};

} // namespace

// 200 levels of 26-byte names: the deepest path is over 5,000 bytes. The scan
// counts every file, the cache keeps them, and a change at the bottom arrives.
TEST(CacheUpdaterDeepTreeTest, PathsLongerThanPathMaxAreCountedAndWatched)
{
    CTempDir dir;
    const std::string root = dir.path() + "/";
    // 200 names of 26 bytes with a slash each add 5,400 bytes to the root's path, against a
    // PATH_MAX of 4,096 on Linux.
    CDeepTree tree(dir.path(), 200, 26);
    ASSERT_EQ(tree.m_files, 200);
    ASSERT_GT(tree.m_deepest.size(), std::size_t(PATH_MAX));

    // First a scan without a cache, to hold the walk alone against the known totals. The top
    // folder itself is not among the 200 folders.
    CAnalyzeManager plain;
    const CAnalyzeManager::CTreeNode& result = plain.createAnalyze(CString(root));
    EXPECT_EQ(std::uint32_t(result.m_fileCount), 200u);
    EXPECT_EQ(std::uint64_t(result.m_size), tree.m_size);
    EXPECT_EQ(std::uint32_t(result.m_folderCount), 200u);
    EXPECT_TRUE(plain.getUnreadFolders().empty());

    CKVDiskCache cache;
    CAnalyzeManager manager;
    manager.setDiskCache(&cache);
    manager.setSmallFileSize(0);
    manager.createAnalyze(CString(root));
    const cachedrift::CSnapshot cached = cachedrift::snapshotCache(cache, root);
    std::uint32_t cachedFiles = 0;
    // A folder's entry counts the files directly in it, so adding up all folders gives each file
    // once.
    for (const auto& [path, entry] : cached)
        cachedFiles += entry.isDir ? entry.fileCount : 0;
    EXPECT_EQ(cachedFiles, 200u);

    CCacheUpdater updater;
    updater.startOn(&cache, {CString(root)});
    ASSERT_EQ(updater.watchers().watcherCount(), 1u);
    {
        // The kernel refuses a single path of this length, so the folder is opened through the
        // reader's own function and the file is made relative to it. After release() the
        // descriptor is closed here by hand.
        const int bottom = CDirReader::s_openDirectory(tree.m_deepest).release();
        ASSERT_GE(bottom, 0);
        const int fd = ::openat(bottom, "late.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "12345", 5), 5);
        ::close(fd);
        ::close(bottom);
    }
    ASSERT_TRUE(cachedrift::settle(updater, cache, root));
    const std::string late = tree.m_deepest + "/late.txt";
    EXPECT_NE(cache.findNode(cache.findItem(CString(late)), CString(late)), nullptr);
    // Ends the watching before the destructors start to take the tree apart.
    updater.stop();
}

// A pause that comes and goes while the updater's scan of a new folder is
// cancelled and unwinding (the view pauses around every navigation): the scan
// is abandoned and read again, never taken for refused and dropped.
TEST(CacheUpdaterPauseTest, APauseDuringACancelledScanKeepsTheFolderToRead)
{
    for (const std::uint64_t minimalSize : {std::uint64_t(0), 5 * kMiB}) {
        SCOPED_TRACE("minimal size " + std::to_string(minimalSize));
        CLiveCache live(minimalSize);
        live.makeBaseTree();
        live.scanAndStart();
        ASSERT_TRUE(live.settle());

        // a folder with contents, made outside and moved in: one record for it
        CTempDir outside;
        // The folder is completed outside the watched tree, so its 62 files cause no events of
        // their own. The updater has to find them by scanning.
        makeDir(outside.path() + "/incoming");
        for (const char* sub : {"a", "b", "c"}) {
            makeDir(outside.path() + "/incoming/" + sub);
            for (int i = 0; i < 20; ++i)
                writeFile(outside.path() + "/incoming/" + sub + "/f" + std::to_string(i), 100 + i);
        }
        writeSparseFile(outside.path() + "/incoming/b/large.bin", 6 * kMiB);
        writeFile(outside.path() + "/incoming/top.txt", 77);
        // the pause begins once the new folder is listed (its scan then stops before
        // its sub-folders) and ends when the cancelled scan reports, before it unwinds
        std::atomic<int> cancels{0};
        live.m_updater.setScanHookForTest([&live] { live.m_updater.pauseUpdating(true); },
                                          [&live, &cancels] {
                                              ++cancels;
                                              live.m_updater.pauseUpdating(false);
                                          });
        renameOrFail(outside.path() + "/incoming", live / "incoming");
        // Proves that a scan was really cancelled. Without this wait the test could pass without
        // ever meeting the case it is for.
        ASSERT_TRUE(cachedrift::waitUntil([&] { return cancels == 1; }, 30000));
        ASSERT_TRUE(live.settle());
        EXPECT_EQ(live.differences(), "");
        EXPECT_TRUE(cachedrift::isCachedFolder(live.m_cache, live / "incoming/c/"));
    }
}

namespace {

// One way a symbolic link changes under the live cache: prepare runs before the
// scan, change while the updater watches.
struct CLinkCase {
    // The name serves the failure trace. What prepare makes is part of the first scan, what change
    // does has to arrive through the updater.
    const char* name;
    std::function<void(const CLiveCache&)> prepare;
    std::function<void(const CLiveCache&)> change;
};

void linkOrFail(const std::string& target, const std::string& link)
{
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << link;
}

void unlinkOrFail(const std::string& path)
{
    ASSERT_EQ(::unlink(path.c_str()), 0) << path;
}

const std::vector<CLinkCase>& linkCases()
{
    // As with the sequences, the nine cases are chosen by index and the range at the end must
    // match their number.
    static const std::vector<CLinkCase> kCases = {
        {"a link to a folder made", [](const CLiveCache&) {},
         [](const CLiveCache& t) { linkOrFail(t / "dst", t / "src/to-dst"); }},
        {"a link to a file made", [](const CLiveCache&) {},
         [](const CLiveCache& t) { linkOrFail(t / "dst/e.txt", t / "src/to-file"); }},
        {"a link to a folder renamed", [](const CLiveCache& t) { linkOrFail(t / "dst", t / "src/to-dst"); },
         [](const CLiveCache& t) { renameOrFail(t / "src/to-dst", t / "src/renamed-link"); }},
        {"a link to a folder moved to another folder",
         [](const CLiveCache& t) { linkOrFail(t / "dst", t / "src/to-dst"); },
         [](const CLiveCache& t) { renameOrFail(t / "src/to-dst", t / "other/moved-link"); }},
        {"a link to a folder deleted", [](const CLiveCache& t) { linkOrFail(t / "dst", t / "src/to-dst"); },
         [](const CLiveCache& t) { unlinkOrFail(t / "src/to-dst"); }},
        {"a link to a folder replaced by a file", [](const CLiveCache& t) { linkOrFail(t / "dst", t / "src/to-dst"); },
         [](const CLiveCache& t) {
             // The same name goes from link to file. At 6 MiB the file is above both limits, so it
             // needs a node in either run.
             unlinkOrFail(t / "src/to-dst");
             writeSparseFile(t / "src/to-dst", 6 * kMiB);
         }},
        {"a link to a folder replaced by a small file",
         [](const CLiveCache& t) { linkOrFail(t / "dst", t / "src/to-dst"); },
         [](const CLiveCache& t) {
             // With 123 bytes the new file has no node at the 5 MiB limit. The old folder entry
             // must still go, and the parent's sums must grow.
             unlinkOrFail(t / "src/to-dst");
             writeFile(t / "src/to-dst", 123);
         }},
        {"a folder replaced by a link", [](const CLiveCache&) {},
         [](const CLiveCache& t) {
             removeTree(t / "src/sub");
             linkOrFail(t / "dst", t / "src/sub");
         }},
        {"a link to a folder retargeted to a file",
         [](const CLiveCache& t) { linkOrFail(t / "dst", t / "src/to-dst"); },
         [](const CLiveCache& t) {
             // The rename acts on the links themselves and replaces the old one in a single step,
             // so to-dst is never deleted on its own.
             linkOrFail(t / "dst/e.txt", t / "src/tmp-link");
             renameOrFail(t / "src/tmp-link", t / "src/to-dst"); // over the old link
         }},
    };
    return kCases;
}

class CacheUpdaterLinkTest : public ::testing::TestWithParam<std::tuple<std::size_t, std::uint64_t>> {
};

// What a fresh scan of the root puts in a cache, as a snapshot.
cachedrift::CSnapshot freshScan(const std::string& root, std::uint64_t minimalSize)
{
    // The cache is local and has no updater; only the snapshot leaves the function.
    CKVDiskCache cache;
    cache.setMinimalFileSize(minimalSize);
    CAnalyzeManager manager;
    manager.setDiskCache(&cache);
    manager.setSmallFileSize(minimalSize);
    manager.createAnalyze(CString(root));
    return cachedrift::snapshotCache(cache, root);
}

} // namespace

// Symbolic links to folders changed live: the kernel names them without
// IN_ISDIR, so only a re-read of their folder tells; the live cache must end
// as a fresh scan (a link to a folder is a folder that adds no size).
TEST_P(CacheUpdaterLinkTest, TheLiveCacheEndsAsAFreshScan)
{
    const auto [index, minimalSize] = GetParam();
    const CLinkCase& test = linkCases()[index];
    SCOPED_TRACE(std::string(test.name) + ", minimal size " + std::to_string(minimalSize));
    CLiveCache live(minimalSize);
    live.makeBaseTree();
    test.prepare(live);
    live.scanAndStart();
    ASSERT_EQ(live.differences(), "");

    test.change(live);
    ASSERT_TRUE(live.settle());
    EXPECT_EQ(live.differences(), "");
    // The second yardstick: the live cache must also agree with what the scanner makes of the same
    // links, not only with the disk walk of the test support.
    EXPECT_EQ(cachedrift::differences(freshScan(live.m_root, minimalSize),
                                      cachedrift::snapshotCache(live.m_cache, live.m_root)),
              "");
}

// 9 link cases with 2 minimal sizes give 18 tests.
INSTANTIATE_TEST_SUITE_P(Links, CacheUpdaterLinkTest,
                         ::testing::Combine(::testing::Range<std::size_t>(0, 9),
                                            ::testing::Values(std::uint64_t(0), 5 * kMiB)));
