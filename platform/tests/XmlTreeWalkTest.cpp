// The walks over a subtree (text, element lists, blank-text pruning, the
// writability check before saving) share one step; these cases climb out of
// nested elements to later siblings and must stop at the subtree's top.
#include <xml/XmlDocument.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string namesOf(const std::vector<XmlNode>& nodes)
{
    std::string names;
    for (const XmlNode& n : nodes)
        names += n.nodeName().str();
    return names;
}

TEST(XmlTreeWalk, VisitsInDocumentOrderAndStopsAtTheTop)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXML("<r><a><b><c>1</c></b></a><d>2<e>3</e></d>4</r>"));
    const XmlNode r = doc.documentElement();
    EXPECT_EQ(r.text(), "1234");
    EXPECT_EQ(namesOf(r.getElementsByTagName("*")), "abcde");
    const XmlNode a = r.firstChild();
    ASSERT_EQ(a.nodeName(), "a");
    EXPECT_EQ(a.text(), "1") << "the walk must not run on into the next sibling";
    EXPECT_EQ(namesOf(a.getElementsByTagName("*")), "bc");
    EXPECT_EQ(namesOf(r.childElements("d").at(0).getElementsByTagName("*")), "e");
}

TEST(XmlTreeWalk, BlankTextIsDroppedAtEveryDepth)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXML("<r> <a> <b> </b> </a>\n<d/> <e>x</e> </r>"));
    const XmlNode r = doc.documentElement();
    EXPECT_EQ(r.childNodes().size(), 3u);
    const XmlNode a = r.firstChild();
    EXPECT_EQ(a.childNodes().size(), 1u);
    EXPECT_EQ(a.firstChild().childNodes().size(), 0u);
    EXPECT_EQ(r.text(), "x");
}

TEST(XmlTreeWalk, UnwritableTextAfterNestedElementsIsFound)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXML("<r><a><b><c>1</c></b></a><d/></r>"));
    XmlNode d = doc.documentElement().lastChild();
    ASSERT_TRUE(d.appendChild(doc.createTextNode(CString(std::string("bad\x01", 4)))));
    CString out;
    EXPECT_EQ(doc.saveToString(out).code, kXmlErrorBadText);
}

// Far deeper than a parsed document may be: built node by node, walked without recursion.
TEST(XmlTreeWalk, DeepTreeIsWalkedWhole)
{
    XmlDocument doc;
    XmlNode top = doc.createElement("n");
    ASSERT_TRUE(doc.setDocumentElement(top));
    XmlNode at = top;
    constexpr int kDepth = 20000;
    for (int i = 1; i < kDepth; ++i)
        at = at.appendChild(doc.createElement("n"));
    ASSERT_TRUE(at.appendChild(doc.createTextNode("leaf")));
    EXPECT_EQ(top.text(), "leaf");
    EXPECT_EQ(top.getElementsByTagName("n").size(), std::size_t(kDepth - 1));
}

} // namespace
