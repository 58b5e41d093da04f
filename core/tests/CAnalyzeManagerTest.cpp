// Tests of the analysis result model and the folder scan on trees built at run time.
#include "ScanFixture.h"

#include <CAnalyzeManager.h>
#include <CFilter.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <list>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace scanfixture;
using Manager = CAnalyzeManager;

namespace {

// Records the notifications of a scan in order.
class CRecorder : public CAnalyzeManager::INotify {
public:
    // Each callback appends one letter, so the order of a whole scan can be compared as a string
    // such as "SC". The fraction is dropped because the tests check the order of calls, not the
    // values passed.
    void onProgress(float) override { m_events += "P"; }
    void onFinished() override { m_events += "F"; }
    void onCanceled() override { m_events += "C"; }
    void onStarted() override { m_events += "S"; }
    std::string m_events;
};

// ---- largest lists ------------------------------------------------------

TEST(CLargestListTest, ZeroSizeNeverEnters)
{
    // The list is empty here, so a refusal can only come from the size 0 and not from a full list.
    // admits() and add() must agree on it.
    Manager::CLargestFiles files;
    EXPECT_FALSE(files.admits(0));
    EXPECT_FALSE(files.add("/a", 0));
    EXPECT_EQ(files.count(), 0u);
}

TEST(CLargestListTest, FullListRejectsTheMinimumAndEvictsTheEarliestSmallest)
{
    // Two entries of size 10 stand around 98 large ones: 1 + 98 + 1 fills the list to exactly 100.
    // Their sizes tie, so the path alone tells which of them was evicted.
    Manager::CLargestFiles files;
    files.add("/first-small", 10);
    // These sizes run from 1000 to 1097, well above 10, which keeps the two small entries at the
    // front of the size order.
    for (int i = 0; i < 98; ++i)
        files.add(CString("/big") + CString(std::to_string(i)), 1000 + std::uint64_t(i));
    files.add("/second-small", 10);
    ASSERT_EQ(files.count(), 100u);
    files.add("/push", 5000); // 101 entries: the earliest 10 goes, minimum becomes 10
    ASSERT_EQ(files.count(), 100u);
    EXPECT_EQ(files.recordedMinimum(), 10u);
    EXPECT_EQ(files.entries().begin()->second.m_path, CString("/second-small"));
    EXPECT_FALSE(files.add("/equal", 10)); // not larger than the minimum
    // 11 beats the minimum of 10, so "/second-small" leaves and the new entry takes the front, as
    // the next size up is 1000.
    EXPECT_TRUE(files.add("/one-more", 11));
    EXPECT_EQ(files.entries().begin()->second.m_path, CString("/one-more"));
    EXPECT_EQ(files.count(), 100u);
}

TEST(CLargestListTest, HundredFiftyOffersKeepTheHundredLargestSmallestFirst)
{
    Manager::CLargestFiles files;
    // 151 is prime, so i * 7 % 151 hits each size from 1 to 150 once and is not 0 for any i used.
    // For example, i = 1 gives 7 and i = 22 gives 154 % 151 = 3, so small sizes also arrive after
    // larger ones.
    for (std::uint64_t i = 1; i <= 150; ++i)
        files.add(CString(std::to_string(i)), i * 7 % 151); // distinct sizes 1..150 in mixed order
    ASSERT_EQ(files.count(), 100u);
    // Keeping 100 of the sizes 1 to 150 leaves 51 to 150. Counting up by one per entry checks the
    // order and the absence of gaps together.
    std::uint64_t want = 51;
    for (const auto& [size, file] : files.entries())
        EXPECT_EQ(size, want++);
}

TEST(CLargestListTest, EqualSizesKeepInsertionOrder)
{
    // The paths arrive as b, a, c, which is not alphabetical, so a list that broke ties by path
    // would fail here.
    Manager::CLargestFiles files;
    files.add("/b", 5);
    files.add("/a", 5);
    files.add("/c", 5);
    std::vector<std::string> order;
    for (const auto& entry : files.entries())
        order.push_back(entry.second.m_path.str());
    EXPECT_EQ(order, (std::vector<std::string>{"/b", "/a", "/c"}));
}

TEST(CLargestListTest, MergeKeepsTheSourceSizeOfASharedPathOnce)
{
    // The shared path has a different size on each side. A merge that looked at sizes alone would
    // keep both 10 and 30 for it and end with three entries.
    Manager::CLargestFiles target, source;
    target.add("/shared", 10);
    target.add("/target-only", 20);
    source.add("/shared", 30);
    target.mergeFrom(source);
    // The count is checked before the map is filled, because the map would fold a duplicate path
    // into one key and hide it.
    ASSERT_EQ(target.count(), 2u);
    std::map<std::string, std::uint64_t> byPath;
    for (const auto& [size, file] : target.entries())
        byPath[file.m_path.str()] = size;
    EXPECT_EQ(byPath["/shared"], 30u);
    EXPECT_EQ(byPath["/target-only"], 20u);
}

TEST(CLargestListTest, FolderMergeCopiesSourceNodes)
{
    Manager::CLargestDirs target;
    {
        Manager::CLargestDirs source;
        // One item serves both lists and is changed between the two calls. This works only if
        // addCopy() takes a copy at once; otherwise renaming it to "/tgt" would also rename the
        // entry in the source.
        Manager::CAnalyzeItem item;
        item.m_name = "/src";
        item.m_size = 40;
        item.m_fileCount = 3;
        source.addCopy(item, 40);
        item.m_name = "/tgt";
        item.m_size = 20;
        target.addCopy(item, 20);
        target.mergeFrom(source);
    } // the source and its nodes are gone: the target must hold its own copies
    ASSERT_EQ(target.count(), 2u);
    // Entries are ordered by size, so the last one is the merged 40 and not the target's own 20.
    // Reading its fields after the source's scope has closed would touch freed memory if the merge
    // had copied only pointers.
    EXPECT_EQ(target.entries().rbegin()->second->m_name, CString("/src"));
    EXPECT_EQ(std::uint32_t(target.entries().rbegin()->second->m_fileCount), 3u);
}

// ---- tree helpers -------------------------------------------------------

TEST(CAnalyzeManagerModelTest, PercentagesAndParents)
{
    // ownSize becomes the node's size and total is the second argument of calcPercentage(). A
    // total above 0 is the divisor: 50 of 200 gives 0.25, although the two children sum to 100.
    // The last row shows that an own size of 0 wins over a usable total, since 10 of 500 would
    // otherwise give 0.02.
    struct Case { std::uint64_t ownSize; std::uint64_t total; std::vector<std::uint64_t> children; std::vector<double> shares; };
    const Case kCases[] = {
        {100, 0, {25, 75}, {0.25, 0.75}},  // total 0: sum of the children
        {100, 200, {50, 50}, {0.25, 0.25}},
        {100, 0, {0, 0}, {0.0, 0.0}},      // children total 0
        {0, 500, {10, 20}, {0.0, 0.0}},    // own size 0: every share 0
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.total);
        Manager::CTreeNode node;
        node.m_size = c.ownSize;
        for (std::uint64_t size : c.children) {
            auto* child = new Manager::CTreeNode;
            child->m_size = size;
            // No case expects 9.0, so a share that calcPercentage() leaves unwritten shows up,
            // also in the rows that expect 0.
            child->m_share = 9.0;
            node.m_children.push_back(child);
        }
        Manager::calcPercentage(node, c.total);
        for (std::size_t i = 0; i < c.shares.size(); ++i)
            EXPECT_DOUBLE_EQ(node.m_children[i]->m_share, c.shares[i]);
    }

