// SHGetFileInfoA: system image list indexes shared by type, icons, type names,
// display names and attributes of files, folders, volumes and virtual folders.
#include "ShellTestSupport.h"

#include <shell/FileInfo.h>
#include <shell/ShellPaths.h>
#include <shell/SystemImageList.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Fixture giving each test the application object, a scratch folder for real files and a set of
// fixture volumes built inside it. m_volumes takes m_scratch, so their order of declaration
// matters.
class ShellFileInfoTest : public ::testing::Test {
protected:
    void SetUp() override { kvEnsureShellTestApplication(); }
    ScratchFolder m_scratch;
    CShellFixtureVolumes m_volumes{m_scratch};
};

// Runs one query on a zeroed structure. What the call returns depends on the flags, an image list
// handle with SHGFI_SYSICONINDEX and otherwise success or 0, so callers that need it pass result.
SHFILEINFOA infoOf(const std::string& path, UINT flags, DWORD_PTR* result = nullptr, DWORD attributes = 0)
{
    SHFILEINFOA info{};
    const DWORD_PTR r = SHGetFileInfoA(path.c_str(), attributes, &info, sizeof info, flags);
    if (result)
        *result = r;
    return info;
}

TEST_F(ShellFileInfoTest, FilesOfOneTypeShareOneIndex)
{
    ScratchFolder::writeFile(m_scratch / "a.txt", "x");
    ScratchFolder::writeFile(m_scratch / "b.txt", "y");
    // The content is no PNG image, so the different index checked below has to come from the name.
    ScratchFolder::writeFile(m_scratch / "c.png", "z");
    ::mkdir((m_scratch / "folder").c_str(), 0755);

    DWORD_PTR list = 0;
    // The return value is the handle of the system image list; iIcon is an index into that list
    // and means nothing without it.
    const int a = infoOf(m_scratch / "a.txt", SHGFI_SYSICONINDEX | SHGFI_SMALLICON, &list).iIcon;
    ASSERT_NE(list, 0u);
    EXPECT_EQ(KvImageListFromHandle(list), &CSystemImageList::instance());
    EXPECT_EQ(infoOf(m_scratch / "b.txt", SHGFI_SYSICONINDEX).iIcon, a);
    const int png = infoOf(m_scratch / "c.png", SHGFI_SYSICONINDEX).iIcon;
    EXPECT_NE(png, a);
    // Folders have fixed indexes, one closed and one open, instead of an index looked up by type.
    EXPECT_EQ(infoOf(m_scratch / "folder", SHGFI_SYSICONINDEX).iIcon, kIconIndexFolder);
    EXPECT_EQ(infoOf(m_scratch / "folder", SHGFI_SYSICONINDEX | SHGFI_OPENICON).iIcon, kIconIndexFolderOpen);
    // The index must lie inside the list, or drawing with it would show nothing.
    EXPECT_LT(a, ImageList_GetImageCount(KvImageListFromHandle(list)));

    // by name alone nothing is read: a file that does not exist still has its type's index
    EXPECT_EQ(infoOf(m_scratch / "missing.txt", SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES, nullptr,
                     FILE_ATTRIBUTE_NORMAL).iIcon, a);
    // Starts at 1 so that the 0 checked below must come from the call: without
    // SHGFI_USEFILEATTRIBUTES the file has to exist.
    DWORD_PTR missing = 1;
    infoOf(m_scratch / "missing.txt", SHGFI_SYSICONINDEX, &missing);
    EXPECT_EQ(missing, 0u);
}

TEST_F(ShellFileInfoTest, IconsAreHandlesTheCallerDestroys)
{
    ScratchFolder::writeFile(m_scratch / "a.txt", "x");
    // A baseline and not an assumed zero, since other code in the process may hold icons of its
    // own.
    const std::size_t before = KvLiveIconCount();
    SHFILEINFOA info = infoOf(m_scratch / "a.txt", SHGFI_ICON | SHGFI_SMALLICON);
    ASSERT_NE(info.hIcon, nullptr);
    EXPECT_FALSE(KvIconOf(info.hIcon).isNull());
    EXPECT_EQ(KvLiveIconCount(), before + 1);
    // A copy is a handle of its own, which needs its own DestroyIcon; after both calls the count
    // is back at the baseline.
    HICON copy = CopyIcon(info.hIcon);
    EXPECT_TRUE(DestroyIcon(info.hIcon));
    EXPECT_TRUE(DestroyIcon(copy));
    EXPECT_EQ(KvLiveIconCount(), before);
    EXPECT_FALSE(DestroyIcon(nullptr));
}

