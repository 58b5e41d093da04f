/*
 * Checks the conversions between UTF-8 byte strings and UTF-16, directly and through QString, for
 * input that need not be valid. The first tests go from bytes to UTF-16 and back and require the
 * same bytes, first for a table of known pairs, then for generated strings. The later ones start
 * from UTF-16 with unpaired surrogates, where only the bytes have to be stable, and from names
 * held in a QString. The tests share no state, so their order does not matter.
 */
#include <TextConv.h>

#include <QString>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

struct DecodeCase {
    const char* label;
    // A std::string, not a char pointer, so that the row with an embedded NUL keeps its three
    // bytes; that row passes the length for the same reason.
    std::string bytes;
    std::u16string wide;
};

// Every invalid byte is escaped on its own as U+DC00+byte.
const DecodeCase kDecodeCases[] = {
    {"ascii", "abc", u"abc"},
    {"embedded NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    {"two-byte", "\xC3\xA9", u"\u00E9"},
    {"three-byte", "\xE2\x82\xAC", u"\u20AC"},
    {"four-byte", "\xF0\x9F\x98\x80", u"\U0001F600"},
    {"highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    {"latin-1 byte", "caf\xE9", u"caf\xDCE9"},
    {"stray continuation", "\x80", u"\xDC80"},
    {"byte FF", "\xFF", u"\xDCFF"},
    {"overlong slash C0 AF", "\xC0\xAF", u"\xDCC0\xDCAF"},
    {"overlong E0 80 AF", "\xE0\x80\xAF", u"\xDCE0\xDC80\xDCAF"},
    {"overlong F0 8F", "\xF0\x8F\xBF\xBF", u"\xDCF0\xDC8F\xDCBF\xDCBF"},
    {"encoded high surrogate", "\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
    {"encoded low surrogate", "\xED\xBF\xBF", u"\xDCED\xDCBF\xDCBF"},
    {"encoded surrogate pair", "\xED\xA0\xBD\xED\xB8\x80", u"\xDCED\xDCA0\xDCBD\xDCED\xDCB8\xDC80"},
    {"above U+10FFFF", "\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},
    {"lead F5", "\xF5\x80\x80\x80", u"\xDCF5\xDC80\xDC80\xDC80"},
    {"truncated at end", "a\xE2\x82", u"a\xDCE2\xDC82"},
    {"truncated before ascii", "\xE2\x82z", u"\xDCE2\xDC82z"},
    {"valid after invalid", "\xFF\xC3\xA9", u"\xDCFF\u00E9"},
    {"last char before surrogates", "\xED\x9F\xBF", u"\uD7FF"},
    {"first char after surrogates", "\xEE\x80\x80", u"\uE000"},
};

TEST(TextConv, DecodesAndEscapesByteByByte)
{
    for (const DecodeCase& c : kDecodeCases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(utf8ToUtf16(c.bytes), c.wide);
        EXPECT_EQ(utf16ToUtf8(c.wide), c.bytes) << "bytes must come back exactly";
        // Escapes start at U+DC80 because bytes below 0x80 are ASCII and need none. This check
        // looks at single units, so a valid pair whose low half falls in the range, such as D800
        // DC80, would count as an escape: don't add such a row here. U+1F600 is D83D DE00 and
        // stays clear of it.
        const bool hasEscape = std::any_of(c.wide.begin(), c.wide.end(), [](char16_t u) { return u >= 0xDC80 && u <= 0xDCFF; });
        EXPECT_EQ(isValidUtf8(c.bytes), !hasEscape);
    }
}

TEST(TextConv, EveryByteStringRoundTrips)
{
    // all single bytes, and all two-byte strings: the decoder's state machine
    // meets every lead/continuation combination here
    for (int a = 0; a < 256; ++a) {
        const std::string one(1, char(a));
        ASSERT_EQ(utf16ToUtf8(utf8ToUtf16(one)), one) << a;
        for (int b = 0; b < 256; ++b) {
            const std::string two{char(a), char(b)};
            ASSERT_EQ(utf16ToUtf8(utf8ToUtf16(two)), two) << a << " " << b;
        }
    }
    // a pseudo-random mix of valid and broken sequences
    std::uint32_t seed = 12345;
    for (int n = 0; n < 2000; ++n) {
        std::string s;
        for (int k = 0; k < 12; ++k) {
            // Unsigned arithmetic wraps, and the fixed seed gives the same strings on each run, so
            // a failure can be repeated. The byte comes from bits 16 to 23, as the low bits of
            // such a generator repeat after short periods.
            seed = seed * 1103515245u + 12345u;
            s += char(seed >> 16);
        }
        ASSERT_EQ(utf16ToUtf8(utf8ToUtf16(s)), s);
    }
}

TEST(TextConv, LoneSurrogatesFromUtf16)
{
    struct Case {
        const char* label;
        std::u16string wide;
        std::string bytes;
    };
    // A surrogate pair has to be recognised before an escape: D800 DC80 is U+10080, so F0 90 82
    // 80, not ED A0 80 followed by a bare 80.
    const Case cases[] = {
        {"escaped byte", u"a\xDC80", "a\x80"},
        {"lone high surrogate", u"\xD800", "\xED\xA0\x80"},
        {"high surrogate before ascii", u"\xD83Dx", "\xED\xA0\xBDx"},
        {"lone low surrogate below the escape range", u"\xDC00", "\xED\xB0\x80"},
        {"lone low surrogate above the escape range", u"\xDFFF", "\xED\xBF\xBF"},
        {"valid pair whose low half looks escaped", u"\xD800\xDC80", "\xF0\x90\x82\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string bytes = utf16ToUtf8(c.wide);
        EXPECT_EQ(bytes, c.bytes);
        // stable from here on: bytes -> UTF-16 -> bytes gives the same bytes
        EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(bytes)), bytes);
    }
    // distinct lone surrogates stay distinct names
    EXPECT_NE(utf16ToUtf8(u"\xD800"), utf16ToUtf8(u"\xD801"));
}

TEST(TextConv, QStringCarriesInvalidNames)
{
    const std::string names[] = {"plain.txt", "caf\xE9.txt", "\xFF\xFE", "\xC3\xA9t\xC3\xA9", std::string("\xED\xA0\x80z")};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const QString q = toQString(name);
        EXPECT_EQ(fromQString(q), name);
    }
    EXPECT_EQ(toQString("\xC3\xA9"), QString(QChar(0x00E9)));
    // One unit for each byte here: three letters and the escape DC00 + E9 = DCE9.
    EXPECT_EQ(toQString("caf\xE9").size(), 4);
    EXPECT_EQ(toQString("caf\xE9").at(3).unicode(), 0xDCE9);
    EXPECT_EQ(fromQString(QStringLiteral("\u20AC")), "\xE2\x82\xAC");
    EXPECT_TRUE(fromQString(QString()).empty());
}

} // namespace
