// XmlNode::transformNode over libxslt. The stylesheet is compiled from a copy
// (libxslt takes ownership of the document it compiles) and runs under a
// security policy that forbids file writes, folder creation and network access.
#include "XmlLib_p.h"

#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

namespace {

// Runs an XSLT stylesheet held in one node over another node and returns the result as text. The
// stylesheet is copied and compiled, the source is used directly or wrapped in a new document, and
// the result is serialised under the stylesheet's output settings. Errors from all steps gather in
// one scope, whose first report becomes the returned status. The deleters here free each libxslt
// object in reverse order of declaration, which the objects' dependence on each other requires.
struct StyleFree {
    void operator()(xsltStylesheetPtr s) const noexcept { xsltFreeStylesheet(s); }
};
struct DocFree {
    void operator()(xmlDocPtr d) const noexcept { xmlFreeDoc(d); }
};
struct CtxtFree {
    void operator()(xsltTransformContextPtr c) const noexcept { xsltFreeTransformContext(c); }
};
struct PrefsFree {
    void operator()(xsltSecurityPrefsPtr p) const noexcept { xsltFreeSecurityPrefs(p); }
};

} // namespace

XmlStatus XmlNode::transformNode(const XmlNode& stylesheet, CString& output) const
{
    // Cleared first, so a failed call leaves no earlier text behind.
    output.Empty();
    XmlStatus status;
    auto* source = static_cast<xmlNodePtr>(m_node);
    auto* styleNode = static_cast<xmlNodePtr>(stylesheet.m_node);
    if (!source || !styleNode) {
        status.code = 87;
        status.reason = "no source or no stylesheet";
        return status;
    }
    XmlErrorScope scope;
    XsltScopeBinding binding(scope);

    std::unique_ptr<xmlDoc, DocFree> styleCopy;
    if (styleNode->type == XML_DOCUMENT_NODE) {
        styleCopy.reset(xmlCopyDoc(reinterpret_cast<xmlDocPtr>(styleNode), 1));
    } else {
        styleCopy.reset(xmlNewDoc(BAD_CAST "1.0"));
        // The element is copied into the new document, because making it the root directly would
        // pull it out of the caller's tree.
        if (styleCopy)
            xmlDocSetRootElement(styleCopy.get(), xmlDocCopyNode(styleNode, styleCopy.get(), 1));
    }
    std::unique_ptr<xsltStylesheet, StyleFree> style;
    if (styleCopy) {
        // When compiling fails, libxslt leaves the document to its caller, so styleCopy gives it
        // up after success alone; otherwise it would be freed twice or leak.
        style.reset(xsltParseStylesheetDoc(styleCopy.get()));
        if (style)
            (void)styleCopy.release();  // now owned by the stylesheet
    }
    if (!style) {
        status = scope.status();
        // Failures that reported nothing still need a nonzero code, or the caller would read them
        // as success.
        if (status.code == 0) {
            status.code = 1;
            status.reason = "the stylesheet is not valid";
        }
        return status;
    }

    // a node other than the document is transformed as the root of a copy
    std::unique_ptr<xmlDoc, DocFree> sourceCopy;
    xmlDocPtr input = nullptr;
    if (source->type == XML_DOCUMENT_NODE) {
        input = reinterpret_cast<xmlDocPtr>(source);
    } else {
        sourceCopy.reset(xmlNewDoc(BAD_CAST "1.0"));
        if (sourceCopy)
            xmlDocSetRootElement(sourceCopy.get(), xmlDocCopyNode(source, sourceCopy.get(), 1));
        input = sourceCopy.get();
    }

    // Declared before the context, which keeps a plain pointer to the preferences, so they are
    // freed after it. A null input skips the run and ends in the failure branch below.
    std::unique_ptr<xsltSecurityPrefs, PrefsFree> prefs(xsltNewSecurityPrefs());
    std::unique_ptr<xsltTransformContext, CtxtFree> ctxt(input ? xsltNewTransformContext(style.get(), input) : nullptr);
    std::unique_ptr<xmlDoc, DocFree> result;
    if (ctxt && prefs) {
        xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
        xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
        xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
        xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
        // Replaces the default preferences for this run and must come before it, as libxslt
        // consults them while transforming.
        xsltSetCtxtSecurityPrefs(prefs.get(), ctxt.get());
        xsltSetTransformErrorFunc(ctxt.get(), nullptr, &_xsltThreadError);
        result.reset(xsltApplyStylesheetUser(style.get(), input, nullptr, nullptr, nullptr, ctxt.get()));
        // A run halted by an error or by xsl:message terminate="yes" can still return a partial
        // document; it is dropped and reported as a failure.
        if (ctxt->state == XSLT_STATE_ERROR || ctxt->state == XSLT_STATE_STOPPED)
            result.reset();
    }
    if (!result) {
        status = scope.status();
        if (status.code == 0) {
            status.code = 1;
            status.reason = "the transformation failed";
        }
        return status;
    }
    xmlChar* mem = nullptr;
    int size = 0;
    if (xsltSaveResultToString(&mem, &size, result.get(), style.get()) != 0) {
        status.code = 1;
        status.reason = "the transformation result could not be written";
        return status;
    }
    // An empty result document succeeds with a null buffer, and output stays empty.
    if (mem) {
        output = CString(reinterpret_cast<const char*>(mem), size);
        xmlFree(mem);
    }
    return status;
}
