/*
 * Pins down how CString treats ordinary and odd arguments: lengths and offsets count bytes, not
 * characters, and null pointers are accepted wherever the tests pass them. Positions out of range
 * are clamped by some methods and rejected by others, and the tests fix which does what. The tests
 * share no state. Two of them are tables whose calls run while the table is built; the loop after
 * it only compares, with the label naming the case that failed.
 */
#include <CString.h>

#include <gtest/gtest.h>

namespace {

TEST(CString, ExtractionClampsOutOfRangeArguments)
{
    const CString s("abcdef");
    struct Case {
        const char* label;
        CString got;
        const char* want;
    };
    const Case cases[] = {
        {"Left 0", s.Left(0), ""},
        {"Left negative", s.Left(-3), ""},
        {"Left beyond", s.Left(100), "abcdef"},
        {"Right 2", s.Right(2), "ef"},
        {"Right beyond", s.Right(100), "abcdef"},
        {"Right negative", s.Right(-1), ""},
        {"Mid from 2", s.Mid(2), "cdef"},
        {"Mid negative start", s.Mid(-5), "abcdef"},
        {"Mid start past end", s.Mid(10), ""},
        {"Mid count past end", s.Mid(4, 10), "ef"},
        {"Mid zero count", s.Mid(1, 0), ""},
        {"Mid negative count", s.Mid(1, -2), ""},
        {"Mid start past end with count", s.Mid(7, 2), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.got, c.want);
    }
}

TEST(CString, SearchReturnsByteOffsetsOrMinusOne)
{
    // The accented letter takes two bytes, 5 and 6, so the last slash is at 7 and the length is 8.
    const CString s("a/b/c\xC3\xA9/");
    EXPECT_EQ(s.Find('/'), 1);
    EXPECT_EQ(s.Find('/', 2), 3);
    // Starting at the very end is allowed and finds nothing. A negative start also finds nothing,
    // whereas Mid() treats one as 0.
    EXPECT_EQ(s.Find('/', s.GetLength()), -1);
    EXPECT_EQ(s.Find('/', -1), -1);
    EXPECT_EQ(s.Find("b/c"), 2);
    EXPECT_EQ(s.Find("zz"), -1);
    EXPECT_EQ(s.Find(static_cast<const char*>(nullptr)), -1);
    EXPECT_EQ(s.ReverseFind('/'), 7);
    EXPECT_EQ(CString("abc").ReverseFind('/'), -1);
    // The earliest place in the string decides, not the order of the set: 'b' at 2 comes before
    // 'c' at 4.
    EXPECT_EQ(s.FindOneOf("cb"), 2);
    EXPECT_EQ(s.GetLength(), 8) << "lengths are in bytes";
}

TEST(CString, CaseMappingTouchesAsciiOnly)
{
    // The four high bytes are an upper-case and a lower-case E with acute in UTF-8. Case mapping
    // must leave both alone, since changing single bytes could break the encoding.
    CString s("AbC\xC3\x89\xC3\xA9");
    s.MakeLower();
    EXPECT_EQ(s, "abc\xC3\x89\xC3\xA9");
    s.MakeUpper();
    EXPECT_EQ(s, "ABC\xC3\x89\xC3\xA9");

    EXPECT_EQ(CString("Hello").CompareNoCase("hELLO"), 0);
    EXPECT_LT(CString("abc").CompareNoCase("ABD"), 0);
    EXPECT_GT(CString("abcd").CompareNoCase("ABC"), 0);
    EXPECT_LT(CString("").CompareNoCase("a"), 0);
    // bytes above 0x7F compare unsigned, after every ASCII letter
    EXPECT_GT(CString("\xC3").CompareNoCase("z"), 0);
    EXPECT_NE(CString("\xC3\x89").CompareNoCase("\xC3\xA9"), 0);
    // Compare() is held to exactly 1 and -1, while for CompareNoCase() only the sign is checked.
    EXPECT_EQ(CString("b").Compare("a"), 1);
    EXPECT_EQ(CString("a").Compare("b"), -1);
    EXPECT_EQ(CString("a").Compare(nullptr), 1);
}

TEST(CString, TrimVariants)
{
    struct Case {
        const char* label;
        CString got;
        const char* want;
    };
    // A string argument is a set of characters, not a sequence, and trimming stops at the first
    // character outside it: "xyaxy" without x and y at its ends is "a".
    const Case cases[] = {
        {"blanks", CString(" \t\r\n x y \n").Trim(), "x y"},
        {"left only", CString("  x  ").TrimLeft(), "x  "},
        {"right only", CString("  x  ").TrimRight(), "  x"},
        {"all blank", CString(" \t ").Trim(), ""},
        {"char", CString("//a/b//").Trim('/'), "a/b"},
        {"char all", CString("////").TrimLeft('/'), ""},
        {"set", CString("xyaxy").Trim("xy"), "a"},
        {"set right", CString("a\\/\\").TrimRight("/\\"), "a"},
        {"set all", CString("xyx").TrimRight("xy"), ""},
        {"empty", CString("").Trim(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.got, c.want);
    }
}

TEST(CString, ReplaceRemoveInsertDelete)
{
    CString s("aaa");
    // The match takes the first two letters; the one left over is too short for another, hence
    // "ba".
    EXPECT_EQ(s.Replace("aa", "b"), 1) << "matches do not overlap";
    EXPECT_EQ(s, "ba");
    CString grow("a.b.c");
    // The replacement contains the text searched for. Inserted text is not searched again, or this
    // would never end.
    EXPECT_EQ(grow.Replace(".", "..."), 2);
    EXPECT_EQ(grow, "a...b...c");
    EXPECT_EQ(grow.Replace("", "x"), 0);
    // A null replacement counts as empty, so the matches are removed; an empty search text, as
    // above, matches nothing.
    EXPECT_EQ(grow.Replace("...", nullptr), 2);
    EXPECT_EQ(grow, "abc");
    EXPECT_EQ(grow.Replace('b', 'B'), 1);
    EXPECT_EQ(grow, "aBc");

    CString r("a-b-c-");
    EXPECT_EQ(r.Remove('-'), 3);
    EXPECT_EQ(r, "abc");

    // Insert() returns the new length and clamps the position: 100 appends, -4 puts the text in
    // front.
    EXPECT_EQ(r.Insert(1, 'X'), 4);
    EXPECT_EQ(r, "aXbc");
    EXPECT_EQ(r.Insert(100, "!"), 5);
    EXPECT_EQ(r, "aXbc!");
    EXPECT_EQ(r.Insert(-4, "<"), 6);
    EXPECT_EQ(r, "<aXbc!");

    // Delete() returns the length that remains. A count that is too large stops at the end, but a
    // start outside the string, such as 5 or -1, removes nothing and is not clamped as in
    // Insert().
    EXPECT_EQ(r.Delete(1, 2), 4);
    EXPECT_EQ(r, "<bc!");
    EXPECT_EQ(r.Delete(2, 100), 2);
    EXPECT_EQ(r, "<b");
    EXPECT_EQ(r.Delete(5), 2);
    EXPECT_EQ(r.Delete(-1), 2);
    EXPECT_EQ(r, "<b");
}

TEST(CString, FormatHandlesLongOutputAndAppends)
{
    CString s;
    // Long enough to outgrow a small fixed buffer: the result has 5000 + 1 + 14 + 1 + 5 = 5021
    // characters.
    const std::string longText(5000, 'q');
    s.Format("%s|%lld|%05d", longText.c_str(), static_cast<long long>(-1234567890123LL), 42);
    EXPECT_EQ(s.str(), longText + "|-1234567890123|00042");
    s.AppendFormat("+%u", 7u);
    EXPECT_EQ(s.str(), longText + "|-1234567890123|00042+7");
    s.Format("%s", "");
    EXPECT_TRUE(s.IsEmpty()) << "an empty result replaces the old text";
}

TEST(CString, BufferAccess)
{
    CString s("abc");
    // Asking for 10 characters leaves room for the NUL as well, hence the 11 below.
    // ReleaseBuffer() without an argument then finds the length, 5, by looking for that NUL.
    char* p = s.GetBuffer(10);
    std::snprintf(p, 11, "%s", "hello");
    s.ReleaseBuffer();
    EXPECT_EQ(s, "hello");
    EXPECT_EQ(s.GetLength(), 5);

    // The first three characters stay, "hel"; after the change they are "xel", and releasing with
    // 2 leaves "xe".
    p = s.GetBufferSetLength(3);
    p[0] = 'x';
    s.ReleaseBuffer(2);
    EXPECT_EQ(s, "xe");

    CString t("abcdef");
    t.GetBuffer();
    t.ReleaseBuffer(100); // longer than the buffer: keeps what is there
    EXPECT_EQ(t, "abcdef");
}

TEST(CString, ConstructionAndOperators)
{
    EXPECT_EQ(CString(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(CString("abcdef", 3), "abc");
    EXPECT_EQ(CString("abc", -1), "");
    EXPECT_EQ(CString('-', 3), "---");
    EXPECT_EQ(CString('-', 0), "");
    // The std::string carries its length, so the NUL in the middle counts and the result is 3, not
    // 1.
    const CString withNul(std::string("a\0b", 3));
    EXPECT_EQ(withNul.GetLength(), 3);
    CString s = CString("a") + "b" + 'c';
    s += CString("d");
    // Appending null leaves the string as it is.
    s += static_cast<const char*>(nullptr);
    EXPECT_EQ(s, "abcd");
    EXPECT_EQ('>' + s, ">abcd");
    EXPECT_TRUE(CString("a") < CString("b"));
    EXPECT_NE(std::hash<CString>()(CString("a")), std::hash<CString>()(CString("b")));
    EXPECT_STREQ(static_cast<const char*>(s), "abcd");
}

} // namespace
