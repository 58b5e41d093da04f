// CListViewItem: one item of a list view ("Fennick.ListViewItems"): its
// caption, tooltip, check state, position when it was added, image control
// and free data for scripts. Changing what it shows redraws its list. Made by
// the list view for each entry of its collection, never by name.
// User-interface thread.
#pragma once

#include "DHListView.h"
#include "FennickLib.h"

#include <framework/controls-simple/FennickSimpleLib.h>

#include <com/ComObject.h>

#include <QPointer>

class CListViewItem : public CComObjectRoot,
                      public CComCoClass<CListViewItem, &CLSID_ListViewItem>,
                      public IDispatchImpl<IListViewItem> {
public:
    KV_DECLARE_REGISTRY("Fennick.ListViewItems.1", "Fennick.ListViewItems", "ListViewItem Class")

    BEGIN_COM_MAP(CListViewItem)
    COM_INTERFACE_ENTRY(IListViewItem)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    // A new item showing in list: out holds it, object is the same item for
    // the list view's own calls (valid while out is).
    static HRESULT Make(const CComBSTR& caption, const CComBSTR& tooltip, IDImage* image, const VARIANT& data,
                        LONG index, DHListView* list, CComPtr<IListViewItem>& out,
                        CListViewItem** object);

    HRESULT get_text(BSTR* out) noexcept override;
    HRESULT put_text(BSTR value) noexcept override;
    HRESULT get_Checked(VARIANT_BOOL* out) noexcept override;
    HRESULT put_Checked(VARIANT_BOOL value) noexcept override;
    HRESULT get_Index(LONG* out) noexcept override;
    HRESULT put_Index(LONG value) noexcept override;
    HRESULT get_Image(IDispatch** out) noexcept override;
    HRESULT get_tooltip(BSTR* out) noexcept override;
    HRESULT put_tooltip(BSTR value) noexcept override;
    HRESULT get_data(VARIANT* out) noexcept override;
    HRESULT put_data(VARIANT value) noexcept override;

    // What the list draws, without a script call.
    CListViewTile tile() const;
    IDImage* image() const { return m_image; }
    // Stores the check state without redrawing (the list redraws once).
    void setCheckedQuietly(bool checked) { m_checked = checked ? VARIANT_TRUE : VARIANT_FALSE; }

private:
    void _redrawList();

    CComBSTR m_text;
    CComBSTR m_tooltip;
    LONG m_index = -1;
    VARIANT_BOOL m_checked = VARIANT_FALSE;
    CComPtr<IDImage> m_image;
    CComVariant m_data;
    QPointer<DHListView> m_list; // the list the item shows in (owned by its control)
};
