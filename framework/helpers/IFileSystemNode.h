// IFileSystemNode: the file and folder objects' interfaces (IFileSystemNode,
// IXFile with the size, IXFolder) and their member tables. The objects come
// from the file-system service and the shell service's file dialogs; scripts
// use them late-bound. Apartment-threaded.
#pragma once

#include "HelpersIds.h"

// Describes one file or folder as an object with names, dates and attribute flags. The common
// members sit in a base interface; the file interface adds a size and the folder interface adds
// only its own identity. For scripts, a shared macro puts the common members into all three
// dispatch tables, so a name keeps the same id whichever interface is asked. A new virtual method
// in the base would move the slot of get_size behind it.
KV_DEFINE_IID(IFileSystemNode, "0DA7FF96-AB98-4E9A-A77B-6BF5F4C8A005")
struct IFileSystemNode : IDispatch {
    virtual HRESULT get_name(BSTR* name) = 0;
    virtual HRESULT get_ext(BSTR* ext) = 0;
    virtual HRESULT get_path(BSTR* path) = 0;
    virtual HRESULT get_fullPath(BSTR* path) = 0;
    // A DATE is a double counting days from 30 December 1899, with the time of day as the
    // fraction: 2.25 is 1 January 1900, 06:00.
    virtual HRESULT get_dateModified(DATE* date) = 0;
    virtual HRESULT get_dateCreated(DATE* date) = 0;
    virtual HRESULT get_dateAccessed(DATE* date) = 0;
    // VARIANT_TRUE is -1, not 1, so compare the flags with VARIANT_FALSE rather than with 1.
    virtual HRESULT get_readOnly(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_readOnly(VARIANT_BOOL value) = 0;
    virtual HRESULT get_hidden(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_hidden(VARIANT_BOOL value) = 0;
    virtual HRESULT get_system(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_system(VARIANT_BOOL value) = 0;
    virtual HRESULT get_archive(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_archive(VARIANT_BOOL value) = 0;

protected:
    // Not virtual for a reason beyond lifetime: its entries would land between put_archive and
    // get_size and shift the latter in IXFile.
    ~IFileSystemNode() = default;
};

KV_DEFINE_IID(IXFile, "2AE4EF59-7B5B-4AA3-8620-02B827D25DB7")
struct IXFile : IFileSystemNode {
    // A double holds whole numbers exactly up to 2^53, far beyond the range of a LONG.
    virtual HRESULT get_size(VARIANT* size) = 0; // VT_R8

protected:
    ~IXFile() = default;
};

// Same slots as the base; the separate id lets QueryInterface tell a folder from a file.
KV_DEFINE_IID(IXFolder, "48FF70DA-A0F7-4530-9710-CB15A584CE7B")
struct IXFolder : IFileSystemNode {
protected:
    ~IXFolder() = default;
};

// Add a common member here once and all three tables get it. Ids 5 and 30 are not free choices: 5
// is skipped and IXFile uses 30 for size. A line comment inside the macro would swallow the lines
// continued after it.
#define KV_FILE_SYSTEM_NODE_MEMBERS()                                                                              \
    KV_DISP_PROPGET(1, "name", get_name)                                                                           \
    KV_DISP_PROPGET(2, "ext", get_ext)                                                                             \
    KV_DISP_PROPGET(3, "path", get_path)                                                                           \
    KV_DISP_PROPGET(4, "fullPath", get_fullPath)                                                                   \
    KV_DISP_PROPGET(6, "dateModified", get_dateModified)                                                           \
    KV_DISP_PROPGET(7, "dateCreated", get_dateCreated)                                                             \
    KV_DISP_PROPGET(8, "dateAccessed", get_dateAccessed)                                                           \
    KV_DISP_PROPGET(9, "readOnly", get_readOnly)                                                                   \
    KV_DISP_PROPPUT(9, "readOnly", put_readOnly)                                                                   \
    KV_DISP_PROPGET(10, "hidden", get_hidden)                                                                      \
    KV_DISP_PROPPUT(10, "hidden", put_hidden)                                                                      \
    KV_DISP_PROPGET(11, "system", get_system)                                                                      \
    KV_DISP_PROPPUT(11, "system", put_system)                                                                      \
    KV_DISP_PROPGET(12, "archive", get_archive)                                                                    \
    KV_DISP_PROPPUT(12, "archive", put_archive)

KV_BEGIN_DISPATCH_TABLE(IFileSystemNode)
    KV_FILE_SYSTEM_NODE_MEMBERS()
KV_END_DISPATCH_TABLE()

KV_BEGIN_DISPATCH_TABLE(IXFile)
    KV_FILE_SYSTEM_NODE_MEMBERS()
    KV_DISP_PROPGET(30, "size", get_size)
KV_END_DISPATCH_TABLE()

KV_BEGIN_DISPATCH_TABLE(IXFolder)
    KV_FILE_SYSTEM_NODE_MEMBERS()
KV_END_DISPATCH_TABLE()
