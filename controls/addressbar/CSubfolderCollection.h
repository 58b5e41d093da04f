// CSubfolderCollection: the chevron menu of one path segment: the folder's
// sub-folders, sorted, as menu items whose commands navigate the host to the
// chosen child; the child on the current path is marked. Lives as long as the
// commands of its menu hold it. UI thread.
#pragma once

#include "TrelliqInterfaces.h"
#include "TrelliqPidl.h"

#include <vector>

class CSubfolderCollection : public CComObjectRoot, public IInvokeParent {
public:
    // Nobody asks it for an interface: only its commands hold it.
    HRESULT _internalQueryInterface(REFIID, void** object)
    {
        if (object)
            *object = nullptr;
        return E_NOTIMPL;
    }

    // Lists folder (absolute) and answers the menu in *out. remainder: the rest of
    // the current location after this segment (its first item is marked), or null.
    // E_NOINTERFACE when the folder has no sub-folder to list.
    HRESULT fill(PCIDLIST_ABSOLUTE folder, PCUIDLIST_RELATIVE remainder, INavigateSupport* host,
                 bool isFileSystemMode, IItemCollection** out);

    // IInvokeParent: navigates the host to child index.
    HRESULT InvokeItem(LONG index) noexcept override;

    LONG childCount() const { return static_cast<LONG>(m_children.size()); }

private:
    bool _keepChild(PCUITEMID_CHILD child, bool isFileSystemMode, bool isControlPanel) const;

    CComPtr<IShellFolder> m_folder;
    CTrelliqPidl m_folderList;
    CTrelliqPidl m_pathChild;
    CComPtr<INavigateSupport> m_host;
    std::vector<CTrelliqPidl> m_children; // one-item lists relative to the folder
};