    // findParent() returns the node that has the given path among its children. The root's own
    // name has no parent in the tree, hence the null result for "/r/".
    Manager::CTreeNode root;
    root.m_name = "/r/";
    auto* child = new Manager::CTreeNode;
    child->m_name = "/r/a";
    root.m_children.push_back(child);
    EXPECT_EQ(root.findParent("/r/"), nullptr);
    EXPECT_EQ(root.findParent("/r/a"), &root);
    EXPECT_EQ(root.findParent("/r/A"), nullptr); // byte-exact

    // The view borrows the root's child pointers. The cleared ownership flag is what lets empty()
    // drop them without deleting, and the child's name is read afterwards because a deleted child
    // would still leave the pointer in the root's list.
    Manager::CTreeNode view;
    view.makeTemporary(root);
    EXPECT_FALSE(view.m_ownsChildren);
    view.empty(); // must not delete root's child
    EXPECT_EQ(root.m_children.size(), 1u);
    EXPECT_EQ(root.m_children[0]->m_name, CString("/r/a"));
}

TEST(CAnalyzeManagerModelTest, SizeOnDiskAndVolumeQueries)
{
    CTempDir dir;
    const std::uint64_t cluster = clusterOf(dir.path());
    // With a cluster of 1 the rounded and the unchanged size would be equal and the checks below
    // would prove nothing. With a cluster of 4096, sizes 1, 4096 and 4097 give 4096, 4096 and
    // 8192.
    ASSERT_GT(cluster, 1u);
    EXPECT_EQ(Manager::s_getFilesizeOnDisk("relative/file", 1), 1u); // no volume: unchanged
    // "f" is not created in this test: the result rests on the volume that holds the path and on
    // the size passed in.
    EXPECT_EQ(Manager::s_getFilesizeOnDisk(CString(dir / "f"), 1), cluster);
    EXPECT_EQ(Manager::s_getFilesizeOnDisk(CString(dir / "f"), cluster), cluster);
    EXPECT_EQ(Manager::s_getFilesizeOnDisk(CString(dir / "f"), cluster + 1), 2 * cluster);
    Manager manager;
    EXPECT_FALSE(manager.isReadonlyVolume(""));
    EXPECT_FLOAT_EQ(manager.getProgress(), 0.0f); // idle: processed 0 of estimate 1
}

