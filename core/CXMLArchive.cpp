// Block lookup and creation over the document, loading and saving.
#include "CXMLArchive.h"

#include "CTQBOleStreamFile.h"
#include "CXMLBlockIndex.h"

#include <string_view>

CXMLArchive::CXMLArchive(const CString& fileName, bool loading, CTQBOleStreamFile* stream)
    : m_stream(stream)
    , m_fileName(fileName)
    , m_isLoading(loading)
{
    m_document.setPreserveWhiteSpace(false);
    if (!loading)
        return;
    // a missing or broken document simply has no blocks
    if (m_stream) {
        m_stream->SeekToBegin();
        m_document.loadXML(CString(m_stream->rest()));
    } else if (!m_fileName.IsEmpty()) {
        m_document.load(m_fileName);
    }
}

CXMLArchive::~CXMLArchive()
{
    save();
}

CXMLArchiveNode* CXMLArchive::getTopNode() const
{
    return m_nodes.empty() ? nullptr : m_nodes.back().get();
}

CXMLArchiveNode* CXMLArchive::openNode(const char* name)
{
    CXMLArchiveNode* top = getTopNode();
    XmlNode parent = top ? top->element() : m_document.asNode();
    if (!parent || !name)
        return nullptr;

    XmlNode element;
    if (IsStoring()) {
        element = m_document.createElement(name);
        if (!element)
            return nullptr;  // not an XML name: the block cannot exist
    } else if (std::optional<XmlNode> child = top ? top->cachedChild(top->getIndex()) : std::nullopt) {
        // iteration by index over the parent's children, whatever their names
        if (child->nodeType() == XmlNodeType::Element)
            element = *child;
    } else if (std::string_view(name) != "*") {
        // through the block's index: a walk of the whole subtree per opening made
        // loading n blocks quadratic
        const std::size_t start = top ? std::size_t(top->getIndex() < 0 ? 0 : top->getIndex()) : 0;
        CXMLBlockIndex& index = top ? top->blockIndex() : _documentIndex();
        element = index.subBlock(name, start);
    } else {
        // "*" matches every element name
        const std::vector<XmlNode> named = parent.getElementsByTagName(name);
        const std::size_t start = top ? std::size_t(top->getIndex() < 0 ? 0 : top->getIndex()) : 0;
        if (start < named.size() && named[start].parentNode() == parent) {
            element = named[start];
        } else {
            for (const XmlNode& candidate : named)
                if (candidate.parentNode() == parent) {
                    element = candidate;
                    break;
                }
        }
    }
    m_nodes.push_back(std::make_unique<CXMLArchiveNode>(this, element, parent));
    return m_nodes.back().get();
}

CXMLBlockIndex& CXMLArchive::_documentIndex()
{
    if (!m_documentIndex)
        m_documentIndex = std::make_unique<CXMLBlockIndex>(m_document.asNode());
    return *m_documentIndex;
}

void CXMLArchive::closeNode(CXMLArchiveNode* node)
{
    if (!node || node != getTopNode())
        return;
    if (IsStoring() && node->element() && node->parent()) {
        XmlNode parent = node->parent();
        parent.appendChild(node->element());
    }
    m_nodes.pop_back();
}

bool CXMLArchive::save()
{
    if (!IsStoring() || m_isSaved)
        return false;
    m_isSaved = true;  // the destructor must not write a second copy
    if (m_stream) {
        CString bytes;
        if (!m_document.saveToString(bytes))
            return false;
        m_stream->Write(bytes.view());
        return true;
    }
    if (m_fileName.IsEmpty())
        return false;
    return bool(m_document.save(m_fileName));
}
