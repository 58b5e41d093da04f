// XmlNode: reading, walking and changing nodes, attributes and XPath over a
// libxml2 tree. Detached nodes are never freed while their document lives, so
// a handle stays valid after the node leaves the tree.
#include "XmlLib_p.h"

#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cstring>

// Presents libxml2's tree as DOM-style handles, each pairing a raw node pointer with a shared
// reference to the document state, so the tree outlives its handles. Reads go straight to the
// libxml2 structures. Structural changes check document, node kinds and ancestry first, then
// relink pointers through _link; nodes taken out go on the state's floating list, which keeps them
// reachable for release with the document. An empty handle, a wrong node kind or a refused change
// gives an empty result or false. XPath results come back as the same kind of handle, so they can
// be changed like nodes reached by walking.
struct XmlNodeAccess {
    static xmlNodePtr node(const XmlNode& n) { return static_cast<xmlNodePtr>(n.m_node); }
    static const std::shared_ptr<XmlDocState>& state(const XmlNode& n) { return n.m_doc; }
    static XmlNode make(const std::shared_ptr<XmlDocState>& s, xmlNodePtr p) { return p ? XmlNode(s, p) : XmlNode(); }
};

namespace {

using A = XmlNodeAccess;

// Turns a string that libxml2 allocated into a CString and frees the original, so s must not be
// used afterwards. Null gives an empty string.
CString _take(xmlChar* s)
{
    if (!s)
        return CString();
    CString out(reinterpret_cast<const char*>(s));
    xmlFree(s);
    return out;
}

// XML counts these four characters as white space; isspace would add vertical tab and form feed
// and depend on the locale.
bool _isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The qualified name of an element or attribute ("prefix:local").
CString _qualifiedName(const xmlNode* n)
{
    CString name(reinterpret_cast<const char*>(n->name ? n->name : BAD_CAST ""));
    if (n->ns && n->ns->prefix)
        return CString(reinterpret_cast<const char*>(n->ns->prefix)) + ":" + name;
    return name;
}

// Compares the name as written, prefix included: "x:id" finds neither "id" nor the same namespace
// under another prefix. The type test must come first, because xmlAttr and xmlDoc have no
// properties member at that place. The cast to xmlNode works since xmlAttr shares its leading
// fields, up to ns.
xmlAttrPtr _findAttr(xmlNodePtr element, const CString& name)
{
    if (!element || element->type != XML_ELEMENT_NODE)
        return nullptr;
    for (xmlAttrPtr a = element->properties; a; a = a->next)
        if (_qualifiedName(reinterpret_cast<xmlNodePtr>(a)) == name)
            return a;
    return nullptr;
}

// Appends the text of n and its descendants; entity references add nothing.
void _collectText(const xmlNode* top, std::string& out)
{
    const xmlNode* n = top;
    while (n) {
        if ((n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) && n->content)
            out += reinterpret_cast<const char*>(n->content);
        // Attributes are entered because their value hangs below them as text nodes. Comments
        // match neither test, so <a>x<b>y</b><!--c-->z</a> gives "xyz".
        const bool descend = n->type == XML_ELEMENT_NODE || n->type == XML_DOCUMENT_NODE
                             || n->type == XML_DOCUMENT_FRAG_NODE || n->type == XML_ATTRIBUTE_NODE;
        n = _xmlNextInTree(n, top, descend);
    }
}

// insertBefore uses this to refuse putting a node below itself, which would close a parent loop
// that upward walks could not leave.
bool _isAncestorOrSelf(const xmlNode* candidate, const xmlNode* node)
{
    for (const xmlNode* p = node; p; p = p->parent)
        if (p == candidate)
            return true;
    return false;
}

// Entity references are left out on purpose: their children pointer leads to the entity's
// declaration, which is not part of this tree. Attributes are left out too, so their text nodes
// are not reached by walking.
bool _canHoldChildren(const xmlNode* n)
{
    return n->type == XML_ELEMENT_NODE || n->type == XML_DOCUMENT_NODE || n->type == XML_DOCUMENT_FRAG_NODE;
}

bool _canBeChild(const xmlNode* parent, const xmlNode* child)
{
    switch (child->type) {
    case XML_ELEMENT_NODE:
        if (parent->type == XML_DOCUMENT_NODE) {
            const xmlNode* root = xmlDocGetRootElement(reinterpret_cast<const xmlDoc*>(parent));
            // A document has one root element; root == child still lets the present root move, for
            // example behind a comment.
            return root == nullptr || root == child;
        }
        return true;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_ENTITY_REF_NODE:
        return parent->type != XML_DOCUMENT_NODE;
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
        return true;
    // Attributes, documents, fragments and DTDs cannot be inserted; a fragment is refused, not
    // unpacked.
    default:
        return false;
    }
}

// Links child into parent before reference (at the end when null) by hand:
// libxml2's own insertion merges adjacent text nodes and frees the child,
// which would leave a caller's handle dangling.
void _link(xmlNodePtr parent, xmlNodePtr child, xmlNodePtr reference)
{
    // Unlinking comes first, so that reference->prev and parent->last below no longer mention
    // child. With children A, C, B and C moved before B, the unlink leaves A, B, and the links
    // made next give A, C, B again.
    xmlUnlinkNode(child);
    child->parent = parent;
    if (reference) {
        child->next = reference;
        child->prev = reference->prev;
        if (reference->prev)
            reference->prev->next = child;
        else
            parent->children = child;
        reference->prev = child;
    } else {
        child->next = nullptr;
        child->prev = parent->last;
        if (parent->last)
            parent->last->next = child;
        else
            parent->children = child;
        parent->last = child;
    }
}

// Moves every child of n out of the tree, keeping the nodes alive.
void _detachChildren(XmlDocState& state, xmlNodePtr n)
{
    // Ends because xmlUnlinkNode moves n->children on to the next sibling each time.
    while (n->children) {
        xmlNodePtr c = n->children;
        xmlUnlinkNode(c);
        state.floating.push_back(c);
    }
}

// Deleters that let unique_ptr release the XPath context and result on every return path of
// selectNodes.
struct XPathContextFree {
    void operator()(xmlXPathContextPtr c) const noexcept { xmlXPathFreeContext(c); }
};
struct XPathObjectFree {
    void operator()(xmlXPathObjectPtr o) const noexcept { xmlXPathFreeObject(o); }
};

} // namespace