TEST_F(ShellFileInfoTest, TypeNamesFromMimeDescriptions)
{
    ScratchFolder::writeFile(m_scratch / "a.txt", "x");
    ScratchFolder::writeFile(m_scratch / "noextension", "x");
    ::mkdir((m_scratch / "folder").c_str(), 0755);
    const std::string text = infoOf(m_scratch / "a.txt", SHGFI_TYPENAME).szTypeName;
    EXPECT_FALSE(text.empty());
    // other.txt is not on disk: with SHGFI_USEFILEATTRIBUTES the name alone must give the same
    // type text as the real file.
    EXPECT_EQ(text, infoOf(m_scratch / "other.txt", SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES).szTypeName);
    EXPECT_FALSE(std::string(infoOf(m_scratch / "folder", SHGFI_TYPENAME).szTypeName).empty());
    // a name no MIME type knows has no type name: the lists show their own text
    EXPECT_EQ(std::string(infoOf(m_scratch / "noextension", SHGFI_TYPENAME).szTypeName), "");
    EXPECT_EQ(std::string(infoOf(m_volumes.stick(), SHGFI_TYPENAME).szTypeName), "Removable Disk");
}

TEST_F(ShellFileInfoTest, DisplayNames)
{
    const std::string odd = m_scratch / std::string("caf\xe9");
    ScratchFolder::writeFile(odd, "x");
    // a name with an invalid byte comes back as its bytes
    EXPECT_EQ(std::string(infoOf(odd, SHGFI_DISPLAYNAME).szDisplayName), "caf\xe9");
    // The data volume has a label, shown with its path in brackets; the stick shows just its path.
    EXPECT_EQ(std::string(infoOf(m_volumes.data(), SHGFI_DISPLAYNAME).szDisplayName), "Data (" + m_volumes.data() + ")");
    EXPECT_EQ(std::string(infoOf(m_volumes.stick(), SHGFI_DISPLAYNAME).szDisplayName), m_volumes.stick());

    LPITEMIDLIST computer = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(0, CSIDL_DRIVES, &computer), S_OK);
    CPidl owned(computer);
    SHFILEINFOA info{};
    // With SHGFI_PIDL the first argument is read as an item-id list and not as a string, hence the
    // cast. owned keeps that list alive through the call.
    ASSERT_NE(SHGetFileInfoA(reinterpret_cast<LPCSTR>(computer), 0, &info, sizeof info,
                             SHGFI_PIDL | SHGFI_DISPLAYNAME | SHGFI_SYSICONINDEX | SHGFI_TYPENAME), 0u);
    EXPECT_EQ(std::string(info.szDisplayName), "Computer");
    EXPECT_EQ(info.iIcon, kIconIndexComputer);

    // the longest name a folder can hold fits the buffer whole, multi-byte characters included
    std::string longName;
    for (int i = 0; i < 120; ++i)
        longName += "\xc3\xa9";
    // 120 two-byte characters make 240 bytes and 4 three-byte ones add 12. The sum of 252 stays
    // within the 255 bytes that Linux file systems commonly allow for a name, so the file can be
    // created.
    longName += "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac"; // 252 bytes
    ScratchFolder::writeFile(m_scratch / longName, "x");
    EXPECT_EQ(std::string(infoOf(m_scratch / longName, SHGFI_DISPLAYNAME).szDisplayName), longName);
}

