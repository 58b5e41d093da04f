// CXMLBlockIndex: lookups by name among one loaded block's children, each
// index built once on first use, so reading a block of n values or opening n
// sub-blocks costs O(n) instead of a walk per lookup. Loading only (the
// document must not change while an index exists); the archive's thread.
#pragma once

#include <CString.h>
#include <xml/XmlDocument.h>

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class CXMLBlockIndex {
public:
    // element: the block's element, or the document node for the top level.
    explicit CXMLBlockIndex(XmlNode element) : m_element(std::move(element)) {}

    // The element's own child elements named name, in document order.
    const std::vector<XmlNode>& childElements(const CString& name);

    // The sub-block a lookup by name at position start picks: the start-th
    // element named name below the block (document order, nested ones
    // counted) when that is a child of the block, else the first child of
    // that name. Null when the block has no child of that name.
    XmlNode subBlock(const CString& name, std::size_t start);

private:
    struct CChild {
        XmlNode element;
        std::size_t position; // among all elements of its name below the block, in document order
    };

    void _buildChildren();
    void _buildSubBlocks();

    XmlNode m_element;
    std::optional<std::unordered_map<std::string, std::vector<XmlNode>>> m_children;
    std::optional<std::unordered_map<std::string, std::vector<CChild>>> m_subBlocks;
};
