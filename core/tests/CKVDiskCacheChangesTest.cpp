// Scan cache change operations: after each change on disk and its operation,
// every cached folder's sums equal those of a fresh read of the disk.
#include "CacheTestSupport.h"

#include <CAnalyzeManager.h>

#include <DirIterator.h>
#include <Volumes.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Changes real files in a temporary tree, reports each change to the cache through the matching
// operation, and compares the cached tree with one that freshTree reads anew. The change on disk
// has to come before addFile or updateFile, which are given only a path. A folder's sums cover its
// direct files, including those too small for a node of their own, so a cache with a minimal file
// size must still count them. The tests run once with a minimal size of 0 and once with 5000;
// cacheNow builds the cached tree with that limit, while expectFresh compares against a tree with
// a node for each file.
std::uint64_t expectedOnDisk(const CDirEntry& entry, std::uint32_t cluster)
{
    const std::uint64_t bytes = entry.isCompressed() ? entry.allocatedBytes : entry.sizeBytes;
    // Rounds up to whole clusters: 9000 bytes at 4096 per cluster leave a remainder of 808, so
    // 9000 + 4096 - 808 = 12288, three clusters. Exact multiples, including 0, stay as they are,
    // and a cluster size of 0 means no rounding and avoids a division by zero.
    return cluster == 0 || bytes % cluster == 0 ? bytes : bytes + cluster - bytes % cluster;
}

// The tree a scan would cache: per folder the sums of its direct files, a node
// per sub-folder and per file of at least minimal bytes. Written here from the
// directory reader, independent of the cache's own code.
std::unique_ptr<CInfoNode> freshTree(const std::string& folder, const std::string& name, std::uint64_t minimal,
                                     std::uint32_t cluster)
{
    auto node = std::make_unique<CInfoNode>(true);
    // The top node carries the full path with its final separator, a sub-folder only its bare
    // name.
    node->m_name = name;
    node->m_attributes = CInfoNode::kPackedDirectory;
    std::vector<CDirEntry> entries;
    // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void. After
    // a failed read the node is built from whatever entries there are.
    EXPECT_TRUE(CDirReader::readAll(folder, entries)) << folder;
    for (const CDirEntry& entry : entries) {
        if (entry.isDirectory()) {
            // Paths are joined by plain appending, so the folder passed in must end with a
            // separator.
            auto child = freshTree(folder + entry.name + "/", entry.name, minimal, cluster);
            // Replaces the plain directory attribute set at the start of the recursive call; only
            // the top node keeps that one.
            child->m_attributes = CInfoNode::packAttributes(entry);
            node->m_children->push_back(child.release());
            // A sub-folder adds nothing to its parent's sums or file count.
            continue;
        }
        const std::uint64_t onDisk = expectedOnDisk(entry, cluster);
        // Counted before the size is tested: with a limit of 5000, a file of 700 bytes raises the
        // sums but gets no node, while one of exactly 5000 gets both.
        ++node->m_fileCount;
        node->m_size += entry.sizeBytes;
        node->m_sizeOnDisk += onDisk;
        if (entry.sizeBytes >= minimal) {
            auto child = std::make_unique<CInfoNode>(false);
            child->m_name = entry.name;
            child->m_size = entry.sizeBytes;
            child->m_sizeOnDisk = onDisk;
            child->m_attributes = CInfoNode::packAttributes(entry);
            node->m_children->push_back(child.release());
        }
    }
    // Called once the child list is complete; the comparison checks m_parent of each cached child.
    node->setParentLinks();
    return node;
}

void writeFile(const std::string& path, std::size_t size)
{
    // Opening for writing empties an existing file, so a second call with another size makes the
    // file grow or shrink.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // A failure leaves only this function; the calling test goes on.
    ASSERT_NE(f, nullptr) << path;
    std::string block(size, 'x');
    std::fwrite(block.data(), 1, block.size(), f);
    std::fclose(f);
}

