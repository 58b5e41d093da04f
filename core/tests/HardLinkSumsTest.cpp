// Tests of files with several names (hard links) in a folder's sums: the walk,
// the answers of the scan cache (stored results, cached trees, a cache file
// read back) and a cache kept current while names come and go. Each file counts
// once in every folder's size and size on disk, every name counts as an entry
// and is listed with the file's size; a link to a folder is a folder without size.
#include "ScanFixture.h"

#include <CAnalyzeManager.h>
#include <CCacheUpdater.h>
#include <CKVDiskCache.h>
#include <CLinkTracker.h>

#include <gtest/gtest.h>

#include <chrono>
#include <list>
#include <map>
#include <string>
#include <thread>

using namespace scanfixture;
using Manager = CAnalyzeManager;

namespace {

constexpr std::uint64_t kShared = 70000; // a file with three names
constexpr std::uint64_t kDeep = 9000;    // a file with two names, one folder apart
constexpr std::uint64_t kSolo = 30000;   // a file of one name (given another one live)
constexpr std::uint64_t kPlain = 500;

// A folder's numbers as a result shows them.
struct CSums {
    std::uint64_t size = 0, sizeOnDisk = 0;
    std::uint32_t files = 0, folders = 0;
    bool operator==(const CSums&) const = default;
};

void PrintTo(const CSums& s, std::ostream* out)
{
    *out << "{size " << s.size << ", on disk " << s.sizeOnDisk << ", files " << s.files << ", folders " << s.folders
         << "}";
}

struct CResult {
    CSums root;
    std::map<std::string, CSums> children;            // by name below the root
    std::map<std::string, std::uint64_t> largestDirs; // by path below the root
    std::map<std::string, std::uint64_t> rootFiles;   // name -> size
};

CSums sumsOf(const Manager::CAnalyzeItem& item)
{
    return {item.m_size, item.m_sizeOnDisk, item.m_fileCount, item.m_folderCount};
}

CResult resultOf(const Manager& manager, const std::string& root)
{
    CResult r;
    const Manager::CTreeNode& node = manager.getAnalyze();
    r.root = sumsOf(node);
    for (const Manager::CTreeNode* child : node.m_children)
        r.children[child->m_name.str().substr(root.size() + 1)] = sumsOf(*child);
    std::list<Manager::CTreeNode*> dirs;
    manager.getLargestDirs(dirs);
    for (const Manager::CTreeNode* dir : dirs)
        r.largestDirs[dir->m_name.str().substr(root.size() + 1)] = dir->m_size;
    for (const Manager::CFileItem& file : node.m_files)
        r.rootFiles[file.m_name.str()] = file.m_size;
    return r;
}

void link(const std::string& from, const std::string& to)
{
    ASSERT_EQ(::link(from.c_str(), to.c_str()), 0) << to;
}

// root: shared, shared.2, plain.txt, solo.bin, sub/shared.3, deep/d.1,
// deep/inner/d.2, deep/inner/x.txt, other/, tosub -> sub (a link to a folder)
void buildTree(const CTempDir& dir)
{
    makeDir(dir / "sub");
    makeDir(dir / "deep");
    makeDir(dir / "deep/inner");
    makeDir(dir / "other");
    writeFile(dir / "shared", kShared);
    link(dir / "shared", dir / "shared.2");
    link(dir / "shared", dir / "sub/shared.3");
    writeFile(dir / "plain.txt", kPlain);
    writeFile(dir / "solo.bin", kSolo);
    writeFile(dir / "deep/d.1", kDeep);
    link(dir / "deep/d.1", dir / "deep/inner/d.2");
    writeFile(dir / "deep/inner/x.txt", kPlain);
    ASSERT_EQ(::symlink((dir / "sub").c_str(), (dir / "tosub").c_str()), 0);
}

// What every answer must show for the tree of buildTree, each file once.
struct CExpected {
    std::uint64_t shared, deep, solo, plain; // sizes on disk of the files, as the walk rounds them
};

CExpected expectedOnDisk(const CTempDir& dir)
{
    // the volume's cluster size rounds the sizes up (the files are not sparse)
    const std::uint64_t cluster = CAnalyzeManager::s_getFilesizeOnDisk(CString(dir.path()), 1);
    auto rounded = [cluster](std::uint64_t size) { return cluster <= 1 ? size : (size + cluster - 1) / cluster * cluster; };
    return {rounded(kShared), rounded(kDeep), rounded(kSolo), rounded(kPlain)};
}

void expectTreeCountedOnce(const CResult& r, const CExpected& e, bool withRootFiles)
{
    // root: shared once, plain, solo, d once, x; every name is an entry
    EXPECT_EQ(r.root, (CSums{kShared + kPlain + kSolo + kDeep + kPlain,
                             e.shared + e.plain + e.solo + e.deep + e.plain, 4 + 1 + 3, 5}));
    ASSERT_EQ(r.children.size(), 4u);
    EXPECT_EQ(r.children.at("sub"), (CSums{kShared, e.shared, 1, 0}));
    EXPECT_EQ(r.children.at("deep"), (CSums{kDeep + kPlain, e.deep + e.plain, 3, 1}));
    EXPECT_EQ(r.children.at("other"), (CSums{0, 0, 0, 0}));
    EXPECT_EQ(r.children.at("tosub"), (CSums{0, 0, 0, 0})); // a folder, never entered
    // a folder below a top-level one counts the file once as well
    EXPECT_EQ(r.largestDirs.at("deep/inner"), kDeep + kPlain);
    EXPECT_EQ(r.largestDirs.at("deep"), kDeep + kPlain);
    EXPECT_EQ(r.largestDirs.at("sub"), kShared);
    EXPECT_FALSE(r.largestDirs.contains("tosub"));
    if (withRootFiles) {
        // each name is listed with the file's size
        const std::map<std::string, std::uint64_t> files{
            {"shared", kShared}, {"shared.2", kShared}, {"plain.txt", kPlain}, {"solo.bin", kSolo}};
        EXPECT_EQ(r.rootFiles, files);
    }
}

} // namespace

