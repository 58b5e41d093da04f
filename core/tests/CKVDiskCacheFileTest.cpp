// Scan cache file: byte layout, round trips, damaged and hostile files,
// progress and cancel, and the atomic replacement on disk.
#include "CacheTestSupport.h"
#include "ScanFixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The bytes are copied as they lie in memory, so the expected files in these tests use the byte
// order of the host.
void putDword(std::string& out, std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }
void putQword(std::string& out, std::uint64_t v) { out.append(reinterpret_cast<const char*>(&v), 8); }
// The prefix counts bytes and there is no terminator: "/d/" takes 4 + 3 = 7 bytes.
void putString(std::string& out, const std::string& s) { putDword(out, std::uint32_t(s.size())); out += s; }

// The fields take 4 + 8 + 8 + 4 = 24 bytes without padding. The total therefore starts at byte 12
// and the item count at byte 20, offsets that tests below use directly.
std::string header(std::uint32_t version, std::uint64_t minimal, std::uint64_t total, std::uint32_t count)
{
    std::string out;
    putDword(out, version);
    putQword(out, minimal);
    putQword(out, total);
    putDword(out, count);
    return out;
}

// A node takes 36 bytes plus its name. The children count comes last and the child nodes follow
// directly behind it, so a caller builds a tree by calling this for the parent first and then for
// its children in order.
void putNode(std::string& out, const std::string& name, std::uint64_t size, std::uint64_t onDisk,
             std::uint32_t attributes, std::uint32_t folders, std::uint32_t files, std::uint32_t children)
{
    putString(out, name);
    putQword(out, size);
    putQword(out, onDisk);
    putDword(out, attributes);
    putDword(out, folders);
    putDword(out, files);
    putDword(out, children);
}

std::string store(CKVDiskCache& cache, _CThreadSerializeHelper* progress = nullptr)
{
    CMemoryCacheFile file;
    // A non-fatal check is used because the function returns a value, which gtest's ASSERT macros
    // don't allow. After a failed store the caller still gets whatever bytes were written.
    EXPECT_TRUE(cache.serialize(&file, true, progress));
    return file.m_bytes;
}

bool load(CKVDiskCache& cache, const std::string& bytes, _CThreadSerializeHelper* progress = nullptr)
{
    CMemoryCacheFile file(bytes);
    // The result is passed on unchecked, because many callers expect the load to fail.
    return cache.serialize(&file, false, progress);
}

