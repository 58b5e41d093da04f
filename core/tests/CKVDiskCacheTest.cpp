// Scan cache model: covering, node lookup, adding, merging, grafting, purging,
// stored results and the volume rule.
#include "CacheTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class CKVDiskCacheTest : public ::testing::Test {
protected:
    // "/" plus /home and /data/mnt as volumes of their own
    CFixtureVolumes m_volumes{"/home", "/data/mnt"};
    // This stays below m_volumes: members are destroyed in reverse order, so the volume table is
    // in place for the whole life of the cache.
    CKVDiskCache m_cache;
};

TEST_F(CKVDiskCacheTest, InfoNodeSumsFollowFileChildrenOnly)
{
    CInfoNode folder(true);
    folder.m_attributes = CInfoNode::kPackedDirectory;
    addFileNode(folder, "a", 10, 4096);
    addFileNode(folder, "b", 5000, 8192);
    addFolder(folder, "sub")->m_size = 777; // a folder's own sums never join its parent's
    // 10 + 5000 from the two files. On disk it is 4096 + 8192 = 12288.
    EXPECT_EQ(folder.m_size, 5010u);
    EXPECT_EQ(folder.m_sizeOnDisk, 12288u);

    auto duplicate = std::make_unique<CInfoNode>(false);
    duplicate->m_name = "a";
    duplicate->m_size = 1;
    // The refused node is given up by the caller all the same, since it was moved in. Its size of
    // 1 must not reach the sums: after b is removed below, the folder has to be back at 10, not
    // 11.
    EXPECT_EQ(folder.addChild(std::move(duplicate)), nullptr);
    EXPECT_EQ(folder.m_children->size(), 3u);
    EXPECT_EQ(folder.addChild(nullptr), nullptr);

    // names compare byte-exact: "A" is another file
    EXPECT_EQ(folder.findChild("A"), nullptr);
    EXPECT_TRUE(folder.removeChild("b"));
    // Removing a name that is gone returns false and subtracts nothing a second time.
    EXPECT_FALSE(folder.removeChild("b"));
    EXPECT_EQ(folder.m_size, 10u);
    EXPECT_EQ(folder.m_sizeOnDisk, 4096u);
    // The 777 of sub were never added, so they must not be taken off either. Subtracting them from
    // 10 would wrap the unsigned size.
    EXPECT_TRUE(folder.removeChild("sub"));
    EXPECT_EQ(folder.m_size, 10u);
    EXPECT_EQ(folder.m_children->size(), 1u);
}

TEST_F(CKVDiskCacheTest, InfoNodePathJoinsNamesOnce)
{
    // The name of a root is a full path that ends in "/", while the nodes below it carry plain
    // names. Joining must not double that slash, and a child's path gets none at its end.
    auto root = makeRoot("/data/");
    CInfoNode* sub = addFolder(*root, "sub");
    CInfoNode* file = addFileNode(*sub, "x.bin", 1, 1);
    EXPECT_EQ(root->getPath(), "/data/");
    EXPECT_EQ(sub->getPath(), "/data/sub");
    EXPECT_EQ(file->getPath(), "/data/sub/x.bin");
    auto top = makeRoot("/");
    EXPECT_EQ(addFolder(*top, "etc")->getPath(), "/etc");

    // deeper than the chain the path is built from on the stack
    CInfoNode* deep = root.get();
    // There is no slash at the end here because each level in the loop adds its own in front.
    std::string expected = "/data";
    for (int level = 0; level < 70; ++level) {
        deep = addFolder(*deep, ("d" + std::to_string(level)).c_str());
        expected += "/d" + std::to_string(level);
    }
    EXPECT_EQ(deep->getPath(), CString(expected));
    EXPECT_EQ(addFileNode(*deep, "f", 1, 1)->getPath(), CString(expected + "/f"));
}

