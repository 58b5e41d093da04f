// One-time set-up of libxml2 and libxslt, the per-call error collector and the
// check that a tree can be written as XML 1.0. Any thread; the set-up runs once.
#include "XmlLib_p.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxslt/security.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltutils.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

xmlExternalEntityLoader s_defaultLoader = nullptr;

// Our own parsers load nothing from outside the text they were given: no DTD,
// no external entity. Loads made by libxslt for a stylesheet (document(),
// xsl:import) may read local files but never the network.
xmlParserInputPtr _guardedLoader(const char* url, const char* id, xmlParserCtxtPtr ctxt)
{
    if (ctxt && ctxt->sax && ctxt->sax->serror == &_xmlParserError)
        return nullptr;
    if (url && std::strstr(url, "://") && std::strncmp(url, "file://", 7) != 0)
        return nullptr;
    return s_defaultLoader ? s_defaultLoader(url, id, ctxt) : nullptr;
}

void _silentGeneric(void*, const char*, ...) {}

thread_local XmlErrorScope* t_xsltScope = nullptr;  // the transform running on this thread

// libxslt's generic error channel is process-wide; it is set once and
// forwards to the transform of the calling thread, never to stderr.
void _xsltGeneric(void*, const char*, ...)
{
    if (t_xsltScope && !t_xsltScope->hasError()) {
        xmlError e{};
        e.level = XML_ERR_ERROR;
        e.code = 1;
        e.message = const_cast<char*>("the stylesheet failed");
        t_xsltScope->record(&e);
    }
}

} // namespace

XsltScopeBinding::XsltScopeBinding(XmlErrorScope& scope)
    : m_previous(t_xsltScope)
{
    t_xsltScope = &scope;
}

XsltScopeBinding::~XsltScopeBinding()
{
    t_xsltScope = m_previous;
}

void _xsltThreadError(void* /*context*/, const char* format, ...)
{
    _xsltGeneric(nullptr, format);
}

void _xmlEnsureInit()
{
    static std::once_flag s_once;  // owner: the XML layer; set-up is process-wide by nature
    std::call_once(s_once, [] {
        xmlInitParser();
        s_defaultLoader = xmlGetExternalEntityLoader();
        xmlSetExternalEntityLoader(_guardedLoader);
        xsltInit();
        xsltSetGenericErrorFunc(nullptr, &_xsltGeneric);
        xsltSecurityPrefsPtr prefs = xsltNewSecurityPrefs();  // lives for the process, as libxslt expects
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
        xsltSetDefaultSecurityPrefs(prefs);
    });
}

XmlDocState::~XmlDocState()
{
    // free only the roots of detached subtrees: a node inside one goes with it
    std::sort(floating.begin(), floating.end());
    floating.erase(std::unique(floating.begin(), floating.end()), floating.end());
    std::vector<xmlNodePtr> roots;
    for (xmlNodePtr n : floating)
        if (n->parent == nullptr)
            roots.push_back(n);
    for (xmlNodePtr n : roots) {
        if (n->type == XML_ATTRIBUTE_NODE)
            xmlFreeProp(reinterpret_cast<xmlAttrPtr>(n));
        else
            xmlFreeNode(n);
    }
    if (doc)
        xmlFreeDoc(doc);
}

XmlErrorScope::XmlErrorScope()
{
    _xmlEnsureInit();
    m_oldStructured = xmlStructuredError;
    m_oldStructuredContext = xmlStructuredErrorContext;
    m_oldGeneric = xmlGenericError;
    m_oldGenericContext = xmlGenericErrorContext;
    xmlSetStructuredErrorFunc(this, &XmlErrorScope::s_structured);
    xmlSetGenericErrorFunc(nullptr, &_silentGeneric);
}

XmlErrorScope::~XmlErrorScope()
{
    xmlSetStructuredErrorFunc(m_oldStructuredContext, m_oldStructured);
    xmlSetGenericErrorFunc(m_oldGenericContext, m_oldGeneric);
}

void XmlErrorScope::record(const xmlError* error)
{
    if (!error || error->level < XML_ERR_ERROR || m_status.code != 0)
        return;
    m_status.code = error->code != 0 ? error->code : 1;
    CString reason(error->message ? error->message : "XML error");
    reason.TrimRight();
    m_status.reason = reason;
    m_status.line = error->line;
    m_status.column = error->int2;
}

void XmlErrorScope::s_structured(void* self, xmlErrorPtr error)
{
    if (self)
        static_cast<XmlErrorScope*>(self)->record(error);
}

void _xmlParserError(void* userData, xmlErrorPtr error)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(userData);
    if (ctxt && ctxt->sax && ctxt->sax->_private)
        static_cast<XmlErrorScope*>(ctxt->sax->_private)->record(error);
}

namespace {

// Decodes one UTF-8 sequence strictly; answers its length, 0 when invalid.
int _decodeUtf8(const unsigned char* p, unsigned& cp)
{
    const unsigned c = p[0];
    if (c < 0x80) { cp = c; return 1; }
    int len;
    unsigned min;
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; min = 0x800; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; min = 0x10000; }
    else return 0;
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;  // also stops at the terminating zero
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

bool _isXmlChar(unsigned cp)
{
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF)
        || (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

bool _nodeIsWritable(const xmlNode* n)
{
    if (n->name && n->type != XML_TEXT_NODE && n->type != XML_CDATA_SECTION_NODE
        && n->type != XML_COMMENT_NODE && !_xmlIsWritableText(n->name))
        return false;
    switch (n->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
        return _xmlIsWritableText(n->content);
    case XML_ELEMENT_NODE:
        for (const xmlAttr* a = n->properties; a; a = a->next) {
            if (!_xmlIsWritableText(a->name))
                return false;
            for (const xmlNode* t = a->children; t; t = t->next)
                if (t->type == XML_TEXT_NODE && !_xmlIsWritableText(t->content))
                    return false;
        }
        return true;
    default:
        return true;
    }
}

} // namespace

bool _xmlIsWritableText(const xmlChar* text)
{
    if (!text)
        return true;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        unsigned cp = 0;
        const int len = _decodeUtf8(p, cp);
        if (len == 0 || !_isXmlChar(cp))
            return false;
        p += len;
    }
    return true;
}

const xmlNode* _xmlFindUnwritable(const xmlNode* node)
{
    // iterative walk: a deep tree must not exhaust the stack
    const xmlNode* n = node;
    while (n) {
        if (!_nodeIsWritable(n))
            return n;
        n = _xmlNextInTree(n, node, n->type != XML_ENTITY_REF_NODE && n->type != XML_ATTRIBUTE_NODE);
    }
    return nullptr;
}
