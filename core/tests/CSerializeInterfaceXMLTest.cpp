// Tests of the XML serializer, its archive and Base64: a settings-shaped
// object round-trips through a file and a stream, missing values keep theirs,
// and the document has the element shape other readers expect.
#include "Base64Coder.h"
#include "CSerializeInterfaceXML.h"
#include "CTQBOleStreamFile.h"
#include "ScanFixture.h"

#include <xml/XmlDocument.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// A stand-alone object with one member for each kind of value the serializer handles. The defaults
// differ from those of sample(), so a value that gets lost on the way shows up in the comparison.
struct Settings {
    bool flag = false;
    std::uint8_t byte = 0;
    std::uint16_t word = 0;
    std::uint32_t dword = 0;
    unsigned uintValue = 0;
    int intValue = 0;
    std::int32_t longValue = 0;
    std::int64_t longLong = 0;
    std::uint64_t uLongLong = 0;
    double dbl = 0;
    float flt = 0;
    CString text;
    CString longText;
    std::vector<CString> texts;
    // Seven bytes are not a multiple of three, so the Base64 text needs padding.
    unsigned char bytes[7] = {};
    CRect rect;

    // Serves for storing and for loading: the members go in by reference and the serializer's mode
    // decides the direction. That keeps names and nesting the same both ways.
    void serialize(CSerializeInterface& s)
    {
        // On loading this is false if the block is missing, and the values are skipped. The
        // matching closeBlock stands outside the if, because a block that failed to open has to be
        // closed as well.
        if (s.openBlock("SETTINGS")) {
            s.setName("flag"); s.serializeBool(flag);
            s.setName("byte"); s.serializeByte(byte);
            s.setName("word"); s.serializeWord(word);
            s.setName("dword"); s.serializeDword(dword);
            s.setName("uint"); s.serializeUInt(uintValue);
            s.setName("int"); s.serializeInt(intValue);
            s.setName("long"); s.serializeLong(longValue);
            s.setName("longlong"); s.serializeLongLong(longLong);
            s.setName("ulonglong"); s.serializeULongLong(uLongLong);
            s.setName("double"); s.serializeDouble(dbl);
            s.setName("float"); s.serializeFloat(flt);
            s.setName("text"); s.serializeString(text);
            s.setName("long_text"); s.serializeLongString(longText);
            if (s.openBlock("TEXTS")) {
                // When loading, count starts as the present number of texts, so a document without
                // num_items keeps that number.
                std::uint32_t count = std::uint32_t(texts.size());
                s.setName("num_items"); s.serializeDword(count);
                // The vector gets its size after count was read and before the items are, since
                // the loop hands out references to its elements. Earlier texts are dropped here,
                // so an item missing from the document loads as an empty string.
                if (s.isLoading())
                    texts.assign(count, CString());
                for (std::uint32_t i = 0; i < count && i < texts.size(); ++i) {
                    // The position is part of the name, t0, t1 and so on, so the items are told
                    // apart by name and need no index.
                    s.setName(CString("t") + CString(std::to_string(i)));
                    s.serializeString(texts[i]);
                }
            }
            s.closeBlock();
            s.setName("bytes"); s.serializeBytes(bytes, sizeof bytes);
            s.setName("rect"); s.serializeRect(rect);
            // Stores intValue a second time. On loading, the later element wins if both exist; if
            // it is absent, the value read from "int" stays.
            s.setName("after_rect"); s.serializeInt(intValue);  // the value name survives the block
        }
        s.closeBlock();
    }

    // Compares the floating-point members exactly, which works for the sample because -1234.5 and
    // 0.25 are exact in binary and need fewer than six decimals.
    bool operator==(const Settings& o) const
    {
        return flag == o.flag && byte == o.byte && word == o.word && dword == o.dword && uintValue == o.uintValue
            && intValue == o.intValue && longValue == o.longValue && longLong == o.longLong && uLongLong == o.uLongLong
            && dbl == o.dbl && flt == o.flt && text == o.text && longText == o.longText && texts == o.texts
            && std::equal(bytes, bytes + sizeof bytes, o.bytes) && rect == o.rect;
    }
};

