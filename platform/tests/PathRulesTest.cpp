// Tests of the path text rules.
#include <PathRules.h>

#include <gtest/gtest.h>

namespace {

using namespace PathRules;

TEST(PathRules, TrailingSeparator)
{
    // Adding and removing do not undo each other, so both results are written out: "/a//" gains
    // nothing but loses one separator.
    struct Case { const char* path; bool has; const char* added; const char* removed; };
    const Case cases[] = {
        {"", false, "", ""},
        {"/", true, "/", "/"},          // the root never becomes the empty path
        {"/a", false, "/a/", "/a"},
        {"/a/", true, "/a/", "/a"},
        {"/a//", true, "/a//", "/a/"},  // one separator only
        {"a", false, "a/", "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(hasTrailingSeparator(c.path), c.has);
        std::string added = c.path;
        addTrailingSeparator(added);
        EXPECT_EQ(added, c.added);
        // Both functions edit their argument in place, so removal needs a fresh copy; reusing the
        // string above would test it on the result of adding.
        std::string removed = c.path;
        removeTrailingSeparator(removed);
        EXPECT_EQ(removed, c.removed);
    }
}

TEST(PathRules, PartsOfAPath)
{
    // A trailing separator counts differently for each function: "/home/x/" is its own folder, yet
    // its parent is "/home/" and its last component "x".
    struct Case { const char* path; const char* parent; const char* folder; const char* last; };
    const Case cases[] = {
        {"/home/x/", "/home/", "/home/x/", "x"},
        {"/home/x", "/home/", "/home/", "x"},
        {"/home", "/", "/", "home"},
        {"/", "", "/", "/"},
        {"", "", "", ""},
        {"name", "", "", "name"},
        {"a/b", "a/", "a/", "b"},
        {"/odd\\name/x*?", "/odd\\name/", "/odd\\name/", "x*?"},  // "\" is an ordinary byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(parentPath(c.path), c.parent);
        EXPECT_EQ(folderOfPath(c.path), c.folder);
        EXPECT_EQ(lastComponent(c.path), c.last);
    }
}

TEST(PathRules, ContainingFolderIsTheFolderToOpen)
{
    // Unlike folderOfPath, the result carries no trailing separator unless it is the root:
    // "/home/x/" gives "/home/x", but "/a" gives "/".
    struct Case { const char* path; const char* folder; };
    const Case cases[] = {
        {"/home/a.txt", "/home"}, {"/home/x/", "/home/x"}, {"/a", "/"}, {"/", "/"},
        {"a/b", "a"}, {"name", ""}, {"", ""}, {"//a", "/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(containingFolder(c.path), c.folder) << c.path;
}

TEST(PathRules, JoinPath)
{
    // One separator stands at the seam even when both sides bring one. With an empty side none is
    // added, so "" + "x" stays relative.
    struct Case { const char* folder; const char* name; const char* expected; };
    const Case cases[] = {
        {"/home", "x", "/home/x"},
        {"/home/", "x", "/home/x"},
        {"/home/", "/x", "/home/x"},
        {"/home", "/x", "/home/x"},
        {"/", "x", "/x"},
        {"", "x", "x"},
        {"/home", "", "/home"},
        {"/home", "x/", "/home/x/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " + " + c.name);
        EXPECT_EQ(joinPath(c.folder, c.name), c.expected);
    }
}

TEST(PathRules, IsSubPathComparesBytes)
{
    // A folder lies within itself, and a match must end at a component boundary, which keeps
    // "/database" out of "/data". The last row differs only in the case of one UTF-8 letter, C3 A9
    // against C3 89.
    struct Case { const char* folder; const char* path; bool expected; };
    const Case cases[] = {
        {"/data", "/data/x", true},
        {"/data", "/data", true},
        {"/data/", "/data/", true},
        {"/data", "/database", false},
        {"/data", "/Data/x", false},
        {"/data/x", "/data", false},
        {"/", "/x", true},
        {"/d\xC3\xA9", "/d\xC3\xA9/x", true},
        {"/d\xC3\xA9", "/d\xC3\x89/x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " / " + c.path);
        EXPECT_EQ(isSubPath(c.folder, c.path), c.expected);
    }
}

TEST(PathRules, LexicallyNormal)
{
    // A final "." or ".." leaves a trailing separator: "/a/b/.." gives "/a/". At the root ".." is
    // dropped, and an empty or relative path has no normal form.
    struct Case { const char* path; std::optional<std::string> expected; };
    const Case cases[] = {
        {"/", "/"},
        {"/a/b", "/a/b"},
        {"/a/b/", "/a/b/"},
        {"//a///b", "/a/b"},
        {"/a/./b/.", "/a/b/"},
        {"/a/b/../c", "/a/c"},
        {"/a/b/..", "/a/"},
        {"/../..", "/"},
        {"/a/...", "/a/..."},      // three dots are a name
        {"/a/.hidden", "/a/.hidden"},
        {"", std::nullopt},
        {"relative/x", std::nullopt},
        {"./x", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(lexicallyNormal(c.path), c.expected);
    }
    // The length of 4 keeps the NUL byte inside the view; built from the bare literal, the view
    // would end after "/a", a valid path.
    EXPECT_EQ(lexicallyNormal(std::string_view("/a\0b", 4)), std::nullopt);
}

} // namespace