// A cache with a few items, nested folders and file nodes.
void fillSample(CKVDiskCache& cache)
{
    cache.setMinimalFileSize(5242880);
    for (const char* path : {"/data/", "/srv/www/", "/opt/"}) {
        auto root = makeRoot(path);
        // Each root gets two children, sub and movie.mkv, and sub gets two more. That makes five
        // nodes per item, and the step counts in the progress and cancel tests depend on this
        // shape.
        CInfoNode* sub = addFolder(*root, "sub");
        addFileNode(*sub, "big.iso", 700'000'000, 700'002'304);
        addFolder(*sub, "empty");
        addFileNode(*root, "movie.mkv", 12'345'678, 12'345'678 + 434);
        // The tree holds two file nodes, so 40 cannot come from counting them. A load that
        // recounted instead of taking the stored value would change the bytes of the next store.
        root->m_fileCount = 40;
        root->m_folderCount = 2;
        cache.addItem(std::make_unique<CCacheItem>(std::move(root), 1'700'000'000));
    }
}

TEST(CKVDiskCacheFileTest, EmptyCacheIsTheHeaderAlone)
{
    CKVDiskCache cache;
    // All eight bytes differ, so a swapped or shortened field cannot go unnoticed.
    cache.setMinimalFileSize(0x0102030405060708ull);
    EXPECT_EQ(store(cache), header(3, 0x0102030405060708ull, 0, 0));

    _CThreadSerializeHelper progress;
    const std::string withProgress = store(cache, &progress);
    EXPECT_EQ(withProgress.size(), 24u);

    CKVDiskCache other;
    // The target starts out filled, so the checks after the load show that the items are replaced
    // and not added to.
    fillSample(other);
    other.setCalc(makeCalc("/data/"));
    ASSERT_TRUE(load(other, withProgress));
    EXPECT_TRUE(other.isEmpty());
    EXPECT_EQ(other.getMinimalFileSize(), 0x0102030405060708ull);
    EXPECT_NE(other.getCalc("/data/"), nullptr); // stored results stay
}

TEST(CKVDiskCacheFileTest, OneItemIsExactlyTheDocumentedLayout)
{
    CKVDiskCache cache;
    auto root = makeRoot("/d/");
    root->m_size = 10;
    // Size and size on disk differ, so exchanging the two fields would break the comparison.
    root->m_sizeOnDisk = 4096;
    root->m_fileCount = 1;
    auto file = std::make_unique<CInfoNode>(false);
    file->m_name = "a.txt";
    file->m_size = 10;
    file->m_sizeOnDisk = 4096;
    file->m_attributes = CInfoNode::kPackedArchive;
    // Pushing into m_children directly goes around addChild. That is why the sums of the root are
    // set by hand above and the parent links are set in a separate call below.
    root->m_children->push_back(file.release());
    root->setParentLinks();
    const std::int64_t time = 0x1122334455667788;
    cache.addItem(std::make_unique<CCacheItem>(std::move(root), time));

    // The total is 0 because this store runs without a progress object.
    std::string want = header(3, 0, 0, 1);
    putQword(want, std::uint64_t(time));
    // Attribute value 4 marks the directory and value 1 below is kPackedArchive. The root
    // announces one file and one child, and the child's record follows at once.
    putNode(want, "/d/", 10, 4096, 4, 0, 1, 1);
    putNode(want, "a.txt", 10, 4096, 1, 0, 0, 0);
    const std::string bytes = store(cache);
    // 24 for the header, 8 for the time, 36 + 3 for the root and 36 + 5 for the file make 112.
    EXPECT_EQ(bytes.size(), 112u);
    EXPECT_EQ(bytes, want);

    // with a progress object the header holds items + root children
    _CThreadSerializeHelper progress;
    const std::string counted = store(cache, &progress);
    std::uint64_t total = 0;
    // Byte 12 lies behind the version and the minimal size. The value is copied out because that
    // address need not be aligned for a 64-bit read.
    std::memcpy(&total, counted.data() + 12, 8);
    EXPECT_EQ(total, 2u);
    // From byte 20 on come the item count and the nodes, which must not depend on whether progress
    // is reported.
    EXPECT_EQ(counted.substr(20), bytes.substr(20));
}

TEST(CKVDiskCacheFileTest, StoreLoadStoreGivesIdenticalBytes)
{
    CKVDiskCache cache;
    fillSample(cache);
    const std::string first = store(cache);
    CKVDiskCache loaded;
    ASSERT_TRUE(load(loaded, first));
    EXPECT_EQ(loaded.getItemCount(), 3u);
    EXPECT_EQ(loaded.getMinimalFileSize(), 5242880u);
    // Comparing the second store with the first covers every stored field at once, including those
    // without a check of their own.
    EXPECT_EQ(store(loaded), first);

    // the tree is linked: parents set, lookups work
    CInfoNode* iso = loaded.findNode(loaded.findItem("/srv/www/sub/big.iso"), "/srv/www/sub/big.iso");
    ASSERT_NE(iso, nullptr);
    EXPECT_EQ(iso->getPath(), "/srv/www/sub/big.iso");
    EXPECT_EQ(iso->m_size, 700'000'000u);
    EXPECT_FALSE(iso->hasChildList());
    // An empty folder and a file are both stored with a child count of 0. The directory bit tells
    // them apart, so this folder has a child list while big.iso above has none.
    EXPECT_TRUE(loaded.findNode(loaded.findItem("/opt/"), "/opt/sub/empty/")->hasChildList());

    // across the 1 MiB buffer: many items with long names
    CKVDiskCache large;
    auto root = makeRoot("/big/");
    for (int i = 0; i < 30000; ++i) {
        // appended directly: addChild's duplicate test would make this quadratic
        auto file = std::make_unique<CInfoNode>(false);
        file->m_name = CString(std::string(40, 'n') + std::to_string(i));
        file->m_size = std::uint64_t(i);
        file->m_sizeOnDisk = std::uint64_t(i) * 2;
        root->m_children->push_back(file.release());
    }
    root->setParentLinks();
    large.addItem(std::make_unique<CCacheItem>(std::move(root), 7));
    const std::string bigBytes = store(large);
    // Each file node takes 36 bytes plus a name of 41 to 45, so 30000 of them give about 2.4 MB.
    // The check makes sure that the data really spans more than two chunks, without which the
    // round trip below would not test the chunk borders.
    ASSERT_GT(bigBytes.size(), 2 * CSerializeHelper::kChunkSize);
    CKVDiskCache reloaded;
    ASSERT_TRUE(load(reloaded, bigBytes));
    EXPECT_EQ(store(reloaded), bigBytes);
}

TEST(CKVDiskCacheFileTest, EveryTruncationLoadsAsFalseAndChangesNothing)
{
    CKVDiskCache source;
    fillSample(source);
    const std::string bytes = store(source);

    CKVDiskCache cache;
    // 99 differs from the 5242880 in the source, so a load that took over the header before
    // failing would show in the final comparison.
    cache.setMinimalFileSize(99);
    cache.addItem(makeItem("/keep/"));
    const std::string before = store(cache);
    // The full length is left out because it would load successfully. All shorter lengths run
    // against the same cache, and no successful load in between could hide an earlier change.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        // a copy of exactly that many bytes: ASan reports any read past its end
        CMemoryCacheFile file(bytes.substr(0, length));
        file.m_bytes.shrink_to_fit();
        EXPECT_FALSE(cache.serialize(&file, false, nullptr));
        EXPECT_LE(file.m_position, length);
    }
    EXPECT_EQ(store(cache), before);
}

TEST(CKVDiskCacheFileTest, HostileValuesAreRefusedWithoutHugeAllocations)
{
    CKVDiskCache cache;
    cache.addItem(makeItem("/keep/"));
    const std::string before = store(cache);

    struct Case { const char* what; std::string bytes; };
    std::vector<Case> cases;
    // Versions 2 and 4 lie on either side of the accepted 3. The rest of the header describes a
    // valid empty cache, so the version is what gets these files refused.
    cases.push_back({"version 2", header(2, 0, 0, 0)});
    cases.push_back({"version 4", header(4, 0, 0, 0)});
    {
        std::string s = header(3, 0, 0, 1);
        putQword(s, 1);
        // The length is so close to 2^32 that adding 16 to it in 32 bits gives 0. A bounds check
        // that adds before comparing would let it through, although three bytes follow.
        putDword(s, 0xFFFFFFF0u); // a name of 4 GiB
        s += "abc";
        cases.push_back({"huge string length", s});
    }
    {
        std::string s = header(3, 0, 0, 1);
        putQword(s, 1);
        // The root record itself is complete; just its child count has no data behind it.
        // Reserving space for the announced number before reading would ask for gigabytes.
        putNode(s, "/x/", 0, 0, 4, 0, 0, 0x7FFFFFFF); // two billion children
        cases.push_back({"huge child count", s});
    }
    // An item made of zero bytes needs 8 + 36 = 44 of them, so the 100 bytes can hold two at most,
    // against the four billion announced.
    cases.push_back({"huge item count", header(3, 0, 0, 0xFFFFFFFFu) + std::string(100, '\0')});
    {
        // nested far deeper than any path can be
        std::string s = header(3, 0, 0, 1);
        putQword(s, 1);
        // The counts add up, since each folder announces one child and the file at the end closes
        // the chain. The load therefore cannot fail by running out of data, and a reader that
        // recursed without a limit would risk the stack.
        for (int depth = 0; depth < 100000; ++depth)
            putNode(s, "d", 0, 0, 4, 0, 0, 1);
        putNode(s, "f", 0, 0, 0, 0, 0, 0);
        cases.push_back({"deep nesting", s});
    }
    {
        std::string s = header(3, 0, 0, 1);
        putQword(s, 1);
        putNode(s, "/x/", 0, 0, 4, 0, 0, 0);
        s += "trailing";
        (void)s; // trailing bytes after a complete file are not an error
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(load(cache, c.bytes));
        // Comparing after each case, not once at the end, lets the trace name the case that
        // changed the cache.
        EXPECT_EQ(store(cache), before);
    }
}

TEST(CKVDiskCacheFileTest, FileNodesCarryAnIgnoredCount)
{
    // a node without the directory bit: its count is read and ignored, no children follow
    std::string s = header(3, 0, 0, 1);
    putQword(s, 1);
    putNode(s, "/x/", 0, 0, 4, 0, 0, 1);
    // If the 12345 were believed, the loader would look for that many further nodes, meet the end
    // of the data and return false.
    putNode(s, "f", 5, 5, 1, 0, 0, 12345);
    CKVDiskCache cache;
    ASSERT_TRUE(load(cache, s));
    CInfoNode* f = cache.findNode(cache.getItem(0), "/x/f");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->hasChildList());
    EXPECT_EQ(f->m_parent, cache.getItem(0)->getNode());
    // written back with the count 0
    std::string want = s;
    // The child count is the last field of a node and f is the last node, so the final four bytes
    // of the file are that count. Everything else must come back unchanged.
    std::memset(want.data() + want.size() - 4, 0, 4);
    EXPECT_EQ(store(cache), want);
}