// Values at the edges of their types, where a wrong width or sign in the text form would change
// the result.
Settings sample()
{
    Settings s;
    s.flag = true;
    s.byte = 200;
    s.word = 65535;
    s.dword = 4294967295u;
    // Above the largest signed 32-bit value, so its stored text is negative: 3000000000 -
    // 4294967296 = -1294967296.
    s.uintValue = 3000000000u;
    s.intValue = -123456;
    s.longValue = std::numeric_limits<std::int32_t>::min();
    s.longLong = std::numeric_limits<std::int64_t>::min();
    s.uLongLong = std::numeric_limits<std::uint64_t>::max();
    s.dbl = -1234.5;
    s.flt = 0.25f;
    s.text = " leading and trailing ";
    s.longText = "<layout a=\"1\">&amp;</layout>";
    // Each text strains one part of the text form: blanks at the ends or nothing but blanks,
    // quotes that belong to the value, characters special to XML, multi-byte letters, and the
    // trailing-blank marker itself as content. The shape test refers to items by position, t3 and
    // t10, so new texts belong at the end.
    s.texts = {
        "", " ", "   ", "trail ", " lead", "  both  ", "say \"hi\"", "\"quoted\"", "a & b < c > d ]]> e",
        "Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC", "abc_TRSP#@", "abc _TRSP#@", "_TRSP#@", "line\nbreak",
        "tab\tinside", "/home/user/My Files/",
    };
    // Includes a zero byte and bytes from 0x80 up, which would go wrong if the data were handled
    // as a C string or as signed characters.
    const unsigned char raw[7] = {0, 1, 0x7F, 0x80, 0xFE, 0xFF, 'x'};
    std::copy(raw, raw + 7, s.bytes);
    s.rect = CRect(-5, 10, 1920, 1080);
    return s;
}

