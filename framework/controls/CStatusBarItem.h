// CStatusBarItem: one pane of a dialog's status bar as scripts see it
// ("Fennick.StatusBarItem"): its text (shown in the pane), its tip and its
// width (both kept only). User-interface thread.
//
// Choices for this system:
// - The item holds its bar weakly: a script that keeps an item after the bar
//   went changes only the item.
// - A text for a pane the bar does not have (a bar described without panes
//   still offers one item) is refused with S_FALSE and not stored.
#pragma once

#include "FennickLib.h"

#include <com/ComObject.h>

#include <memory>

class CXTPStatusBar;

class CStatusBarItem : public CComObjectRoot,
                       public CComCoClass<CStatusBarItem, &CLSID_StatusBarItem>,
                       public IDispatchImpl<IStatusBarItem> {
public:
    KV_DECLARE_REGISTRY("Fennick.StatusBarItem.1", "Fennick.StatusBarItem", "StatusBarItem Class")

    BEGIN_COM_MAP(CStatusBarItem)
    COM_INTERFACE_ENTRY(IStatusBarItem)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    // A new item for pane `index` of the bar (one reference, the caller's).
    static HRESULT Make(std::weak_ptr<CXTPStatusBar> bar, const CComBSTR& text, const CComBSTR& tip, LONG width,
                        LONG index, IStatusBarItem** out);

    HRESULT get_text(BSTR* out) noexcept override;
    HRESULT put_text(BSTR value) noexcept override;
    HRESULT get_tip(BSTR* out) noexcept override;
    HRESULT put_tip(BSTR value) noexcept override;
    HRESULT get_width(LONG* out) noexcept override;
    HRESULT put_width(LONG value) noexcept override;

private:
    std::weak_ptr<CXTPStatusBar> m_bar;
    CComBSTR m_text;
    CComBSTR m_tip;
    LONG m_width = -1; // -1: none given
    LONG m_index = 0;  // the pane it stands for
};
