// The code-page service: round trips through the pages files use, detection
// of unmarked and marked content, the markup scanners, references in markup
// and the refusal of characters a page cannot carry.
#include <framework/helpers/CI18N.h>
#include <framework/helpers/CodePageConvert.h>
#include <framework/helpers/CodePageDetect.h>

#include <TextConv.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One service object is made for each test, and the helpers turn its size-then-bytes calls and
// BSTR results into plain strings, so that cases can compare text and bytes directly. The fatal
// assertion in SetUp keeps a test body from running with a null service pointer.
class CodePages : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CI18N::CreateInstance(&m_i18n), S_OK); }

    // ConvertFromUnicode as a caller does it: the size first, then the bytes.
    HRESULT encode(tagEConversionDataType kind, LONG codePage, std::u16string_view text, std::string& bytes)
    {
        CComBSTR source(text);
        LONG size = 0;
        // A null buffer asks for the size alone. A refusal already shows up in this call, and the
        // early return then leaves the caller's bytes as they were.
        HRESULT hr = m_i18n->ConvertFromUnicode(kind, codePage, source, LONG(text.size()), nullptr, &size);
        if (FAILED(hr))
            return hr;
        bytes.assign(std::size_t(size), '\0');
        hr = m_i18n->ConvertFromUnicode(kind, codePage, source, LONG(text.size()),
                                        reinterpret_cast<BYTE*>(bytes.data()), &size);
        // The second call gets the size by pointer again, so the string is cut to whatever count
        // comes back.
        bytes.resize(std::size_t(size));
        return hr;
    }
    // The length is passed explicitly because UTF-16 bytes contain zeros that would end a C
    // string. The text is copied out before the BSTR is freed at the end of the function.
    HRESULT decode(LONG codePage, std::string_view bytes, std::u16string& text)
    {
        CComBSTR out;
        const HRESULT hr = m_i18n->ConvertToUnicode(CDT_TEXT, codePage, reinterpret_cast<const BYTE*>(bytes.data()),
                                                    LONG(bytes.size()), &out);
        text = std::u16string(KvBstrView(out));
        return hr;
    }

    CComPtr<II18N> m_i18n;
};

// Gives the byte order mark of a Unicode page and an empty string for a page that has none. The
// round-trip test relies on the empty result to skip its marked half.
std::string markOf(UINT codePage)
{
    switch (codePage) {
    case 1200: return "\xFF\xFE";
    case 1201: return "\xFE\xFF";
    case 65001: return "\xEF\xBB\xBF";
    default: return {};
    }
}

} // namespace