// Gives each test a fresh directory and a file name in it. The file itself doesn't exist until a
// test writes it or a storing serializer does.
class SerializerFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.path().empty());
        m_file = CString(m_dir / "cfg.xml");
    }
    // Returns the raw bytes, without the XML parser, and an empty string if the file can't be
    // opened.
    std::string readFile() const
    {
        std::ifstream in(m_file.GetString(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The temporary stream closes at the end of this statement, so the content is complete on disk
    // before a serializer opens the file. Earlier content is replaced.
    void writeFile(const std::string& bytes) const { std::ofstream(m_file.GetString(), std::ios::binary) << bytes; }

    scanfixture::CTempDir m_dir;
    CString m_file;
};

TEST_F(SerializerFile, SettingsRoundTripThroughFile)
{
    Settings stored = sample();
    {
        // The enclosing block destroys the storing serializer before loading starts, because the
        // document is written out when that object goes.
        CSerializeInterfaceXML out(m_file, CSerializeInterface::kModeStore);
        stored.serialize(out);
    }
    Settings loaded;
    {
        CSerializeInterfaceXML in(m_file, CSerializeInterface::kModeLoad);
        loaded.serialize(in);
    }
    EXPECT_TRUE(loaded == stored);
    // Has to be fatal: the loop below indexes both vectors and would run past the shorter one. The
    // loop repeats part of the comparison above to name the text that differs.
    ASSERT_EQ(loaded.texts.size(), stored.texts.size());
    for (std::size_t i = 0; i < stored.texts.size(); ++i)
        EXPECT_EQ(loaded.texts[i], stored.texts[i]) << i;
    EXPECT_EQ(loaded.text, stored.text);
}

TEST(Serializer, SettingsRoundTripThroughStreamAtItsPosition)
{
    Settings stored = sample();
    CTQBOleStreamFile stream;
    stream.createMemoryStream();
    // Six bytes in front of the document show that storing starts at the stream's position and
    // leaves what comes before it alone.
    stream.Write("PREFIX");
    {
        CSerializeInterfaceXML out(&stream, CSerializeInterface::kModeStore);
        stored.serialize(out);
        EXPECT_EQ(stream.GetLength(), 6u);  // written only when the serializer goes
    }
    ASSERT_GT(stream.GetLength(), 6u);
    EXPECT_EQ(stream.bytes().rfind("PREFIX<?xml", 0), 0u);

    // Loading begins at the current position as well, so it has to be moved back to where the XML
    // starts, past the prefix.
    stream.Seek(6);
    Settings loaded;
    {
        CSerializeInterfaceXML in(&stream, CSerializeInterface::kModeLoad);
        loaded.serialize(in);
    }
    // Loading leaves the position where it found it, so a caller who wants what follows the
    // document has to move on by itself.
    EXPECT_EQ(stream.GetPosition(), 6u);
    EXPECT_TRUE(loaded == stored);
}

TEST_F(SerializerFile, StoredShapeIsElementsWithTextForms)
{
    Settings stored = sample();
    {
        CSerializeInterfaceXML out(m_file, CSerializeInterface::kModeStore);
        stored.serialize(out);
    }
    XmlDocument doc;
    doc.setPreserveWhiteSpace(true);
    ASSERT_TRUE(doc.load(m_file));
    XmlNode root = doc.documentElement();
    ASSERT_EQ(root.nodeName(), "SETTINGS");
    EXPECT_TRUE(root.attributes().empty());
    auto text = [&](const char* path) { return doc.selectSingleNode(path).text(); };
    EXPECT_EQ(text("/SETTINGS/flag"), "true");
    EXPECT_EQ(text("/SETTINGS/dword"), "-1");            // a Dword is the signed text of its bits
    // The same rule applied to 3000000000: minus 2^32 it gives this number.
    EXPECT_EQ(text("/SETTINGS/uint"), "-1294967296");
    EXPECT_EQ(text("/SETTINGS/word"), "65535");
    EXPECT_EQ(text("/SETTINGS/double"), "-1234.500000");  // six decimals, no locale
    EXPECT_EQ(text("/SETTINGS/float"), "0.250000");
    EXPECT_EQ(text("/SETTINGS/ulonglong"), "18446744073709551615");
    EXPECT_EQ(text("/SETTINGS/text"), "\" leading and trailing \"");   // leading space: quoted
    EXPECT_EQ(text("/SETTINGS/TEXTS/t3"), "trail _TRSP#@");           // trailing space: marker
    EXPECT_EQ(text("/SETTINGS/TEXTS/t10"), "abc_TRSP#@_TRSP#@");      // a real marker is protected
    EXPECT_EQ(text("/SETTINGS/long_text"), "<layout a=\"1\">&amp;</layout>");  // text, not markup
    // 00 01 7F gives "AAF/", 80 FE FF gives "gP7/", and the single byte 78 left over gives "eA"
    // with two padding signs.
    EXPECT_EQ(text("/SETTINGS/bytes"), "AAF/gP7/eA==");
    XmlNode rect = doc.selectSingleNode("/SETTINGS/rect");  // a block of four elements, not one text
    ASSERT_TRUE(rect);
    ASSERT_EQ(rect.childElements().size(), 4u);
    EXPECT_EQ(rect.childElements()[0].nodeName(), "left");
    EXPECT_EQ(text("/SETTINGS/rect/left"), "-5");
    EXPECT_EQ(text("/SETTINGS/rect/bottom"), "1080");
    EXPECT_EQ(text("/SETTINGS/after_rect"), "-123456");
    // Looks at the raw file, as a parser might hide added whitespace. The sample has one text with
    // a line break, but a letter follows it, so it can't trigger this check.
    EXPECT_EQ(readFile().find("\n "), std::string::npos);  // no indentation added
}

TEST_F(SerializerFile, MissingElementsAndBlocksKeepValues)
{
    // Has "int" but no "after_rect", so the second read of intValue finds nothing and the 7 stays.
    writeFile("<SETTINGS><int>7</int><TEXTS><num_items>1</num_items></TEXTS></SETTINGS>");
    Settings loaded = sample();
    Settings expected = sample();
    expected.intValue = 7;
    expected.texts = {CString()};  // one item announced, none present: the reader's own choice
    {
        CSerializeInterfaceXML in(m_file, CSerializeInterface::kModeLoad);
        loaded.serialize(in);
    }
    EXPECT_TRUE(loaded == expected);

    // another root, a broken file, no file: nothing changes
    for (const char* content : {"<OTHER><int>9</int></OTHER>", "<SETTINGS><int>9</int>", ""}) {
        SCOPED_TRACE(content);
        // The empty string stands for the case without a file; the second document is broken
        // because its root is never closed.
        if (*content)
            writeFile(content);
        else
            ::unlink(m_file.GetString());
        Settings untouched = sample();
        CSerializeInterfaceXML in(m_file, CSerializeInterface::kModeLoad);
        EXPECT_FALSE(in.openBlock("SETTINGS"));
        in.closeBlock();
        // Runs the full sequence on the same serializer after the failed open, so it also shows
        // that the close above brought it back to the top level.
        untouched.serialize(in);
        EXPECT_TRUE(untouched == sample());
    }
}

TEST_F(SerializerFile, ValuesAreReadOnlyFromTheBlocksOwnChildren)
{
    // The name "int" occurs at three depths with different numbers, so the value read tells which
    // level was searched.
    writeFile("<SETTINGS><INNER><int>5</int><DEEP><int>9</int></DEEP></INNER><int>1</int>"
              "<X><SETTINGS2/></X></SETTINGS>");
    CSerializeInterfaceXML in(m_file, CSerializeInterface::kModeLoad);
    ASSERT_TRUE(in.openBlock("SETTINGS"));
    int value = -1;
    in.setName("int");
    in.serializeInt(value);
    EXPECT_EQ(value, 1);  // not the nested blocks' "int"
    ASSERT_TRUE(in.openBlock("INNER"));
    in.setName("int");
    in.serializeInt(value);
    EXPECT_EQ(value, 5);
    // a block that exists only deeper than the direct children is missing
    EXPECT_FALSE(in.openBlock("SETTINGS2"));
    // The current block is now the missing one. A read in it must not fall back to INNER, where
    // "int" would give 5.
    int untouched = 42;
    in.setName("int");
    in.serializeInt(untouched);
    EXPECT_EQ(untouched, 42);
    // Three closes for three opens: the missing SETTINGS2, then INNER, then SETTINGS.
    in.closeBlock();
    in.closeBlock();
    in.closeBlock();
}

TEST_F(SerializerFile, TextFormsParseLikeTheCLibrary)
{
    writeFile("<R><a>12abc</a><b>zz</b><c> 77</c><d>99999999999</d><e>true </e><f>TRUE</f><g>2.5e1</g>"
              "<h>\" x\"</h><i>\" x\"</i></R>");
    CSerializeInterfaceXML in(m_file, CSerializeInterface::kModeLoad);
    ASSERT_TRUE(in.openBlock("R"));
    // The starting values differ from the expected ones, so an assertion can't pass because a read
    // did nothing. The same goes for the flags below, where f starts as true and has to turn
    // false.
    int a = 0, b = 5, c = 0, d = 0;
    std::uint16_t w = 3;
    bool e = false, f = true;
    double g = 0;
    CString h, i;
    in.setName("a"); in.serializeInt(a);
    in.setName("b"); in.serializeInt(b);
    in.setName("c"); in.serializeInt(c);
    in.setName("d"); in.serializeInt(d);
    // Reads the same "zz" as the int above. The signed read gives 0, while this one leaves the 3.
    in.setName("b"); in.serializeWord(w);
    in.setName("e"); in.serializeBool(e);
    in.setName("f"); in.serializeBool(f);
    in.setName("g"); in.serializeDouble(g);
    // h and i hold identical text in the document, so the different results come from the two read
    // methods alone.
    in.setName("h"); in.serializeString(h);
    in.setName("i"); in.serializeLongString(i);
    in.closeBlock();
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 0);            // no number reads as 0
    EXPECT_EQ(c, 77);
    EXPECT_EQ(d, std::numeric_limits<int>::max());  // saturates, never wraps
    EXPECT_EQ(w, 3);            // an unsigned scan that matches nothing leaves the value
    EXPECT_TRUE(e);             // the parser trimmed the blank
    EXPECT_FALSE(f);            // "true" is case-sensitive
    EXPECT_DOUBLE_EQ(g, 25.0);
    EXPECT_EQ(h, " x");         // String unquotes
    EXPECT_EQ(i, "\" x\"");     // LongString does not
}

TEST(Serializer, ReadsInsideMissingBlockAndWithoutBlockChangeNothing)
{
    CTQBOleStreamFile stream;
    stream.createMemoryStream();
    stream.Write("<A><v>1</v></A>");
    stream.SeekToBegin();
    CSerializeInterfaceXML in(&stream, CSerializeInterface::kModeLoad);
    int v = 3;
    // Set once, before any block is open. The name outlives the failed opens and the closes and
    // still serves the successful read in block A.
    in.setName("v");
    EXPECT_FALSE(in.serializeInt(v));  // no block open at all
    EXPECT_EQ(v, 3);
    EXPECT_FALSE(in.openBlock("B"));
    EXPECT_FALSE(in.openBlock("C"));   // nested in a missing block
    EXPECT_FALSE(in.serializeInt(v));
    EXPECT_EQ(v, 3);
    // Both missing blocks are closed before A can be found at the top level; one close too few
    // would leave the search inside B.
    in.closeBlock();
    in.closeBlock();
    ASSERT_TRUE(in.openBlock("A"));
    EXPECT_TRUE(in.serializeInt(v));
    EXPECT_EQ(v, 1);
    in.closeBlock();
}

TEST_F(SerializerFile, TextXmlCannotCarryIsLeftOutAndTheRestIsStored)
{
    // Text that is no UTF-8 (or holds characters XML forbids) would make the
    // whole file unsavable; only that value is left out.
    writeFile("<SETTINGS/>");
    {
        CSerializeInterfaceXML out(m_file, CSerializeInterface::kModeStore);
        Settings s;
        s.dword = 77;
        // The byte 0xFF occurs nowhere in valid UTF-8, and the control character in the next line
        // is one that XML 1.0 doesn't allow.
        s.text = "bad\xFF";
        s.longText = CString("ctl\x01");
        s.serialize(out);
    }
    const std::string stored = readFile();
    // The value goes as a whole: not even its readable first letters may end up in the file.
    EXPECT_EQ(stored.find("bad"), std::string::npos);
    EXPECT_EQ(stored.find("ctl"), std::string::npos);

    CSerializeInterfaceXML in(m_file, CSerializeInterface::kModeLoad);
    Settings back;
    // Preset so that a missing element, which keeps the value, can be told from an empty one,
    // which would clear it.
    back.text = "kept";
    back.longText = "kept too";
    back.serialize(in);
    EXPECT_EQ(back.dword, 77u);
    EXPECT_EQ(back.text, CString("kept"));
    EXPECT_EQ(back.longText, CString("kept too"));
}

TEST(Serializer, IndexIteratesChildrenWhateverTheirNames)
{
    CTQBOleStreamFile stream;
    stream.createMemoryStream();
    stream.Write("<L><x><v>1</v></x><y><v>2</v></y><z><v>3</v></z></L>");
    stream.SeekToBegin();
    CSerializeInterfaceXML in(&stream, CSerializeInterface::kModeLoad);
    ASSERT_TRUE(in.openBlock("L"));
    ASSERT_EQ(in.getChildCount(), 3);
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i) {
        // The index picks the child here, as the name passed to openBlock matches none of x, y and
        // z. Inside the opened block it no longer applies: with i = 2, block z has a single "v"
        // and it is still found.
        in.setIndex(i);
        if (in.openBlock("ignored")) {
            int v = 0;
            in.setName("v");
            in.serializeInt(v);
            seen.push_back(v);
        }
        // Needed in each round, or the next index would be looked up inside the block just read
        // and not in L.
        in.closeBlock();
    }
    in.closeBlock();
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

// A block is looked up by the block's index among every element of its name
// below the block (nested ones counted, document order); when that one is not
// a child of the block, the first child of the name is taken. The lookups are
// answered from an index built once per block, so they must keep this rule.
TEST(Serializer, BlockLookupByIndexCountsNestedNamesakes)
{
    // elements named "b" in document order: n1 (0), c1 (1), c2 (2), n2 (3), c3 (4)
    const char* kDocument = "<r><a><b><id>n1</id></b></a><b><id>c1</id></b><b><id>c2</id><b><id>n2</id></b></b>"
                            "<!-- note --><b><id>c3</id></b><v>x0</v><q><v>nested</v></q><v>x1</v></r>";
    struct Case { int index; const char* want; };
    // Index 0 is n1 and index 3 is n2. Neither is a direct child of r, so both give c1, the first
    // child. Index 5 is past the last "b" and -1 before the first, with the same outcome.
    const Case kCases[] = {{0, "c1"}, {1, "c1"}, {2, "c2"}, {3, "c1"}, {4, "c3"}, {5, "c1"}, {-1, "c1"}};
    CTQBOleStreamFile stream;
    stream.createMemoryStream();
    stream.Write(kDocument);
    stream.SeekToBegin();
    CSerializeInterfaceXML in(&stream, CSerializeInterface::kModeLoad);
    ASSERT_TRUE(in.openBlock("r"));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.index);
        in.setIndex(c.index);
        // Stays "none" if the block doesn't open, which none of the rows expects, so a failed open
        // can't pass for a match.
        CString id = "none";
        if (in.openBlock("b")) {
            in.setName("id");
            in.serializeString(id);
        }
        in.closeBlock();
        EXPECT_EQ(id, c.want);
    }
    // values: the index-th child of the name, nested ones not counted
    const struct { int index; const char* want; } kValues[] = {{0, "x0"}, {1, "x1"}, {2, "kept"}};
    // Index 1 gives x1 because the "v" inside q is skipped. Index 2 has no element and keeps the
    // old text: values have no fallback to the first child as blocks do.
    for (const auto& c : kValues) {
        SCOPED_TRACE(c.index);
        in.setIndex(c.index);
        CString v = "kept";
        in.setName("v");
        in.serializeString(v);
        EXPECT_EQ(v, c.want);
    }
    in.setIndex(0);
    EXPECT_FALSE(in.openBlock("q2"));
    in.closeBlock();
    in.closeBlock();
}