class CKVDiskCacheChangesTest : public ::testing::TestWithParam<std::uint64_t> {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kvcachechanges.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        // The final separator is what lets p, S_ and freshTree append names directly.
        m_root = std::string(pattern) + "/";
        // Looked up, not assumed, because the size on disk depends on the volume that holds the
        // temporary folder.
        m_cluster = CVolumeTable::defaultTable()->clusterSizeOfPath(m_root);
    }
    void TearDown() override { fs::remove_all(m_root); }

    std::string p(const std::string& relative) const { return m_root + relative; }
    CString S_(const char* relative) const { return CString(m_root + relative); }

    // Caches the folder as a fresh scan would (minimal file size applied).
    void cacheNow()
    {
        m_cache.clear();
        // Must be the limit the tree below is built with, since the cache and the tree have to
        // agree on which files have nodes.
        m_cache.setMinimalFileSize(GetParam());
        auto tree = freshTree(m_root, m_root, GetParam(), m_cluster);
        m_cache.addItem(std::make_unique<CCacheItem>(std::move(tree), 1));
    }
    void expectFresh()
    {
        auto fresh = freshTree(m_root, m_root, 0, m_cluster);
        // Fatal, because the next line uses item 0.
        ASSERT_EQ(m_cache.getItemCount(), 1u);
        expectSameSumsOfFolders(*m_cache.getItem(0)->getNode(), *fresh, m_root);
    }
    // Like expectSameSums, but the fresh tree has a node for every file, so
    // "missing file node" is only checked where the cache must have one.
    void expectSameSumsOfFolders(const CInfoNode& cached, const CInfoNode& fresh, const std::string& path)
    {
        SCOPED_TRACE(path);
        EXPECT_EQ(cached.m_size, fresh.m_size);
        EXPECT_EQ(cached.m_sizeOnDisk, fresh.m_sizeOnDisk);
        EXPECT_EQ(cached.m_fileCount, fresh.m_fileCount);
        // This direction finds stale nodes and wrong sums; the loop over the fresh tree further
        // down finds missing ones. Neither would notice both kinds.
        for (const CInfoNode* child : *cached.m_children) {
            // Catches a node that was moved to another folder but still points to its old parent.
            EXPECT_EQ(child->m_parent, &cached);
            const CInfoNode* match = fresh.findChild(child->m_name);
            // Fatal, since match is used below. It ends the comparison of this folder only; the
            // levels above continue.
            ASSERT_NE(match, nullptr) << "stale node " << child->m_name.GetString();
            ASSERT_EQ(match->isDirectory(), child->isDirectory()) << child->m_name.GetString();
            if (child->isDirectory()) {
                expectSameSumsOfFolders(*child, *match, path + child->m_name.GetString() + "/");
            } else {
                EXPECT_EQ(child->m_size, match->m_size) << child->m_name.GetString();
                EXPECT_EQ(child->m_sizeOnDisk, match->m_sizeOnDisk) << child->m_name.GetString();
            }
        }
        for (const CInfoNode* child : *fresh.m_children) {
            // The same limit as in freshTree: a file of exactly the minimal size needs a node.
            const bool needsNode = child->isDirectory() || child->m_size >= m_cache.getMinimalFileSize();
            if (needsNode && !cached.findChild(child->m_name))
                ADD_FAILURE() << "missing node " << child->m_name.GetString();
        }
    }

    std::string m_root;
    std::uint32_t m_cluster = 0;
    CKVDiskCache m_cache;
};

constexpr std::size_t kSmall = 700;     // below the minimal size of the limited cache
constexpr std::size_t kLarge = 9000;    // above it

