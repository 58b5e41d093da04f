// Tests of the XML layer: safe loading, whitespace rules, text, tree changes,
// attributes, XPath, XSLT under its security policy, and atomic checked saving.
#include <xml/XmlDocument.h>

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class XmlTempDir : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no case works with paths built
    // on an empty folder name.
    void SetUp() override { ASSERT_FALSE(m_dir.empty()); }

    std::string path(const char* name) const { return m_scratch / name; }
    static void writeFile(const std::string& p, const std::string& bytes) { ScratchFolder::writeFile(p, bytes); }
    static std::string readFile(const std::string& p) { return ScratchFolder::readFile(p); }
    // Follows links, and counts a stat that fails for whatever reason as absent.
    static bool exists(const std::string& p) { struct stat st {}; return ::stat(p.c_str(), &st) == 0; }

    ScratchFolder m_scratch;
    // Initialised from m_scratch, so it must stay declared after it.
    const std::string m_dir = m_scratch.path();
};

using XmlDocumentTest = XmlTempDir;

TEST(XmlDocumentLoad, DropsWhitespaceOnlyTextAndTrimsTextByDefault)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXML("<a>\n  <b>  x y  </b>\n  <c xml:space=\"preserve\"> <d/> </c>\n</a>"));
    XmlNode a = doc.documentElement();
    ASSERT_TRUE(a);
    // Of the five parsed children, the three line-break texts are dropped, which leaves b and c.
    EXPECT_EQ(a.childNodes().size(), 2u);
    EXPECT_EQ(a.firstChild().nodeName(), "b");
    EXPECT_EQ(a.firstChild().text(), "x y");
    // below xml:space="preserve" the blank text survives
    EXPECT_EQ(a.lastChild().childNodes().size(), 3u);
}

TEST(XmlDocumentLoad, PreserveWhiteSpaceKeepsBlankTextAndUntrimmedText)
{
    XmlDocument doc;
    doc.setPreserveWhiteSpace(true);
    ASSERT_TRUE(doc.loadXML("<a>\n  <b>  x  </b>\n</a>"));
    XmlNode a = doc.documentElement();
    // Blank text, b, blank text: the line breaks around b now count as children.
    EXPECT_EQ(a.childNodes().size(), 3u);
    EXPECT_EQ(a.childElements("b").at(0).text(), "  x  ");
    // A missing attribute reads as an empty string; hasAttribute is the way to tell it from an
    // empty value.
    EXPECT_EQ(a.childElements("b").at(0).getAttribute("none"), "");
}

TEST(XmlDocumentLoad, TextConcatenatesDescendantsAndCData)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXML("<a>one<b>two<![CDATA[<3>]]></b><!--no-->&amp;&lt;&#233;</a>"));
    // The comment adds nothing, the CDATA section gives its characters as they are, and &#233;
    // becomes the UTF-8 bytes C3 A9.
    EXPECT_EQ(doc.documentElement().text(), "onetwo<3>&<\xC3\xA9");
    EXPECT_EQ(doc.asNode().text(), "onetwo<3>&<\xC3\xA9");
}

TEST(XmlDocumentLoad, ParseErrorGivesReasonAndPositionAndLeavesEmptyDocument)
{
    XmlDocument doc;
    // Loads a good document first, so that the missing root further down shows a failed load also
    // drops the earlier tree.
    ASSERT_TRUE(doc.loadXML("<a><b/></a>"));
    ::testing::internal::CaptureStderr();
    XmlStatus st = doc.loadXML("<a>\n<b></c>\n</a>");
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(st);
    EXPECT_NE(st.code, 0);
    EXPECT_FALSE(st.reason.IsEmpty());
    // The closing tag that does not match stands on the second line of the text.
    EXPECT_EQ(st.line, 2);
    EXPECT_GT(st.column, 0);
    EXPECT_EQ(doc.parseError().code, st.code);
    EXPECT_FALSE(doc.documentElement());
    EXPECT_EQ(printed, "");  // errors go to the caller, never to stderr
}

