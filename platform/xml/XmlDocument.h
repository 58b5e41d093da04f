// XmlDocument, XmlNode: the DOM our code expects of the system XML parser
// (load, walk, change, XPath, XSLT, save), built on libxml2 and libxslt.
// Loading never touches the network, loads no DTD and substitutes no entity;
// errors are collected per call and never printed. A document and its nodes
// belong to one thread at a time.
//
// Choices where the parser we replace leaves room on Linux:
// - preserveWhiteSpace false (the default) drops whitespace-only text nodes
//   when loading (except below xml:space="preserve") and makes text() trim
//   leading and trailing XML whitespace; true keeps both (registry hives).
// - text() concatenates the text and CDATA content of the node and its
//   descendants in document order; entity references contribute nothing.
// - Saving writes UTF-8 with an XML declaration and no added indentation,
//   through the atomic file write (temporary file, fsync, rename; new files
//   get mode 0600). Names or text that XML 1.0 cannot carry (invalid UTF-8,
//   control characters) make saving fail with error 1113; nothing is written.
#pragma once

#include <CString.h>
#include <KvExport.h>

#include <memory>
#include <utility>
#include <vector>

struct XmlDocState;  // the libxml2 document and the nodes not yet in its tree

enum class XmlNodeType {
    Invalid = 0,
    Element = 1,
    Attribute = 2,
    Text = 3,
    CData = 4,
    EntityReference = 5,
    ProcessingInstruction = 7,
    Comment = 8,
    Document = 9,
    DocumentType = 10,
    Other = 99,
};

// Error code of text that cannot be written as XML (Win32 ERROR_NO_UNICODE_TRANSLATION).
inline constexpr int kXmlErrorBadText = 1113;

// True when XML 1.0 can carry the text as it stands (valid UTF-8 of XML
// characters only); a document holding any other text is refused when saved.
KV_EXPORT bool isXmlText(const CString& text);

// Outcome of load, save and transform: code 0 is success.
struct KV_EXPORT XmlStatus {
    int code = 0;          // 0, a libxml2 error number, kXmlErrorBadText or a Win32 file error
    CString reason;        // one line for people
    int line = 0;          // 1-based position of a parse error, 0 when not known
    int column = 0;
    explicit operator bool() const { return code == 0; }
};

// A handle to a node; it keeps its document alive. Null handles answer
// empty values and refuse changes. Copies refer to the same node.
class KV_EXPORT XmlNode {
public:
    XmlNode() = default;

    bool isNull() const { return m_node == nullptr; }
    explicit operator bool() const { return m_node != nullptr; }
    friend bool operator==(const XmlNode& a, const XmlNode& b) { return a.m_node == b.m_node; }
    friend bool operator!=(const XmlNode& a, const XmlNode& b) { return a.m_node != b.m_node; }

    XmlNodeType nodeType() const;
    // Element and attribute names as written ("a:b"); "#text", "#cdata-section",
    // "#comment", "#document" for the others.
    CString nodeName() const;
    CString text() const;
    // Replaces all children by one text node (an attribute: its value).
    bool setText(const CString& text);
    // The node's own value: text, CDATA, comment, attribute; empty for elements.
    CString nodeValue() const;
    // The node serialized as XML (no declaration), for diagnostics and copies.
    CString xml() const;

    XmlNode parentNode() const;
    XmlNode firstChild() const;
    XmlNode lastChild() const;
    XmlNode nextSibling() const;
    XmlNode previousSibling() const;
    std::vector<XmlNode> childNodes() const;
    // Child elements only, optionally only those named name.
    std::vector<XmlNode> childElements(const CString& name = CString()) const;
    // Descendant elements named name ("*": all) in document order.
    std::vector<XmlNode> getElementsByTagName(const CString& name) const;

    // Tree changes take nodes of the same document; a node already in the tree
    // is moved. Adjacent text nodes are never merged. Answer the moved node, or
    // null when refused (other document, a node into its own subtree, ...).
    XmlNode appendChild(const XmlNode& child);
    XmlNode insertBefore(const XmlNode& child, const XmlNode& reference);
    XmlNode removeChild(const XmlNode& child);

    // Attributes of an element; values are plain text (never re-parsed).
    bool hasAttribute(const CString& name) const;
    CString getAttribute(const CString& name) const;
    bool setAttribute(const CString& name, const CString& value);
    bool removeAttribute(const CString& name);
    std::vector<std::pair<CString, CString>> attributes() const;

    // XPath 1.0 with this node as context; an invalid expression selects nothing.
    std::vector<XmlNode> selectNodes(const CString& xpath) const;
    XmlNode selectSingleNode(const CString& xpath) const;

    // Applies the stylesheet document to this node (as the root of a copy when
    // it is not a document) and answers the output as text. The stylesheet may
    // neither write files nor reach the network.
    XmlStatus transformNode(const XmlNode& stylesheet, CString& output) const;

private:
    friend class XmlDocument;
    friend struct XmlNodeAccess;
    XmlNode(std::shared_ptr<XmlDocState> doc, void* node) : m_doc(std::move(doc)), m_node(node) {}

    std::shared_ptr<XmlDocState> m_doc;
    void* m_node = nullptr;  // xmlNodePtr (or xmlAttrPtr), owned by m_doc
};

class KV_EXPORT XmlDocument {
public:
    XmlDocument();  // an empty document
    XmlDocument(const XmlDocument&) = delete;  // handles share the tree; copying would be ambiguous
    XmlDocument& operator=(const XmlDocument&) = delete;
    ~XmlDocument();

    // Applies to the next load and to text() of nodes of this document.
    void setPreserveWhiteSpace(bool preserve);
    bool preserveWhiteSpace() const;

    // Replace the content; on failure the document is empty and parseError()
    // tells why. Nodes of the previous content stay valid in their own tree.
    XmlStatus load(const CString& path);
    XmlStatus loadXML(const CString& text);
    const XmlStatus& parseError() const { return m_parseError; }

    // Writes the document atomically to path.
    XmlStatus save(const CString& path) const;
    // The bytes save() would write; empty output on failure.
    XmlStatus saveToString(CString& out) const;

    XmlNode asNode() const;            // the document node
    XmlNode documentElement() const;   // null when there is none
    // Replaces the root element (or sets the first one).
    bool setDocumentElement(const XmlNode& element);

    // New nodes belong to this document and are outside the tree until added.
    // createElement refuses names that are not XML names.
    XmlNode createElement(const CString& name) const;
    XmlNode createTextNode(const CString& text) const;
    XmlNode createComment(const CString& text) const;
    XmlNode createCDataSection(const CString& text) const;

    // Shorthands on the document node.
    std::vector<XmlNode> getElementsByTagName(const CString& name) const { return asNode().getElementsByTagName(name); }
    std::vector<XmlNode> selectNodes(const CString& xpath) const { return asNode().selectNodes(xpath); }
    XmlNode selectSingleNode(const CString& xpath) const { return asNode().selectSingleNode(xpath); }
    CString xml() const;

private:
    XmlStatus _adopt(void* parsed, XmlStatus status);

    std::shared_ptr<XmlDocState> m_state;  // replaced by each load
    XmlStatus m_parseError;
};