TEST(HardLinkSumsTest, WalkCountsEachFileOnceInEveryFolder)
{
    CTempDir dir;
    buildTree(dir);
    const CExpected e = expectedOnDisk(dir);
    Manager manager;
    manager.createAnalyze(CString(dir.path()));
    expectTreeCountedOnce(resultOf(manager, dir.path()), e, true);

    // the sub-folder on its own holds both names of d: once again
    Manager deep;
    deep.createAnalyze(CString(dir / "deep"));
    EXPECT_EQ(sumsOf(deep.getAnalyze()), (CSums{kDeep + kPlain, e.deep + e.plain, 3, 1}));
    ASSERT_EQ(deep.getAnalyze().m_children.size(), 1u);
    EXPECT_EQ(sumsOf(*deep.getAnalyze().m_children[0]), (CSums{kDeep + kPlain, e.deep + e.plain, 2, 0}));
}

TEST(HardLinkSumsTest, CacheAnswersCountEachFileOnce)
{
    // with every file a node, and with small files kept only in the sums
    for (const std::uint64_t minimal : {std::uint64_t(0), std::uint64_t(5242880)}) {
        SCOPED_TRACE(minimal);
        CTempDir dir;
        buildTree(dir);
        const CExpected e = expectedOnDisk(dir);
        CKVDiskCache cache;
        cache.setMinimalFileSize(minimal);
        {
            Manager walk;
            walk.setDiskCache(&cache);
            walk.createAnalyze(CString(dir.path()));
            expectTreeCountedOnce(resultOf(walk, dir.path()), e, true);
        }
        // the stored result
        Manager fromCalc;
        fromCalc.setDiskCache(&cache);
        fromCalc.createAnalyze(CString(dir.path()));
        expectTreeCountedOnce(resultOf(fromCalc, dir.path()), e, minimal == 0);

        // the cached tree, as it is and as a cache file reads it back
        cache.clearCalcs();
        const CTempDir elsewhere;
        const std::string file = elsewhere / "cache.rbf";
        ASSERT_TRUE(cache.storeFile(CString(file), nullptr));
        CKVDiskCache loaded;
        ASSERT_TRUE(loaded.loadFile(CString(file), nullptr));
        for (CKVDiskCache* answering : {&cache, &loaded}) {
            Manager fromTree;
            fromTree.setDiskCache(answering);
            fromTree.createAnalyze(CString(dir.path()));
            expectTreeCountedOnce(resultOf(fromTree, dir.path()), e, true);
            answering->clearCalcs();

            Manager deep;
            deep.setDiskCache(answering);
            deep.createAnalyze(CString(dir / "deep"));
            EXPECT_EQ(deep.getAnalyze().m_size, kDeep + kPlain);
            EXPECT_EQ(deep.getAnalyze().m_sizeOnDisk, e.deep + e.plain);
            answering->clearCalcs();
        }
    }
}

