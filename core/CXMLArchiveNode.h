// CXMLArchiveNode: one open block of a CXMLArchive: its element (none when the
// block does not exist in a loaded document), the node it is appended to when
// closed, and the typed value routines that turn values into child elements
// and back. Created and destroyed by its archive; same thread as the archive.
#pragma once

#include <CString.h>
#include <KvExport.h>
#include <xml/XmlDocument.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class CXMLArchive;
class CXMLBlockIndex;

class KV_EXPORT CXMLArchiveNode {
public:
    CXMLArchiveNode(CXMLArchive* archive, XmlNode element, XmlNode parent);
    virtual ~CXMLArchiveNode();
    CXMLArchiveNode(const CXMLArchiveNode&) = delete;
    CXMLArchiveNode& operator=(const CXMLArchiveNode&) = delete;

    virtual CString getNodeName() const;
    virtual bool isValid() const;

    const XmlNode& element() const { return m_element; }
    const XmlNode& parent() const { return m_parent; }

    // Child nodes of the element (listed on first call); 0 without element.
    int getChildCount();
    // The child at position index of the list getChildCount made, if it was made.
    std::optional<XmlNode> cachedChild(int index) const;
    void setIndex(int index) { m_index = index; }
    int getIndex() const { return m_index; }
    // Name lookups among the element's children, built once (loading only).
    CXMLBlockIndex& blockIndex();

    // Appends a value element; a text ending in a space (or in the marker
    // itself) gets the marker "_TRSP#@" appended.
    void writeText(const CString& name, const CString& text);
    // The value element among the element's own children (the one at this
    // node's index among those named name); its text, without the marker,
    // goes to text. Null and text untouched when there is none.
    XmlNode readText(const CString& name, CString& text);

    // Typed routines: store the value or, loading, parse it back only when its
    // element exists. All do nothing without element. They answer whether a
    // value was written or found.
    bool exchangeString(const CString& name, CString* value);
    bool exchangeBool(const CString& name, bool* value);
    bool exchangeDouble(const CString& name, double* value);
    bool exchangeSigned(const CString& name, std::int32_t* value);
    bool exchangeUnsigned(const CString& name, std::uint32_t* value);
    bool exchangeULongLong(const CString& name, std::uint64_t* value);
    bool exchangeLongLong(const CString& name, std::int64_t* value);
    // Base64 of the buffer; loading copies exactly length bytes, zeros past the decoded data.
    bool exchangeBytes(const CString& name, unsigned char* buffer, std::size_t length);

private:
    bool _isStoring() const;
    // What every typed routine does: storing writes format(*value); loading
    // hands the found text to load(text, *value).
    template <typename T, typename Format, typename Load>
    bool _exchange(const CString& name, T* value, Format format, Load load);

    CXMLArchive* m_archive;           // not owned; owns this node
    XmlNode m_element;                // null for a block that does not exist
    XmlNode m_parent;                 // where the element goes when the block closes
    std::optional<std::vector<XmlNode>> m_children;  // listed by getChildCount
    std::unique_ptr<CXMLBlockIndex> m_blockIndex;     // made on first lookup while loading
    int m_index = 0;
};
