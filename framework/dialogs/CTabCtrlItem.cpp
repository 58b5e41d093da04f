// CTabCtrlItem: see CTabCtrlItem.h.
#include "CTabCtrlItem.h"

#include <TextConv.h>

// Creates and serves one tab's caption, index and script data. The tab row is held through a
// QPointer, which turns null when the row is deleted, so an item may outlive it. The index stays
// -1 until put_index is called, and put_text relies on it to find the tab to relabel.
HRESULT CTabCtrlItem::Make(const CComBSTR& caption, const VARIANT& data, QTabBar* tabs, ITabCtrlItem** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return KvComCall([&]() -> HRESULT {
        CComObject<CTabCtrlItem>* made = nullptr;
        const HRESULT hr = CComObject<CTabCtrlItem>::CreateInstance(&made);
        if (FAILED(hr))
            return hr;
        made->m_caption = caption;
        made->m_data = CComVariant(data);
        made->m_tabs = tabs;
        *out = made;
        // CreateInstance returns the object with a count of zero; this reference is the caller's.
        made->AddRef();
        return S_OK;
    });
}

HRESULT CTabCtrlItem::get_text(BSTR* out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = m_caption.Copy();
    return S_OK;
}

HRESULT CTabCtrlItem::put_text(BSTR value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        // With index -1, a deleted row, or index 5 in a row of 3 tabs, only the stored caption
        // changes.
        if (m_index >= 0 && m_tabs && m_index < m_tabs->count())
            m_tabs->setTabText(int(m_index), toQString(KvBstrToUtf8(value)));
        m_caption = CComBSTR(KvBstrView(value));
        return S_OK;
    });
}

HRESULT CTabCtrlItem::get_index(LONG* out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = m_index;
    return S_OK;
}

HRESULT CTabCtrlItem::put_index(LONG value) noexcept
{
    m_index = value;
    return S_OK;
}

HRESULT CTabCtrlItem::get_data(VARIANT* out) noexcept
{
    if (!out)
        return E_POINTER;
    // VariantCopy clears its target first, so the caller's uninitialised variant must be made
    // empty.
    VariantInit(out);
    return VariantCopy(out, &m_data);
}

HRESULT CTabCtrlItem::put_data(VARIANT value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        // Copying aside first keeps the old data when the copy fails.
        CComVariant copy;
        const HRESULT hr = VariantCopy(&copy, &value);
        if (SUCCEEDED(hr))
            m_data = std::move(copy);
        return hr;
    });
}
