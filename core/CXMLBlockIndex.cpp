// CXMLBlockIndex: one pass over the children for the values, one pre-order
// pass over the subtree for the sub-blocks (descending into elements only, as
// the DOM's getElementsByTagName does).
#include "CXMLBlockIndex.h"

#include <algorithm>

const std::vector<XmlNode>& CXMLBlockIndex::childElements(const CString& name)
{
    if (!m_children)
        _buildChildren();
    static const std::vector<XmlNode> kNone; // immutable, shared by every index
    const auto it = m_children->find(name.str());
    return it == m_children->end() ? kNone : it->second;
}

XmlNode CXMLBlockIndex::subBlock(const CString& name, std::size_t start)
{
    if (!m_subBlocks)
        _buildSubBlocks();
    const auto it = m_subBlocks->find(name.str());
    if (it == m_subBlocks->end() || it->second.empty())
        return XmlNode();
    const std::vector<CChild>& children = it->second; // positions ascend
    const auto found = std::lower_bound(children.begin(), children.end(), start,
                                        [](const CChild& c, std::size_t p) { return c.position < p; });
    if (found != children.end() && found->position == start)
        return found->element;
    return children.front().element;
}

void CXMLBlockIndex::_buildChildren()
{
    m_children.emplace();
    if (!m_element)
        return;
    for (XmlNode child = m_element.firstChild(); child; child = child.nextSibling())
        if (child.nodeType() == XmlNodeType::Element)
            (*m_children)[child.nodeName().str()].push_back(child);
}

void CXMLBlockIndex::_buildSubBlocks()
{
    m_subBlocks.emplace();
    if (!m_element)
        return;
    std::unordered_map<std::string, std::size_t> seen; // elements of each name met so far
    XmlNode node = m_element.firstChild();
    std::size_t depth = 1;
    while (node) {
        const bool isElement = node.nodeType() == XmlNodeType::Element;
        if (isElement) {
            std::string name = node.nodeName().str();
            std::size_t& count = seen[name];
            if (depth == 1)
                (*m_subBlocks)[std::move(name)].push_back(CChild{node, count});
            ++count;
            if (XmlNode first = node.firstChild()) {
                node = first;
                ++depth;
                continue;
            }
        }
        // next in document order: a sibling, else the sibling of the nearest ancestor that has one
        while (node && depth > 0) {
            if (XmlNode next = node.nextSibling()) {
                node = next;
                break;
            }
            node = node.parentNode();
            --depth;
        }
        if (depth == 0)
            break;
    }
}