// ---- the scan -----------------------------------------------------------

// nested folders, hidden files, a sparse file, a link to a folder and to a file
void buildMixedTree(const CTempDir& dir)
{
    // Counting each link as one entry, the tree holds 12 files and 7 folders: ten real files plus
    // "linkfile", and six real folders plus "linkdir". Tests that use this helper depend on these
    // names and sizes, so a change here must be carried into their expected values.
    makeDir(dir / "a");
    makeDir(dir / "a/deep");
    makeDir(dir / "a/deep/deeper");
    makeDir(dir / "b");
    makeDir(dir / ".hiddenDir");
    writeFile(dir / "top.txt", 1);
    writeFile(dir / ".hidden", 300);
    writeFile(dir / "empty", 0);
    writeFile(dir / "a/one.bin", 5000);
    writeFile(dir / "a/deep/two.bin", 12345);
    writeFile(dir / "a/deep/deeper/three.bin", 70000);
    writeFile(dir / ".hiddenDir/x", 10);
    writeFile(dir / "b/empty2", 0);
    // The length is 50 MiB while hardly any blocks are allocated, which pulls size and size on
    // disk far apart.
    writeSparseFile(dir / "b/sparse.img", 50 * 1024 * 1024);
    makeDir(dir / "target");
    writeFile(dir / "target/big", 400000);
    // The link leads to a folder with 400000 bytes that is also reached directly, so a scan that
    // followed it would count those bytes twice. ASSERT_ macros need a function that returns void,
    // as this helper does.
    ASSERT_EQ(::symlink((dir / "target").c_str(), (dir / "b/linkdir").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "top.txt").c_str(), (dir / "a/linkfile").c_str()), 0);
}