// A progress object that raises the cancel once a number of steps was taken.
class CCancelAfter : public _CThreadSerializeHelper {
public:
    // The number counts steps of all levels, also those that do not move the progress value.
    explicit CCancelAfter(int steps) : m_left(steps) {}
    void step(int level) override
    {
        _CThreadSerializeHelper::step(level);
        // The test for exactly 0 raises the cancel once. Later steps take the counter below zero
        // and do nothing more, and a start value of 0 never raises it.
        if (--m_left == 0)
            setCancel(true);
    }

private:
    int m_left;
};

TEST(CKVDiskCacheFileTest, CancelledLoadKeepsTheItemsReadCompletely)
{
    CKVDiskCache source;
    fillSample(source);
    const std::string bytes = store(source);

    CKVDiskCache cache;
    cache.addItem(makeItem("/old/"));
    // steps of the first item: two grandchildren, two children, then the item itself;
    // the cancel is raised inside the second item
    CCancelAfter progress(5 + 2);
    // Seven steps are the five of /data/ and the first two of /srv/www/, so the second item is
    // unfinished when the cancel comes and is dropped.
    EXPECT_FALSE(load(cache, bytes, &progress));
    // Unlike a damaged file, a cancelled one does change the cache: /old/ is gone, and the first
    // item and the minimal size of the file have taken its place.
    ASSERT_EQ(cache.getItemCount(), 1u);
    EXPECT_EQ(cache.getItem(0)->getNode()->m_name, "/data/");
    EXPECT_EQ(cache.getMinimalFileSize(), 5242880u);

    // a cancelled store returns false too
    CCancelAfter storeProgress(3);
    CMemoryCacheFile file;
    EXPECT_FALSE(source.serialize(&file, true, &storeProgress));
    EXPECT_EQ(source.getItemCount(), 3u); // storing never changes the cache
}

