// CZibFile: the file object (COM class XFile, "Omnivell.File"): one path's
// name parts, times, attributes and size, all through its embedded node.
// Made by the file-system and shell services; apartment-threaded.
#pragma once

#include "CZibNodeObject.h"

class CZibFile : public CComObjectRoot, public CComCoClass<CZibFile, &CLSID_XFile>, public CZibNodeObject<IXFile> {
public:
    KV_DECLARE_REGISTRY("Omnivell.File.1", "Omnivell.File", "XFile Class")
    BEGIN_COM_MAP(CZibFile)
    COM_INTERFACE_ENTRY(IXFile)
    COM_INTERFACE_ENTRY(IFileSystemNode)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    // A new file object for path (one reference).
    static HRESULT create(BSTR path, IXFile** object) { return _create<CZibFile>(path, object); }

    HRESULT get_size(VARIANT* v) noexcept override { return KvComCall([&] { return m_node.getSize(v); }); }
};