TEST_F(XmlDocumentTest, ExternalEntityNamingLocalFileIsNotRead)
{
    const std::string secret = path("secret.txt");
    writeFile(secret, "TOPSECRET");
    const std::string dtd = path("ext.dtd");
    writeFile(dtd, "<!ENTITY fromdtd \"DTDSECRET\">");
    // Three routes to a file's content: an entity with a file URL, one with a bare path, and one
    // defined inside an external DTD. The entities are used in three separate elements, so one
    // that got through would show up in the text or the serialised form.
    const std::string text = "<?xml version=\"1.0\"?>\n"
                             "<!DOCTYPE a SYSTEM \"file://" + dtd + "\" [\n"
                             "  <!ENTITY xxe SYSTEM \"file://" + secret + "\">\n"
                             "  <!ENTITY plain SYSTEM \"" + secret + "\">\n"
                             "]>\n<a><b>&xxe;</b><c>&plain;</c><d>&fromdtd;</d></a>";
    // Parsing from memory and parsing from a file are separate entry points, and both must hold to
    // the rule.
    for (bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile);
        XmlDocument doc;
        ::testing::internal::CaptureStderr();
        if (fromFile) {
            writeFile(path("in.xml"), text);
            // The status is not checked: whether the load is accepted or refused, the planted
            // words must not appear.
            doc.load(path("in.xml").c_str());
        } else {
            doc.loadXML(text.c_str());
        }
        ::testing::internal::GetCapturedStderr();
        const std::string all = std::string(doc.asNode().text()) + std::string(doc.xml());
        EXPECT_EQ(all.find("TOPSECRET"), std::string::npos);
        EXPECT_EQ(all.find("DTDSECRET"), std::string::npos);
    }
}

TEST(XmlDocumentLoad, PrefixedNamesKeepTheirPrefix)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXML("<r xmlns:k=\"urn:x\"><k:v k:a=\"1\">x</k:v></r>"));
    // The lookup takes the name with its prefix, as it is written in the document.
    ASSERT_EQ(doc.getElementsByTagName("k:v").size(), 1u);
    XmlNode v = doc.getElementsByTagName("k:v")[0];
    EXPECT_EQ(v.nodeName(), "k:v");
    EXPECT_EQ(v.getAttribute("k:a"), "1");
    // an undeclared prefix is a namespace fault, not a well-formedness one
    ASSERT_TRUE(doc.loadXML("<a:b>x</a:b>"));
    // With no namespace to bind to, the prefix stays part of the node name.
    EXPECT_EQ(doc.documentElement().nodeName(), "a:b");
    EXPECT_EQ(doc.documentElement().text(), "x");
}

TEST(XmlDocumentLoad, NestedEntitiesAreNotExpanded)
{
    // Each further entity names the one before it ten times, so e9 would unfold to 10^9 copies of
    // the 15 letters of e0, about 15 GB.
    std::string text = "<!DOCTYPE a [<!ENTITY e0 \"lollollollollol\">";
    for (int i = 1; i <= 9; ++i) {
        text += "<!ENTITY e" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            text += "&e" + std::to_string(i - 1) + ";";
        text += "\">";
    }
    text += "]><a v=\"&e9;\">&e9;</a>";
    XmlDocument doc;
    // The status is left open, as the parser may refuse such a text; only the size of the result
    // counts.
    doc.loadXML(text.c_str());
    // no substitution: the billion-fold text never materialises
    EXPECT_LT(doc.asNode().text().GetLength(), 1000);
    // A refused load leaves no root, so the attribute is looked at only when the document was
    // accepted. The entity is used there as well, since attribute values are read by a different
    // route than element text.
    if (XmlNode a = doc.documentElement()) {
        EXPECT_LT(a.getAttribute("v").GetLength(), 100000);
    }
}