TEST(CKVDiskCacheFileTest, ProgressReachesOneOnlyForCountedFiles)
{
    CKVDiskCache source;
    fillSample(source);
    _CThreadSerializeHelper storing;
    const std::string counted = store(source, &storing);
    EXPECT_FLOAT_EQ(storing.getProgress(), 1.0f);
    // Three items with two root children each give 9. The grandchildren below sub are not part of
    // the total.
    EXPECT_EQ(storing.getTotal(), 3u + 3u * 2u);

    CKVDiskCache cache;
    _CThreadSerializeHelper loading;
    ASSERT_TRUE(load(cache, counted, &loading));
    EXPECT_FLOAT_EQ(loading.getProgress(), 1.0f);

    _CThreadSerializeHelper uncounted;
    // This store has no progress object and so writes a total of 0. The load still succeeds, but
    // its progress has nothing to measure against and stays at 0.
    ASSERT_TRUE(load(cache, store(source), &uncounted));
    EXPECT_EQ(uncounted.getProgress(), 0.0f);
}

TEST(CKVDiskCacheFileTest, LoadedItemsKeepTheirOrderAndTheFirstCoveringWins)
{
    // a file may hold items that cover each other; lookups take the first
    std::string s = header(3, 0, 0, 2);
    putQword(s, 1);
    // The root "/" covers "/data/", a pair that addItem would reduce to one. Loading keeps both,
    // in file order.
    putNode(s, "/", 0, 0, 4, 0, 0, 0);
    putQword(s, 2);
    putNode(s, "/data/", 0, 0, 4, 0, 0, 0);
    CKVDiskCache cache;
    ASSERT_TRUE(load(cache, s));
    ASSERT_EQ(cache.getItemCount(), 2u);
    EXPECT_EQ(cache.findItem("/data/sub/file.txt"), cache.getItem(0));
    EXPECT_EQ(cache.getItem(1)->getTime(), 2);
    EXPECT_EQ(store(cache), s);
}