TEST(HardLinkSumsTest, LiveNamesAddedAndRemovedKeepTheSums)
{
    CTempDir dir;
    buildTree(dir);
    const CExpected e = expectedOnDisk(dir);
    const std::string root = dir.path() + "/";
    CKVDiskCache cache;
    cache.setMinimalFileSize(5242880); // the small files live in their folders' sums
    {
        Manager walk;
        walk.setDiskCache(&cache);
        walk.createAnalyze(CString(root));
    }
    CCacheUpdater updater;
    updater.startOn(&cache, {CString(root)});
    ASSERT_TRUE(updater.isRunning());

    // the cache's answer for the root, with no stored result to lean on
    auto answer = [&] {
        cache.clearCalcs();
        Manager manager;
        manager.setDiskCache(&cache);
        manager.createAnalyze(CString(root));
        return resultOf(manager, dir.path());
    };
    auto eventually = [](auto condition) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return condition();
    };
    const CSums rootBefore = answer().root;

    // a second name for a file that had one when it was scanned, in another folder
    link(dir / "solo.bin", dir / "other/solo.2");
    // (its folder is read first; the tree is read whole again after it)
    EXPECT_TRUE(eventually([&] {
        const CResult now = answer();
        return now.children.at("other").files == 1 && now.root.size == rootBefore.size;
    }));
    CResult r = answer();
    EXPECT_EQ(r.children.at("other"), (CSums{kSolo, e.solo, 1, 0}));
    EXPECT_EQ(r.root.size, rootBefore.size); // still once
    EXPECT_EQ(r.root.sizeOnDisk, rootBefore.sizeOnDisk);
    EXPECT_EQ(r.root.files, rootBefore.files + 1);

    // a name of the three-named file goes: the other two still count it once
    ASSERT_EQ(::unlink((dir / "sub/shared.3").c_str()), 0);
    EXPECT_TRUE(eventually([&] { return answer().children.at("sub").files == 0; }));
    r = answer();
    EXPECT_EQ(r.children.at("sub"), (CSums{0, 0, 0, 0}));
    EXPECT_EQ(r.root.size, rootBefore.size);
    EXPECT_EQ(r.root.files, rootBefore.files);

    // and one more in a folder that held none
    link(dir / "shared", dir / "deep/inner/shared.4");
    EXPECT_TRUE(eventually([&] {
        const CResult now = answer();
        return now.children.at("deep").files == 4 && now.root.size == rootBefore.size;
    }));
    r = answer();
    EXPECT_EQ(r.children.at("deep").size, kDeep + kPlain + kShared);
    EXPECT_EQ(r.largestDirs.at("deep/inner"), kDeep + kPlain + kShared);
    EXPECT_EQ(r.root.size, rootBefore.size);
    EXPECT_EQ(r.root.sizeOnDisk, rootBefore.sizeOnDisk);
    updater.stop();
}

TEST(HardLinkSumsTest, TrackerCountsAFileOncePerFolderOnTheWay)
{
    // the walk: root(0) > a(1) > b(2); then root > c(1)
    CLinkTracker tracker;
    tracker.enterFolder(0);
    EXPECT_EQ(tracker.firstUncounted(1, 7, 0), 0u); // new everywhere
    EXPECT_EQ(tracker.firstUncounted(1, 7, 0), 1u); // the same folder again: nothing new
    tracker.enterFolder(1);
    EXPECT_EQ(tracker.firstUncounted(1, 8, 1), 0u);
    tracker.enterFolder(2);
    EXPECT_EQ(tracker.firstUncounted(1, 8, 2), 2u); // new only for b
    EXPECT_EQ(tracker.firstUncounted(1, 7, 2), 1u); // new for a and b, root had it
    EXPECT_EQ(tracker.firstUncounted(2, 7, 2), 0u); // another device: another file
    tracker.enterFolder(1);
    EXPECT_EQ(tracker.firstUncounted(1, 8, 1), 1u); // new for c
    EXPECT_EQ(tracker.firstUncounted(1, 8, 1), 2u);
}
