// XmlDocument: loading with the safe parser options, whitespace handling,
// node creation and saving. Nodes and their operations are in XmlNode.cpp.
#include "XmlLib_p.h"

#include <AtomicFile.h>
#include <FileRead.h>
#include <Win32Error.h>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlsave.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <cstring>

namespace {

// No network, no DTD loading, no entity substitution; errors reach only our handler.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NODICT | XML_PARSE_NOERROR
    | XML_PARSE_NOWARNING | XML_PARSE_BIG_LINES;

// Releases the parser context on every way out of _parse; xmlFreeParserCtxt leaves the parsed
// document alone, so _parse can still return it.
struct ParserCtxtFree {
    void operator()(xmlParserCtxtPtr c) const noexcept { xmlFreeParserCtxt(c); }
};
using ParserCtxt = std::unique_ptr<xmlParserCtxt, ParserCtxtFree>;

// Null content counts as blank. Only the four XML whitespace characters do so otherwise; a
// no-break space is content and keeps its node.
bool _isBlank(const xmlChar* s)
{
    if (!s)
        return true;
    for (; *s; ++s)
        if (*s != ' ' && *s != '\t' && *s != '\n' && *s != '\r')
            return false;
    return true;
}

// The parser we stand in for drops whitespace-only text unless asked to keep it.
void _dropBlankText(xmlNodePtr root)
{
    xmlNodePtr n = root;
    while (n) {
        // taken before n may go; only element content: entity declarations and
        // references are not ours to prune
        xmlNodePtr next = _xmlNextInTree(n, root, n->type == XML_ELEMENT_NODE || n->type == XML_DOCUMENT_NODE);
        // CDATA has its own node type and so stays even when blank. xmlNodeGetSpacePreserve looks
        // up through the ancestors and answers 1 for "preserve": the blank in <a> <b/></a> goes,
        // but stays if a or an outer element sets xml:space="preserve".
        if (n->type == XML_TEXT_NODE && _isBlank(n->content) && (!n->parent || n->parent->type != XML_ELEMENT_NODE || xmlNodeGetSpacePreserve(n->parent) != 1)) {
            // xmlFreeNode does not unlink, so without this step the siblings and parent would keep
            // pointers to freed memory.
            xmlUnlinkNode(n);
            xmlFreeNode(n);
        }
        n = next;
    }
}

XmlStatus _fileError(const CString& path)
{
    XmlStatus s;
    const DWORD code = GetLastError();
    // Code 0 means success in XmlStatus, so a failure that left no last error still needs a
    // nonzero code.
    s.code = code != 0 ? int(code) : int(ERROR_GEN_FAILURE);
    s.reason = CString("cannot write ") + path + ": " + CString(win32ErrorMessage(DWORD(s.code)));
    return s;
}

} // namespace

XmlDocument::XmlDocument()
    : m_state(std::make_shared<XmlDocState>())
{
    _xmlEnsureInit();
    m_state->doc = xmlNewDoc(BAD_CAST "1.0");
}

XmlDocument::~XmlDocument() = default;

void XmlDocument::setPreserveWhiteSpace(bool preserve)
{
    m_state->preserveWhiteSpace = preserve;
}

bool XmlDocument::preserveWhiteSpace() const
{
    return m_state->preserveWhiteSpace;
}

