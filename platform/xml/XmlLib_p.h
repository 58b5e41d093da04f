// Private glue of the XML layer: one-time libxml2/libxslt set-up, the shared
// document state behind XmlDocument and XmlNode, and the error collector that
// keeps libxml2 from printing. Used only by platform/xml/*.cpp.
#pragma once

#include "XmlDocument.h"

#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <vector>

// The node after n in document order below top, entering n's children only
// when descend is true; nullptr after the last. Our walks use it instead of
// recursion, so a deep tree cannot exhaust the stack.
template <typename Node>
Node* _xmlNextInTree(Node* n, const xmlNode* top, bool descend)
{
    if (descend && n->children)
        return n->children;
    while (n && n != top && !n->next)
        n = n->parent;
    return (!n || n == top) ? nullptr : n->next;
}

// Runs xmlInitParser, installs the entity loader that refuses our parsers'
// external loads, and sets libxslt's default security policy. Idempotent.
void _xmlEnsureInit();

struct XmlDocState {
    xmlDocPtr doc = nullptr;
    bool preserveWhiteSpace = false;
    // Nodes created or removed through the API; those still without a parent
    // when the document goes are freed with it (libxml2 does not track them).
    std::vector<xmlNodePtr> floating;

    XmlDocState() = default;
    XmlDocState(const XmlDocState&) = delete;
    XmlDocState& operator=(const XmlDocState&) = delete;
    ~XmlDocState();
};

// While alive, libxml2 reports of this thread land here instead of stderr.
// The first error is kept for XmlStatus.
class XmlErrorScope {
public:
    XmlErrorScope();
    ~XmlErrorScope();
    XmlErrorScope(const XmlErrorScope&) = delete;
    XmlErrorScope& operator=(const XmlErrorScope&) = delete;

    void record(const xmlError* error);
    bool hasError() const { return m_status.code != 0; }
    const XmlStatus& status() const { return m_status; }
    static void s_structured(void* self, xmlErrorPtr error);

private:
    XmlStatus m_status;
    xmlStructuredErrorFunc m_oldStructured;
    void* m_oldStructuredContext;
    xmlGenericErrorFunc m_oldGeneric;
    void* m_oldGenericContext;
};

// The structured error handler of our parser contexts (sax->serror); the
// entity loader knows our parsers by it. Its sax->_private is the XmlErrorScope.
void _xmlParserError(void* userData, xmlErrorPtr error);

// While alive, libxslt reports of this thread go to scope.
class XsltScopeBinding {
public:
    explicit XsltScopeBinding(XmlErrorScope& scope);
    ~XsltScopeBinding();
    XsltScopeBinding(const XsltScopeBinding&) = delete;
    XsltScopeBinding& operator=(const XsltScopeBinding&) = delete;

private:
    XmlErrorScope* m_previous;
};
// A transform-context error handler that reports to the bound scope.
void _xsltThreadError(void* context, const char* format, ...);

// Whether a name or text can be written as XML 1.0 (valid UTF-8, allowed characters).
bool _xmlIsWritableText(const xmlChar* text);
// First node (in document order) whose name or text XML cannot carry, or null.
const xmlNode* _xmlFindUnwritable(const xmlNode* node);