TEST_P(CKVDiskCacheChangesTest, TableOfChangesKeepsSumsEqualToAFreshRead)
{
    fs::create_directories(p("a/deep"));
    fs::create_directories(p("b"));
    writeFile(p("a/small1"), kSmall);
    writeFile(p("a/large1"), kLarge);
    writeFile(p("a/deep/small2"), 100);
    writeFile(p("b/large2"), kLarge + 1);
    writeFile(p("top"), 5);
    cacheNow();
    // Checks the starting point, so that a later failure belongs to its step.
    expectFresh();

    // One change in two halves, the file system's and the cache's. Each step works on what the
    // steps before it left, so they cannot be reordered or run alone.
    struct Step {
        const char* what;
        std::function<void()> disk;
        std::function<void(CKVDiskCache&)> apply;
    };
    const std::string R = m_root;
    auto S = [R](const char* rel) { return CString(R + rel); };
    // With the limit of 5000, small1 growing from 700 to 9007 bytes crosses it upwards and large2
    // shrinking from 9001 to 10 crosses it downwards. Moving renamed-small shifts 300 bytes
    // between folders although the limited cache has no node for it. Renaming small1 over top
    // takes a file from a and leaves the root's file count as it was, with 9007 bytes in place of
    // 5. Folder paths are passed both with and without the final separator.
    const Step kSteps[] = {
        {"add small", [&] { writeFile(p("a/new-small"), 300); }, [&](CKVDiskCache& c) { c.addFile(S("a/new-small")); }},
        {"add large", [&] { writeFile(p("b/new-large"), 20000); }, [&](CKVDiskCache& c) { c.addFile(S("b/new-large")); }},
        {"modify large", [&] { writeFile(p("a/large1"), kLarge * 2); }, [&](CKVDiskCache& c) { c.updateFile(S("a/large1"), true); }},
        {"small grows large", [&] { writeFile(p("a/small1"), kLarge + 7); }, [&](CKVDiskCache& c) { c.updateFile(S("a/small1"), true); }},
        {"large shrinks", [&] { writeFile(p("b/large2"), 10); }, [&](CKVDiskCache& c) { c.updateFile(S("b/large2"), true); }},
        {"modify small", [&] { writeFile(p("a/deep/small2"), 150); }, [&](CKVDiskCache& c) { c.updateFile(S("a/deep/small2"), true); }},
        {"rename small in folder", [&] { fs::rename(p("a/new-small"), p("a/renamed-small")); },
         [&](CKVDiskCache& c) { c.renameFile(S("a/new-small"), S("a/renamed-small"), true); }},
        {"rename large in folder", [&] { fs::rename(p("b/new-large"), p("b/renamed-large")); },
         [&](CKVDiskCache& c) { c.renameFile(S("b/new-large"), S("b/renamed-large"), true); }},
        {"move large across folders", [&] { fs::rename(p("b/renamed-large"), p("a/deep/moved-large")); },
         [&](CKVDiskCache& c) { c.renameFile(S("b/renamed-large"), S("a/deep/moved-large"), true); }},
        {"move small across folders", [&] { fs::rename(p("a/renamed-small"), p("b/moved-small")); },
         [&](CKVDiskCache& c) { c.renameFile(S("a/renamed-small"), S("b/moved-small"), true); }},
        {"rename over an existing file", [&] { fs::rename(p("a/small1"), p("top")); },
         [&](CKVDiskCache& c) { c.renameFile(S("a/small1"), S("top"), true); }},
        {"remove large", [&] { fs::remove(p("a/large1")); }, [&](CKVDiskCache& c) { c.removeFile(S("a/large1"), true); }},
        {"remove small", [&] { fs::remove(p("b/moved-small")); }, [&](CKVDiskCache& c) { c.removeFile(S("b/moved-small"), true); }},
        {"rename folder", [&] { fs::rename(p("a/deep"), p("a/deeper")); },
         [&](CKVDiskCache& c) { c.renameFolder(S("a/deep/"), S("a/deeper/"), true); }},
        {"move folder across", [&] { fs::rename(p("a/deeper"), p("b/deeper")); },
         [&](CKVDiskCache& c) { c.renameFolder(S("a/deeper"), S("b/deeper"), true); }},
        {"remove file by folder path", [&] { fs::remove(p("b/deeper/moved-large")); },
         [&](CKVDiskCache& c) {
             // For a caller that does not know what the removed path was: it is tried as a folder
             // first, and as a file if that returns false.
             if (!c.removeFolder(S("b/deeper/moved-large"), true))
                 c.removeFile(S("b/deeper/moved-large"), true);
         }},
        {"remove folder", [&] { fs::remove_all(p("b/deeper")); }, [&](CKVDiskCache& c) { c.removeFolder(S("b/deeper"), true); }},
    };
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.what);
        // Set again for each step, since the step before dropped the results; otherwise the null
        // check at the end would prove nothing.
        m_cache.setCalc(makeCalc(m_root.c_str()));
        step.disk();
        step.apply(m_cache);
        expectFresh();
        // every change drops the stored results of its volume
        EXPECT_EQ(m_cache.getCalc(CString(m_root)), nullptr);
    }
}

