// CZibFolder: the folder object (COM class XFolder, "Omnivell.Folder"): one path's
// name parts, times and attributes, all through its embedded node.
// Made by the file-system and shell services; apartment-threaded.
#pragma once

#include "CZibFileSystemNodeImpl.h"
#include "IFileSystemNode.h"

class CZibFolder : public CComObjectRoot, public CComCoClass<CZibFolder, &CLSID_XFolder>, public IDispatchImpl<IXFolder> {
public:
    KV_DECLARE_REGISTRY("Omnivell.Folder.1", "Omnivell.Folder", "XFolder Class")
    BEGIN_COM_MAP(CZibFolder)
    COM_INTERFACE_ENTRY(IXFolder)
    COM_INTERFACE_ENTRY(IFileSystemNode)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    // A new folder object for path (one reference).
    static HRESULT create(BSTR path, IXFolder** object);

    HRESULT get_name(BSTR* v) noexcept override { return KvComCall([&] { return m_node.getName(v); }); }
    HRESULT get_ext(BSTR* v) noexcept override { return KvComCall([&] { return m_node.getExt(v); }); }
    HRESULT get_path(BSTR* v) noexcept override { return KvComCall([&] { return m_node.getPath(v); }); }
    HRESULT get_fullPath(BSTR* v) noexcept override { return KvComCall([&] { return m_node.getFullPath(v); }); }
    HRESULT get_dateModified(DATE* v) noexcept override
    {
        return KvComCall([&] { return m_node.getTime(Node::Time::Modified, v); });
    }
    HRESULT get_dateCreated(DATE* v) noexcept override
    {
        return KvComCall([&] { return m_node.getTime(Node::Time::Created, v); });
    }
    HRESULT get_dateAccessed(DATE* v) noexcept override
    {
        return KvComCall([&] { return m_node.getTime(Node::Time::Accessed, v); });
    }
    HRESULT get_readOnly(VARIANT_BOOL* v) noexcept override
    {
        return KvComCall([&] { return m_node.getAttribute(Node::Attribute::ReadOnly, v); });
    }
    HRESULT put_readOnly(VARIANT_BOOL v) noexcept override
    {
        return KvComCall([&] { return m_node.putAttribute(Node::Attribute::ReadOnly, v); });
    }
    HRESULT get_hidden(VARIANT_BOOL* v) noexcept override
    {
        return KvComCall([&] { return m_node.getAttribute(Node::Attribute::Hidden, v); });
    }
    HRESULT put_hidden(VARIANT_BOOL v) noexcept override
    {
        return KvComCall([&] { return m_node.putAttribute(Node::Attribute::Hidden, v); });
    }
    HRESULT get_system(VARIANT_BOOL* v) noexcept override
    {
        return KvComCall([&] { return m_node.getAttribute(Node::Attribute::System, v); });
    }
    HRESULT put_system(VARIANT_BOOL v) noexcept override
    {
        return KvComCall([&] { return m_node.putAttribute(Node::Attribute::System, v); });
    }
    HRESULT get_archive(VARIANT_BOOL* v) noexcept override
    {
        return KvComCall([&] { return m_node.getAttribute(Node::Attribute::Archive, v); });
    }
    HRESULT put_archive(VARIANT_BOOL v) noexcept override
    {
        return KvComCall([&] { return m_node.putAttribute(Node::Attribute::Archive, v); });
    }

private:
    using Node = CZibFileSystemNodeImpl;
    Node m_node;
};
