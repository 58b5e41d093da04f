// Fuzz entry point of the XML archive: any document text is loaded from a
// stream and walked the way the serializer walks it, blocks opened by name and
// by index, every typed value read from every element found.
#include <CTQBOleStreamFile.h>
#include <CXMLArchive.h>
#include <CXMLArchiveNode.h>

#include <fuzz/FuzzSupport.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kMaxDepth = 24;      // deeper blocks add nothing the first levels do not show
constexpr std::size_t kMaxChildren = 24;

void readValues(CXMLArchiveNode& node, const CString& name)
{
    CString text;
    bool flag = false;
    double real = 0;
    std::int32_t signedValue = 0;
    std::uint32_t unsignedValue = 0;
    std::uint64_t big = 0;
    std::int64_t signedBig = 0;
    unsigned char bytes[16] = {};
    node.readText(name, text);
    node.exchangeString(name, &text);
    node.exchangeBool(name, &flag);
    node.exchangeDouble(name, &real);
    node.exchangeSigned(name, &signedValue);
    node.exchangeUnsigned(name, &unsignedValue);
    node.exchangeULongLong(name, &big);
    node.exchangeLongLong(name, &signedBig);
    node.exchangeBytes(name, bytes, sizeof bytes);
}

void walk(CXMLArchive& archive, int depth);

void openAndWalk(CXMLArchive& archive, const CString& name, int depth)
{
    CXMLArchiveNode* child = archive.openNode(name.GetString());
    if (!child)
        return;
    child->getNodeName();
    child->isValid();
    walk(archive, depth + 1);
    archive.closeNode(child);
}

void walk(CXMLArchive& archive, int depth)
{
    CXMLArchiveNode* node = archive.getTopNode();
    if (!node || !node->element() || depth > kMaxDepth)
        return;
    std::vector<CString> names;
    for (const XmlNode& element : node->element().childElements()) {
        names.push_back(element.nodeName());
        if (names.size() == kMaxChildren)
            break;
    }
    // by name, as settings are read
    for (const CString& name : names) {
        readValues(*node, name);
        openAndWalk(archive, name, depth);
    }
    // by index, as lists are read
    const int count = node->getChildCount();
    for (int i = 0; i < count && std::size_t(i) < kMaxChildren; ++i) {
        node->setIndex(i);
        const std::optional<XmlNode> child = node->cachedChild(i);
        const CString name = child ? child->nodeName() : CString("item");
        readValues(*node, name);
        openAndWalk(archive, name, depth);
    }
    node->setIndex(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    KvFuzzScratch();
    CTQBOleStreamFile stream;
    stream.createMemoryStream();
    stream.Write(std::string_view(reinterpret_cast<const char*>(data), size));
    CXMLArchive archive(CString(), true, &stream);
    const XmlNode root = archive.document().documentElement();
    if (root)
        openAndWalk(archive, root.nodeName(), 0);
    openAndWalk(archive, CString("KORVANE_CFG"), 0);
    return 0;
}
