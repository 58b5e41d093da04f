// CDialogElement: an element of a dialog definition as it crosses COM to a
// control's Create and BindEvents (IDialogElement). It holds the node, which
// keeps its document alive. User-interface thread.
#pragma once

#include "PaneronLib.h"

#include <com/ComObject.h>
#include <xml/XmlDocument.h>

class CDialogElement : public CComObjectRoot, public IDialogElement {
public:
    BEGIN_COM_MAP(CDialogElement)
    COM_INTERFACE_ENTRY(IDialogElement)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    // A new element object over node (one reference, the caller's).
    static HRESULT Make(const XmlNode& node, IDispatch** out);

    HRESULT GetNode(XmlNode* out) noexcept override;

    // Not scriptable: scripts never see definition elements.
    HRESULT GetTypeInfoCount(UINT* count) noexcept override;
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) noexcept override;
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID* ids) noexcept override;
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) noexcept override;

private:
    XmlNode m_node;
};