TEST(CAnalyzeScanTest, TotalsEqualAnIndependentCount)
{
    CTempDir dir;
    buildMixedTree(dir);
    Manager manager;
    CRecorder recorder;
    manager.setNotify(&recorder);
    const Manager::CTreeNode& root = manager.createAnalyze(CString(dir.path()));

    // The count is taken on the same unchanged tree by separate code, so hidden files, links and
    // the sparse file need no hand-written totals here.
    const CCount want = countTree(dir.path());
    EXPECT_EQ(std::uint64_t(root.m_fileCount), want.files);
    EXPECT_EQ(std::uint64_t(root.m_folderCount), want.folders);
    EXPECT_EQ(std::uint64_t(root.m_size), want.size);
    EXPECT_EQ(std::uint64_t(root.m_sizeOnDisk), want.sizeOnDisk);
    EXPECT_EQ(root.m_name, CString()); // a walked root keeps an empty name
    EXPECT_EQ(manager.getAnalyzePath(), CString(dir.path() + "/"));
    EXPECT_EQ(manager.getAnalysedPath(), CString()); // idle again
    // The number of progress calls is not fixed, so the test checks the first letter and then the
    // set of letters instead of comparing with one exact string.
    EXPECT_EQ(recorder.m_events.front(), 'S');
    EXPECT_EQ(recorder.m_events.find_first_not_of("SP"), std::string::npos); // no C, no F
    EXPECT_FLOAT_EQ(manager.getProgress(), 1.0f);

    // the direct files of the analysed folder are listed, with cluster rounding
    const std::uint64_t cluster = clusterOf(dir.path());
    // The checks inside the loop do not run at all if the file is missing from the list, so the
    // flag proves that it was found.
    bool sawTop = false;
    for (const Manager::CFileItem& file : root.m_files) {
        if (file.m_name == "top.txt") {
            sawTop = true;
            EXPECT_EQ(file.m_size, 1u);
            EXPECT_EQ(file.m_sizeOnDisk, cluster); // one byte counts one cluster
        }
    }
    EXPECT_TRUE(sawTop);
    EXPECT_EQ(root.m_files.size(), 3u); // top.txt, .hidden, empty

    // top-level children carry their subtree totals
    for (const Manager::CTreeNode* child : root.m_children) {
        if (child->m_name == CString(dir / "a")) {
            // The three files sum to 87345 although two of them lie in deeper folders. The link in
            // "a" raises the file count to 4 but adds nothing to the size.
            EXPECT_EQ(std::uint64_t(child->m_size), 5000u + 12345u + 70000u);
            EXPECT_EQ(std::uint32_t(child->m_fileCount), 4u); // with the link to a file
            EXPECT_EQ(std::uint32_t(child->m_folderCount), 2u);
            // "deep" and "deeper" are folded into the totals of "a" and get no nodes of their own,
            // so the tree below the root is one level deep.
            EXPECT_TRUE(child->m_children.empty());
        }
        if (child->m_name == CString(dir / "b")) {
            // the sparse file counts its allocated bytes on disk; the link adds no size
            EXPECT_EQ(std::uint64_t(child->m_size), 50u * 1024 * 1024);
            // This is an upper bound and not an exact value, because the blocks a sparse file
            // takes depend on the file system.
            EXPECT_LT(std::uint64_t(child->m_sizeOnDisk), 1024u * 1024);
            EXPECT_EQ(std::uint32_t(child->m_folderCount), 1u); // the link to a folder
            EXPECT_EQ(std::uint32_t(child->m_fileCount), 2u);
        }
    }

    std::list<Manager::CLargestFile> files;
    manager.getLargestFiles(files);
    for (const Manager::CLargestFile& file : files) {
        EXPECT_GT(file.m_size, 0u); // empty files never enter
        EXPECT_EQ(file.m_path.Find("/linkdir/"), -1) << "entered the link: " << file.m_path.str();
    }
    ASSERT_FALSE(files.empty());
    // The list runs from smallest to largest by length, not by allocated bytes: the sparse file's
    // 52428800 places it last, after the 400000 of "target/big".
    EXPECT_EQ(files.back().m_path, CString(dir / "b/sparse.img"));
    std::list<Manager::CTreeNode*> dirs;
    manager.getLargestDirs(dirs);
    std::vector<std::string> names;
    for (const Manager::CTreeNode* node : dirs)
        names.push_back(node->m_name.str());
    // Nested folders can enter this list although the result tree has no nodes for them.
    EXPECT_NE(std::find(names.begin(), names.end(), dir / "a/deep/deeper"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), dir / "a"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), dir / "b/linkdir"), names.end()); // no size
}

TEST(CAnalyzeScanTest, PathUnderASymbolicLinkIsRefused)
{
    CTempDir dir;
    makeDir(dir / "real");
    makeDir(dir / "real/inner");
    writeFile(dir / "real/inner/f", 100);
    ASSERT_EQ(::symlink((dir / "real").c_str(), (dir / "link").c_str()), 0);
    // The link is the last component in the first path and a middle one in the other two, once
    // with a trailing slash. A check of the last component alone would let "link/inner" through.
    // Each path gets a new manager, so no state carries over from the refusal before it.
    for (const std::string& path : {dir / "link", dir / "link/inner", dir / "link/inner/"}) {
        SCOPED_TRACE(path);
        Manager manager;
        CRecorder recorder;
        manager.setNotify(&recorder);
        EXPECT_THROW(manager.createAnalyze(CString(path)), Manager::CCancelException);
        // The refusal comes after the start notification and before any progress, and it ends
        // through the same callback as a user's cancel.
        EXPECT_EQ(recorder.m_events, "SC");
        EXPECT_EQ(std::uint32_t(manager.getAnalyze().m_fileCount), 0u);
        EXPECT_TRUE(manager.getAnalyze().m_children.empty());
        EXPECT_EQ(manager.getAnalysedPath(), CString()); // the cancel path resets it too
    }
    Manager manager;
    // The same files under their real path are accepted, which shows that the link caused the
    // refusals above. The one file counted is "inner/f".
    EXPECT_NO_THROW(manager.createAnalyze(CString(dir / "real"))); // the real folder is fine
    EXPECT_EQ(std::uint32_t(manager.getAnalyze().m_fileCount), 1u);
}