TEST(CKVDiskCacheFileTest, ProgressCountsItemsAndRootChildrenOnly)
{
    _CThreadSerializeHelper progress;
    progress.init(4);
    // Levels 0, 1 and 1 count while 2 and 3 do not, which makes 3 of 4 steps.
    for (int level : {0, 1, 2, 3, 1})
        progress.step(level);
    EXPECT_EQ(progress.getProcessed(), 3u);
    EXPECT_FLOAT_EQ(progress.getProgress(), 0.75f);
    // Two more steps make 5 of 4, which would be 1.25 without the clamp.
    progress.step(0);
    progress.step(0);
    EXPECT_FLOAT_EQ(progress.getProgress(), 1.0f); // clamped
    // A total of 0 must give a progress of 0, not a division by zero.
    progress.init(0);
    EXPECT_EQ(progress.getProgress(), 0.0f);
    EXPECT_FALSE(progress.isCancel());
    progress.setCancel(true);
    EXPECT_TRUE(progress.isCancel());
}

TEST(CKVDiskCacheFileTest, FailingFileWriteIsReported)
{
    CKVDiskCache cache;
    fillSample(cache);
    CMemoryCacheFile file;
    // The memory file now refuses writes, and serialize has to turn that into its return value. A
    // null file below is refused in the same way.
    file.m_failWrites = true;
    EXPECT_FALSE(cache.serialize(&file, true, nullptr));
    EXPECT_FALSE(cache.serialize(nullptr, true, nullptr));
}

TEST(CKVDiskCacheFileTest, ComputedResultRecordRoundTrips)
{
    CCacheCalc calc = makeCalc("/data/");
    calc.m_total.m_size = 123;
    calc.m_total.m_share = 0.25;
    calc.m_total.m_reserved = 77; // not written
    CCacheCalc::CInfo info;
    info.m_name = "/data/sub";
    info.m_size = 9;
    info.m_fileCount = 3;
    calc.m_subfolders.push_back(info);
    // The new name is as long as the old one, 9 characters, so all list entries have the same size
    // in the sum below.
    info.m_name = "/data/big";
    calc.m_largestFolders.push_back(info);
    calc.m_largestFiles.push_back(info);
    // The second entry makes this list longer than the others, so mixed-up lists would show in the
    // counts after reading.
    calc.m_largestFiles.push_back(info);

    CMemoryCacheFile file;
    CSerializeHelper writer;
    writer.beginWrite(&file);
    calc.serialize(writer);
    // The helper works through a buffer, so the bytes are looked at after end() has succeeded. The
    // expected sum is 46 for the total, 4 + 49 for each of two lists and 4 + 98 for the third, 254
    // bytes; each single 4 is an entry count.
    ASSERT_TRUE(writer.end());
    // an entry is its name plus 40 bytes (length, two sizes, share, three 32-bit values)
    EXPECT_EQ(file.m_bytes.size(), (6 + 40) + 4 + (9 + 40) + 4 + (9 + 40) + 4 + 2 * (9 + 40));

    CCacheCalc back;
    CSerializeHelper reader;
    ASSERT_TRUE(reader.beginRead(&file));
    back.serialize(reader);
    EXPECT_EQ(back.m_total.m_name, "/data/");
    EXPECT_EQ(back.m_total.m_share, 0.25);
    EXPECT_EQ(back.m_total.m_reserved, 0u);
    ASSERT_EQ(back.m_subfolders.size(), 1u);
    EXPECT_EQ(back.m_subfolders.front().m_name, "/data/sub");
    EXPECT_EQ(back.m_largestFiles.size(), 2u);
    EXPECT_EQ(back.m_largestFolders.size(), 1u);

    // truncated records fail without reading past the end
    for (std::size_t length = 0; length < file.m_bytes.size(); ++length) {
        CMemoryCacheFile cut(file.m_bytes.substr(0, length));
        CSerializeHelper cutReader;
        // Starting to read succeeds even with no bytes at all. The shortage appears as an
        // exception once the record is read, whereas the cache's own serialize reports damaged
        // data by returning false.
        ASSERT_TRUE(cutReader.beginRead(&cut));
        CCacheCalc partial;
        EXPECT_THROW(partial.serialize(cutReader), CSerializeHelper::CError);
    }
}