// Takes ownership of parsed. The result goes into a new state instead of the current one, because
// XmlNode handles share the old state and keep its tree alive until the last of them is gone.
XmlStatus XmlDocument::_adopt(void* parsed, XmlStatus status)
{
    auto state = std::make_shared<XmlDocState>();
    state->preserveWhiteSpace = m_state->preserveWhiteSpace;
    auto* doc = static_cast<xmlDocPtr>(parsed);
    if (doc && status.code != 0) {
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    if (!doc) {
        // A parse can fail with nothing recorded, for example when no parser context could be
        // created; without this the failed load would test as success.
        if (status.code == 0) {
            status.code = 1;
            status.reason = "the document could not be parsed";
        }
        doc = xmlNewDoc(BAD_CAST "1.0");
    } else if (!state->preserveWhiteSpace) {
        _dropBlankText(reinterpret_cast<xmlNodePtr>(doc));
    }
    state->doc = doc;
    m_state = std::move(state);
    m_parseError = status;
    return status;
}

namespace {

// Parses with a fresh context whose errors go to scope only.
xmlDocPtr _parse(XmlErrorScope& scope, const CString* path, const CString* text)
{
    ParserCtxt ctxt(xmlNewParserCtxt());
    if (!ctxt)
        return nullptr;
    // This handler also marks the context as ours: _guardedLoader compares serror with this
    // address to refuse external loads, so another handler here would lift that refusal.
    ctxt->sax->serror = &_xmlParserError;
    // _xmlParserError finds the scope through this pointer, so the scope must outlive the parse.
    ctxt->sax->_private = &scope;
    ctxt->vctxt.error = nullptr;
    ctxt->vctxt.warning = nullptr;
    // The path only gives the document its URL; the bytes come from text.
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt.get(), text->GetString(), text->GetLength(),
                                      path ? path->GetString() : nullptr, nullptr, kParseOptions);
    // a well-formed document loads even when the parser also reported
    // something lesser (an undeclared namespace prefix, for one)
    if (doc && !ctxt->wellFormed) {
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    return doc;
}

} // namespace

XmlStatus XmlDocument::load(const CString& path)
{
    // read here rather than through libxml2's loader, which refuses our parsers
    std::optional<std::string> read = readFileBytes(path.str());
    if (!read) {
        XmlStatus status;
        status.code = int(setLastErrorFromErrno(errno, path.GetString()));
        status.reason = CString("cannot read ") + path + ": " + CString(win32ErrorMessage(DWORD(status.code)));
        return _adopt(nullptr, status);
    }
    const CString bytes(std::move(*read));
    XmlErrorScope scope;
    xmlDocPtr doc = _parse(scope, &path, &bytes);
    // Errors recorded in the scope are dropped once a document came back, since _adopt frees a
    // document that arrives with a nonzero code.
    return _adopt(doc, doc ? XmlStatus() : scope.status());
}

XmlStatus XmlDocument::loadXML(const CString& text)
{
    XmlErrorScope scope;
    xmlDocPtr doc = _parse(scope, nullptr, &text);
    return _adopt(doc, doc ? XmlStatus() : scope.status());
}

XmlStatus XmlDocument::saveToString(CString& out) const
{
    // Emptied first so that the early returns below leave no old content behind.
    out.Empty();
    XmlStatus status;
    if (_xmlFindUnwritable(reinterpret_cast<xmlNodePtr>(m_state->doc))) {
        status.code = kXmlErrorBadText;
        status.reason = "the document holds text that XML cannot carry";
        return status;
    }
    XmlErrorScope scope;
    xmlChar* mem = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(m_state->doc, &mem, &size, "UTF-8", 0);
    if (!mem) {
        status = scope.status();
        if (status.code == 0) {
            status.code = 8;
            status.reason = "the document could not be serialized";
        }
        return status;
    }
    out = CString(reinterpret_cast<const char*>(mem), size);
    xmlFree(mem);
    return status;
}

XmlStatus XmlDocument::save(const CString& path) const
{
    CString bytes;
    XmlStatus status = saveToString(bytes);
    // The whole text is serialized before the file is touched, so a document that cannot be
    // written leaves path as it was.
    if (!status)
        return status;
    if (!writeFileAtomically(path.str(), bytes.view(), AtomicMode::DataFile))
        return _fileError(path);
    return status;
}

XmlNode XmlDocument::asNode() const
{
    return XmlNode(m_state, m_state->doc);
}

XmlNode XmlDocument::documentElement() const
{
    xmlNodePtr root = xmlDocGetRootElement(m_state->doc);
    return root ? XmlNode(m_state, root) : XmlNode();
}

bool XmlDocument::setDocumentElement(const XmlNode& element)
{
    // Comparing states also refuses null handles and nodes from before the last load, which
    // replaced m_state.
    if (element.m_doc != m_state || element.nodeType() != XmlNodeType::Element)
        return false;
    XmlNode old = documentElement();
    // Setting the current root again must not detach it.
    if (old == element)
        return true;
    if (old)
        asNode().removeChild(old);
    return bool(asNode().appendChild(element));
}

XmlNode XmlDocument::createElement(const CString& name) const
{
    // xmlValidateName answers 0 for a valid name, and its second argument 0 allows no surrounding
    // spaces: "a:b" passes, "1a" does not.
    if (name.IsEmpty() || xmlValidateName(BAD_CAST name.GetString(), 0) != 0)
        return XmlNode();
    xmlNodePtr n = xmlNewDocNode(m_state->doc, nullptr, BAD_CAST name.GetString(), nullptr);
    if (!n)
        return XmlNode();
    // Until it is attached, only this list lets XmlDocState's destructor find the node. An
    // attached node may stay listed: it has a parent then, so the destructor skips it and frees it
    // with its tree.
    m_state->floating.push_back(n);
    return XmlNode(m_state, n);
}

XmlNode XmlDocument::createTextNode(const CString& text) const
{
    // The text is stored literally, so "&lt;" stays four characters; it ends at the first zero
    // byte.
    xmlNodePtr n = xmlNewDocText(m_state->doc, BAD_CAST text.GetString());
    if (!n)
        return XmlNode();
    m_state->floating.push_back(n);
    return XmlNode(m_state, n);
}

XmlNode XmlDocument::createComment(const CString& text) const
{
    xmlNodePtr n = xmlNewDocComment(m_state->doc, BAD_CAST text.GetString());
    if (!n)
        return XmlNode();
    m_state->floating.push_back(n);
    return XmlNode(m_state, n);
}

XmlNode XmlDocument::createCDataSection(const CString& text) const
{
    xmlNodePtr n = xmlNewCDataBlock(m_state->doc, BAD_CAST text.GetString(), text.GetLength());
    if (!n)
        return XmlNode();
    m_state->floating.push_back(n);
    return XmlNode(m_state, n);
}

CString XmlDocument::xml() const
{
    return asNode().xml();
}

bool isXmlText(const CString& text)
{
    // The check stops at the first zero byte; empty text passes, a control character such as 0x01
    // does not.
    return _xmlIsWritableText(reinterpret_cast<const xmlChar*>(text.GetString()));
}