TEST(CAnalyzeScanTest, FilterCountsOnlyItsExtensionsInAnyCase)
{
    CTempDir dir;
    makeDir(dir / "music");
    makeDir(dir / "music/album");
    makeDir(dir / "docs");
    writeFile(dir / "music/album/song.MP3", 4000);
    writeFile(dir / "music/album/song.mp3", 1000);
    writeFile(dir / "music/cover.jpg", 9000);
    writeFile(dir / "docs/a.txt", 7000);
    // This extension begins with ".mp3", so a match by prefix would wrongly count it.
    writeFile(dir / "readme.mp3x", 50);
    CFilter filter;
    filter.addFilter(".mp3");
    Manager manager;
    manager.applyFilter(filter);
    const Manager::CTreeNode& root = manager.createAnalyze(CString(dir.path()));
    // 4000 + 1000: both spellings of the extension match the lower-case filter entry.
    EXPECT_EQ(std::uint64_t(root.m_size), 5000u);
    EXPECT_EQ(std::uint32_t(root.m_fileCount), 2u);
    EXPECT_EQ(std::uint32_t(root.m_folderCount), 3u); // folders count whatever the filter
    // The one direct file of the root is "readme.mp3x", which the filter rejects, so the list of
    // direct files is filtered too.
    EXPECT_TRUE(root.m_files.empty());
    for (const Manager::CTreeNode* child : root.m_children) {
        if (child->m_name == CString(dir / "docs")) {
            // A folder without a matching file stays in the tree with zero totals instead of being
            // removed.
            EXPECT_EQ(std::uint64_t(child->m_size), 0u);
            EXPECT_EQ(std::uint32_t(child->m_fileCount), 0u);
        }
    }
    std::list<Manager::CTreeNode*> dirs;
    manager.getLargestDirs(dirs);
    for (const Manager::CTreeNode* node : dirs)
        EXPECT_NE(node->m_name, CString(dir / "docs")); // size 0 never enters
    std::list<Manager::CLargestFile> files;
    manager.getLargestFiles(files);
    EXPECT_EQ(files.size(), 2u);
}

TEST(CAnalyzeScanTest, LargestListsHoldAtMostAHundred)
{
    CTempDir dir;
    for (int f = 0; f < 6; ++f) {
        const std::string folder = dir / ("f" + std::to_string(f));
        makeDir(folder);
        for (int i = 0; i < 30; ++i) {
            makeDir(folder + "/d" + std::to_string(i));
            // The sizes are all distinct: f = 0, i = 0 gives 1 and f = 5, i = 29 gives 5 * 30 + 30
            // = 180. The smallest of the 100 kept is therefore 180 - 100 + 1 = 81.
            writeFile(folder + "/d" + std::to_string(i) + "/file", std::uint64_t(1 + f * 30 + i));
        }
    }
    Manager manager;
    manager.createAnalyze(CString(dir.path()));
    std::list<Manager::CLargestFile> files;
    manager.getLargestFiles(files);
    ASSERT_EQ(files.size(), 100u);
    EXPECT_EQ(files.front().m_size, 81u); // sizes 1..180: the 100 largest, smallest first
    EXPECT_EQ(files.back().m_size, 180u);
    std::list<Manager::CTreeNode*> dirs;
    manager.getLargestDirs(dirs);
    // 186 folders with a size above 0 compete for the 100 places, so this list must evict as well.
    EXPECT_EQ(dirs.size(), 100u);
    std::uint64_t previous = 0;
    for (const Manager::CTreeNode* node : dirs) {
        EXPECT_GE(std::uint64_t(node->m_size), previous);
        previous = node->m_size;
    }
    EXPECT_EQ(std::uint32_t(manager.getAnalyze().m_folderCount), 6u + 180u);
}