// An empty handle is Invalid, while a real node of a kind not listed, such as a fragment, is
// Other.
XmlNodeType XmlNode::nodeType() const
{
    const xmlNodePtr n = A::node(*this);
    if (!n)
        return XmlNodeType::Invalid;
    switch (n->type) {
    case XML_ELEMENT_NODE: return XmlNodeType::Element;
    case XML_ATTRIBUTE_NODE: return XmlNodeType::Attribute;
    case XML_TEXT_NODE: return XmlNodeType::Text;
    case XML_CDATA_SECTION_NODE: return XmlNodeType::CData;
    case XML_ENTITY_REF_NODE: return XmlNodeType::EntityReference;
    case XML_PI_NODE: return XmlNodeType::ProcessingInstruction;
    case XML_COMMENT_NODE: return XmlNodeType::Comment;
    case XML_DOCUMENT_NODE: return XmlNodeType::Document;
    case XML_DTD_NODE: return XmlNodeType::DocumentType;
    default: return XmlNodeType::Other;
    }
}

CString XmlNode::nodeName() const
{
    const xmlNodePtr n = A::node(*this);
    if (!n)
        return CString();
    switch (n->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
        return _qualifiedName(n);
    case XML_TEXT_NODE: return "#text";
    case XML_CDATA_SECTION_NODE: return "#cdata-section";
    case XML_COMMENT_NODE: return "#comment";
    case XML_DOCUMENT_NODE: return "#document";
    // For a processing instruction this is its target, for an entity reference the entity's name.
    default:
        return CString(reinterpret_cast<const char*>(n->name ? n->name : BAD_CAST ""));
    }
}

