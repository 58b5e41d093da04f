// CListBoxItem: see CListBoxItem.h.
#include "CListBoxItem.h"

#include "CDListBox.h"
#include "CListBoxWindow.h"

#include <TextConv.h>

// Creates list box items and keeps their text and script data in step with the visible row where
// there is one. Make copies the text and data and links the item to its list window; the stored
// index stays -1 until put_Index sets it. Changing the text asks the list's owner for the item's
// present row and updates that row before the stored text.
HRESULT CListBoxItem::Make(const CComBSTR& text, const VARIANT& data, CListBoxWindow* list, IListBoxItem** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return KvComCall([&]() -> HRESULT {
        CComObject<CListBoxItem>* made = nullptr;
        HRESULT hr = CComObject<CListBoxItem>::CreateInstance(&made);
        if (FAILED(hr))
            return hr;
        // Holds the new object while the data is copied, so a failed VariantCopy releases it.
        // Detach hands this reference to the caller.
        CComPtr<IListBoxItem> holder(made);
        made->m_text = text;
        hr = VariantCopy(&made->m_data, &data);
        if (FAILED(hr))
            return hr;
        made->m_list = list;
        *out = holder.Detach();
        return S_OK;
    });
}

HRESULT CListBoxItem::get_text(BSTR* out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = m_text.Copy();
    // An item without text answers a null string and S_OK; a null result is a memory failure only
    // when there was text to copy.
    return (*out || !m_text) ? S_OK : E_OUTOFMEMORY;
}

HRESULT CListBoxItem::put_text(BSTR value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        // Copied before anything changes, so a failed allocation leaves both the row and the
        // stored text as they were.
        CComBSTR copy(value);
        if (value && !copy)
            return E_OUTOFMEMORY;
        if (CListBoxWindow* list = m_list.data()) {
            const int row = list->owner()->rowOf(static_cast<IListBoxItem*>(this));
            if (row >= 0 && row < list->count())
                list->item(row)->setText(toQString(KvBstrToUtf8(value))); // the selection stays as it is
        }
        m_text.Attach(copy.Detach());
        return S_OK;
    });
}

HRESULT CListBoxItem::get_Index(LONG* out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = m_index;
    return S_OK;
}

HRESULT CListBoxItem::put_Index(LONG value) noexcept
{
    m_index = value;
    return S_OK;
}

HRESULT CListBoxItem::get_data(VARIANT* out) noexcept
{
    if (!out)
        return E_POINTER;
    // The caller's VARIANT may be uninitialised, and VariantCopy clears its destination first, so
    // it must hold a valid empty value.
    VariantInit(out);
    return VariantCopy(out, &m_data);
}

HRESULT CListBoxItem::put_data(VARIANT value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CComVariant copy;
        const HRESULT hr = VariantCopy(&copy, &value);
        // A failed copy does not keep the old data: the item then holds a VT_ERROR value with the
        // failure code, which get_data returns.
        if (FAILED(hr)) {
            m_data.Clear();
            m_data.vt = VT_ERROR;
            m_data.scode = hr;
            return hr;
        }
        m_data = std::move(copy);
        return S_OK;
    });
}