TEST(CAnalyzeScanTest, MinimalSizeAppliesToTheAnalysedFoldersOwnFilesOnly)
{
    CTempDir dir;
    makeDir(dir / "sub");
    writeFile(dir / "direct.bin", 1000000);
    writeFile(dir / "sub/deeper.bin", 1000000);
    Manager manager;
    // The limit lies above the 1000000 bytes of both files, so their different outcome comes from
    // their place in the tree. The direct file keeps its entry in m_files but stays out of the
    // largest files, while the deeper one enters them.
    manager.setMinimalFileSize(5242880);
    const Manager::CTreeNode& root = manager.createAnalyze(CString(dir.path()));
    ASSERT_EQ(root.m_files.size(), 1u);
    EXPECT_EQ(root.m_files[0].m_name, "direct.bin"); // the name within the folder
    std::list<Manager::CLargestFile> files;
    manager.getLargestFiles(files);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.front().m_path, CString(dir / "sub/deeper.bin"));
}

TEST(CAnalyzeScanTest, CancelBeforeTheWalkEndsWithOnCanceled)
{
    CTempDir dir;
    makeDir(dir / "a");
    writeFile(dir / "a/f", 10);
    writeFile(dir / "g", 10);
    std::atomic<bool> cancel{true}; // set "during the estimate pass": seen at the walk's first check
    Manager manager;
    CRecorder recorder;
    manager.setNotify(&recorder);
    // The manager is given the address of the flag, so the flag has to outlive the scan; it is
    // declared before the manager for that order of destruction.
    manager.setCancelVar(&cancel);
    EXPECT_THROW(manager.createAnalyze(CString(dir.path())), Manager::CCancelException);
    EXPECT_EQ(recorder.m_events, "SC");
    EXPECT_EQ(manager.getAnalysedPath(), CString());
    EXPECT_EQ(manager.getTemporaryCache(), nullptr);
    EXPECT_EQ(std::uint32_t(manager.getAnalyze().m_fileCount), 0u);
}

