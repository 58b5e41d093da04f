// The runtime's text helpers: byte-order marks and decoding, the reader of
// dotted properties, and the script text the stylesheets make (enumerations
// of a descriptor, binders of a definition), compared whitespace-normalised.
#include <framework/dialogs/DialogScripts.h>
#include <framework/dialogs/DialogText.h>

#include <TextConv.h>
#include <com/ComObject.h>
#include <com/DispatchTable.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs of whitespace as one blank, none at the ends.
std::string normalised(const std::string& text)
{
    // A blank is only remembered when whitespace is met and written before the next visible
    // character, so trailing whitespace is never written: " a \n b " becomes "a b".
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            // Stays false while nothing has been written, which drops leading whitespace.
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// Gives "<failed>" for any result other than S_OK, so a failure cannot be mistaken for text that
// decoded to nothing.
std::string decode(const std::string& bytes)
{
    CComBSTR text;
    // The length is passed along because UTF-16 input contains zero bytes that would end a C
    // string.
    const HRESULT hr = DecodeTextBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &text);
    return hr == S_OK ? utf16ToUtf8(KvBstrView(text)) : "<failed>";
}

} // namespace

TEST(DialogText, ByteOrderMarksNameTheirCodePages)
{
    struct Row {
        std::string bytes;
        UINT page;
        std::size_t mark;
    };
    // An incomplete mark counts as none: two bytes of a three-byte mark give the default page
    // 65001 and length 0, as do plain text and empty input.
    const std::vector<Row> rows = {
        {"\xFF\xFE", 1200, 2},        {"\xFE\xFF", 1201, 2},        {"\x2B\x2F\x76", 65000, 3},
        {"\xEF\xBB\xBF", 65001, 3},   {"\xFF", 65001, 0},           {"\xEF\xBB", 65001, 0},
        {"\x2B\x2F", 65001, 0},       {"abc", 65001, 0},            {"", 65001, 0},
    };
    for (const Row& row : rows) {
        // A value no row expects, so a call that leaves the length unset fails the check below.
        std::size_t mark = 99;
        EXPECT_EQ(CodePageFromBom(reinterpret_cast<const unsigned char*>(row.bytes.data()), row.bytes.size(), &mark),
                  row.page)
            << row.bytes.size();
        EXPECT_EQ(mark, row.mark);
    }
}

TEST(DialogText, TextIsDecodedFromTheMarkedCodePage)
{
    EXPECT_EQ(decode("\xEF\xBB\xBF"), "");                         // a mark and nothing else
    EXPECT_EQ(decode("a"), "a");                                   // one byte: no mark is read
    // The literal is split because a hex escape takes every hex digit that follows, and "caf"
    // would be read as part of the last mark byte.
    EXPECT_EQ(decode("\xEF\xBB\xBF" "caf\xC3\xA9"), "caf\xC3\xA9"); // UTF-8 after its mark
    // The explicit length of 6, two mark bytes and two characters of two bytes, keeps the zero
    // bytes that a plain literal conversion would stop at.
    EXPECT_EQ(decode(std::string("\xFF\xFE" "h\0i\0", 6)), "hi");  // UTF-16 little-endian
    EXPECT_EQ(decode(std::string("\xFE\xFF\0h\0i", 6)), "hi");     // big-endian
    EXPECT_EQ(decode("\x2B\x2F\x76" "abc"), "abc");                // UTF-7 loses its three mark bytes
    EXPECT_EQ(decode("plain \xC3\xA4"), "plain \xC3\xA4");         // no mark: the ANSI page (UTF-8)
    CComBSTR out;
    // A null buffer is an error even with length zero, unlike a buffer that holds only a mark,
    // which decodes to empty text.
    EXPECT_EQ(DecodeTextBytes(nullptr, 0, &out), E_POINTER);
    EXPECT_EQ(ReadTextFile("/no/such/file", &out), E_FAIL);
}

KV_DEFINE_IID(IReaderNode, "5E0F9A11-3C2B-4D7A-8E61-0B9C2D4F7A13")
struct IReaderNode : IDispatch {
    virtual HRESULT get_child(IDispatch** out) = 0;
    virtual HRESULT get_number(LONG* out) = 0;
    virtual HRESULT get_label(BSTR* out) = 0;

protected:
    // Protected and not virtual, so a node cannot be deleted through this interface; its lifetime
    // is left to Release.
    ~IReaderNode() = default;
};

KV_BEGIN_DISPATCH_TABLE(IReaderNode)
    KV_DISP_PROPGET(1, "child", get_child)
    KV_DISP_PROPGET(2, "number", get_number)
    KV_DISP_PROPGET(3, "label", get_label)
KV_END_DISPATCH_TABLE()

namespace {

// A node with an object, a number and a string property, found by name through the dispatch table
// above, so the reader can be tried on each kind of value.
class CReaderNode : public CComObjectRoot, public IDispatchImpl<IReaderNode> {
public:
    BEGIN_COM_MAP(CReaderNode)
    COM_INTERFACE_ENTRY(IReaderNode)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()
    HRESULT get_child(IDispatch** out) noexcept override
    {
        *out = child;
        // The caller receives a reference of its own to release; a node without a child hands out
        // null and still succeeds.
        if (child)
            child->AddRef();
        return S_OK;
    }
    HRESULT get_number(LONG* out) noexcept override
    {
        *out = number;
        return S_OK;
    }
    // Hands out a copy that the caller frees, so the node's label stays intact.
    HRESULT get_label(BSTR* out) noexcept override
    {
        *out = label.Copy();
        return S_OK;
    }
    CComPtr<IDispatch> child;
    LONG number = 0;
    CComBSTR label;
};

// Returns a node holding its own reference to child, so keeping the outermost node keeps the whole
// chain alive.
CComPtr<IDispatch> node(LONG number, const char16_t* label, IDispatch* child = nullptr)
{
    CComObject<CReaderNode>* made = nullptr;
    CComObject<CReaderNode>::CreateInstance(&made);
    // Takes the first reference at once; the raw pointer is used afterwards only to fill in the
    // fields.
    CComPtr<IDispatch> result(static_cast<IReaderNode*>(made));
    made->number = number;
    made->label = label;
    made->child = child;
    return result;
}

} // namespace

