// Tests of analyses answered from the scan cache: stored results, cached trees,
// filters, the volume and byte-exact path rules, and the cache's lock.
#include "CacheTestSupport.h"
#include "ScanFixture.h"

#include <platform/tests/UnprivilegedChild.h>

#include <CAnalyzeManager.h>
#include <CDrivesEnumeration.h>
#include <CFilter.h>
#include <CKVDiskCache.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <list>
#include <map>
#include <string>
#include <thread>
#include <tuple>

using namespace scanfixture;
using Manager = CAnalyzeManager;

namespace {

// Everything of a result that a later analysis from the cache must reproduce.
struct CSnapshot {
    std::uint64_t size = 0, sizeOnDisk = 0;
    std::uint32_t files = 0, folders = 0;
    std::map<std::string, std::tuple<std::uint64_t, std::uint64_t, std::uint32_t, std::uint32_t>> children;
    std::map<std::string, std::uint64_t> largestFiles;
    std::map<std::string, std::uint64_t> largestFolders;
    std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> rootFiles; // size, size on disk

    bool operator==(const CSnapshot&) const = default;
};

void PrintTo(const CSnapshot& s, std::ostream* out)
{
    *out << "size " << s.size << " onDisk " << s.sizeOnDisk << " files " << s.files << " folders " << s.folders
         << " children " << s.children.size() << " largestFiles " << s.largestFiles.size() << " largestFolders "
         << s.largestFolders.size() << " rootFiles " << s.rootFiles.size();
}

CSnapshot snapshotOf(const Manager& manager)
{
    CSnapshot s;
    const Manager::CTreeNode& root = manager.getAnalyze();
    s.size = root.m_size;
    s.sizeOnDisk = root.m_sizeOnDisk;
    s.files = root.m_fileCount;
    s.folders = root.m_folderCount;
    for (const Manager::CTreeNode* child : root.m_children)
        s.children[child->m_name.str()] = {child->m_size, child->m_sizeOnDisk, child->m_fileCount,
                                           child->m_folderCount};
    std::list<Manager::CLargestFile> files;
    manager.getLargestFiles(files);
    for (const Manager::CLargestFile& file : files)
        s.largestFiles[file.m_path.str()] = file.m_size;
    std::list<Manager::CTreeNode*> folders;
    manager.getLargestDirs(folders);
    for (const Manager::CTreeNode* folder : folders)
        s.largestFolders[folder->m_name.str()] = folder->m_size;
    for (const Manager::CFileItem& file : root.m_files)
        s.rootFiles[file.m_name.str()] = {file.m_size, file.m_sizeOnDisk};
    return s;
}

// Small files (below 1,000 bytes) sit at every level, so a cache with that
// minimal size keeps some of them only in sums.
void buildTree(const CTempDir& dir)
{
    makeDir(dir / "a");
    makeDir(dir / "a/deep");
    makeDir(dir / "b");
    makeDir(dir / "empty");
    makeDir(dir / "target");
    writeFile(dir / "big.bin", 9000);
    writeFile(dir / "small.txt", 10);
    writeFile(dir / "song.mp3", 5000);
    writeFile(dir / "a/a1.mp3", 2000);
    writeFile(dir / "a/a2.txt", 30);
    writeFile(dir / "a/deep/d.MP3", 20);
    writeFile(dir / "a/deep/d.dat", 12000);
    writeFile(dir / "b/only.txt", 700);
    writeFile(dir / "b/only.dat", 3000);
    writeSparseFile(dir / "a/sparse.img", 8 * 1024 * 1024);
    writeFile(dir / "target/linked", 50000);
    ASSERT_EQ(::symlink((dir / "target").c_str(), (dir / "a/link").c_str()), 0);
}

std::string slashed(const std::string& path)
{
    return path + "/";
}

void removeTree(const std::string& path)
{
    ::nftw(path.c_str(), [](const char* p, const struct stat*, int, FTW*) { return ::remove(p); }, 32,
           FTW_DEPTH | FTW_PHYS);
    ASSERT_NE(::access(path.c_str(), F_OK), 0) << path;
}

CSnapshot walkOnce(const std::string& path, CKVDiskCache* cache, const CFilter* filter = nullptr)
{
    Manager manager;
    if (filter)
        manager.applyFilter(*filter);
    manager.setDiskCache(cache);
    manager.createAnalyze(CString(path));
    return snapshotOf(manager);
}

CFilter filterOf(std::initializer_list<const char*> extensions)
{
    CFilter filter;
    for (const char* extension : extensions)
        filter.addFilter(extension);
    return filter;
}

// ---- a folder analysed again from the cache ----------------------------

TEST(CAnalyzeCacheTest, SecondAnalysisFromTheStoredResultNeedsNoDisk)
{
    for (const std::uint64_t minimal : {std::uint64_t(0), std::uint64_t(1000)}) {
        SCOPED_TRACE(minimal);
        CTempDir dir;
        buildTree(dir);
        CKVDiskCache cache;
        cache.setMinimalFileSize(minimal);
        const CSnapshot walked = walkOnce(dir.path(), &cache);
        ASSERT_EQ(cache.getItemCount(), 1u);
        const CCacheCalc* stored = cache.getCalc(CString(slashed(dir.path())));
        ASSERT_NE(stored, nullptr); // the walk left its result under the analysed path
        EXPECT_EQ(stored->m_total.m_size, walked.size);
        EXPECT_EQ(stored->m_subfolders.size(), walked.children.size());
        EXPECT_TRUE(stored->m_filterMap.empty());

        removeTree(dir.path()); // from now on any disk read finds nothing
        Manager again;
        again.setDiskCache(&cache);
        const Manager::CTreeNode& root = again.createAnalyze(CString(dir.path()));
        EXPECT_EQ(root.m_name, CString(slashed(dir.path()))); // a root from the cache carries its path
        CSnapshot fromCache = snapshotOf(again);
        // the root's files come from the cached nodes: the small ones have none
        CSnapshot expected = walked;
        if (minimal != 0)
            std::erase_if(expected.rootFiles, [&](const auto& file) { return file.second.first < minimal; });
        EXPECT_EQ(fromCache, expected);
        EXPECT_EQ(cache.getItemCount(), 1u);
        EXPECT_EQ(again.getAnalysedPath(), CString()); // idle again
    }
}

TEST(CAnalyzeCacheTest, SecondAnalysisFromTheCachedTreeNeedsNoDisk)
{
    for (const std::uint64_t minimal : {std::uint64_t(0), std::uint64_t(1000)}) {
        SCOPED_TRACE(minimal);
        CTempDir dir;
        buildTree(dir);
        CKVDiskCache cache;
        cache.setMinimalFileSize(minimal);
        const CSnapshot walked = walkOnce(dir.path(), &cache);
        // a walk of a sub-folder on its own, for comparison below
        const CSnapshot walkedSub = walkOnce(dir / "a", nullptr);
        cache.clearCalcs(); // only the tree is left to answer from

        removeTree(dir.path());
        Manager again;
        again.setDiskCache(&cache);
        const Manager::CTreeNode& root = again.createAnalyze(CString(dir.path()));
        EXPECT_EQ(root.m_name, CString(slashed(dir.path())));
        CSnapshot fromTree = snapshotOf(again);
        // files below the minimal size have no node: the walk offered them to the
        // largest files, the tree cannot; the root's files are read from disk, gone
        auto withoutSmallFiles = [minimal](CSnapshot s) {
            if (minimal != 0) {
                s.rootFiles.clear();
                std::erase_if(s.largestFiles, [&](const auto& file) { return file.second < minimal; });
            }
            return s;
        };
        EXPECT_EQ(fromTree, withoutSmallFiles(walked));
        for (const Manager::CTreeNode* child : root.m_children) {
            const double want = walked.size == 0 ? 0.0 : double(std::uint64_t(child->m_size)) / double(walked.size);
            EXPECT_DOUBLE_EQ(child->m_share, want) << child->m_name.str();
        }
        EXPECT_TRUE(cache.getCalc(CString(slashed(dir.path()))) == nullptr); // a build from the tree stores nothing

        // a folder inside the cached tree is answered by that tree as well
        Manager sub;
        sub.setDiskCache(&cache);
        sub.createAnalyze(CString(dir / "a"));
        EXPECT_EQ(snapshotOf(sub), withoutSmallFiles(walkedSub));
        EXPECT_EQ(cache.getItemCount(), 1u);
    }
}

TEST(CAnalyzeCacheTest, CachedSumsShowTheRootFilesReadFromDisk)
{
    CTempDir dir;
    buildTree(dir);
    CKVDiskCache cache;
    cache.setMinimalFileSize(5242880);
    const CSnapshot walked = walkOnce(dir.path(), &cache);
    cache.clearCalcs();
    Manager again;
    again.setDiskCache(&cache);
    again.createAnalyze(CString(dir.path()));
    const CSnapshot fromTree = snapshotOf(again);
    EXPECT_EQ(fromTree.rootFiles, walked.rootFiles); // every direct file, small ones too
    EXPECT_EQ(fromTree.size, walked.size);           // totals include what the cache keeps as sums
    EXPECT_EQ(fromTree.sizeOnDisk, walked.sizeOnDisk);
    EXPECT_EQ(fromTree.files, walked.files);
}

TEST(CAnalyzeCacheTest, StoredResultWithoutItsFolderNodeHasNoFiles)
{
    CTempDir dir;
    buildTree(dir);
    CKVDiskCache cache;
    const CSnapshot walkedSub = walkOnce(dir / "a", &cache); // stores the result of "a"
    walkOnce(dir.path(), &cache); // the item of the whole folder replaces the one of "a"
    ASSERT_EQ(cache.getItemCount(), 1u);
    ASSERT_TRUE(cache.getItem(0)->getNode()->removeChild("a"));
    ASSERT_NE(cache.getCalc(CString(slashed(dir / "a"))), nullptr);

    removeTree(dir.path());
    CSnapshot expected = walkedSub;
    expected.rootFiles.clear();
    EXPECT_EQ(walkOnce(dir / "a", &cache), expected);
}

// ---- stored results and filters ----------------------------------------

TEST(CAnalyzeCacheTest, StoredResultIsReusedOnlyForTheSameFilterSet)
{
    struct Case {
        const char* what;
        std::initializer_list<const char*> stored;
        std::initializer_list<const char*> asked;
        bool reused;
    };
    const Case kCases[] = {
        {"no filter both times", {}, {}, true},
        {"same kinds", {".mp3", ".dat"}, {".dat", ".mp3"}, true},
        {"kinds compare lower-cased", {".mp3"}, {".MP3"}, true},
        {"a filter where none was", {}, {".mp3"}, false},
        {"no filter where one was", {".mp3"}, {}, false},
        {"one kind more", {".mp3"}, {".mp3", ".dat"}, false},
        {"other kind", {".mp3"}, {".dat"}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        CTempDir dir;
        buildTree(dir);
        CKVDiskCache cache; // minimal size 0: every filter can be answered from the tree
        const CFilter stored = filterOf(c.stored);
        walkOnce(dir.path(), &cache, &stored);
        CCacheCalc* calc = cache.getCalc(CString(slashed(dir.path())));
        ASSERT_NE(calc, nullptr);
        calc->m_total.m_size = 123456789; // a marker only a reused result can show
        const CCacheCalc before = *calc;

        const CFilter asked = filterOf(c.asked);
        Manager again;
        again.applyFilter(asked);
        again.setDiskCache(&cache);
        const Manager::CTreeNode& root = again.createAnalyze(CString(dir.path()));
        EXPECT_EQ(std::uint64_t(root.m_size) == 123456789u, c.reused);
        if (!c.reused) {
            // built from the tree with the filter asked for; the stored result stays
            EXPECT_EQ(snapshotOf(again).size, walkOnce(dir.path(), nullptr, &asked).size);
            const CCacheCalc* after = cache.getCalc(CString(slashed(dir.path())));
            ASSERT_NE(after, nullptr);
            EXPECT_EQ(after->m_total.m_size, before.m_total.m_size);
            EXPECT_EQ(after->m_filterMap, before.m_filterMap);
        }
    }
}

TEST(CAnalyzeCacheTest, StoredResultListsOnlyTheRootFilesPassingTheFilter)
{
    CTempDir dir;
    buildTree(dir);
    CKVDiskCache cache;
    const CFilter filter = filterOf({".mp3"});
    const CSnapshot walked = walkOnce(dir.path(), &cache, &filter);
    removeTree(dir.path());
    const CSnapshot fromCalc = walkOnce(dir.path(), &cache, &filter);
    EXPECT_EQ(fromCalc, walked);
    ASSERT_EQ(fromCalc.rootFiles.size(), 1u);
    EXPECT_EQ(fromCalc.rootFiles.begin()->first, "song.mp3");
}

TEST(CAnalyzeCacheTest, FilteredResultFromTheTreeCountsOnlyPassingFiles)
{
    CTempDir dir;
    buildTree(dir);
    CKVDiskCache cache; // minimal size 0: every file has a node
    walkOnce(dir.path(), &cache);
    cache.clearCalcs();
    const CFilter filter = filterOf({".mp3"});
    const CSnapshot walked = walkOnce(dir.path(), nullptr, &filter);
    removeTree(dir.path());
    const CSnapshot fromTree = walkOnce(dir.path(), &cache, &filter);
    EXPECT_EQ(fromTree, walked);
    EXPECT_EQ(fromTree.size, 5000u + 2000u + 20u);
    EXPECT_EQ(fromTree.files, 3u);
    EXPECT_EQ(std::get<0>(fromTree.children.at(dir / "b")), 0u); // only excluded files
    EXPECT_EQ(fromTree.largestFolders.count(dir / "b"), 0u);
    EXPECT_EQ(fromTree.largestFiles.count(dir / "big.bin"), 0u);
    EXPECT_EQ(fromTree.largestFiles.count(dir / "a/deep/d.MP3"), 1u);
}

TEST(CAnalyzeCacheTest, FilterTheCacheCannotAnswerWalksTheDisk)
{
    CTempDir dir;
    buildTree(dir);
    makeDir(dir / "c"); // every file of it has a node
    writeFile(dir / "c/x.mp3", 4000);
    writeFile(dir / "c/y.dat", 2000);
    CKVDiskCache cache;
    cache.setMinimalFileSize(1000); // "a/deep/d.MP3" (20 bytes) survives only in sums
    walkOnce(dir.path(), &cache);
    cache.clearCalcs();
    // a change the cache does not know of: only a disk walk sees it
    writeFile(dir / "a/new.mp3", 77);
    const CFilter filter = filterOf({".mp3"});
    const CSnapshot fresh = walkOnce(dir.path(), nullptr, &filter);
    const CSnapshot answered = walkOnce(dir.path(), &cache, &filter);
    EXPECT_EQ(answered, fresh);
    EXPECT_EQ(answered.size, 5000u + 2000u + 20u + 77u + 4000u); // no ".txt" or ".dat" byte counted
    EXPECT_EQ(answered.files, 5u);
    // the walk left its filtered result for the next analysis with this filter
    const CCacheCalc* calc = cache.getCalc(CString(slashed(dir.path())));
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(calc->m_filterMap, filter.getFilterMap());
    EXPECT_EQ(calc->m_total.m_size, answered.size);

    // a sub-tree whose files all have nodes is still answered from the tree
    removeTree(dir / "c");
    const CSnapshot fromTree = walkOnce(dir / "c", &cache, &filter);
    EXPECT_EQ(fromTree.size, 4000u);
    EXPECT_EQ(fromTree.files, 1u);
    EXPECT_EQ(fromTree.rootFiles.count("x.mp3"), 1u);
    EXPECT_EQ(fromTree.rootFiles.count("y.dat"), 0u);
}

// ---- which item may answer ---------------------------------------------

TEST(CAnalyzeCacheTest, AnotherVolumeInsideTheCachedTreeIsWalked)
{
    CTempDir dir;
    makeDir(dir / "vol");
    makeDir(dir / "vol/in");
    writeFile(dir / "vol/in/f", 4000);
    writeFile(dir / "vol/g", 6000);
    writeFile(dir / "top", 100);
    CFixtureVolumes volumes({(dir / "vol").c_str()}); // "vol" is a volume of its own
    CKVDiskCache cache;
    walkOnce(dir.path(), &cache);
    ASSERT_EQ(cache.getItemCount(), 1u);
    ASSERT_NE(cache.getItem(0)->getNode()->findChild("vol"), nullptr); // the tree holds it nonetheless

    ASSERT_EQ(::remove((dir / "vol/g").c_str()), 0);
    const CSnapshot analysed = walkOnce(dir / "vol", &cache);
    EXPECT_EQ(analysed.size, 4000u); // the disk as it is now, not the cached tree of the other volume
    EXPECT_EQ(cache.getItemCount(), 2u); // the walk became an item of its own volume
    EXPECT_EQ(cache.getItem(1)->getNode()->m_name, CString(slashed(dir / "vol")));
}

TEST(CAnalyzeCacheTest, PathsCompareByteExact)
{
    CTempDir dir;
    makeDir(dir / "sub");
    writeFile(dir / "sub/f", 1000);
    CKVDiskCache cache;
    walkOnce(dir.path(), &cache);
    makeDir(dir / "SUB"); // another folder on Linux
    writeFile(dir / "SUB/g", 2500);
    const CSnapshot upper = walkOnce(dir / "SUB", &cache);
    EXPECT_EQ(upper.size, 2500u);
    EXPECT_EQ(upper.rootFiles.count("g"), 1u);
    removeTree(dir / "sub");
    EXPECT_EQ(walkOnce(dir / "sub", &cache).size, 1000u); // the exact name is cached
}

// ---- the cache's lock ----------------------------------------------------

TEST(CAnalyzeCacheTest, BuildsFromTheCacheWaitForTheCachesLock)
{
    for (const bool keepCalc : {true, false}) {
        SCOPED_TRACE(keepCalc);
        CTempDir dir;
        buildTree(dir);
        CKVDiskCache cache;
        const CSnapshot walked = walkOnce(dir.path(), &cache);
        if (!keepCalc)
            cache.clearCalcs();
        removeTree(dir.path());

        Manager again;
        again.setDiskCache(&cache);
        std::atomic<bool> done{false};
        cache.lockUnlock(true); // as the cache updater does around a change
        std::thread worker([&] {
            again.createAnalyze(CString(dir.path()));
            done = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(done.load()); // it cannot read the cache while another holds its lock
        cache.lockUnlock(false);
        worker.join();
        EXPECT_TRUE(done.load());
        EXPECT_EQ(snapshotOf(again).size, walked.size);
    }
}

// ---- the drives overview -------------------------------------------------

TEST(CAnalyzeCacheTest, DrivesOverviewListsTheProcessWideDrives)
{
    {
        CFixtureVolumes volumes({"/mnt/data"});
        CEnumAllDrives().refresh(); // the shared list follows the fixture table
        Manager manager;
        const Manager::CTreeNode& root = manager.createAnalyze("");
        ASSERT_EQ(root.m_children.size(), 2u);
        EXPECT_EQ(root.m_children[0]->m_name, CString("/"));
        EXPECT_EQ(root.m_children[1]->m_name, CString("/mnt/data"));
        EXPECT_EQ(std::uint64_t(root.m_children[1]->m_size), (1000u - 500u) * 4096u); // used = total - free
        EXPECT_EQ(std::uint64_t(root.m_size), 2u * (1000u - 500u) * 4096u);
        std::uint64_t total = 0, free = 0;
        manager.getSizesOfVolumes(total, free);
        EXPECT_EQ(total, 2u * 1000u * 4096u);
        EXPECT_EQ(free, 2u * 500u * 4096u);
    }
    CEnumAllDrives().refresh(); // back to the machine's drives for later tests
}

} // namespace

// ---- folders that could not be read ------------------------------------

TEST(CAnalyzeCacheTest, AnswersFromTheCacheKnowTheFoldersAWalkCouldNotRead)
{
    CTempDir dir;
    buildTree(dir);
    makeDir(dir / "a/locked");
    writeFile(dir / "a/locked/inside.bin", 5000);
    ASSERT_EQ(::chmod((dir / "a/locked").c_str(), 0), 0);
    const std::string locked = slashed(dir / "a/locked");
    auto unreadOf = [](const Manager& manager) {
        std::map<std::string, std::uint32_t> found;
        for (const Manager::CUnreadFolder& folder : manager.getUnreadFolders())
            found[folder.m_path.str()] = folder.m_error;
        return found;
    };
    const std::map<std::string, std::uint32_t> expected{{locked, 5u}}; // ERROR_ACCESS_DENIED

    CKVDiskCache cache;
    Manager walk;
    walk.setDiskCache(&cache);
    ASSERT_TRUE(runWithUnprivilegedFiles([&] { walk.createAnalyze(CString(dir.path())); }))
        << "no unprivileged rights to walk with";
    ::chmod((dir / "a/locked").c_str(), 0755);
    ASSERT_EQ(unreadOf(walk), expected);

    // the stored result, the cached tree of a folder above it, and the folder itself
    for (const std::string& path : {dir.path(), dir / "a", dir / "a/locked"}) {
        SCOPED_TRACE(path);
        Manager again;
        again.setDiskCache(&cache);
        again.createAnalyze(CString(path));
        EXPECT_EQ(unreadOf(again), expected);
        EXPECT_EQ(cache.getItemCount(), 1u); // answered, not walked
    }
    // a folder beside it knows none
    Manager beside;
    beside.setDiskCache(&cache);
    beside.createAnalyze(CString(dir / "b"));
    EXPECT_TRUE(unreadOf(beside).empty());

    // readable again and walked again: forgotten
    cache.clearCalcs();
    CKVDiskCache fresh;
    Manager filler;
    filler.setDiskCache(&fresh);
    filler.createAnalyze(CString(dir / "a"));
    cache.mergeCache(fresh);
    Manager after;
    after.setDiskCache(&cache);
    after.createAnalyze(CString(dir / "a"));
    EXPECT_TRUE(unreadOf(after).empty());
}