TEST(CAnalyzeScanTest, UnreadableFolderContributesNothingAndTheWalkGoesOn)
{
    CTempDir dir("/tmp"); // the unprivileged child must reach it: $TMPDIR may be private
    makeDir(dir / "open");
    makeDir(dir / "closed");
    makeDir(dir / "closed/inner");
    writeFile(dir / "open/f", 1000);
    writeFile(dir / "closed/secret", 5000);
    writeFile(dir / "closed/inner/s2", 5000);
    writeFile(dir / "z", 10);
    // The mode is cleared after the files are written, since without root rights nothing could be
    // created in the folder afterwards.
    ASSERT_EQ(::chmod((dir / "closed").c_str(), 0), 0);

    // Root reads any folder: the scan runs in a child that has dropped to nobody.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // A failed EXPECT in the child would not reach the parent's test result, so the child reports
    // through its exit status. It leaves with _exit(), which runs no destructors: the tree stays
    // in place for the parent, and the child does not go on into the remaining tests.
    if (child == 0) {
        // The group is dropped first, because a process that has given up user 0 may no longer
        // change its group.
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(10);
        if (::access(dir.path().c_str(), R_OK | X_OK) != 0)
            ::_exit(20); // the fixture itself is out of reach: not the scan's fault
        Manager manager;
        const Manager::CTreeNode& root = manager.createAnalyze(CString(dir.path()));
        int code = 0;
        // Each failed check sets its own bit, so one status can report several: 3 means that both
        // the size and the file count are wrong. The expected 1010 is 1000 from "open/f" plus 10
        // from "z".
        if (std::uint64_t(root.m_size) != 1010) code |= 1;
        if (std::uint32_t(root.m_fileCount) != 2) code |= 2;
        if (std::uint32_t(root.m_folderCount) != 2) code |= 4; // "closed" itself counts; its inside not
        if (root.m_children.size() != 2) code |= 8;
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WEXITSTATUS has a meaning only after a normal exit; a child killed by a signal is caught
    // here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1 size, 2 files, 4 folders, 8 children, 10 setuid, 20 fixture unreachable";
}

TEST(CAnalyzeScanTest, DrivesOverviewFromAVolumeList)
{
    CVolumeInfoLst volumes = {{"Data (/data)", 300}, {"/", 100}};
    Manager manager;
    manager.enableVolList(&volumes);
    CRecorder recorder;
    manager.setNotify(&recorder);
    // An empty path selects the overview of the volume list instead of a folder walk.
    const Manager::CTreeNode& root = manager.createAnalyze("");
    EXPECT_EQ(manager.getAnalyzePath(), CString());
    EXPECT_EQ(root.m_name, CString("Korvane.[ID_NAME_DRIVES][93D4B40D-EDD6-4941-9B10-3012D74C2C86]"));
    ASSERT_EQ(root.m_children.size(), 2u);
    EXPECT_EQ(root.m_children[0]->m_name, CString("Data (/data)"));
    EXPECT_EQ(std::uint64_t(root.m_size), 400u);
    EXPECT_EQ(std::uint32_t(root.m_folderCount), 2u);
    // The root's share holds the summed size of the volumes, while a child's share is a fraction
    // of it: 300 / 400 = 0.75.
    EXPECT_DOUBLE_EQ(root.m_share, 400.0);
    EXPECT_DOUBLE_EQ(root.m_children[0]->m_share, 0.75);
    EXPECT_EQ(std::uint32_t(root.m_children[1]->m_folderCount), 1u);
    EXPECT_EQ(recorder.m_events, "S");

    // The same manager is used again, so its earlier result must be gone. An empty volume list
    // leaves even the root's name empty, unlike the overview above.
    CVolumeInfoLst none;
    manager.enableVolList(&none);
    const Manager::CTreeNode& empty = manager.createAnalyze("");
    EXPECT_TRUE(empty.m_children.empty());
    EXPECT_EQ(empty.m_name, CString());
}

TEST(CAnalyzeScanTest, DeepTreeDoesNotRunOutOfDescriptors)
{
    CTempDir dir;
    std::string path = dir.path();
    const int kDepth = 300;
    for (int i = 0; i < kDepth; ++i) {
        path += "/d";
        makeDir(path);
    }
    writeFile(path + "/leaf", 77);
    // The descriptor limit applies to the whole process, so it is saved first and restored right
    // after the scan, before the results are checked.
    struct rlimit saved {};
    ::getrlimit(RLIMIT_NOFILE, &saved);
    struct rlimit tight = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be set
    // again without special rights.
    tight.rlim_cur = 64; // far fewer descriptors than folders on the way down
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    Manager manager;
    const Manager::CTreeNode& root = manager.createAnalyze(CString(dir.path()));
    ::setrlimit(RLIMIT_NOFILE, &saved);
    // The leaf lies 300 levels down, so its 77 bytes reach the root only if the walk got to the
    // bottom without failing to open a folder on the way.
    EXPECT_EQ(std::uint32_t(root.m_folderCount), std::uint32_t(kDepth));
    EXPECT_EQ(std::uint64_t(root.m_size), 77u);
}

} // namespace

#include <CCacheItem.h>
#include <CInfoNode.h>
#include <CKVDiskCache.h>

