// CListBoxItem: one row of a list box ("Fennick.ListBoxItem", never made by
// name): its text, the row it was given when it was made, and free data for
// scripts. The collection holds it; scripts may keep it longer.
// User-interface thread.
//
// Choices for this system:
// - put `text` finds the item's row by looking for the item itself in its
//   list box's collection, not by the stored index (which is never
//   renumbered), and it holds the list only weakly: after an insert before
//   it the change reaches its own row, and once it is removed, or the list is
//   emptied or cleaned up, only the stored text changes.
#pragma once

#include "FennickSimpleLib.h"

#include <com/ComObject.h>

#include <QPointer>

class CListBoxWindow;

class CListBoxItem : public CComObjectRoot,
                     public CComCoClass<CListBoxItem, &CLSID_ListBoxItem>,
                     public IDispatchImpl<IListBoxItem> {
public:
    KV_DECLARE_REGISTRY("Fennick.ListBoxItem.1", "Fennick.ListBoxItem", "ListBoxItem Class")

    BEGIN_COM_MAP(CListBoxItem)
    COM_INTERFACE_ENTRY(IListBoxItem)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    // A new item of the list (one reference, the caller's).
    static HRESULT Make(const CComBSTR& text, const VARIANT& data, CListBoxWindow* list, IListBoxItem** out);

    HRESULT get_text(BSTR* out) noexcept override;
    HRESULT put_text(BSTR value) noexcept override;
    HRESULT get_Index(LONG* out) noexcept override;
    HRESULT put_Index(LONG value) noexcept override;
    HRESULT get_data(VARIANT* out) noexcept override;
    HRESULT put_data(VARIANT value) noexcept override;

private:
    CComBSTR m_text;             // null when none
    LONG m_index = -1;           // the row assigned when the item was made
    CComVariant m_data;
    QPointer<CListBoxWindow> m_list; // the list its row lives in; none once it is gone
};