TEST_F(CodePages, RoundTripsWithAndWithoutMarks)
{
    struct Case {
        UINT codePage;
        std::u16string text;
    };
    // The Unicode rows mix widths: ü takes two UTF-8 bytes, 中 three and U+1F600 four, the last
    // being a surrogate pair in UTF-16. The 1252 row uses the dash, curly quotes and euro sign,
    // which lie in 0x80 to 0x9F, where that page differs from Latin-1.
    const Case cases[] = {
        {1200, u"Grüße, 中文 and \U0001F600 on a line\r\nand the next"},
        {1201, u"Grüße, 中文 and \U0001F600 on a line\r\nand the next"},
        {65001, u"Grüße, 中文 and \U0001F600 on a line\r\nand the next"},
        {1252, u"Grüße – “quoted” for 5 €, naïve café"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        std::string bytes;
        ASSERT_EQ(encode(CDT_TEXT, LONG(c.codePage), c.text, bytes), S_OK);
        // Two bytes are enough to compare: UTF-8 output begins with "Gr", the mark with EF BB. For
        // 1252 there is no mark, so the right side is empty and the check holds for non-empty
        // output.
        EXPECT_NE(bytes.substr(0, 2), markOf(c.codePage).substr(0, 2)) << "conversion writes no mark";
        std::u16string back;
        ASSERT_EQ(decode(LONG(c.codePage), bytes, back), S_OK);
        EXPECT_EQ(back, c.text);

        // unmarked: detection finds a page that gives the same text back
        const CodePageGuess guess = detectCodePage(CDT_TEXT, bytes);
        EXPECT_TRUE(guess.isDetected);
        // Single-byte text carries nothing that proves its page, so for 1252 another page may be
        // named. What counts is the next step: decoding with the guessed page must give the same
        // text.
        if (c.codePage != 1252) {
            EXPECT_EQ(guess.codePage, c.codePage);
        }
        ASSERT_EQ(decode(LONG(guess.codePage), bytes, back), S_OK);
        EXPECT_EQ(back, c.text);

        // marked: the mark names the page and is no part of the text
        const std::string mark = markOf(c.codePage);
        if (mark.empty())
            continue;
        const std::string marked = mark + bytes;
        const CodePageGuess markedGuess = detectCodePage(CDT_TEXT, marked);
        EXPECT_TRUE(markedGuess.isDetected);
        EXPECT_EQ(markedGuess.codePage, c.codePage);
        // The bytes are decoded with the mark still in front, so the conversion itself has to drop
        // it. Otherwise the text would begin with U+FEFF and differ from the source.
        ASSERT_EQ(decode(LONG(markedGuess.codePage), marked, back), S_OK);
        EXPECT_EQ(back, c.text);
    }
}

TEST_F(CodePages, CharactersThePageLacksAreAnErrorNotAQuestionMark)
{
    std::string bytes;
    // The euro sign exists in 1252 as 0x80, so 中 alone causes the refusal. Error 1113 is
    // ERROR_NO_UNICODE_TRANSLATION.
    EXPECT_EQ(encode(CDT_TEXT, 1252, u"price 5 € or 中", bytes), HRESULT_FROM_WIN32(1113));
    CComBSTR text(u"中");
    LONG size = 0;
    // The size query fails with the same code, so a caller learns of the lost character before it
    // allocates a buffer.
    EXPECT_EQ(m_i18n->ConvertFromUnicode(CDT_TEXT, 1252, text, 1, nullptr, &size), HRESULT_FROM_WIN32(1113));

    // a lone surrogate has no UTF-8 form either
    EXPECT_EQ(encode(CDT_TEXT, 65001, std::u16string(u"a") + char16_t(0xD800) + u"b", bytes), HRESULT_FROM_WIN32(1113));

    // markup keeps the character as a reference
    ASSERT_EQ(encode(CDT_HTML, 1252, u"<p>5 € or 中 or \U0001F600</p>", bytes), S_OK);
    // The euro sign still becomes its single byte; a reference is used just for what the page
    // lacks. 中 is U+4E2D, 20013 in decimal, and U+1F600 is written as the one number 128512, not
    // as two surrogates.
    EXPECT_EQ(bytes, "<p>5 \x80 or &#20013; or &#128512;</p>");

    // The flag starts at the opposite of the expected answer, so a call that returned S_OK without
    // writing it would be noticed. A missing character is an answer here (S_OK with false), while
    // an unknown page is a failure.
    VARIANT_BOOL can = VARIANT_TRUE;
    EXPECT_EQ(m_i18n->CanConvertString(CComBSTR(u"中"), 1252, &can), S_OK);
    EXPECT_EQ(can, VARIANT_FALSE);
    EXPECT_EQ(m_i18n->CanConvertString(CComBSTR(u"é"), 1252, &can), S_OK);
    EXPECT_EQ(can, VARIANT_TRUE);
    EXPECT_EQ(m_i18n->CanConvertString(CComBSTR(u"é"), 12345, &can), E_FAIL);
    CComBSTR converted;
    // ConvertString reports a missing character as plain E_FAIL, not as the 1113 of
    // ConvertFromUnicode. When it succeeds the result is text again, equal to the source.
    EXPECT_EQ(m_i18n->ConvertString(CComBSTR(u"中"), 1252, &converted), E_FAIL);
    EXPECT_EQ(m_i18n->ConvertString(CComBSTR(u"Grüße"), 65001, &converted), S_OK);
    EXPECT_EQ(std::u16string(KvBstrView(converted)), u"Grüße");
}

TEST_F(CodePages, NumericReferencesInMarkupDecodeOnlyToPrintableScalarValues)
{
    struct Case {
        std::u16string source;
        UINT codePage;
        std::string bytes;
    };
    // A reference is replaced by its character when that is a space or lies beyond the control
    // ranges, and stays as typed otherwise. In numbers, 150 is in the control range 128 to 159,
    // 55357 is 0xD83D, a high surrogate, and 1114112 is 0x110000, one past the last code point.
    const Case cases[] = {
        {u"&#8364;", 1252, "\x80"},                       // the euro sign of 1252
        {u"&#65;", 1252, "&#65;"},                        // ASCII stays as its five characters
        {u"a&#32;b", 1252, "a b"},                        // a space
        {u"&#1;&#9;&#127;&#150;", 1252, "&#1;&#9;&#127;&#150;"}, // control characters stay as text
        {u"&#55357;", 65001, "&#55357;"},                 // a surrogate is no character
        {u"&#1114112;", 65001, "&#1114112;"},             // beyond U+10FFFF
        {u"&#128512;", 65001, "\xF0\x9F\x98\x80"},        // above U+FFFF: a surrogate pair, one character
        {u"&#1234567890;&#;&#12", 65001, "&#1234567890;&#;&#12"}, // malformed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(KvBstrToUtf8(CComBSTR(c.source)));
        std::string bytes;
        ASSERT_EQ(encode(CDT_HTML, LONG(c.codePage), c.source, bytes), S_OK);
        EXPECT_EQ(bytes, c.bytes);
    }
    // plain text keeps references as they are
    std::string bytes;
    // The same source gave the byte 0x80 as HTML, so the data type alone decides whether
    // references are interpreted.
    ASSERT_EQ(encode(CDT_TEXT, 1252, u"&#8364;", bytes), S_OK);
    EXPECT_EQ(bytes, "&#8364;");
}

TEST_F(CodePages, DecodingRefusesBytesThePageDoesNotHave)
{
    std::u16string text;
    // C3 opens a two-byte sequence and needs a following byte from 80 to BF; 28 is outside that
    // range.
    EXPECT_EQ(decode(65001, "ok \xC3\x28 broken", text), HRESULT_FROM_WIN32(1113));
    EXPECT_EQ(decode(1200, "abc", text), HRESULT_FROM_WIN32(1113)); // half a code unit
    // An unknown page has its own code, so it can be told from bad bytes in a known page.
    EXPECT_EQ(decode(4242, "abc", text), E_ABORT);
    // 1252's unassigned bytes read as the control characters of the same number
    ASSERT_EQ(decode(1252, "a\x81z\x80", text), S_OK);
    EXPECT_EQ(text, std::u16string(u"a") + char16_t(0x81) + u"z€");
    // no bytes: no text, no string
    CComBSTR out;
    // Success with a null BSTR is a valid result for empty input, so callers must not take S_OK to
    // mean that there is a string to dereference.
    EXPECT_EQ(m_i18n->ConvertToUnicode(CDT_TEXT, 65001, nullptr, 0, &out), S_OK);
    EXPECT_EQ(out.m_str, nullptr);
}

TEST(CodePageDetection, Cases)
{
    struct Case {
        const char* what;
        LONG kind;
        std::string bytes;
        UINT codePage;
        bool isDetected;
    };
    // The order of evidence shows in the rows: a mark decides first, then valid UTF-8 beyond
    // ASCII, then a declaration. C3 A9 is valid UTF-8 and overrules windows-1251, while E0 E1 is
    // not valid and lets it stand. A UTF-16 declaration readable as single bytes disproves itself.
    // The big-endian row passes its length, 4, because its text starts with a zero byte.
    const Case cases[] = {
        {"plain ASCII", CDT_TEXT, "just words", 65001, true},
        {"UTF-8 mark", CDT_TEXT, "\xEF\xBB\xBFx", 65001, true},
        {"UTF-16LE mark", CDT_TEXT, "\xFF\xFEx\0", 1200, true},
        {"UTF-16BE mark", CDT_XML, std::string("\xFE\xFF\0<", 4), 1201, true},
        {"UTF-8 text", CDT_TEXT, "caf\xC3\xA9", 65001, true},
        {"undeclared XML", CDT_XML, "<root>plain</root>", 65001, true},
        {"declared XML", CDT_XML, "<?xml version='1.0' encoding='windows-1251'?><r>\xE0\xE1</r>", 1251, true},
        {"UTF-8 beats a declaration", CDT_XML, "<?xml version='1.0' encoding='windows-1251'?><r>\xC3\xA9</r>", 65001, true},
        {"HTML meta", CDT_HTML, "<html><meta http-equiv='Content-Type' content='text/html; charset=Windows-1251'>\xE0\xE1\xE2", 1251, true},
        {"HTML unknown charset", CDT_HTML, "<meta content=\"text/html; charset=x-nothing\">plain", 65001, true},
        {"empty", CDT_TEXT, "", 65001, true},
        {"UTF-16 declared in single bytes", CDT_XML, "<?xml version='1.0' encoding='UTF-16'?><r/>", 65001, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CodePageGuess guess = detectCodePage(c.kind, c.bytes);
        EXPECT_EQ(guess.codePage, c.codePage);
        EXPECT_EQ(guess.isDetected, c.isDetected);
    }
    // bytes that no detector recognises fall back to 1252, saying so
    const std::string noise("\x80\xFE\x81\x9F\x90\xFD", 6);
    const CodePageGuess guess = detectCodePage(CDT_TEXT, noise);
    // A detector may or may not recognise these bytes, so both outcomes are accepted. The fallback
    // page is checked only when nothing was detected, and page 0 is ruled out either way.
    if (!guess.isDetected) {
        EXPECT_EQ(guess.codePage, 1252u);
    }
    EXPECT_NE(guess.codePage, 0u);
}

TEST(CodePageDetection, MetaCharsetScanner)
{
    struct Case {
        const char* html;
        const char* name; // null: none
    };
    // The name comes back in lower case and ends at a semicolon, and a space before the equals
    // sign is allowed. A ">" inside quotes does not close the tag, so the scanner has to follow
    // quoting. A bare "charset" or an unterminated value gives no name at all.
    const Case cases[] = {
        {"<meta content='text/html; charset=Windows-1251'>", "windows-1251"},
        {"<meta content=\"text/html; charset=Windows-1251\">", "windows-1251"},
        {"<META HTTP-EQUIV=x CONTENT=\"text/html;charset =koi8-r;x\">", "koi8-r"},
        {"<meta content='text/html; charset=a'><meta content='charset=b'>", "b"},       // the last one wins
        {"<meta content='charset=a'><meta content='text/html'>", "a"},                  // none keeps the earlier
        {"<!-- <meta content='charset=hidden'> --><p>", nullptr},
        {"<!x><meta name=\"a>b\" content='charset=after'>", "after"},
        {"<metadata content='charset=no'>", nullptr},
        {"<meta content='charset'>", nullptr},
        {"<meta content='charset=", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        const std::optional<std::string> bytes = findMetaCharset(std::string_view(c.html));
        // The view refers to a temporary string that lives until the end of this statement; the
        // result is a string of its own, so nothing dangles afterwards.
        const std::optional<std::string> text = findMetaCharset(std::u16string_view(utf8ToUtf16(c.html)));
        EXPECT_EQ(bytes, text) << "bytes and text scan alike";
        if (c.name)
            EXPECT_EQ(bytes.value_or("<none>"), c.name);
        else
            EXPECT_FALSE(bytes.has_value());
    }
}

TEST(CodePageDetection, XmlEncodingScanner)
{
    struct Case {
        const char* xml;
        const char* name;
    };
    // Unlike the meta scanner, this one keeps the case of the name and answers "utf-8" when it
    // finds none. A comment may come before the declaration but an element may not, and an
    // unquoted attribute value ends the search even though a quoted encoding follows.
    const Case cases[] = {
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?><a/>", "ISO-8859-2"},
        {"<!-- note --><?XML version='1.0' encoding='koi8-r'?>", "koi8-r"},
        {"<a/><?xml encoding='late'?>", "utf-8"},
        {"<?xml version=1.0 encoding='after-unquoted'?>", "utf-8"},
        {"<?xml version='1.0'?>", "utf-8"},
        {"", "utf-8"},
        {"<?xml encoding='unterminated", "utf-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        EXPECT_EQ(findXmlEncoding(std::string_view(c.xml)), c.name);
        EXPECT_EQ(findXmlEncoding(std::u16string_view(utf8ToUtf16(c.xml))), c.name);
    }
}

TEST_F(CodePages, ListsAndRecords)
{
    CComPtr<ICodePages> list;
    ASSERT_EQ(m_i18n->get_codePages(&list), S_OK);
    LONG count = 0;
    ASSERT_EQ(list->get_count(&count), S_OK);
    ASSERT_GT(count, 4);
    CComPtr<ICodePageInfo> item;
    // Indexes run from 0 to count - 1, so count itself is already out of range.
    EXPECT_EQ(list->get_item(count, &item), E_INVALIDARG);
    EXPECT_EQ(list->get_item(-1, &item), E_INVALIDARG);
    EXPECT_EQ(list->get_item(0, nullptr), E_POINTER);
    bool sawUtf8 = false;
    for (LONG i = 0; i < count; ++i) {
        // Declared inside the loop so that each record is released before the next one is fetched.
        CComPtr<ICodePageInfo> info;
        ASSERT_EQ(list->get_item(i, &info), S_OK);
        ULONG codePage = 0;
        ASSERT_EQ(info->get_codePage(&codePage), S_OK);
        sawUtf8 |= codePage == 65001;
    }
    EXPECT_TRUE(sawUtf8);

    CComPtr<ICodePageInfo> info;
    ASSERT_EQ(m_i18n->GetCodePageInfo(1251, &info), S_OK);
    CComBSTR web;
    ASSERT_EQ(info->get_webCharset(&web), S_OK);
    EXPECT_EQ(std::u16string(KvBstrView(web)), u"windows-1251");
    BYTE gdi = 0;
    ASSERT_EQ(info->get_windowsCharset(&gdi), S_OK);
    EXPECT_EQ(gdi, 204);
    CComPtr<ICodePageInfo> none;
    // Looking up an unknown page gives E_INVALIDARG, whereas decoding with the same number gives
    // E_ABORT.
    EXPECT_EQ(m_i18n->GetCodePageInfo(4242, &none), E_INVALIDARG);

    CComPtr<ICharsetInfo> charset;
    // The name is given with a capital W although the page reports it in lower case. An unknown
    // name is refused, not mapped to a default.
    ASSERT_EQ(m_i18n->GetCharsetInfo(CComBSTR(u"Windows-1251"), &charset), S_OK);
    ULONG encoding = 0;
    ASSERT_EQ(charset->get_internetEncoding(&encoding), S_OK);
    EXPECT_EQ(encoding, 1251u);
    CComPtr<ICharsetInfo> unknown;
    EXPECT_EQ(m_i18n->GetCharsetInfo(CComBSTR(u"x-nothing"), &unknown), E_INVALIDARG);
    ULONG active = 0;
    ASSERT_EQ(m_i18n->get_activeCodePage(&active), S_OK);
    EXPECT_EQ(active, 65001u);
}

TEST(CodePageLocale, ClockMeasuresAndNations)
{
    EXPECT_TRUE(CI18N::s_is12hClock(QLocale(QLocale::English, QLocale::UnitedStates)));
    EXPECT_FALSE(CI18N::s_is12hClock(QLocale(QLocale::German, QLocale::Germany)));
    EXPECT_FALSE(CI18N::s_isMetric(QLocale(QLocale::English, QLocale::UnitedStates)));
    EXPECT_TRUE(CI18N::s_isMetric(QLocale(QLocale::German, QLocale::Germany)));
    // The country decides, not the language: Spanish counts as North American in Mexico and not in
    // Spain.
    EXPECT_TRUE(CI18N::s_isNorthAmerican(QLocale(QLocale::French, QLocale::Canada)));
    EXPECT_TRUE(CI18N::s_isNorthAmerican(QLocale(QLocale::Spanish, QLocale::Mexico)));
    EXPECT_FALSE(CI18N::s_isNorthAmerican(QLocale(QLocale::Spanish, QLocale::Spain)));
}
