// The path, folder and item-id list helpers the framework libraries carry.
#include "HelpersTestSupport.h"

#include <shared/OmnivellPaths.h>
#include <shared/OmnivellPidl.h>
#include <shell/ShellPaths.h>

#include <climits>
#include <fstream>

TEST(SharedPaths, TextRules)
{
    struct Append {
        const char* path;
        const char* part;
        const char* want;
    };
    for (const Append& c : {Append{"/data", "x", "/data/x"}, Append{"/data/", "/x", "/data/x"},
                            Append{"", "x", "x"}, Append{"/", "//x", "/x"}}) {
        SCOPED_TRACE(std::string(c.path) + " + " + c.part);
        std::string path = c.path;
        ASSERT_TRUE(AppendPath(path, c.part));
        EXPECT_EQ(path, c.want);
    }
    std::string kept = "/data";
    EXPECT_FALSE(AppendPath(kept, std::string(PATH_MAX, 'n')));
    EXPECT_EQ(kept, "/data"); // refused, never cut
    EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);

    struct Canonical {
        const char* path;
        const char* want;
    };
    for (const Canonical& c : {Canonical{"/a/./b/../c", "/a/c"}, Canonical{"/A/B/", "/A/B/"}, Canonical{"/../x", "/x"},
                               Canonical{"a/../../b", "../b"}, Canonical{"//a//b", "/a/b"}, Canonical{"/", "/"}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CanonicalizePath(c.path), c.want);
    }
    EXPECT_TRUE(IsPathPrefix("/a/", "/a/b"));
    EXPECT_TRUE(IsPathPrefix("/a", "/a"));
    EXPECT_FALSE(IsPathPrefix("/a", "/ab"));
    EXPECT_FALSE(IsPathPrefix("/A", "/a/b")); // names are case-sensitive here
}

TEST(SharedPaths, FolderChainIsCutWhereItFailed)
{
    ScratchFolder scratch;
    std::string chain = scratch / "a/b/c";
    ASSERT_EQ(CreateDirectoryTree(chain), S_OK);
    EXPECT_TRUE(std::filesystem::is_directory(scratch / "a/b/c"));
    EXPECT_EQ(chain, scratch / "a/b/c");
    ASSERT_EQ(CreateDirectoryTree(chain), S_OK); // all there: nothing to do
    std::ofstream(scratch / "a/file") << "x";
    std::string blocked = scratch / "a/file/d/e";
    EXPECT_EQ(CreateDirectoryTree(blocked), HRESULT_FROM_WIN32(ERROR_DIRECTORY));
    EXPECT_EQ(blocked, scratch / "a/file");
}

TEST(SharedPaths, DisplayNameParsesToTheShellsList)
{
    ScratchFolder scratch;
    std::filesystem::create_directories(scratch / "x/y");
    const CPidlHolder list = pidlFromDisplayName(scratch / "x/y");
    ASSERT_TRUE(list);
    EXPECT_EQ(KvPathFromPidl(list.get()), std::optional<std::string>(scratch / "x/y"));
    const CPidlHolder copy(clonePidl(list.get()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(pidlSize(copy.get()), pidlSize(list.get()));
    EXPECT_TRUE(ILIsEqual(copy.get(), list.get()));
    EXPECT_FALSE(pidlFromDisplayName(scratch / "missing"));
    EXPECT_FALSE(pidlFromDisplayName("relative/path"));

    // a list from an item-id byte string, and bytes that hold none
    struct FreeBstr {
        void operator()(OLECHAR* s) const noexcept { SysFreeString(s); }
    };
    using Bytes = std::unique_ptr<OLECHAR, FreeBstr>;
    const Bytes bytes(SysAllocStringByteLen(reinterpret_cast<const char*>(list.get()), UINT(pidlSize(list.get()))));
    CPidlHolder held;
    replacePidl(held, bytes.get());
    ASSERT_TRUE(held);
    EXPECT_TRUE(ILIsEqual(held.get(), list.get()));
    const Bytes cut(SysAllocStringByteLen(reinterpret_cast<const char*>(list.get()), 5));
    replacePidl(held, cut.get());
    EXPECT_FALSE(held);
    replacePidl(held, nullptr);
    EXPECT_FALSE(held);
}