TEST(XmlDocumentLoad, NetworkDtdIsNeverFetched)
{
    // a listening socket on the loopback would see the parser's connection
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(server, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero, so the system picks a free one; getsockname below reads it back for
    // the URL.
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(server, 4), 0);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::getsockname(server, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/x";
    const std::string text = "<!DOCTYPE a SYSTEM \"" + url + ".dtd\" [<!ENTITY n SYSTEM \"" + url + ".txt\">]><a>&n;</a>";
    XmlDocument doc;
    doc.loadXML(text.c_str());
    // The unfetched DTD must not make the load fail: the document is still there.
    EXPECT_TRUE(doc.documentElement());
    // loadXML has returned, so a connection made by the parser would already wait in the queue.
    // The socket does not block, so an empty queue gives -1 with EAGAIN at once instead of hanging
    // the test.
    const int client = ::accept(server, nullptr, nullptr);
    EXPECT_LT(client, 0);
    EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
    if (client >= 0)
        ::close(client);
    ::close(server);
}

TEST(XmlDocumentTree, CreateAppendInsertRemoveAndHandlesStayValid)
{
    XmlDocument doc;
    XmlNode root = doc.createElement("root");
    ASSERT_TRUE(root);
    // Names XML does not allow give a null handle: one starting with a digit, one with a blank
    // inside, and an empty one.
    EXPECT_FALSE(doc.createElement("1bad"));
    EXPECT_FALSE(doc.createElement("a b"));
    EXPECT_FALSE(doc.createElement(""));
    ASSERT_TRUE(doc.setDocumentElement(root));
    EXPECT_FALSE(doc.asNode().appendChild(doc.createElement("second")));  // one root only

    XmlNode t1 = doc.createTextNode("a");
    XmlNode t2 = doc.createTextNode("b");
    ASSERT_TRUE(root.appendChild(t1));
    ASSERT_TRUE(root.appendChild(t2));
    EXPECT_EQ(root.childNodes().size(), 2u);  // never merged
    XmlNode first = doc.createElement("first");
    ASSERT_TRUE(root.insertBefore(first, t1));
    EXPECT_EQ(root.firstChild(), first);
    EXPECT_EQ(first.nextSibling(), t1);
    EXPECT_EQ(t1.previousSibling(), first);
    EXPECT_EQ(t1.parentNode(), root);

    EXPECT_FALSE(first.appendChild(root));   // into its own subtree
    EXPECT_FALSE(first.appendChild(first));
    XmlDocument other;
    // A node created by another document is refused.
    EXPECT_FALSE(root.appendChild(other.createElement("x")));
    // Text cannot stand at document level beside the root.
    EXPECT_FALSE(doc.asNode().appendChild(doc.createTextNode("loose")));

    EXPECT_EQ(root.removeChild(t1), t1);
    EXPECT_FALSE(t1.parentNode());
    EXPECT_EQ(t1.text(), "a");               // still usable after leaving the tree
    EXPECT_FALSE(root.removeChild(t1));      // no longer a child
    ASSERT_TRUE(first.appendChild(t1));      // and can come back
    // The walk back in: t1 now lies inside first, while t2 kept its place behind it. The xml() of
    // an element carries no XML declaration.
    EXPECT_EQ(root.xml(), "<root><first>a</first>b</root>");

    // setText replaces children; the old ones stay valid handles
    ASSERT_TRUE(root.setText("new"));
    EXPECT_EQ(root.xml(), "<root>new</root>");
    // first left the tree together with its child t1, so its text still reads "a".
    EXPECT_EQ(first.text(), "a");
}

TEST(XmlDocumentTree, TextAndAttributesAreNeverReparsed)
{
    // Markup characters, both kinds of quotes, a literal "&amp;", characters of two and three
    // UTF-8 bytes, and a blank and tab at the end. If the text were parsed as markup, "&amp;"
    // would shrink to "&".
    const CString tricky = "a & b < c > \"q\" 'x' &amp; \xC3\xA9\xE2\x82\xAC \t";
    XmlDocument doc;
    XmlNode root = doc.createElement("r");
    doc.setDocumentElement(root);
    XmlNode v = doc.createElement("v");
    root.appendChild(v);
    ASSERT_TRUE(v.setText(tricky));
    ASSERT_TRUE(root.setAttribute("k", tricky));
    ASSERT_TRUE(root.setAttribute("k2", "two"));
    EXPECT_FALSE(root.setAttribute("bad name", "x"));
    EXPECT_EQ(root.getAttribute("k"), tricky);

    CString bytes;
    ASSERT_TRUE(doc.saveToString(bytes));
    XmlDocument back;
    // By default loading trims text, which would take the blank and tab off the end of v and break
    // the comparison below.
    back.setPreserveWhiteSpace(true);
    ASSERT_TRUE(back.loadXML(bytes));
    XmlNode r = back.documentElement();
    // A parser turns a raw tab in an attribute into a blank, so the tab comes back only if it was
    // written as a character reference.
    EXPECT_EQ(r.getAttribute("k"), tricky);
    EXPECT_EQ(r.childElements("v").at(0).text(), tricky);
    ASSERT_EQ(r.attributes().size(), 2u);
    // Attributes come in the order they were set, so k2 is second.
    EXPECT_EQ(r.attributes()[1].first, "k2");
    EXPECT_TRUE(r.hasAttribute("k2"));
    EXPECT_TRUE(r.removeAttribute("k2"));
    EXPECT_FALSE(r.hasAttribute("k2"));
    // A second removal finds nothing and says so.
    EXPECT_FALSE(r.removeAttribute("k2"));
    EXPECT_EQ(r.getAttribute("k2"), "");
}

TEST(XmlDocumentQuery, ElementsByTagNameChildElementsAndXPath)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXML("<a><v n=\"1\">x</v><b><v n=\"2\">y</v></b><v n=\"3\">z</v></a>"));
    XmlNode a = doc.documentElement();
    auto all = a.getElementsByTagName("v");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].getAttribute("n"), "2");  // document order, any depth
    // The five are a, b and the three v elements; the root is included when the search starts at
    // the document.
    EXPECT_EQ(doc.getElementsByTagName("*").size(), 5u);
    auto direct = a.childElements("v");
    // Only direct children count, so the v inside b is left out.
    ASSERT_EQ(direct.size(), 2u);
    EXPECT_EQ(direct[1].text(), "z");

    EXPECT_EQ(a.selectNodes("v").size(), 2u);
    EXPECT_EQ(doc.selectNodes("//v").size(), 3u);
    EXPECT_EQ(doc.selectSingleNode("/a/b/v").text(), "y");
    // An XPath result may be an attribute, which is then a node with a name and text of its own.
    XmlNode attr = doc.selectSingleNode("//v[@n='3']/@n");
    ASSERT_TRUE(attr);
    EXPECT_EQ(attr.nodeType(), XmlNodeType::Attribute);
    EXPECT_EQ(attr.nodeName(), "n");
    EXPECT_EQ(attr.text(), "3");
    EXPECT_FALSE(doc.selectSingleNode("//missing"));

    ::testing::internal::CaptureStderr();
    // A malformed expression and one that yields a number both end in an empty list, with nothing
    // printed.
    EXPECT_TRUE(doc.selectNodes("//v[").empty());
    EXPECT_TRUE(doc.selectNodes("count(//v)").empty());  // not a node set
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    // an attribute removed after being selected stays a valid handle
    XmlNode n1 = doc.selectSingleNode("//v/@n");
    // all[0] is the v with n="1", the very element whose attribute n1 refers to.
    ASSERT_TRUE(all[0].removeAttribute("n"));
    EXPECT_EQ(n1.text(), "1");
}