TEST_F(ShellFileInfoTest, Attributes)
{
    ScratchFolder::writeFile(m_scratch / "file", "x");
    ScratchFolder::writeFile(m_scratch / ".hidden", "x");
    ::mkdir((m_scratch / "folder").c_str(), 0755);
    ::mkdir((m_scratch / "folder/sub").c_str(), 0755);
    ::mkdir((m_scratch / "empty").c_str(), 0755);
    ::mkdir((m_scratch / "locked").c_str(), 0555);
    ScratchFolder::writeFile(m_scratch / "locked/inner", "x");
    // The link target is relative, so it resolves next to the link, to the scratch folder's own
    // "folder".
    ASSERT_EQ(::symlink("folder", (m_scratch / "link").c_str()), 0);

    // With SHGFI_ATTR_SPECIFIED, dwAttributes is also an input: the mask of bits the caller wants.
    // 0xDEAD marks a failed call, which the last check of this test uses for a missing path.
    auto attributesOf = [](const std::string& path, SFGAOF asked = 0xFFFFFFFF) {
        SHFILEINFOA info{};
        info.dwAttributes = asked;
        if (!SHGetFileInfoA(path.c_str(), 0, &info, sizeof info, SHGFI_ATTRIBUTES | SHGFI_ATTR_SPECIFIED))
            return SFGAOF(0xDEAD);
        return SFGAOF(info.dwAttributes);
    };
    const SFGAOF file = attributesOf(m_scratch / "file");
    EXPECT_EQ(file & (SFGAO_FOLDER | SFGAO_HIDDEN | SFGAO_LINK), 0u);
    // Comparing the masked value with the whole mask demands all five bits; a plain truth test
    // would pass with one of them.
    EXPECT_EQ(file & (SFGAO_FILESYSTEM | SFGAO_STREAM | SFGAO_CANDELETE | SFGAO_CANRENAME | SFGAO_CANCOPY),
              SFGAO_FILESYSTEM | SFGAO_STREAM | SFGAO_CANDELETE | SFGAO_CANRENAME | SFGAO_CANCOPY);
    EXPECT_TRUE(attributesOf(m_scratch / ".hidden") & SFGAO_HIDDEN);
    const SFGAOF folder = attributesOf(m_scratch / "folder");
    EXPECT_TRUE(folder & SFGAO_FOLDER);
    EXPECT_TRUE(folder & SFGAO_HASSUBFOLDER);
    EXPECT_TRUE(folder & SFGAO_DROPTARGET);
    EXPECT_FALSE(attributesOf(m_scratch / "empty") & SFGAO_HASSUBFOLDER);
    // A link to a folder reports both bits: it is a link itself, and it opens like the folder it
    // leads to.
    const SFGAOF link = attributesOf(m_scratch / "link");
    EXPECT_TRUE(link & SFGAO_LINK);
    EXPECT_TRUE(link & SFGAO_FOLDER);
    // only the asked bits come back
    EXPECT_EQ(attributesOf(m_scratch / "folder", SFGAO_FOLDER), SFGAO_FOLDER);
    if (::geteuid() != 0) {
        // a read-only folder blocks changing what it holds
        EXPECT_FALSE(attributesOf(m_scratch / "locked/inner") & SFGAO_CANDELETE);
        EXPECT_FALSE(attributesOf(m_scratch / "locked") & SFGAO_DROPTARGET);
    }
    // volumes: never reading media for sub-folders; removable sticks say so
    const SFGAOF stick = attributesOf(m_volumes.stick());
    EXPECT_TRUE(stick & SFGAO_REMOVABLE);
    // The stick claims sub-folders without a look inside, which spares waking the medium at the
    // price of an expander that may turn out empty.
    EXPECT_TRUE(stick & SFGAO_HASSUBFOLDER);
    EXPECT_FALSE(stick & SFGAO_CANDELETE);
    EXPECT_FALSE(attributesOf(m_volumes.data()) & SFGAO_REMOVABLE);
    EXPECT_EQ(attributesOf(m_scratch / "missing"), SFGAOF(0xDEAD));
}

TEST_F(ShellFileInfoTest, ReadOnlyVolume)
{
    ScratchFolder scratch;
    CShellFixtureVolumes readOnly(scratch, true);
    // The volume is read-only in what the fixture reports, while the folder behind it still takes
    // this write; the query needs an existing file.
    ScratchFolder::writeFile(readOnly.stick() + "/file", "x");
    SHFILEINFOA info{};
    info.dwAttributes = SFGAO_READONLY | SFGAO_CANDELETE | SFGAO_DROPTARGET;
    ASSERT_NE(SHGetFileInfoA((readOnly.stick() + "/file").c_str(), 0, &info, sizeof info,
                             SHGFI_ATTRIBUTES | SHGFI_ATTR_SPECIFIED), 0u);
    // Three bits are asked for and one comes back: on a read-only volume neither deleting nor
    // dropping is offered, whatever the file's own mode allows.
    EXPECT_EQ(info.dwAttributes, SFGAO_READONLY);
}

} // namespace
