// CXMLArchive: one XML document walked as nested blocks for the XML serializer:
// finds (loading) or creates (storing) block elements and keeps the stack of
// open blocks. Loads at construction, saves when destroyed (storing). Used by
// CSerializeInterfaceXML only; one thread from creation to destruction.
#pragma once

#include "CXMLArchiveNode.h"

#include <CString.h>
#include <KvExport.h>
#include <xml/XmlDocument.h>

#include <deque>
#include <memory>

class CTQBOleStreamFile;
class CXMLBlockIndex;

class KV_EXPORT CXMLArchive {
public:
    // Loading parses the stream's bytes from its position, or the named file
    // when there is no stream; a missing or broken document loads as empty.
    CXMLArchive(const CString& fileName, bool loading, CTQBOleStreamFile* stream);
    virtual ~CXMLArchive();  // save(), then the document goes
    CXMLArchive(const CXMLArchive&) = delete;
    CXMLArchive& operator=(const CXMLArchive&) = delete;

    bool IsLoading() const { return m_isLoading; }
    bool IsStoring() const { return !m_isLoading; }

    // Finds or creates the block and pushes a node for it (loading: also a
    // node without element when the block is missing). Null, and nothing
    // pushed, when the enclosing block has no element.
    CXMLArchiveNode* openNode(const char* name);
    // Closes the top block: storing appends its element to its parent; the
    // node is then deleted. node must be the top node.
    void closeNode(CXMLArchiveNode* node);
    CXMLArchiveNode* getTopNode() const;

    // Storing only: writes the document to the stream (at its position) or
    // atomically to the named file. False when nothing could be written.
    bool save();

    XmlDocument& document() { return m_document; }

private:
    CXMLBlockIndex& _documentIndex();

    XmlDocument m_document;
    std::unique_ptr<CXMLBlockIndex> m_documentIndex;  // top-level blocks, made on first lookup while loading
    std::deque<std::unique_ptr<CXMLArchiveNode>> m_nodes;  // innermost open block at the back
    CTQBOleStreamFile* m_stream;  // not owned; may be null (then the file name is used)
    CString m_fileName;
    bool m_isLoading;
    bool m_isSaved = false;
};
