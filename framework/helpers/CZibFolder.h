// CZibFolder: the folder object (COM class XFolder, "Omnivell.Folder"): one path's
// name parts, times and attributes, all through its embedded node.
// Made by the file-system and shell services; apartment-threaded.
#pragma once

#include "CZibNodeObject.h"

class CZibFolder : public CComObjectRoot,
                   public CComCoClass<CZibFolder, &CLSID_XFolder>,
                   public CZibNodeObject<IXFolder> {
public:
    KV_DECLARE_REGISTRY("Omnivell.Folder.1", "Omnivell.Folder", "XFolder Class")
    BEGIN_COM_MAP(CZibFolder)
    COM_INTERFACE_ENTRY(IXFolder)
    COM_INTERFACE_ENTRY(IFileSystemNode)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    // A new folder object for path (one reference).
    static HRESULT create(BSTR path, IXFolder** object) { return _create<CZibFolder>(path, object); }
};