TEST_P(CKVDiskCacheChangesTest, RefreshFolderReadsFilesAndKeepsFolders)
{
    fs::create_directories(p("f/sub"));
    writeFile(p("f/a"), 1024);
    writeFile(p("f/b"), kLarge);
    cacheNow();
    CInfoNode* folder = m_cache.findNode(m_cache.getItem(0), S_("f/"));
    ASSERT_NE(folder, nullptr);
    // An invented number, as the folder has only one sub-folder: if it is still 3 afterwards, the
    // refresh did not recount folders.
    folder->m_folderCount = 3;
    folder->m_size = 1; // stale sums
    // Kept to compare addresses later: the refresh must leave this very node in place, not build
    // an equal one.
    CInfoNode* sub = folder->findChild("sub");
    writeFile(p("f/c"), 10);
    m_cache.refreshFolder(S_("f"), true);
    // a, b and the file c written after the caching.
    EXPECT_EQ(folder->m_fileCount, 3u);
    EXPECT_EQ(folder->m_folderCount, 3u); // untouched
    EXPECT_EQ(folder->findChild("sub"), sub);
    // The file has 1024 bytes, so it has a node in the full cache and none in the limited one.
    EXPECT_EQ(folder->findChild("a") != nullptr, GetParam() <= 1024);
    EXPECT_NE(folder->findChild("b"), nullptr);
    expectFresh();
}

