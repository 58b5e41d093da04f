// Item-id list arithmetic and the checked reading of outside list bytes.
#include "ShellTestSupport.h"

#include <shell/ItemIdList.h>

#include <gtest/gtest.h>

namespace {

// Builds a list by appending the items in order and takes ownership of them, so calls can pass
// fresh KvMake results directly. With no items it returns the empty list, not null.
CPidl list(std::initializer_list<LPITEMIDLIST> items)
{
    // An empty list is just the two zero bytes of the terminator, so cloning them gives a valid
    // start for ILCombine.
    CPidl result(ILClone(reinterpret_cast<PCUIDLIST_RELATIVE>("\0\0")));
    for (LPITEMIDLIST item : items) {
        CPidl owned(item);
        // ILCombine reads both inputs and returns a new list. Only then does reset let go of the
        // old one, and owned frees the single item at the end of the round.
        result.reset(ILCombine(result.get(), owned.get()));
    }
    return result;
}

TEST(ShellItemIdListTest, ItemsKeepTheLayout)
{
    // The literal is split because 'b' is a hex digit and would otherwise be read as part of the
    // \xff escape. The size field counts itself, so it is 2 + 1 + 3 = 6, and the terminator brings
    // the whole to 8 bytes.
    CPidl item(KvMakeFileSystemItem("a\xff" "b"));
    ASSERT_TRUE(item);
    // [u16 cb][u8 kind][payload] then the 2-byte zero
    EXPECT_EQ(kvPidlBytes(item.get()), std::string("\x06\x00\x31" "a\xff" "b" "\0\0", 8));
    CPidl volume(KvMakeVolumeItem("/"));
    // The size is 2 + 1 + 1 = 4. The explicit length 6 is needed because the expected bytes
    // contain zeros, at which a plain literal would end.
    EXPECT_EQ(kvPidlBytes(volume.get()), std::string("\x04\x00\x2f/\0\0", 6));
    CPidl computer(KvMakeVirtualFolderItem(CLSID_MyComputer));
    // Three bytes of size and kind, 16 of the class id and 2 of the terminator make 21.
    EXPECT_EQ(ILGetSize(computer.get()), 3u + 16u + 2u);
    EXPECT_EQ(KvItemClsid(*KvReadItem(computer.get())), CLSID_MyComputer);
}

TEST(ShellItemIdListTest, NamesMustBeOneComponent)
{
    // The factory functions return null for a refused name, which the wrapper reports as false.
    for (const char* bad : {"", ".", "..", "a/b", "/"})
        EXPECT_FALSE(CPidl(KvMakeFileSystemItem(bad))) << bad;
    // The length is given so that the NUL lies inside the name. As a plain literal it would end at
    // "a" and be accepted.
    EXPECT_FALSE(CPidl(KvMakeFileSystemItem(std::string_view("a\0b", 3))));
    EXPECT_TRUE(CPidl(KvMakeFileSystemItem("..."))) << "only . and .. are special";
    // A volume needs an absolute mount point without a trailing slash. The root "/" is the
    // exception, as the layout test shows.
    EXPECT_FALSE(CPidl(KvMakeVolumeItem("relative")));
    EXPECT_FALSE(CPidl(KvMakeVolumeItem("/trailing/")));
}

TEST(ShellItemIdListTest, Operations)
{
    CPidl empty = list({});
    CPidl one = list({KvMakeFileSystemItem("a")});
    CPidl two = list({KvMakeFileSystemItem("a"), KvMakeFileSystemItem("bb")});

    // The empty list and null both count as empty, but their sizes differ: 2 bytes for the
    // terminator against 0 for no list.
    EXPECT_EQ(ILGetSize(empty.get()), 2u);
    EXPECT_EQ(ILGetSize(nullptr), 0u);
    EXPECT_EQ(KvILCount(two.get()), 2u);
    EXPECT_EQ(KvILCount(nullptr), 0u);
    EXPECT_TRUE(ILIsEmpty(empty.get()));
    EXPECT_TRUE(ILIsEmpty(nullptr));

    // combining with the empty list copies the other; two single items give a two-item list
    CPidl c1(ILCombine(empty.get(), two.get()));
    EXPECT_TRUE(ILIsEqual(c1.get(), two.get()));
    CPidl c2(ILCombine(one.get(), nullptr));
    EXPECT_TRUE(ILIsEqual(c2.get(), one.get()));
    // With nothing on either side there is no list to copy, so the result is null and not an empty
    // list.
    EXPECT_EQ(ILCombine(nullptr, nullptr), nullptr);
    CPidl b = list({KvMakeFileSystemItem("bb")});
    CPidl c3(ILCombine(one.get(), b.get()));
    // "a" takes 2 + 1 + 1 = 4 bytes and "bb" takes 5. Only one terminator of 2 remains, because
    // the second list starts where the first one's terminator stood.
    EXPECT_EQ(ILGetSize(c3.get()), 4u + 5u + 2u);
    EXPECT_TRUE(ILIsEqual(c3.get(), two.get()));

    // the last item of an empty list is its terminator
    EXPECT_EQ(ILFindLastID(empty.get()), empty.get());
    EXPECT_EQ(KvReadItem(ILFindLastID(two.get()))->payload, "bb");

    // ILRemoveLastID shortens the list in place, so it works on a clone; two is still needed
    // below. It returns false once the list is empty.
    CPidl parent(ILClone(two.get()));
    EXPECT_TRUE(ILRemoveLastID(parent.get()));
    EXPECT_TRUE(ILIsEqual(parent.get(), one.get()));
    EXPECT_TRUE(ILRemoveLastID(parent.get()));
    EXPECT_TRUE(ILIsEmpty(parent.get()));
    EXPECT_FALSE(ILRemoveLastID(parent.get()));

    CPidl first(ILCloneFirst(two.get()));
    EXPECT_TRUE(ILIsEqual(first.get(), one.get()));

    // The last argument asks for the direct parent. The single item is one level above two and
    // passes, while the empty list is two levels above and passes only with FALSE.
    EXPECT_TRUE(ILIsParent(one.get(), two.get(), TRUE));
    EXPECT_TRUE(ILIsParent(empty.get(), two.get(), FALSE));
    EXPECT_FALSE(ILIsParent(empty.get(), two.get(), TRUE));
    EXPECT_FALSE(ILIsParent(two.get(), one.get(), FALSE));
    // The child is a pointer into the second list and not a copy, so it is not wrapped or freed.
    EXPECT_EQ(KvReadItem(ILFindChild(one.get(), two.get()))->payload, "bb");
}

TEST(ShellItemIdListTest, EqualityIsByteExact)
{
    CPidl lower = list({KvMakeFileSystemItem("Name")});
    CPidl upper = list({KvMakeFileSystemItem("name")});
    CPidl same = list({KvMakeFileSystemItem("Name")});
    // The names differ only in the case of one letter, and that is enough to make the lists
    // unequal.
    EXPECT_FALSE(ILIsEqual(lower.get(), upper.get()));
    EXPECT_TRUE(ILIsEqual(lower.get(), same.get()));
    // an item that is a byte prefix of another is not its parent
    CPidl ab = list({KvMakeFileSystemItem("ab")});
    CPidl a = list({KvMakeFileSystemItem("a")});
    // The items are compared whole. Their sizes already differ, 4 for "a" and 5 for "ab".
    EXPECT_FALSE(ILIsParent(a.get(), ab.get(), FALSE));
    EXPECT_TRUE(ILIsEqual(nullptr, nullptr));
    EXPECT_FALSE(ILIsEqual(a.get(), nullptr));
}

TEST(ShellItemIdListTest, OutsideBytesAreChecked)
{
    // This is the full absolute shape: Computer, then a volume, then a name below it. The cases
    // further down cut or extend its bytes.
    CPidl good = list({KvMakeVirtualFolderItem(CLSID_MyComputer), KvMakeVolumeItem("/"),
                       KvMakeFileSystemItem("home")});
    const std::string bytes = kvPidlBytes(good.get());
    EXPECT_TRUE(KvIsValidItemIdList(bytes.data(), bytes.size(), ItemIdListShape::Absolute));
    CPidl copy(KvItemIdListFromBytes(bytes.data(), bytes.size(), ItemIdListShape::Absolute));
    EXPECT_TRUE(ILIsEqual(copy.get(), good.get()));

    struct Case {
        std::string bytes;
        ItemIdListShape shape;
        bool isValid;
        const char* what;
    };
    // The temporary list lives until the end of the statement, which is long enough for its bytes
    // to be copied into the string.
    const std::string computer = kvPidlBytes(list({KvMakeVirtualFolderItem(CLSID_MyComputer)}).get());
    const std::string name = kvPidlBytes(list({KvMakeFileSystemItem("x")}).get());
    // The explicit lengths keep the embedded zeros. Dropping 2 bytes from the valid list removes
    // just the terminator, while dropping 3 also cuts the last letter of "home". Computer loses
    // its own terminator before the name is joined on, so that both form one list.
    const Case cases[] = {
        {std::string("\0\0", 2), ItemIdListShape::Absolute, true, "the desktop"},
        {std::string(), ItemIdListShape::Relative, false, "no bytes"},
        {std::string("\0", 1), ItemIdListShape::Relative, false, "half a terminator"},
        {bytes.substr(0, bytes.size() - 2), ItemIdListShape::Absolute, false, "no terminator"},
        {bytes.substr(0, bytes.size() - 3), ItemIdListShape::Absolute, false, "last item cut"},
        {std::string("\x02\x00\x00\x00", 4), ItemIdListShape::Relative, false, "item too small for a kind"},
        {std::string("\xff\xff\x31x\0\0", 6), ItemIdListShape::Relative, false, "size beyond the bytes"},
        {std::string("\x04\x00\x77x\0\0", 6), ItemIdListShape::Relative, false, "unknown kind"},
        {std::string("\x05\x00\x31/x\0\0", 7), ItemIdListShape::Relative, false, "name with a slash"},
        {std::string("\x05\x00\x31..\0\0", 7), ItemIdListShape::Relative, false, "dot-dot name"},
        {std::string("\x05\x00\x31\0x\0\0", 7), ItemIdListShape::Relative, false, "name with a NUL"},
        {std::string("\x05\x00\x1f" "ab\0\0", 7), ItemIdListShape::Relative, false, "short CLSID"},
        {name, ItemIdListShape::Relative, true, "a relative name"},
        {name, ItemIdListShape::Absolute, false, "a name straight below the desktop"},
        {computer.substr(0, computer.size() - 2) + name, ItemIdListShape::Absolute, false, "a name without volume"},
        {bytes + "trailing", ItemIdListShape::Absolute, true, "bytes after the terminator are ignored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KvIsValidItemIdList(c.bytes.data(), c.bytes.size(), c.shape), c.isValid);
        // The reader has to agree with the check in each case: a list for valid bytes and null for
        // the rest.
        CPidl read(KvItemIdListFromBytes(c.bytes.data(), c.bytes.size(), c.shape));
        EXPECT_EQ(read != nullptr, c.isValid);
    }
}

TEST(ShellItemIdListTest, ShellAllocatorFreesLists)
{
    IMalloc* malloc = nullptr;
    ASSERT_EQ(SHGetMalloc(&malloc), S_OK);
    LPITEMIDLIST item = KvMakeFileSystemItem("x");
    // lists and the allocator share task memory: one frees what the other made
    malloc->Free(item);
    // Two bytes are just enough for a terminator. Alloc does not clear them, so they have to be
    // zeroed before they count as an empty list.
    auto* fromAllocator = static_cast<LPITEMIDLIST>(malloc->Alloc(2));
    std::memset(fromAllocator, 0, 2);
    EXPECT_TRUE(ILIsEmpty(fromAllocator));
    ILFree(fromAllocator);
}

} // namespace