// Elements give the joined text of their whole subtree, comments and processing instructions their
// own content. Unless the document preserves white space, the ends are trimmed and inner blanks
// stay: "  a b \n" has b = 2 and e = 5, which leaves "a b". All-blank text ends with b == e and
// gives "".
CString XmlNode::text() const
{
    const xmlNodePtr n = A::node(*this);
    if (!n)
        return CString();
    std::string out;
    if (n->type == XML_COMMENT_NODE || n->type == XML_PI_NODE) {
        if (n->content)
            out = reinterpret_cast<const char*>(n->content);
    } else {
        _collectText(n, out);
    }
    if (!m_doc->preserveWhiteSpace) {
        std::size_t b = 0, e = out.size();
        while (b < e && _isXmlSpace(out[b]))
            ++b;
        while (e > b && _isXmlSpace(out[e - 1]))
            --e;
        out = out.substr(b, e - b);
    }
    return CString(std::move(out));
}

bool XmlNode::setText(const CString& text)
{
    const xmlNodePtr n = A::node(*this);
    if (!n)
        return false;
    switch (n->type) {
    case XML_ELEMENT_NODE: {
        // The old children are detached rather than freed, as callers may hold handles to them. An
        // empty text leaves the element with no child at all.
        _detachChildren(*m_doc, n);
        if (!text.IsEmpty()) {
            xmlNodePtr t = xmlNewDocText(n->doc, BAD_CAST text.GetString());  // raw text, never parsed
            if (!t)
                return false;
            _link(n, t, nullptr);
        }
        return true;
    }
    case XML_ATTRIBUTE_NODE: {
        // attribute children are not handed out, so they may be freed here
        xmlFreeNodeList(n->children);
        // Cleared before the allocation, so that a failure leaves an attribute without a value
        // instead of pointers to freed nodes.
        n->children = n->last = nullptr;
        xmlNodePtr t = xmlNewDocText(n->doc, BAD_CAST text.GetString());
        if (!t)
            return false;
        t->parent = n;
        n->children = n->last = t;
        return true;
    }
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
        // Replaces the content in place, so the handle keeps naming the same node. For these kinds
        // libxml2 stores the characters as they are, without resolving references.
        xmlNodeSetContentLen(n, BAD_CAST text.GetString(), text.GetLength());
        return true;
    default:
        return false;
    }
}

// Unlike text(), this does not trim, and elements and documents have no value of their own.
CString XmlNode::nodeValue() const
{
    const xmlNodePtr n = A::node(*this);
    if (!n || n->type == XML_ELEMENT_NODE || n->type == XML_DOCUMENT_NODE)
        return CString();
    return _take(xmlNodeGetContent(n));
}

// Serialises without added indentation. For a document the children are dumped one after another,
// so the result carries no XML declaration. The scope keeps serialiser reports off stderr, and
// they are dropped with it.
CString XmlNode::xml() const
{
    const xmlNodePtr n = A::node(*this);
    if (!n)
        return CString();
    XmlErrorScope scope;
    xmlBufferPtr buf = xmlBufferCreate();
    if (!buf)
        return CString();
    if (n->type == XML_DOCUMENT_NODE) {
        for (xmlNodePtr c = n->children; c; c = c->next)
            xmlNodeDump(buf, n->doc, c, 0, 0);
    } else {
        xmlNodeDump(buf, n->doc, n, 0, 0);
    }
    CString out(reinterpret_cast<const char*>(xmlBufferContent(buf)), xmlBufferLength(buf));
    xmlBufferFree(buf);
    return out;
}

XmlNode XmlNode::parentNode() const
{
    const xmlNodePtr n = A::node(*this);
    // As in the DOM, an attribute has no parent node, although libxml2 links it to its element. A
    // detached node has a null parent and gives an empty handle.
    if (!n || n->type == XML_ATTRIBUTE_NODE)
        return XmlNode();
    return A::make(m_doc, n->parent);
}

XmlNode XmlNode::firstChild() const
{
    const xmlNodePtr n = A::node(*this);
    return (n && _canHoldChildren(n)) ? A::make(m_doc, n->children) : XmlNode();
}