TEST_F(CKVDiskCacheTest, PackedAttributesTakeTheirWin32Bits)
{
    struct Case { std::uint32_t raw, packed; };
    // The first nine rows test one bit each and the tenth a combination: 0x412 becomes 0x10C. Bit
    // 0x8 has no packed counterpart and is dropped.
    const Case kCases[] = {
        {0x20, 0x001}, {0x800, 0x002}, {0x10, 0x004}, {0x2, 0x008}, {0x80, 0x010},
        {0x1, 0x020},  {0x4, 0x040},   {0x100, 0x080}, {0x400, 0x100},
        {0x10 | 0x400 | 0x2, 0x004 | 0x100 | 0x008}, {0x8, 0}, {0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(CInfoNode::packRawAttributes(c.raw), c.packed);
    }
}

TEST_F(CKVDiskCacheTest, FindItemTakesTheFirstCoveringItemInListOrder)
{
    m_cache.addItem(makeItem("/data/sub/"));
    m_cache.addItem(makeItem("/srv/"));
    CCacheItem* sub = m_cache.getItem(0);
    EXPECT_EQ(m_cache.findItem("/data/sub/file.txt"), sub);
    EXPECT_EQ(m_cache.findItem("/data/sub"), sub);   // the folder itself, without its "/"
    // Sharing the leading text is not enough. The match has to end at a path separator, so
    // /data/sub/ does not cover /data/subway.
    EXPECT_EQ(m_cache.findItem("/data/subway/x"), nullptr);
    EXPECT_EQ(m_cache.findItem("/Data/sub/x"), nullptr); // byte-exact
    EXPECT_EQ(m_cache.findItem(""), nullptr);

    // items added in an order where both cover: the first in the list wins
    CKVDiskCache other;
    // With true the call takes the lock itself; false is for callers that already hold it.
    other._addItem(makeItem("/srv/a/"), true);
    other._addItem(makeItem("/srv/"), true); // not covered by /srv/a/: added, and /srv/a/ is dropped
    EXPECT_EQ(other.getItemCount(), 1u);
}

TEST_F(CKVDiskCacheTest, AddItemDropsCoveredAndRefusesCoveredRoots)
{
    m_cache.addItem(makeItem("/data/sub/"));
    m_cache.addItem(makeItem("/data/other/"));
    m_cache.addItem(makeItem("/srv/"));
    m_cache.addItem(makeItem("/data/"));
    // /data/ removes both roots below it and is then appended, so /srv/ moves up to the first
    // place.
    ASSERT_EQ(m_cache.getItemCount(), 2u);
    EXPECT_EQ(m_cache.getItem(0)->getNode()->m_name, "/srv/");
    EXPECT_EQ(m_cache.getItem(1)->getNode()->m_name, "/data/");

    m_cache.addItem(makeItem("/data/sub/")); // covered by /data/: deleted (ASan checks the leak)
    EXPECT_EQ(m_cache.getItemCount(), 2u);
    m_cache.addItem(nullptr);
    // An item without a node has no root to compare. It is ignored just like the null pointer
    // above.
    m_cache.addItem(std::make_unique<CCacheItem>());
    EXPECT_EQ(m_cache.getItemCount(), 2u);
}

TEST_F(CKVDiskCacheTest, VolumesSeparateItems)
{
    m_cache.addItem(makeItem("/"));
    // /home is a volume of its own: not covered by "/", and "/" does not drop it
    EXPECT_EQ(m_cache.findItem("/home/user/"), nullptr);
    m_cache.addItem(makeItem("/home/"));
    // Two items show both directions: /home/ was not refused as covered by "/", and "/" was not
    // dropped.
    ASSERT_EQ(m_cache.getItemCount(), 2u);
    EXPECT_EQ(m_cache.findItem("/home/user/x"), m_cache.getItem(1));
    EXPECT_EQ(m_cache.findItem("/etc/x"), m_cache.getItem(0));
    // a nested mount below a cached root is outside it too
    CKVDiskCache nested;
    nested.addItem(makeItem("/data/"));
    // Both the mount point and what lies below it belong to the other volume, even though the text
    // of the path begins with the cached root.
    EXPECT_EQ(nested.findItem("/data/mnt/x"), nullptr);
    EXPECT_EQ(nested.findItem("/data/mnt"), nullptr);
    EXPECT_EQ(nested.findItem("/data/mn"), nested.getItem(0)); // a name beside the mount point
    EXPECT_EQ(m_cache.findItem("/data/mnt/x"), nullptr);

    // adding "/" again keeps the items of other volumes
    m_cache.clear();
    m_cache.addItem(makeItem("/home/"));
    m_cache.addItem(makeItem("/etc/"));
    // /etc/ lies on the same volume as "/" and is dropped, while /home/ stays and keeps the first
    // place.
    m_cache.addItem(makeItem("/"));
    ASSERT_EQ(m_cache.getItemCount(), 2u);
    EXPECT_EQ(m_cache.getItem(0)->getNode()->m_name, "/home/");
    EXPECT_EQ(m_cache.getItem(1)->getNode()->m_name, "/");
}

TEST_F(CKVDiskCacheTest, FindNodeComparesNormalisedPaths)
{
    auto root = makeRoot("/data/");
    CInfoNode* sub = addFolder(*root, "sub");
    CInfoNode* file = addFileNode(*sub, "a.txt", 1, 1);
    // The item is not in any cache; findNode searches the one it is given. Moving the root hands
    // over the pointer and does not move the nodes, so sub and file stay valid.
    CCacheItem item(std::move(root), 1);
    CInfoNode* top = item.getNode();

    struct Case { const char* path; CInfoNode* want; };
    // Trailing and doubled slashes make no difference, but case does. "/dat" and "/database/"
    // share text with the root without naming it, and a path that goes on below a file finds
    // nothing.
    const Case kCases[] = {
        {"/data/", top}, {"/data", top}, {"/data/sub", sub}, {"/data/sub/", sub},
        {"/data//sub", sub}, {"/data/sub/a.txt", file}, {"/data/sub/b.txt", nullptr},
        {"/database/", nullptr}, {"/dat", nullptr}, {"/DATA/sub", nullptr}, {"", nullptr},
        {"/data/sub/a.txt/x", nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(m_cache.findNode(&item, c.path), c.want);
    }
    EXPECT_EQ(m_cache.findNode(nullptr, "/data/"), nullptr);

    CCacheItem rootItem(makeRoot("/"), 1);
    EXPECT_EQ(m_cache.findNode(&rootItem, "/"), rootItem.getNode());
    EXPECT_EQ(m_cache.findNode(&rootItem, ""), nullptr); // the drives overview is no folder
}

TEST_F(CKVDiskCacheTest, MergeReplacesNodeKeepingNameAndParent)
{
    auto root = makeRoot("/data/");
    CInfoNode* sub = addFolder(*root, "sub");
    addFileNode(*sub, "old.bin", 100, 4096);
    // A second child after sub shows whether the merge keeps the position or appends the new node
    // at the end.
    CInfoNode* sibling = addFolder(*root, "zz");
    m_cache.addItem(std::make_unique<CCacheItem>(std::move(root), 5));
    // Two of these four keys lie at or below the merged folder. "/data/" lies above it, and
    // "/data/subway/" merely begins with the same letters.
    m_cache.setCalc(makeCalc("/data/sub/"));
    m_cache.setCalc(makeCalc("/data/sub/deeper/"));
    m_cache.setCalc(makeCalc("/data/"));
    m_cache.setCalc(makeCalc("/data/subway/"));

    auto fresh = makeRoot("/data/sub/");
    addFileNode(*fresh, "new.bin", 7, 4096);
    // The incoming root is named by its full path. Inside the tree it has to take the short name
    // of the node it replaces, or its path would contain the folder twice.
    m_cache.mergeItem(std::make_unique<CCacheItem>(std::move(fresh), 9), true);

    CInfoNode* top = m_cache.getItem(0)->getNode();
    ASSERT_EQ(top->m_children->size(), 2u);
    // The node is fetched from the tree again. The pointer sub from before the merge is not used,
    // because its node has been replaced.
    CInfoNode* merged = (*top->m_children)[0]; // in the old node's place
    EXPECT_EQ(merged->m_name, "sub");
    EXPECT_EQ(merged->m_parent, top);
    EXPECT_NE(merged->findChild("new.bin"), nullptr);
    EXPECT_EQ(merged->findChild("old.bin"), nullptr);
    EXPECT_EQ(merged->findChild("new.bin")->m_parent, merged);
    EXPECT_EQ((*top->m_children)[1], sibling);
    // The time stays at 5 although the merged item had 9, because only a part of the tree was
    // renewed.
    EXPECT_EQ(m_cache.getItem(0)->getTime(), 5);
    EXPECT_EQ(m_cache.getCalc("/data/sub/"), nullptr);
    EXPECT_EQ(m_cache.getCalc("/data/sub/deeper/"), nullptr);
    // Results are dropped at and below the merged folder, not above it.
    EXPECT_NE(m_cache.getCalc("/data/"), nullptr);
    EXPECT_NE(m_cache.getCalc("/data/subway/"), nullptr);
}

TEST_F(CKVDiskCacheTest, MergeOfTheCoveringRootTakesTreeAndTime)
{
    m_cache.addItem(makeItem("/data/", 5));
    auto fresh = makeRoot("/data/");
    addFileNode(*fresh, "f", 1, 1);
    // both flags consume the item: no leak, no double free (ASan)
    m_cache.mergeItem(std::make_unique<CCacheItem>(std::move(fresh), 42), false);
    ASSERT_EQ(m_cache.getItemCount(), 1u);
    // Here the new item has the same root as the cached one, so the whole tree is renewed and the
    // time 42 comes with it.
    EXPECT_EQ(m_cache.getItem(0)->getTime(), 42);
    EXPECT_NE(m_cache.getItem(0)->getNode()->findChild("f"), nullptr);

    // no covering item: added
    m_cache.mergeItem(makeItem("/srv/"), true);
    EXPECT_EQ(m_cache.getItemCount(), 2u);
    // covering item without the node: grafted under the cached parent
    auto parentRoot = makeRoot("/data/a/b/");
    m_cache.mergeItem(std::make_unique<CCacheItem>(std::move(parentRoot), 1), true);
    EXPECT_EQ(m_cache.getItemCount(), 2u);
    EXPECT_EQ(m_cache.findNode(m_cache.getItem(0), "/data/a/b/"), nullptr); // no /data/a/: dropped
}

TEST_F(CKVDiskCacheTest, MergeCacheGraftsUnderCachedParentsOnly)
{
    auto root = makeRoot("/data/");
    // Only /data/a exists in the cached tree, which decides below what can be grafted.
    addFolder(*root, "a");
    m_cache.addItem(std::make_unique<CCacheItem>(std::move(root), 1));
    m_cache.setCalc(makeCalc("/data/a/"));
    m_cache.setCalc(makeCalc("/etc/"));
    m_cache.setCalc(makeCalc("/home/u/")); // another volume: stays

    CKVDiskCache temporary;
    // The direct parent /data/a/ is cached, so this folder finds a place. The item for
    // /data/missing/deep/ has no cached parent and is dropped.
    auto created = makeRoot("/data/a/new/");
    addFileNode(*created, "f", 3, 4096);
    temporary.addItem(std::make_unique<CCacheItem>(std::move(created), 1));
    temporary.addItem(makeItem("/data/missing/deep/"));
    m_cache.mergeCache(temporary);

    // The source is emptied in either case, including the item that could not be placed.
    EXPECT_TRUE(temporary.isEmpty());
    EXPECT_EQ(m_cache.getItemCount(), 1u);
    CInfoNode* grafted = m_cache.findNode(m_cache.getItem(0), "/data/a/new/");
    ASSERT_NE(grafted, nullptr);
    // The full root path is cut down to its last part, which lets getPath join it correctly under
    // /data/a.
    EXPECT_EQ(grafted->m_name, "new");
    EXPECT_EQ(grafted->getPath(), "/data/a/new");
    EXPECT_EQ(grafted->findChild("f")->m_parent, grafted);
    EXPECT_EQ(m_cache.findNode(m_cache.getItem(0), "/data/missing/deep/"), nullptr);
    EXPECT_EQ(m_cache.getCalc("/data/a/"), nullptr);
    // Nothing was merged below /etc/, yet its result goes as well, because it lies on the same
    // volume as the merged folders.
    EXPECT_EQ(m_cache.getCalc("/etc/"), nullptr);
    EXPECT_NE(m_cache.getCalc("/home/u/"), nullptr);
}

TEST_F(CKVDiskCacheTest, MoveItemsFromUnderAHeldLock)
{
    CKVDiskCache worker;
    worker.addItem(makeItem("/srv/"));
    worker.addItem(makeItem("/opt/"));
    m_cache.lockUnlock(true);
    // The false says that the caller holds the lock of m_cache already. Taking it again at this
    // point is what the flag avoids.
    m_cache.moveItemsFrom(worker, false);
    m_cache.moveItemsFrom(m_cache, false); // itself: nothing, and no deadlock
    m_cache.lockUnlock(false);
    EXPECT_EQ(m_cache.getItemCount(), 2u);
    EXPECT_EQ(worker.getItemCount(), 0u);

    // the lock is really held: another thread waits until it is released
    std::atomic<bool> entered{false};
    m_cache.lockUnlock(true);
    std::thread other([&] {
        // isEmpty needs the lock and blocks here, so the flag below is set after the main thread
        // has released it.
        m_cache.isEmpty();
        entered = true;
    });
    // The pause gives the other thread time to reach the lock. A slow start cannot make the check
    // below fail, since the flag is then still false.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered.load());
    // The release has to come before join, or both threads would wait for each other.
    m_cache.lockUnlock(false);
    other.join();
    EXPECT_TRUE(entered.load());
}

TEST_F(CKVDiskCacheTest, PurgeKeepsItemsAtTheThreshold)
{
    // A fixed time instead of the clock makes the border exact: an age of 172800 seconds stays and
    // 172801 goes.
    const std::int64_t now = 1'700'000'000;
    m_cache.addItem(makeItem("/a/", now - 2 * 86400));      // exactly two days: stays
    m_cache.addItem(makeItem("/b/", now - 2 * 86400 - 1));  // older: goes
    m_cache.addItem(makeItem("/c/", now));
    m_cache.setCalc(makeCalc("/b/"));
    m_cache.purgeOlderThan(2, now);
    ASSERT_EQ(m_cache.getItemCount(), 2u);
    EXPECT_EQ(m_cache.getItem(0)->getNode()->m_name, "/a/");
    EXPECT_EQ(m_cache.getItem(1)->getNode()->m_name, "/c/");
    // Purging removes items and leaves stored results alone, even the one for the purged root.
    EXPECT_NE(m_cache.getCalc("/b/"), nullptr);
    // With zero days an age of one second is already too old, so /c/ goes too.
    m_cache.purgeOlderThan(0, now + 1);
    EXPECT_TRUE(m_cache.isEmpty());
}

TEST_F(CKVDiskCacheTest, StoredResultsByExactKeyAndPrefix)
{
    CCacheCalc calc = makeCalc("/data/");
    calc.m_total.m_size = 5;
    m_cache.setCalc(calc);
    calc.m_total.m_size = 6;
    m_cache.setCalc(calc); // replaces
    ASSERT_NE(m_cache.getCalc("/data/"), nullptr);
    EXPECT_EQ(m_cache.getCalc("/data/")->m_total.m_size, 6u);
    // The lookup takes the key as it is and does not add the missing slash, unlike findNode, which
    // accepts both spellings.
    EXPECT_EQ(m_cache.getCalc("/data"), nullptr);
    EXPECT_EQ(m_cache.getCalc("/DATA/"), nullptr);

    m_cache.setCalc(makeCalc("/data/x/"));
    m_cache.setCalc(makeCalc("/database/"));
    m_cache.setCalc(makeCalc("/dat/"));
    // The slash at the end of the prefix keeps /database/ out of the match, and /dat/ is shorter
    // than the prefix.
    m_cache.removeCalcs("/data/");
    EXPECT_EQ(m_cache.getCalc("/data/"), nullptr);
    EXPECT_EQ(m_cache.getCalc("/data/x/"), nullptr);
    EXPECT_NE(m_cache.getCalc("/database/"), nullptr);
    EXPECT_NE(m_cache.getCalc("/dat/"), nullptr);
    m_cache.clearCalcs();
    EXPECT_EQ(m_cache.getCalc("/dat/"), nullptr);
}

TEST_F(CKVDiskCacheTest, PopAndDetachHandOwnershipOver)
{
    m_cache.addItem(makeItem("/a/"));
    m_cache.addItem(makeItem("/b/"));
    // detachItem returns a raw pointer that now belongs to the caller, so it goes straight into a
    // unique_ptr.
    std::unique_ptr<CCacheItem> second(m_cache.detachItem(m_cache.getItem(1)));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getNode()->m_name, "/b/");
    // The item is no longer in the list, so the answer is null and second remains its sole owner.
    EXPECT_EQ(m_cache.detachItem(second.get()), nullptr);
    std::unique_ptr<CCacheItem> first(m_cache.popFirstItem());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(m_cache.popFirstItem(), nullptr);
    // An index past the end gives null, which also holds for the first index of an empty cache.
    EXPECT_EQ(m_cache.getItem(0), nullptr);
}

} // namespace