TEST_P(CKVDiskCacheChangesTest, SparseFileGetsTheSameSizeOnDiskEverywhere)
{
    fs::create_directories(p("s"));
    cacheNow();
    const std::string sparse = p("s/sparse");
    const int fd = ::open(sparse.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    // The length becomes 1 MiB while only the byte written next needs storage, so length and
    // allocated space are far apart.
    ASSERT_EQ(::ftruncate(fd, 1 << 20), 0);
    ASSERT_EQ(::pwrite(fd, "x", 1, 0), 1);
    ::close(fd);
    m_cache.addFile(CString(sparse));
    expectFresh();
    // Doubles the length to 2 MiB without writing data, so the update has to cope with a size that
    // grew while the allocation did not.
    ASSERT_EQ(::truncate(sparse.c_str(), 2 << 20), 0);
    m_cache.updateFile(CString(sparse), true);
    expectFresh();
}

TEST_P(CKVDiskCacheChangesTest, EdgeCasesOfTheOperations)
{
    fs::create_directories(p("x/y"));
    writeFile(p("x/big"), kLarge);
    writeFile(p("x/tiny"), 10);
    cacheNow();
    m_cache.setCalc(makeCalc(m_root.c_str()));

    // a file below the minimal size has no node: false, results still dropped
    fs::remove(p("x/tiny"));
    // The file of 10 bytes has a node only when the limit is 0.
    const bool hadNode = GetParam() == 0;
    EXPECT_EQ(m_cache.removeFile(S_("x/tiny"), true), hadNode);
    EXPECT_EQ(m_cache.getCalc(CString(m_root)), nullptr);
    // Even where removeFile returned false, the folder must have lost the 10 bytes and one file.
    expectFresh();

    // paths no item covers, or without a separator, change nothing
    EXPECT_FALSE(m_cache.removeFile("/elsewhere/f", true));
    EXPECT_FALSE(m_cache.removeFile("nofolder", true));
    EXPECT_FALSE(m_cache.renameFile("a", "b", true));
    // Neither the disk nor the cache has this file.
    EXPECT_FALSE(m_cache.updateFile(S_("x/missing"), true));
    EXPECT_FALSE(m_cache.renameFolder(S_("x/none/"), S_("x/other/"), true));
    EXPECT_FALSE(m_cache.removeFolder("/elsewhere/", true));
    // Its result is not looked at; the comparison that follows shows that nothing was added.
    m_cache.addFile("nofolder");
    expectFresh();

    // renaming a folder to a file name is refused by renameFile; by renameFolder a file is no folder
    EXPECT_FALSE(m_cache.renameFile(S_("x/y"), S_("x/z"), true));
    EXPECT_FALSE(m_cache.renameFolder(S_("x/big"), S_("x/big2"), true));

    // the root renamed keeps its separator; removing it deletes the item
    const std::string moved = m_root.substr(0, m_root.size() - 1) + "-moved/";
    // The new path is passed without its final separator, yet the node's name must end with one,
    // since child names are appended to it. Only the cache is renamed here and not the disk, so no
    // fresh comparison can follow.
    EXPECT_TRUE(m_cache.renameFolder(CString(m_root), CString(moved.substr(0, moved.size() - 1)), true));
    EXPECT_EQ(m_cache.getItem(0)->getNode()->m_name, CString(moved));
    EXPECT_NE(m_cache.findItem(CString(moved + "x/big")), nullptr);
    EXPECT_TRUE(m_cache.removeFolder(CString(moved), true));
    EXPECT_TRUE(m_cache.isEmpty());
}

TEST_P(CKVDiskCacheChangesTest, ChangesAndLookupsFromTwoThreads)
{
    fs::create_directories(p("t/sub"));
    writeFile(p("t/keep"), kLarge);
    cacheNow();
    // the updater's side: a file comes and goes, over and over
    std::thread updater([&] {
        for (int i = 0; i < 200; ++i) {
            // Odd rounds write 9000 bytes and even ones 700, so the limited cache goes through
            // additions with and without a node.
            writeFile(p("t/flip"), i % 2 ? kLarge : kSmall);
            m_cache.addFile(S_("t/flip"));
            fs::remove(p("t/flip"));
            m_cache.removeFile(S_("t/flip"), true);
        }
    });
    // the view's side: lookups under the lock, and merges of a rescanned folder
    for (int i = 0; i < 200; ++i) {
        // Held from the lookup until the last use of the node, because the other thread changes
        // the children of this same folder meanwhile.
        m_cache.lockUnlock(true);
        if (CInfoNode* node = m_cache._findNode(m_cache._findItem(S_("t/"), false), S_("t/"), false)) {
            // The path comes back without a final separator, although the lookup was given one.
            EXPECT_EQ(node->getPath(), CString(p("t")));
        }
        m_cache.lockUnlock(false);
        // Done after the lock is released. The updater only touches t/flip, so the files of t/sub
        // hold still while freshTree reads them.
        m_cache.mergeItem(std::make_unique<CCacheItem>(freshTree(p("t/sub/"), p("t/sub/"), GetParam(), m_cluster), i), true);
    }
    // The comparison reads both the disk and the cache, so the updater must have finished. Its
    // last round removed flip, which leaves keep as the only file in t.
    updater.join();
    expectFresh();
}

TEST_P(CKVDiskCacheChangesTest, TreeOfARealScanStaysEqualToAFreshReadUnderChanges)
{
    fs::create_directories(p("r/one/two"));
    writeFile(p("r/small"), kSmall);
    writeFile(p("r/one/large"), kLarge);
    writeFile(p("r/one/two/tiny"), 3);
    m_cache.setMinimalFileSize(GetParam());
    {
        // The manager works on the fixture's cache through a pointer and is gone before the
        // changes start, so the scanned tree has to live on without it.
        CAnalyzeManager manager;
        manager.setDiskCache(&m_cache);
        manager.setMinimalFileSize(GetParam());
        manager.createAnalyze(CString(m_root));
    }
    // The scan must leave a single item for the root, with the sums a direct read gives.
    ASSERT_EQ(m_cache.getItemCount(), 1u);
    expectFresh();

    writeFile(p("r/one/two/new-large"), kLarge * 3);
    m_cache.addFile(S_("r/one/two/new-large"));
    fs::rename(p("r/small"), p("r/one/small"));
    m_cache.renameFile(S_("r/small"), S_("r/one/small"), true);
    writeFile(p("r/one/large"), 1);
    m_cache.updateFile(S_("r/one/large"), true);
    // The folder moves up one level and takes along tiny and the file added just before, so nodes
    // from the scan and from addFile travel together.
    fs::rename(p("r/one/two"), p("r/two"));
    m_cache.renameFolder(S_("r/one/two/"), S_("r/two/"), true);
    // Compared once after four changes, so an error that one operation leaves behind has to
    // survive the later ones to be seen here.
    expectFresh();
}

// Two caches: the full one (every file a node) and a limited one.
INSTANTIATE_TEST_SUITE_P(MinimalFileSize, CKVDiskCacheChangesTest, ::testing::Values(0u, 5000u));

} // namespace