XmlNode XmlNode::lastChild() const
{
    const xmlNodePtr n = A::node(*this);
    return (n && _canHoldChildren(n)) ? A::make(m_doc, n->last) : XmlNode();
}

XmlNode XmlNode::nextSibling() const
{
    const xmlNodePtr n = A::node(*this);
    // An attribute's next pointer leads to the element's next attribute, which is not a sibling in
    // the DOM sense.
    return (n && n->type != XML_ATTRIBUTE_NODE && n->type != XML_DOCUMENT_NODE) ? A::make(m_doc, n->next) : XmlNode();
}

XmlNode XmlNode::previousSibling() const
{
    const xmlNodePtr n = A::node(*this);
    return (n && n->type != XML_ATTRIBUTE_NODE && n->type != XML_DOCUMENT_NODE) ? A::make(m_doc, n->prev) : XmlNode();
}

// The list is a snapshot: a caller may remove or move nodes while going through it, without losing
// its place.
std::vector<XmlNode> XmlNode::childNodes() const
{
    std::vector<XmlNode> out;
    const xmlNodePtr n = A::node(*this);
    if (n && _canHoldChildren(n))
        for (xmlNodePtr c = n->children; c; c = c->next)
            out.push_back(XmlNode(m_doc, c));
    return out;
}

// Looks at direct children alone; an empty name accepts every element.
std::vector<XmlNode> XmlNode::childElements(const CString& name) const
{
    std::vector<XmlNode> out;
    const xmlNodePtr n = A::node(*this);
    if (n && _canHoldChildren(n))
        for (xmlNodePtr c = n->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE && (name.IsEmpty() || _qualifiedName(c) == name))
                out.push_back(XmlNode(m_doc, c));
    return out;
}

std::vector<XmlNode> XmlNode::getElementsByTagName(const CString& name) const
{
    std::vector<XmlNode> out;
    const xmlNodePtr top = A::node(*this);
    if (!top || !_canHoldChildren(top))
        return out;
    const bool all = name == "*";
    // Starting at the first child keeps the node itself out of the result, while passing it as top
    // confines the walk to its subtree. From a in <a><b/><c><b/></c></a>, "b" finds both elements
    // in document order.
    xmlNodePtr n = top->children;
    while (n) {
        if (n->type == XML_ELEMENT_NODE && (all || _qualifiedName(n) == name))
            out.push_back(XmlNode(m_doc, n));
        n = _xmlNextInTree(n, top, n->type == XML_ELEMENT_NODE);
    }
    return out;
}

XmlNode XmlNode::appendChild(const XmlNode& child)
{
    return insertBefore(child, XmlNode());
}

// Moves child if it already has a place, and returns it, or an empty handle when refused. Both
// must belong to the same document state, because _link changes neither the doc pointer nor the
// floating list.
XmlNode XmlNode::insertBefore(const XmlNode& child, const XmlNode& reference)
{
    const xmlNodePtr parent = A::node(*this);
    const xmlNodePtr c = A::node(child);
    const xmlNodePtr ref = A::node(reference);
    if (!parent || !c || child.m_doc != m_doc || !_canHoldChildren(parent) || !_canBeChild(parent, c))
        return XmlNode();
    if (_isAncestorOrSelf(c, parent))
        return XmlNode();
    if (ref && (reference.m_doc != m_doc || ref->parent != parent))
        return XmlNode();
    // Inserting a node before itself changes nothing; _link would make it its own next sibling.
    if (ref == c)
        return child;
    _link(parent, c, ref);
    return child;
}

XmlNode XmlNode::removeChild(const XmlNode& child)
{
    const xmlNodePtr parent = A::node(*this);
    const xmlNodePtr c = A::node(child);
    // An attribute's parent is its element, so the parent test alone would let it through;
    // removeAttribute is the call for those.
    if (!parent || !c || child.m_doc != m_doc || c->parent != parent || c->type == XML_ATTRIBUTE_NODE)
        return XmlNode();
    xmlUnlinkNode(c);
    m_doc->floating.push_back(c);
    return child;
}