#ifndef NDEBUG
// An operation told "the lock is already taken" checks that the calling thread
// really is the holder: not taken at all, or taken by another thread, aborts.
TEST(CKVDiskCacheLockDeathTest, InnerOperationsCheckTheCallerHoldsTheLock)
{
    // In this style gtest starts the test program anew for each death check, which is the suitable
    // way when threads are involved.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CFixtureVolumes volumes{"/home"};
    CKVDiskCache cache;
    cache.addItem(makeItem("/data/"));
    EXPECT_DEATH(cache._findItem("/data/x", false), "without its lock");
    EXPECT_DEATH(cache.removeFile("/data/x", false), "without its lock");
    // The other thread takes the lock and ends without releasing it. The lock is then held, but
    // not by the caller, so checking that it is taken would not be enough. All this happens in the
    // child process, so the lock of the parent's cache stays free for the lines below.
    EXPECT_DEATH(
        {
            std::thread other([&] { cache.lockUnlock(true); });
            other.join();
            cache._getCalc("/data/", false);
        },
        "without its lock");
    // the holder itself passes, and a release clears the record
    cache.lockUnlock(true);
    EXPECT_NE(cache._findItem("/data/x", false), nullptr);
    cache.lockUnlock(false);
    // The same thread held the lock a moment ago. The call must abort again, or the record of the
    // holder would have outlived the release.
    EXPECT_DEATH(cache._removeCalcs("/data/", false), "without its lock");
}
#endif