TEST_F(XmlDocumentTest, SaveWritesAtomicallyWithoutIndentationAndLoadsBack)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXML("<cfg><a>1</a><b><c>\xC3\xA4</c></b></cfg>"));
    const std::string file = path("cfg.xml");
    ASSERT_TRUE(doc.save(file.c_str()));
    const std::string bytes = readFile(file);
    // rfind with position 0 looks only at the start, so this asks whether the file begins with the
    // declaration.
    EXPECT_EQ(bytes.rfind("<?xml", 0), 0u);
    // Found as one unbroken run: no line breaks or blanks were added between elements, and the
    // character was written as plain UTF-8 rather than as a reference.
    EXPECT_NE(bytes.find("<cfg><a>1</a><b><c>\xC3\xA4</c></b></cfg>"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The file is open to its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    XmlDocument back;
    ASSERT_TRUE(back.load(file.c_str()));
    EXPECT_EQ(back.selectSingleNode("/cfg/b/c").text(), "\xC3\xA4");
    EXPECT_FALSE(back.load(path("missing.xml").c_str()));
}

TEST_F(XmlDocumentTest, TextXmlCannotCarryIsRefusedAndNothingIsWritten)
{
    struct Case { const char* what; CString text; bool inAttribute; };
    // Some literals are split because a hex escape takes all hex digits that follow: "\xFFcd"
    // would be a single value too large for a char. The last case is D800, a lone surrogate, in
    // the byte pattern of UTF-8.
    const Case cases[] = {
        {"invalid byte", CString("ab\xFF" "cd"), false},
        {"truncated sequence", CString("ab\xC3"), false},
        {"control character", CString("a\x01" "b"), false},
        {"escape in attribute", CString("a\x1B" "b"), true},
        {"surrogate encoded", CString("\xED\xA0\x80"), true},
    };
    // Starts with content of its own, so a refused save that had already opened or replaced the
    // file would show.
    const std::string file = path("keep.xml");
    writeFile(file, "<old/>");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XmlDocument doc;
        XmlNode root = doc.createElement("r");
        doc.setDocumentElement(root);
        if (c.inAttribute)
            root.setAttribute("a", c.text);
        else
            root.setText(c.text);
        // The setters' results are not looked at; the refusal this test pins down is the one at
        // saving.
        XmlStatus st = doc.save(file.c_str());
        EXPECT_EQ(st.code, kXmlErrorBadText);
        // Filled beforehand, so that the check below shows a refused save empties the output
        // instead of leaving it untouched.
        CString out = "stale";
        EXPECT_EQ(doc.saveToString(out).code, kXmlErrorBadText);
        EXPECT_TRUE(out.IsEmpty());
        EXPECT_EQ(readFile(file), "<old/>");
    }
    // tab, line feed and carriage return are fine
    XmlDocument ok;
    XmlNode root = ok.createElement("r");
    ok.setDocumentElement(root);
    root.setText("a\tb\nc\rd");
    ASSERT_TRUE(ok.save(file.c_str()));
    XmlDocument back;
    back.setPreserveWhiteSpace(true);
    ASSERT_TRUE(back.load(file.c_str()));
    // Parsers turn a raw carriage return into a line feed, so getting it back means that it was
    // written as a character reference.
    EXPECT_EQ(back.documentElement().text(), "a\tb\nc\rd");
}