bool XmlNode::hasAttribute(const CString& name) const
{
    return _findAttr(A::node(*this), name) != nullptr;
}

CString XmlNode::getAttribute(const CString& name) const
{
    xmlAttrPtr a = _findAttr(A::node(*this), name);
    return a ? _take(xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a))) : CString();
}

bool XmlNode::setAttribute(const CString& name, const CString& value)
{
    const xmlNodePtr n = A::node(*this);
    if (!n || n->type != XML_ELEMENT_NODE)
        return false;
    // An existing attribute is changed in place, so it keeps its position and handles to it stay
    // valid.
    if (xmlAttrPtr a = _findAttr(n, name))
        return XmlNode(m_doc, a).setText(value);
    // A colon passes this check. "a:b" is then stored whole as the name with no namespace, and
    // _qualifiedName still gives "a:b", so later look-ups find it.
    if (name.IsEmpty() || xmlValidateName(BAD_CAST name.GetString(), 0) != 0)
        return false;
    // xmlNewProp stores the value as a raw text node: "&amp;" stays five characters
    return xmlNewProp(n, BAD_CAST name.GetString(), BAD_CAST value.GetString()) != nullptr;
}

bool XmlNode::removeAttribute(const CString& name)
{
    xmlAttrPtr a = _findAttr(A::node(*this), name);
    if (!a)
        return false;
    xmlNodePtr an = reinterpret_cast<xmlNodePtr>(a);
    xmlUnlinkNode(an);  // kept alive: an XPath result may still refer to it
    m_doc->floating.push_back(an);
    return true;
}

// Values are untrimmed. Namespace declarations are missing from the list, since libxml2 keeps them
// apart from the properties.
std::vector<std::pair<CString, CString>> XmlNode::attributes() const
{
    std::vector<std::pair<CString, CString>> out;
    const xmlNodePtr n = A::node(*this);
    if (!n || n->type != XML_ELEMENT_NODE)
        return out;
    for (xmlAttrPtr a = n->properties; a; a = a->next) {
        xmlNodePtr an = reinterpret_cast<xmlNodePtr>(a);
        out.emplace_back(_qualifiedName(an), _take(xmlNodeGetContent(an)));
    }
    return out;
}

// Relative paths start at this node. A malformed expression, one that yields a number or string
// such as count(//a), and one without a match all give an empty list. No prefix is registered, so
// elements in a namespace are reached with tests such as *[local-name()='a'].
std::vector<XmlNode> XmlNode::selectNodes(const CString& xpath) const
{
    std::vector<XmlNode> out;
    const xmlNodePtr n = A::node(*this);
    if (!n || xpath.IsEmpty())
        return out;
    XmlErrorScope scope;
    std::unique_ptr<xmlXPathContext, XPathContextFree> ctx(xmlXPathNewContext(m_doc->doc));
    if (!ctx)
        return out;
    ctx->node = n;
    // Set on the context before evaluation, so that syntax errors in the expression also land in
    // the scope.
    ctx->error = &XmlErrorScope::s_structured;
    ctx->userData = &scope;
    std::unique_ptr<xmlXPathObject, XPathObjectFree> result(xmlXPathEvalExpression(BAD_CAST xpath.GetString(), ctx.get()));
    if (!result || result->type != XPATH_NODESET || !result->nodesetval)
        return out;
    const xmlNodeSetPtr set = result->nodesetval;
    for (int i = 0; i < set->nodeNr; ++i) {
        xmlNodePtr hit = set->nodeTab[i];
        if (hit && hit->type != XML_NAMESPACE_DECL)  // namespace nodes are copies owned by the result
            out.push_back(XmlNode(m_doc, hit));
    }
    return out;
}

// Evaluates the whole expression and keeps the first hit, so it costs as much as selectNodes.
XmlNode XmlNode::selectSingleNode(const CString& xpath) const
{
    std::vector<XmlNode> all = selectNodes(xpath);
    return all.empty() ? XmlNode() : all.front();
}