class CKVDiskCacheDiskFileTest : public ::testing::Test {
protected:
    // An empty path means there is no scratch directory. The test must stop here, or its files
    // would be placed directly under "/".
    void SetUp() override { ASSERT_FALSE(m_dir.empty()); }
    scanfixture::CTempDir m_scratch;
    // Members are initialised in the order of their declaration, so this one has to stay below
    // m_scratch, whose path it reads.
    const std::string m_dir = m_scratch.path();
};

TEST_F(CKVDiskCacheDiskFileTest, StoreReplacesAtomicallyAndOnlyCacheFiles)
{
    CKVDiskCache cache;
    fillSample(cache);
    const std::string path = m_dir + "/cache.rbf";
    ASSERT_TRUE(cache.storeFile(CString(path), nullptr));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask removes the file type bits. A newly created cache file is readable and writable by
    // its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(CKVDiskCache::s_isCacheFile(CString(path)));

    CKVDiskCache loaded;
    ASSERT_TRUE(loaded.loadFile(CString(path), nullptr));
    EXPECT_EQ(loaded.getItemCount(), 3u);

    // an existing file keeps its mode; a link to it survives the replacement
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const std::string link = m_dir + "/link.rbf";
    // The link target is relative and is resolved from the directory of the link, which is the one
    // that holds cache.rbf.
    ASSERT_EQ(::symlink("cache.rbf", link.c_str()), 0);
    CKVDiskCache small;
    // The empty cache makes a file of 24 bytes. Finding that size at the original path further
    // down shows that the store went through the link.
    ASSERT_TRUE(small.storeFile(CString(link), nullptr));
    struct stat lst {};
    // lstat looks at the link itself, whereas stat would follow it and report the regular file.
    ASSERT_EQ(::lstat(link.c_str(), &lst), 0);
    EXPECT_TRUE(S_ISLNK(lst.st_mode));
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(st.st_size, 24);

    // a cancelled store leaves the old file as it was and no temporary file
    CCancelAfter cancel(1);
    EXPECT_FALSE(cache.storeFile(CString(path), &cancel));
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The size is still that of the small cache; the three items of the cancelled store would need
    // more.
    EXPECT_EQ(st.st_size, 24);
    // The two entries are cache.rbf and link.rbf. A temporary file left behind would be the third.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), std::filesystem::directory_iterator()), 2);

    // a file that is not ours is neither replaced nor deleted
    const std::string foreign = m_dir + "/notes.txt";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the calls below look at it. It is longer than the 24-byte header, so its content and not its
    // length must get it refused.
    std::ofstream(foreign) << "my notes, long enough to pass a length test";
    EXPECT_FALSE(cache.storeFile(CString(foreign), nullptr));
    EXPECT_FALSE(CKVDiskCache::s_deleteCacheFile(CString(foreign)));
    EXPECT_TRUE(std::filesystem::exists(foreign));
    CKVDiskCache other;
    EXPECT_FALSE(other.loadFile(CString(foreign), nullptr));

    EXPECT_TRUE(CKVDiskCache::s_deleteCacheFile(CString(path)));
    EXPECT_FALSE(std::filesystem::exists(path));
    // Deleting a file that does not exist counts as success, while loading it below is a failure.
    EXPECT_TRUE(CKVDiskCache::s_deleteCacheFile(CString(path))); // already gone
    EXPECT_FALSE(other.loadFile(CString(path), nullptr));
}

} // namespace
