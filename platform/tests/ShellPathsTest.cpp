// Paths and special folders as item-id lists over a fixture mount table.
#include "ShellTestSupport.h"

#include <shell/ShellPaths.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Walks the list item by item and stops at the terminator, where KvReadItem yields nothing. The
// payloads are copied into strings, so the result does not depend on the list staying alive.
std::vector<std::pair<ShellItemKind, std::string>> itemsOf(PCUIDLIST_RELATIVE pidl)
{
    std::vector<std::pair<ShellItemKind, std::string>> items;
    for (PCUIDLIST_RELATIVE at = pidl; auto item = KvReadItem(at); at = ILGetNext(at))
        items.emplace_back(item->kind, std::string(item->payload));
    return items;
}

TEST(ShellPathsTest, PathIsComputerThenVolumeThenComponents)
{
    ScratchFolder scratch;
    CShellFixtureVolumes volumes(scratch);
    // The byte 0xFF is not valid UTF-8 and has to pass through the list unchanged.
    const std::string deep = volumes.data() + "/a/b\xff";
    ASSERT_EQ(::mkdir((volumes.data() + "/a").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);

    LPITEMIDLIST raw = nullptr;
    // The slash at the end must not add an empty item, and the path read back below comes without
    // it.
    ASSERT_EQ(KvPidlFromPath(deep + "/", &raw), S_OK);
    CPidl pidl(raw);
    const auto items = itemsOf(pidl.get());
    // Computer, the volume, "a" and the odd name make four. The count is asserted because the
    // items are read by index next.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].first, ShellItemKind::VirtualFolder);
    // Both "/" and the data volume contain this path. The deeper mount point wins, and the
    // components after it are relative to that volume.
    EXPECT_EQ(items[1], std::make_pair(ShellItemKind::Volume, volumes.data()));
    EXPECT_EQ(items[2], std::make_pair(ShellItemKind::FileSystem, std::string("a")));
    EXPECT_EQ(items[3], std::make_pair(ShellItemKind::FileSystem, std::string("b\xff")));
    EXPECT_EQ(KvPathFromPidl(pidl.get()), deep);
    EXPECT_EQ(KvVolumeMountOfPidl(pidl.get()), volumes.data());

    // a volume's own path keeps its trailing separator, as a drive root did
    ASSERT_EQ(KvPidlFromPath(volumes.data(), &raw), S_OK);
    CPidl volume(raw);
    // The mount point itself leaves no components, so the list ends at the volume item.
    EXPECT_EQ(KvILCount(volume.get()), 2u);
    EXPECT_EQ(KvPathFromPidl(volume.get()), volumes.data() + "/");

    ASSERT_EQ(KvPidlFromPath("/", &raw), S_OK);
    CPidl root(raw);
    EXPECT_EQ(KvPathFromPidl(root.get()), "/");

    // a folder of the scratch folder that is no mount point lies on "/"
    ASSERT_EQ(KvPidlFromPath(scratch.path(), &raw), S_OK);
    CPidl onRoot(raw);
    EXPECT_EQ(itemsOf(onRoot.get())[1].second, "/");
    EXPECT_EQ(KvPathFromPidl(onRoot.get()), scratch.path());
}

TEST(ShellPathsTest, RefusedPaths)
{
    ScratchFolder scratch;
    CShellFixtureVolumes volumes(scratch);
    LPITEMIDLIST raw = nullptr;
    EXPECT_EQ(KvPidlFromPath("relative/path", &raw), E_INVALIDARG);
    // The length 4 takes in the NUL, which a plain literal would end at.
    EXPECT_EQ(KvPidlFromPath(std::string_view("/a\0b", 4), &raw), E_INVALIDARG);
    // The two codes tell the cases apart: only the last component is missing here, while in the
    // next line its parent folder is missing as well.
    EXPECT_EQ(KvPidlFromPath(scratch / "missing", &raw), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(KvPidlFromPath(scratch / "missing/deeper", &raw), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(raw, nullptr);
    // Passing false skips the check for existence, so the same missing path now yields a list,
    // which has to be freed.
    ASSERT_EQ(KvPidlFromPath(scratch / "missing", &raw, false), S_OK);
    ILFree(raw);
}

TEST(ShellPathsTest, FixedBuffersRefuseLongPathsInsteadOfCutting)
{
    ScratchFolder scratch;
    CShellFixtureVolumes volumes(scratch);
    // One name of 200 bytes stays below the usual limit of 255 for a component. Two of them make a
    // path of more than 400 bytes, well above MAX_PATH.
    const std::string name(200, 'n');
    std::string path = scratch.path();
    for (int i = 0; i < 2; ++i) {
        path += "/" + name;
        ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    }
    LPITEMIDLIST raw = nullptr;
    ASSERT_EQ(KvPidlFromPath(path, &raw), S_OK);
    CPidl pidl(raw);
    char buffer[MAX_PATH];
    // The last error is cleared first, so the value read below must come from this call and not
    // from an earlier one.
    SetLastError(0);
    EXPECT_FALSE(SHGetPathFromIDListA(pidl.get(), buffer));
    EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
    EXPECT_EQ(buffer[0], 0);
    // The std::string version has no fixed buffer and returns the whole path from the same list.
    EXPECT_EQ(KvPathFromPidl(pidl.get()), path);

    ASSERT_EQ(KvPidlFromPath(scratch.path(), &raw), S_OK);
    CPidl shortOne(raw);
    ASSERT_TRUE(SHGetPathFromIDListA(shortOne.get(), buffer));
    EXPECT_EQ(std::string(buffer), scratch.path());
    char16_t wide[MAX_PATH];
    ASSERT_TRUE(SHGetPathFromIDListW(shortOne.get(), wide));
    EXPECT_EQ(wide[0], u'/');
}

TEST(ShellPathsTest, SpecialFolders)
{
    ScratchFolder scratch;
    CShellFixtureVolumes volumes(scratch);
    // The special folders are looked up through these variables, so they are pointed into the
    // scratch folder. The data folder is itself a mount point, so its list must end at the volume.
    ScopedEnv home("HOME", scratch.path());
    ScopedEnv config("XDG_CONFIG_HOME", scratch / "config");
    ScopedEnv data("XDG_DATA_HOME", volumes.data());
    ::mkdir((scratch / "config").c_str(), 0700);

    struct Case {
        int csidl;
        // Only the leading items are compared with these kinds, so a longer list may have further
        // components behind them.
        std::vector<ShellItemKind> kinds; // empty: the desktop
        // Left unset where the path is not checked.
        std::optional<std::string> path;
    };
    const Case cases[] = {
        {CSIDL_DESKTOP, {}, std::nullopt},
        {CSIDL_DRIVES, {ShellItemKind::VirtualFolder}, std::nullopt},
        {CSIDL_NETWORK, {ShellItemKind::VirtualFolder}, std::nullopt},
        {CSIDL_CONTROLS, {ShellItemKind::VirtualFolder}, std::nullopt},
        {CSIDL_APPDATA, {ShellItemKind::VirtualFolder, ShellItemKind::Volume, ShellItemKind::FileSystem}, scratch / "config"},
        {CSIDL_LOCAL_APPDATA, {ShellItemKind::VirtualFolder, ShellItemKind::Volume}, volumes.data() + "/"},
        {CSIDL_PROFILE, {ShellItemKind::VirtualFolder, ShellItemKind::Volume}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.csidl);
        LPITEMIDLIST raw = nullptr;
        ASSERT_EQ(SHGetSpecialFolderLocation(0, c.csidl, &raw), S_OK);
        CPidl pidl(raw);
        const auto items = itemsOf(pidl.get());
        ASSERT_GE(items.size(), c.kinds.size());
        for (std::size_t i = 0; i < c.kinds.size(); ++i)
            EXPECT_EQ(items[i].first, c.kinds[i]);
        // The desktop and the purely virtual folders must have exactly the given items. The others
        // may go deeper, since the number of components depends on where the scratch folder lies.
        if (c.kinds.size() <= 1) {
            EXPECT_EQ(items.size(), c.kinds.size());
        }
        if (c.path) {
            EXPECT_EQ(KvPathFromPidl(pidl.get()), *c.path);
        }
    }
    LPITEMIDLIST drives = nullptr, network = nullptr;
    SHGetSpecialFolderLocation(0, CSIDL_DRIVES, &drives);
    SHGetSpecialFolderLocation(0, CSIDL_NETWORK, &network);
    // Both lists are a single virtual item, so the kinds compared above cannot tell them apart.
    // Only their class ids differ.
    EXPECT_FALSE(ILIsEqual(drives, network));
    ILFree(drives);
    ILFree(network);
    LPITEMIDLIST none = nullptr;
    EXPECT_EQ(SHGetSpecialFolderLocation(0, 0x7777, &none), E_INVALIDARG);
}

} // namespace
