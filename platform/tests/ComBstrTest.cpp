/*
 * Checks the BSTR allocation functions, the UTF-8 conversions and the CComBSTR wrapper against the
 * rules callers lean on. A BSTR carries its length in bytes, so zeros inside the text and odd byte
 * counts have to survive allocation, copying and conversion. The raw functions are tried first,
 * then the wrapper, where the tests follow ownership through Attach, copy, CopyTo, Detach and
 * move. Strings held as plain BSTR are freed by hand.
 */
#include <com/ComPtr.h>

#include <cstring>
#include <gtest/gtest.h>

namespace {

TEST(ComBstr, ByteLengthsIncludingOddOnesSurvive)
{
    const char bytes[] = "\x01\x02\x03\x04\x05\x06\x07";
    for (UINT length : {0u, 1u, 2u, 3u, 5u, 7u}) {
        SCOPED_TRACE(length);
        BSTR text = SysAllocStringByteLen(bytes, length);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(SysStringByteLen(text), length);
        // The character count rounds down: 7 bytes are 3 whole characters with one byte over, and
        // 1 byte is 0 characters.
        EXPECT_EQ(SysStringLen(text), length / 2);
        EXPECT_EQ(std::memcmp(text, bytes, length), 0);
        // two zero bytes follow the data, whatever its length
        const auto* raw = reinterpret_cast<const unsigned char*>(text);
        EXPECT_EQ(raw[length], 0);
        EXPECT_EQ(raw[length + 1], 0);
        SysFreeString(text);
    }
}

TEST(ComBstr, NullAndEmpty)
{
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    SysFreeString(nullptr);

    BSTR empty = SysAllocString(u"");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    SysFreeString(empty);

    // null data gives zero-filled room of the asked size
    BSTR room = SysAllocStringByteLen(nullptr, 3);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(SysStringByteLen(room), 3u);
    EXPECT_EQ(std::memcmp(room, "\0\0\0", 3), 0);
    SysFreeString(room);
}

TEST(ComBstr, EmbeddedZerosAndLengths)
{
    const char16_t text[] = u"ab\0cd";
    // The length is passed because a scan for the terminator would stop after "ab".
    BSTR s = SysAllocStringLen(text, 5);
    EXPECT_EQ(SysStringLen(s), 5u);
    EXPECT_EQ(SysStringByteLen(s), 10u);
    EXPECT_EQ(KvBstrView(s), std::u16string_view(text, 5));
    SysFreeString(s);
}

TEST(ComBstr, ReAllocFromItsOwnText)
{
    BSTR s = SysAllocString(u"hello world");
    // the new text points into the old string: it must be copied before the old one goes
    ASSERT_TRUE(SysReAllocString(&s, s + 6));
    EXPECT_EQ(KvBstrView(s), u"world");
    // Here source and target are the same string, cut from "world" to its first 3 characters.
    ASSERT_TRUE(SysReAllocStringLen(&s, s, 3));
    EXPECT_EQ(KvBstrView(s), u"wor");
    ASSERT_TRUE(SysReAllocString(&s, nullptr));
    EXPECT_EQ(s, nullptr);
    EXPECT_FALSE(SysReAllocString(nullptr, u"x"));
}

TEST(ComBstr, Utf8RoundTripIsLossless)
{
    // The sample with a zero inside needs its explicit size of 6; built from the literal alone it
    // would end at "nul".
    const std::string samples[] = {"plain", "\xC3\xA4\xC3\xB6", "bad \xFF\xFE bytes", std::string("nul\0in", 6), ""};
    for (const std::string& sample : samples) {
        SCOPED_TRACE(sample);
        BSTR s = KvBstrFromUtf8(sample);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(KvBstrToUtf8(s), sample);
        SysFreeString(s);
    }
    // A round trip would also pass if bytes were merely widened, so this checks that two bytes
    // decode to one character.
    BSTR umlaut = KvBstrFromUtf8("\xC3\xA4");
    EXPECT_EQ(KvBstrView(umlaut), u"\u00E4");
    SysFreeString(umlaut);
}

TEST(ComBstr, CComBSTRKeepsOddByteStrings)
{
    CComBSTR bytes;
    bytes.Attach(SysAllocStringByteLen("abc", 3));
    CComBSTR copy(bytes);
    EXPECT_EQ(copy.ByteLength(), 3u);
    EXPECT_EQ(std::memcmp(copy.m_str, "abc", 3), 0);
    EXPECT_NE(copy.m_str, bytes.m_str);

    CComBSTR text("x\xC3\xA4");
    // Three UTF-8 bytes become two UTF-16 units.
    EXPECT_EQ(text.Length(), 2u);
    EXPECT_EQ(text.utf8(), "x\xC3\xA4");
    EXPECT_EQ(text.Append(u"yz"), S_OK);
    EXPECT_TRUE(text == u"x\u00E4yz");
    text += CComBSTR(u"!");
    EXPECT_EQ(text.view(), u"x\u00E4yz!");

    BSTR out = nullptr;
    EXPECT_EQ(text.CopyTo(&out), S_OK);
    EXPECT_EQ(KvBstrView(out), text.view());
    SysFreeString(out);
    EXPECT_EQ(text.CopyTo(nullptr), E_POINTER);

    BSTR detached = text.Detach();
    EXPECT_EQ(text.m_str, nullptr);
    EXPECT_TRUE(!text);
    SysFreeString(detached);

    // The move empties the source, so the string has one owner and is freed once.
    CComBSTR moved(std::move(copy));
    EXPECT_EQ(copy.m_str, nullptr);
    EXPECT_EQ(moved.ByteLength(), 3u);
}

} // namespace