TEST(Base64Coder, EncodesAndDecodesTable)
{
    struct Case { std::string bytes; const char* text; };
    // The lengths cover the three padding cases: 1 byte left over gives "==", 2 give "=", none
    // gives no padding. The last row passes its length explicitly, because its first byte is zero
    // and would otherwise end the string.
    const Case cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {std::string("\0\xFF\x80", 3), "AP+A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Base64Coder coder;
        coder.encode(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size());
        EXPECT_STREQ(coder.getEncoded(), c.text);
        coder.decodeText(c.text);
        // Built from pointer and length, since decoded data may contain zero bytes. The coder was
        // used for encoding just before, so this also shows that one object can do both in turn.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(coder.getDecoded()), coder.getDecodedLength()), c.bytes);
    }
}

TEST(Base64Coder, BlanksAndLineBreaksAreSkippedAndHighBytesAreSafe)
{
    Base64Coder coder;
    // The blanks fall between groups of four characters as well as within one, in "Ym" and "Fy",
    // so grouping has to count the characters that remain.
    coder.decodeText(" Zm9v\r\nYm\tFy \n");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(coder.getDecoded()), coder.getDecodedLength()), "foobar");
    std::string big(3000, '\xAB');
    coder.encode(reinterpret_cast<const unsigned char*>(big.data()), big.size());
    // 3000 bytes become 4000 characters in one unbroken line.
    EXPECT_EQ(std::string(coder.getEncoded()).find_first_of("\r\n"), std::string::npos);
    // bytes of 0x80 and above are outside the alphabet; they must not read past the table
    const std::string junk = "\x80\xFF\xC3\xA9Zg==";
    coder.decode(junk.data(), junk.size());
    // The four foreign bytes aren't skipped like blanks but take up a group of their own: they
    // give 3 bytes, and "Zg==" adds 1.
    EXPECT_EQ(coder.getDecodedLength(), 4u);
}

} // namespace