namespace {

TEST(CAnalyzeScanCacheTest, CompletedWalkBecomesACacheItem)
{
    CTempDir dir;
    makeDir(dir / "sub");
    makeDir(dir / "sub/inner");
    writeFile(dir / "small", 10);
    writeFile(dir / "large", 9000);
    writeFile(dir / "sub/s1", 20);
    writeFile(dir / "sub/inner/s2", 30);
    CKVDiskCache cache;
    // The limit falls between the two direct files: 10 is below 1000 and 9000 is above it.
    cache.setMinimalFileSize(1000);
    Manager manager;
    manager.setDiskCache(&cache);
    manager.createAnalyze(CString(dir.path()));
    EXPECT_EQ(manager.getTemporaryCache(), nullptr);
    ASSERT_EQ(cache.getItemCount(), 1u);
    const CInfoNode* node = cache.getItem(0)->getNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->m_name, CString(dir.path() + "/"));
    EXPECT_TRUE(node->isDirectory());
    // 10 + 9000, without the 20 and 30 bytes below "sub": a cache node holds the sizes of its
    // direct files, whereas the nodes of the analysis tree hold subtree totals.
    EXPECT_EQ(node->m_size, 9010u);          // direct files, small ones included
    EXPECT_EQ(node->m_fileCount, 2u);
    EXPECT_EQ(node->m_folderCount, 1u);      // only the analysed folder counts sub-folders
    ASSERT_NE(node->m_children, nullptr);
    EXPECT_EQ(node->m_children->size(), 2u); // "sub" and "large"; "small" has no node
    // Children are looked up by their bare name; the top node alone is checked against a full path
    // with a trailing slash.
    const CInfoNode* sub = node->findChild("sub");
    ASSERT_NE(sub, nullptr);
    // The 30 bytes of "inner" are not added here, and the folder count checked below stays 0
    // although "inner" is a child of this node.
    EXPECT_EQ(sub->m_size, 20u);
    EXPECT_EQ(sub->m_fileCount, 1u);
    EXPECT_EQ(sub->m_folderCount, 0u);
    const CInfoNode* inner = sub->findChild("inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->m_size, 30u);
}

TEST(CAnalyzeScanCacheTest, CancelledWalkAddsNoItem)
{
    CTempDir dir;
    makeDir(dir / "sub");
    writeFile(dir / "sub/f", 10);
    CKVDiskCache cache;
    std::atomic<bool> cancel{true};
    Manager manager;
    manager.setDiskCache(&cache);
    manager.setCancelVar(&cancel);
    EXPECT_THROW(manager.createAnalyze(CString(dir.path())), Manager::CCancelException);
    EXPECT_EQ(cache.getItemCount(), 0u); // the new cache node was freed (the leak checker watches)
    // No half-built tree may remain reachable through the manager after a cancel, just as none
    // remains after a completed walk.
    EXPECT_EQ(manager.getTemporaryCache(), nullptr);
    EXPECT_EQ(manager.getAnalysedPath(), CString());
}

} // namespace

namespace {

std::map<std::string, std::uint64_t> filesOf(const Manager& manager)
{
    std::list<Manager::CLargestFile> files;
    manager.getLargestFiles(files);
    // Keying by path makes two results comparable even if files of equal size were entered in a
    // different order.
    std::map<std::string, std::uint64_t> out;
    for (const Manager::CLargestFile& file : files)
        out[file.m_path.str()] = file.m_size;
    return out;
}

std::map<std::string, std::uint64_t> foldersOf(const Manager& manager)
{
    std::list<Manager::CTreeNode*> folders;
    manager.getLargestDirs(folders);
    // Names and sizes are copied out of the nodes, so the map stays valid when the manager later
    // computes new lists.
    std::map<std::string, std::uint64_t> out;
    for (const Manager::CTreeNode* folder : folders)
        out[folder->m_name.str()] = folder->m_size;
    return out;
}

TEST(CAnalyzeScanCacheTest, LargestListsFromTheCacheTreeMatchTheWalk)
{
    CTempDir dir;
    buildMixedTree(dir);
    // The shared tree has no .mp3 file, so this one gives the filter below its single match, again
    // in upper case.
    writeFile(dir / "a/deep/song.MP3", 3333);
    CKVDiskCache cache;
    Manager walked;
    walked.setDiskCache(&cache);
    walked.createAnalyze(CString(dir.path()));
    ASSERT_EQ(cache.getItemCount(), 1u);
    const CInfoNode& tree = *cache.getItem(0)->getNode();

    Manager fromCache;
    // A null filter lets all files count. The manager has walked nothing itself, so its lists can
    // come only from the cached tree.
    fromCache.calculateLDF(tree, nullptr);
    EXPECT_EQ(filesOf(fromCache), filesOf(walked));
    EXPECT_EQ(foldersOf(fromCache), foldersOf(walked));

    CFilter filter;
    filter.addFilter(".mp3");
    // The second call on the same manager must replace the lists of the first; leftovers would
    // make the count below larger than 1.
    fromCache.calculateLDF(tree, &filter);
    const auto files = filesOf(fromCache);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.begin()->first, dir / "a/deep/song.MP3");
    // A folder missing from the map would read as 0 and fail. "two.bin" in the same folder does
    // not match the filter, so 3333 is all that remains.
    EXPECT_EQ(foldersOf(fromCache)[dir / "a/deep"], 3333u);

    // the drives overview adds the cached trees' largest entries
    CVolumeInfoLst volumes = {{"/", 1}};
    // This manager walks no folder and its volume list names no files, so the files it reports
    // must come from the cache it shares with the earlier walk.
    Manager overview;
    overview.setDiskCache(&cache);
    overview.enableVolList(&volumes);
    overview.createAnalyze("");
    EXPECT_EQ(filesOf(overview), filesOf(walked));
}

} // namespace