TEST(DialogText, DottedPathsReadThroughEachObject)
{
    // Built from the inside out, since each node needs its child: a holds b, and b holds c.
    const CComPtr<IDispatch> c = node(3, u"c");
    const CComPtr<IDispatch> b = node(2, u"b", c);
    const CComPtr<IDispatch> a = node(1, u"a", b);
    DispatchPropertyReader reader(a);
    CComVariant value;
    // Two steps through child lead from a to b to c, and label is then read on c.
    EXPECT_EQ(reader.Get(u"child.child.label", &value), S_OK);
    EXPECT_EQ(KvBstrToUtf8(value.bstrVal), "c");
    // Frees the string and makes sure that the next check cannot pass on a value left from this
    // one.
    value.Clear();
    EXPECT_EQ(reader.Get(u"number", &value), S_OK);
    EXPECT_EQ(value.lVal, 1);
    value.Clear();
    EXPECT_EQ(reader.Get(u"number.label", &value), DISP_E_BADVARTYPE); // a number has no members
    EXPECT_EQ(reader.Get(u"missing", &value), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(reader.Get(u"label", nullptr), E_POINTER);
    // A reader can be built on null; the failure comes only when a property is asked for.
    EXPECT_EQ(DispatchPropertyReader(nullptr).Get(u"label", &value), E_INVALIDARG);
}

TEST(DialogScripts, EnumerationsOfADescriptor)
{
    struct Row {
        const char* descriptor;
        const char* script;
    };
    // Values of a Number enumeration are written bare and those of a String one in quotes; an
    // enumeration without entries still gets its constructor and variable.
    const Row rows[] = {
        {"<control name=\"Button\"><enum name=\"ButtonStyle\" type=\"Number\">"
         "<enumerator name=\"Push\" value=\"0\"/><enumerator name=\"Flat\" value=\"2\"/></enum></control>",
         "function EnumButtonStyle() { } EnumButtonStyle.prototype.Push=0; EnumButtonStyle.prototype.Flat=2; "
         "var ButtonStyle=new EnumButtonStyle();"},
        {"<control name=\"L\"><enum name=\"Side\" type=\"String\"><enumerator name=\"Left\" value=\"l\"/></enum>"
         "<enum name=\"Empty\"/></control>",
         "function EnumSide() { } EnumSide.prototype.Left=\"l\"; var Side=new EnumSide(); "
         "function EnumEmpty() { } var Empty=new EnumEmpty();"},
        {"<control name=\"NoEnums\" progid=\"X\"/>", ""},
        {"<other><enum name=\"Ignored\"/></other>", ""}, // enumerations need the root "control"
    };
    for (const Row& row : rows) {
        XmlDocument doc;
        ASSERT_TRUE(doc.loadXML(row.descriptor));
        CString script;
        // A descriptor with nothing to declare succeeds with empty text, so the return value does
        // not tell whether a script was made.
        ASSERT_TRUE(EnumScriptOf(doc.asNode(), script)) << row.descriptor;
        EXPECT_EQ(normalised(script.GetString()), row.script) << row.descriptor;
    }
}

TEST(DialogScripts, BindersOfADefinition)
{
    struct Row {
        const char* definition;
        const char* script;
    };
    // Each event gives one function that forwards its parameters, in document order, to the named
    // handler: code and text appear both in the signature and in the call to onDone. The last row
    // shows that a control beside the form, not below it, is passed over.
    const Row rows[] = {
        {"<dialog><Form><ActiveX Name=\"player\"><Event Name=\"Done\" function=\"onDone\">"
         "<Param Name=\"code\"/><Param Name=\"text\"/></Event><Event Name=\"Tick\" function=\"tick\"/>"
         "</ActiveX></Form></dialog>",
         "function player_ayca2ttsie0nvkeo0vxlha6doilmdierr::Done(code,text) { return onDone(code,text); } "
         "function player_ayca2ttsie0nvkeo0vxlha6doilmdierr::Tick() { return tick(); }"},
        // at any depth below the form; text below the form produces nothing
        {"<dialog><Form>alert('x');<panel Name=\"p\">more text<ActiveX Name=\"deep\">"
         "<Event Name=\"E\" function=\"f\"/></ActiveX></panel></Form></dialog>",
         "function deep_ayca2ttsie0nvkeo0vxlha6doilmdierr::E() { return f(); }"},
        {"<dialog><Form><ActiveX Name=\"quiet\"/></Form></dialog>", ""}, // no events: no binder
        {"<dialog><ActiveX Name=\"outside\"><Event Name=\"E\" function=\"f\"/></ActiveX><Form/></dialog>", ""},
    };
    for (const Row& row : rows) {
        XmlDocument doc;
        ASSERT_TRUE(doc.loadXML(row.definition));
        // Fresh for each row, so text from the previous definition cannot leak into this
        // comparison.
        CString script;
        ASSERT_TRUE(BinderScriptOf(doc.asNode(), script)) << row.definition;
        EXPECT_EQ(normalised(script.GetString()), row.script) << row.definition;
    }
}
