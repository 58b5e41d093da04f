// The registry image codec, the process-local registry blocks and lookups.
#include <CShrCfg.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kF = sizeof(ShrField);

// The 0xEE fill makes a byte that writeImage skips stand out, where a zero could pass for a valid
// field.
std::vector<unsigned char> imageOf(const CShrCfg& cfg)
{
    std::vector<unsigned char> bytes(cfg.getImageSize(), 0xEE);
    cfg.writeImage(bytes.data(), bytes.size());
    return bytes;
}

ShrField fieldAt(const std::vector<unsigned char>& bytes, std::size_t offset)
{
    ShrField value = 0;
    // Names have any length, so the fields after them may be unaligned and are copied out
    // bytewise. With 8-byte fields the first object pointer of the layout test lies at 16 + 16 + 8
    // + 4 = 44.
    std::memcpy(&value, bytes.data() + offset, kF);
    return value;
}

} // namespace

// A new block holds only zeros and nobody writes a header first, so a size and a process count of
// 0 have to mean an empty registry. Its own image is then just the 2 header fields.
TEST(CShrCfg, ZeroFilledImageDecodesToEmptyRegistry)
{
    std::vector<unsigned char> zeros(kShrRegistryBytes, 0);
    CShrCfg cfg;
    cfg.setObject(7, "stale", &zeros); // readImage must clear first
    cfg.readImage(zeros.data(), zeros.size());
    EXPECT_EQ(cfg.getImageSize(), 2 * kF);
    EXPECT_EQ(cfg.find(7, "stale"), nullptr);
}

TEST(CShrCfg, ImageLayoutIsOrderedAndSizedByItsRecords)
{
    int a = 0, b = 0, c = 0;
    CShrCfg cfg;
    // Entered out of order: the writer sorts processes and names byte-wise.
    cfg.setObject(900, "zeta", &a);
    cfg.setObject(12, "beta", &b);
    cfg.setObject(12, "Beta", &c);
    cfg.setObject(12, "alpha", &a);

    // Header, process 12 with three entries, process 900 with one. With 8-byte fields: 16 + (16 +
    // 20 + 20 + 21) + (16 + 20) = 129.
    const std::size_t want = 2 * kF + (2 * kF + (2 * kF + 4) + (2 * kF + 4) + (2 * kF + 5))
                           + (2 * kF + (2 * kF + 4));
    ASSERT_EQ(cfg.getImageSize(), want);
    const auto bytes = imageOf(cfg);
    // at moves through the image in the order a reader meets the fields: total size, process
    // count, then for each process its id, its entry count and its entries.
    std::size_t at = 0;
    EXPECT_EQ(fieldAt(bytes, at), want); at += kF;
    EXPECT_EQ(fieldAt(bytes, at), 2u); at += kF;
    EXPECT_EQ(fieldAt(bytes, at), 12u); at += kF;
    EXPECT_EQ(fieldAt(bytes, at), 3u); at += kF;
    // Capitals come before small letters in byte order, so Beta precedes alpha.
    const struct { const char* name; void* object; } kOrder[] = {{"Beta", &c}, {"alpha", &a}, {"beta", &b}};
    for (const auto& entry : kOrder) {
        SCOPED_TRACE(entry.name);
        const std::size_t length = std::strlen(entry.name);
        EXPECT_EQ(fieldAt(bytes, at), length); at += kF;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + at), length), entry.name);
        at += length;
        EXPECT_EQ(fieldAt(bytes, at), reinterpret_cast<ShrField>(entry.object)); at += kF;
    }
    EXPECT_EQ(fieldAt(bytes, at), 900u); at += kF;
    EXPECT_EQ(fieldAt(bytes, at), 1u); at += kF;
    // Steps over the length, the 4 bytes of zeta and the pointer, which must end exactly at the
    // image's end.
    at += kF + 4 + kF;
    EXPECT_EQ(at, want);
}

TEST(CShrCfg, RoundTripFindsByProcessAndExactName)
{
    int a = 0, b = 0;
    CShrCfg cfg;
    cfg.setObject(1, "name", &a);
    cfg.setObject(2, "name", &b);
    const auto bytes = imageOf(cfg);

    // Decoding into a fresh object makes sure the answers come from the bytes alone.
    CShrCfg back;
    back.readImage(bytes.data(), bytes.size());
    EXPECT_EQ(back.find(1, "name"), &a);
    EXPECT_EQ(back.find(2, "name"), &b); // same name, another process: its own entry
    EXPECT_EQ(back.find(3, "name"), nullptr);
    EXPECT_EQ(back.find(1, "Name"), nullptr); // case-sensitive
    EXPECT_EQ(back.find(1, "nam"), nullptr);
    EXPECT_EQ(back.getImageSize(), bytes.size());
}

