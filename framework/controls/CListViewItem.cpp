// CListViewItem: see CListViewItem.h.
#include "CListViewItem.h"

#include "ItemData.h"

#include <TextConv.h>

// Builds a list item and serves its state to scripts and to the list's drawing. Make writes the
// fields directly, so creating an item asks for no redraw, whereas the setters for text, tooltip,
// check state and index store the value and then go through _redrawList. The list reads the result
// as a snapshot from tile(), which converts the strings to Qt's. The free data takes no part in
// drawing, so changing it redraws nothing.
HRESULT CListViewItem::Make(const CComBSTR& caption, const CComBSTR& tooltip, IDImage* image, const VARIANT& data,
                            LONG index, DHListView* list, CComPtr<IListViewItem>& out,
                            CListViewItem** object)
{
    return KvComCall([&]() -> HRESULT {
        CComObject<CListViewItem>* made = nullptr;
        const HRESULT hr = CComObject<CListViewItem>::CreateInstance(&made);
        if (FAILED(hr))
            return hr;
        // The holder takes the first reference, since CreateInstance hands the object over without
        // one. If a copy below throws, the holder frees the half-filled item and out keeps its old
        // value.
        CComPtr<IListViewItem> holder(made);
        made->m_text = caption;
        made->m_tooltip = tooltip;
        made->m_image = image;
        made->m_data = CComVariant(data);
        made->m_index = index;
        made->m_list = list;
        out = holder;
        if (object)
            *object = made;
        return S_OK;
    });
}

CListViewTile CListViewItem::tile() const
{
    CListViewTile tile;
    tile.caption = toQString(KvBstrToUtf8(m_text));
    tile.tooltip = toQString(KvBstrToUtf8(m_tooltip));
    // Anything but VARIANT_FALSE counts as checked: a stored 1 draws as checked just like
    // VARIANT_TRUE (-1), though get_Checked gives back the stored 1.
    tile.isChecked = m_checked != VARIANT_FALSE;
    // Without an image, imageSize keeps QSize's default of -1 by -1, which is invalid and so
    // differs from an image that reports 0 by 0.
    if (m_image) {
        LONG width = 0, height = 0;
        m_image->get_ImageWidth(&width);
        m_image->get_ImageHeight(&height);
        tile.imageSize = QSize(int(width), int(height));
    }
    return tile;
}

void CListViewItem::_redrawList()
{
    // A script may hold the item longer than the list window lives; the QPointer turns null when
    // the window is deleted, and the setters then only store.
    if (m_list)
        m_list->redrawItems();
}

HRESULT CListViewItem::get_text(BSTR* out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = m_text.Copy();
    return S_OK;
}

HRESULT CListViewItem::put_text(BSTR value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        m_text = CComBSTR(KvBstrView(value));
        _redrawList();
        return S_OK;
    });
}

HRESULT CListViewItem::get_Checked(VARIANT_BOOL* out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = m_checked;
    return S_OK;
}

HRESULT CListViewItem::put_Checked(VARIANT_BOOL value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        m_checked = value;
        _redrawList();
        return S_OK;
    });
}

HRESULT CListViewItem::get_Index(LONG* out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = m_index;
    return S_OK;
}

// This changes the stored number only; it does not move the item to another row.
HRESULT CListViewItem::put_Index(LONG value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        m_index = value;
        _redrawList();
        return S_OK;
    });
}

HRESULT CListViewItem::get_Image(IDispatch** out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // No image is not an error: the caller gets S_FALSE and null. Otherwise QueryInterface adds
    // the reference that the caller must release.
    if (!m_image)
        return S_FALSE;
    return m_image->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
}

HRESULT CListViewItem::get_tooltip(BSTR* out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = m_tooltip.Copy();
    return S_OK;
}

HRESULT CListViewItem::put_tooltip(BSTR value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        m_tooltip = CComBSTR(KvBstrView(value));
        _redrawList();
        return S_OK;
    });
}

HRESULT CListViewItem::get_data(VARIANT* out) noexcept
{
    return KvFennick::GetItemData(m_data, out);
}

HRESULT CListViewItem::put_data(VARIANT value) noexcept
{
    return KvFennick::PutItemData(m_data, value);
}