TEST(XmlDocumentTransform, AppliesStylesheetToDocumentAndToNode)
{
    XmlDocument src;
    ASSERT_TRUE(src.loadXML("<list><i>a</i><i>b</i><sub><i>c</i></sub></list>"));
    XmlDocument xsl;
    ASSERT_TRUE(xsl.loadXML(
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:output method=\"text\"/>"
        "<xsl:template match=\"/\"><xsl:for-each select=\"//i\"><xsl:value-of select=\".\"/>;</xsl:for-each></xsl:template>"
        "</xsl:stylesheet>"));
    CString out;
    ASSERT_TRUE(src.asNode().transformNode(xsl.asNode(), out));
    EXPECT_EQ(out, "a;b;c;");
    // The stylesheet's "//i" starts from the root, so "c;" alone shows that the transform sees
    // just the subtree of sub, not the whole list.
    ASSERT_TRUE(src.selectSingleNode("/list/sub").transformNode(xsl.asNode(), out));
    EXPECT_EQ(out, "c;");

    XmlDocument notXsl;
    ASSERT_TRUE(notXsl.loadXML("<nothing/>"));
    ::testing::internal::CaptureStderr();
    // An ordinary document is no stylesheet; the transform reports failure without printing.
    EXPECT_FALSE(src.asNode().transformNode(notXsl.asNode(), out));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(XmlDocumentTest, StylesheetCannotWriteFiles)
{
    const std::string target = path("written.txt");
    XmlDocument src;
    ASSERT_TRUE(src.loadXML("<a>x</a>"));
    XmlDocument xsl;
    // xsl:document asks the processor to write a second output file, here at the target path.
    ASSERT_TRUE(xsl.loadXML(CString(
        "<xsl:stylesheet version=\"1.1\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:template match=\"/\"><xsl:document href=\"") + target.c_str() + "\" method=\"text\">leak</xsl:document>done</xsl:template>"
        "</xsl:stylesheet>"));
    CString out;
    ::testing::internal::CaptureStderr();
    // The result is left open: the transform may fail or go on without the element, as long as
    // nothing is printed and no file appears.
    src.asNode().transformNode(xsl.asNode(), out);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(exists(target));
}

} // namespace