TEST(CShrCfg, SetOverwritesAndRemoveDropsEmptyProcess)
{
    int a = 0, b = 0;
    CShrCfg cfg;
    cfg.setObject(5, "x", &a);
    // setObject replaces an existing entry without complaint. The rule that the first publisher
    // wins is not kept at this level, so a caller that wants it has to look the name up
    // beforehand.
    cfg.setObject(5, "x", &b);
    EXPECT_EQ(cfg.find(5, "x"), &b);
    cfg.setObject(5, "y", &a);
    cfg.removeObject(5, "x");
    EXPECT_EQ(cfg.find(5, "x"), nullptr);
    EXPECT_EQ(cfg.find(5, "y"), &a);
    // Removing an unknown name must leave the process's other entries alone.
    cfg.removeObject(5, "absent");
    cfg.removeObject(6, "y"); // unknown process: nothing happens
    EXPECT_EQ(cfg.find(5, "y"), &a);
    cfg.removeObject(5, "y");
    EXPECT_EQ(cfg.getImageSize(), 2 * kF); // the process record went with its last entry
}

TEST(CShrCfg, ReadImageKeepsEmptyProcessesAndLaterDuplicateWins)
{
    int a = 0, b = 0;
    // Hand-made image: process 3 with no entries, process 4 naming "d" twice.
    std::vector<unsigned char> bytes;
    auto put = [&](ShrField v) { const auto* p = reinterpret_cast<unsigned char*>(&v); bytes.insert(bytes.end(), p, p + kF); };
    // The size field stays 0 although records follow, which shows that decoding goes by the
    // process count and the given length.
    put(0); put(2);
    put(3); put(0);
    put(4); put(2);
    put(1); bytes.push_back('d'); put(reinterpret_cast<ShrField>(&a));
    put(1); bytes.push_back('d'); put(reinterpret_cast<ShrField>(&b));

    CShrCfg cfg;
    cfg.readImage(bytes.data(), bytes.size());
    EXPECT_EQ(cfg.find(4, "d"), &b);
    // Process 3 keeps its 2 fields and the two entries named d become one. With 8-byte fields the
    // 82 bytes read shrink to 16 + 16 + (16 + 17) = 65.
    EXPECT_EQ(cfg.getImageSize(), 2 * kF + 2 * kF + (2 * kF + (2 * kF + 1)));
}

TEST(CShrCfg, TruncatedImageDecodesOnlyWholeRecords)
{
    int a = 0;
    CShrCfg cfg;
    cfg.setObject(1, "first", &a);
    cfg.setObject(2, "second", &a);
    const auto bytes = imageOf(cfg);
    // Cut inside the second process's entry: the first stays readable and
    // nothing is read past the given end (checked by the address sanitizer).
    const std::size_t cut = bytes.size() - kF - 2;
    std::vector<unsigned char> part(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
    CShrCfg back;
    back.readImage(part.data(), part.size());
    EXPECT_EQ(back.find(1, "first"), &a);
    EXPECT_EQ(back.find(2, "second"), nullptr);
}

TEST(CFileMapping, BlockLivesWhileHeldAndIsMadeZeroFilled)
{
    const CString name = "KvTest_Mapping_Lifecycle";
    // A failed open leaves the object usable: the same lookup opens the block further down, once
    // an owner exists.
    CFileMapping lookup(name, 0);
    EXPECT_FALSE(lookup.open(false, 0)); // lookups never create
    EXPECT_FALSE(lookup.open(true, 0));  // nor does creation without a size
    EXPECT_EQ(lookup.map(), nullptr);

    CFileMapping owner(name, 0);
    ASSERT_TRUE(owner.open(true, 64));
    auto* view = static_cast<unsigned char*>(owner.map());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(owner.map(), view); // the same view until unmapped
    EXPECT_EQ(owner.getMappedSize(), 64u);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(view[i], 0) << i;
    view[3] = 9;

    ASSERT_TRUE(lookup.open(false, 0));
    auto* seen = static_cast<unsigned char*>(lookup.map());
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen[3], 9); // one block per name
    // Closing one holder does not end the block, since owner still has it open.
    lookup.close();
    EXPECT_EQ(lookup.map(), nullptr);

    owner.unmap();
    EXPECT_EQ(owner.getMappedSize(), 64u); // unmapping keeps the block held
    owner.close();
    EXPECT_FALSE(lookup.open(false, 0)); // the last holder closed it: gone

    // The size may also be given to the constructor, in which case open accepts 0.
    CFileMapping again(name, 64);
    ASSERT_TRUE(again.open(true, 0));
    // Byte 3 was set to 9 in the earlier block, so a leftover would show here.
    EXPECT_EQ(static_cast<unsigned char*>(again.map())[3], 0); // made anew
}

// Neither an unknown name nor an empty one is an error; both simply give null.
TEST(FindSharedObject, NothingPublishedGivesNull)
{
    EXPECT_EQ(FindSharedObject("KvTest_NeverPublished"), nullptr);
    EXPECT_EQ(FindSharedObject(""), nullptr);
}
