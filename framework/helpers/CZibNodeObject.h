// CZibNodeObject: what the file and folder objects share: the members of
// IFileSystemNode, each served by the embedded node, and the making of an
// object for a path. Interface is IXFile or IXFolder; the object's thread.
#pragma once

#include "CZibFileSystemNodeImpl.h"
#include "IFileSystemNode.h"

// Serves the node properties of a COM object by forwarding them to the embedded m_node, with the
// time and attribute members going through _time, _get and _put, which pass on an enum value to
// choose the item. The interface methods are noexcept, so an exception leaving one would end the
// process; their work therefore runs inside KvComCall. _create makes the object and initialises
// the node before anyone else sees it; on an object made another way the name getters answer with
// null strings until init runs.
template <class Interface>
class CZibNodeObject : public IDispatchImpl<Interface> {
public:
    HRESULT get_name(BSTR* v) noexcept override { return KvComCall([&] { return m_node.getName(v); }); }
    HRESULT get_ext(BSTR* v) noexcept override { return KvComCall([&] { return m_node.getExt(v); }); }
    HRESULT get_path(BSTR* v) noexcept override { return KvComCall([&] { return m_node.getPath(v); }); }
    HRESULT get_fullPath(BSTR* v) noexcept override { return KvComCall([&] { return m_node.getFullPath(v); }); }
    HRESULT get_dateModified(DATE* v) noexcept override { return _time(Node::Time::Modified, v); }
    HRESULT get_dateCreated(DATE* v) noexcept override { return _time(Node::Time::Created, v); }
    HRESULT get_dateAccessed(DATE* v) noexcept override { return _time(Node::Time::Accessed, v); }
    HRESULT get_readOnly(VARIANT_BOOL* v) noexcept override { return _get(Node::Attribute::ReadOnly, v); }
    HRESULT put_readOnly(VARIANT_BOOL v) noexcept override { return _put(Node::Attribute::ReadOnly, v); }
    HRESULT get_hidden(VARIANT_BOOL* v) noexcept override { return _get(Node::Attribute::Hidden, v); }
    // Works only as a check of the present state: putting VARIANT_TRUE succeeds for ".cfg" and is
    // refused as not supported for "cfg".
    HRESULT put_hidden(VARIANT_BOOL v) noexcept override { return _put(Node::Attribute::Hidden, v); }
    HRESULT get_system(VARIANT_BOOL* v) noexcept override { return _get(Node::Attribute::System, v); }
    // The node reports this attribute as false for any existing item, so putting VARIANT_FALSE
    // succeeds and VARIANT_TRUE is refused; put_archive behaves the same.
    HRESULT put_system(VARIANT_BOOL v) noexcept override { return _put(Node::Attribute::System, v); }
    HRESULT get_archive(VARIANT_BOOL* v) noexcept override { return _get(Node::Attribute::Archive, v); }
    HRESULT put_archive(VARIANT_BOOL v) noexcept override { return _put(Node::Attribute::Archive, v); }

protected:
    using Node = CZibFileSystemNodeImpl;

    // A new Object (the derived class) for path, one reference at *object.
    template <class Object>
    static HRESULT _create(BSTR path, Interface** object)
    {
        // Checked and cleared before the work starts, so *object is null after any later failure.
        if (!object)
            return E_POINTER;
        *object = nullptr;
        return KvComCall([&]() -> HRESULT {
            CComObject<Object>* made = nullptr;
            const HRESULT hr = CComObject<Object>::CreateInstance(&made);
            // Nothing has been handed out yet, so the error can be returned as it is.
            if (FAILED(hr))
                return hr;
            CComPtr<Interface> owner(made); // owns the new object from here
            // init builds strings and may throw; owner then releases the new object. Detach
            // afterwards passes that one reference to the caller without releasing it.
            made->m_node.init(path);
            *object = owner.Detach();
            return S_OK;
        });
    }
    HRESULT _time(Node::Time which, DATE* v) noexcept { return KvComCall([&] { return m_node.getTime(which, v); }); }
    HRESULT _get(Node::Attribute which, VARIANT_BOOL* v) noexcept
    {
        return KvComCall([&] { return m_node.getAttribute(which, v); });
    }
    HRESULT _put(Node::Attribute which, VARIANT_BOOL v) noexcept
    {
        return KvComCall([&] { return m_node.putAttribute(which, v); });
    }

    // Held by value, so it lives exactly as long as the object. It is protected because derived
    // classes use it directly, as CZibFile does for get_size.
    Node m_node;
};
