// CTaskPanelCategory: see CTaskPanelCategory.h.
#include "CTaskPanelCategory.h"

#include "ItemData.h"

// Holds a category's text, index and data for scripts. Make fills the new object completely before
// handing it out, and the property calls afterwards read or change only these stored values, so
// put_text and put_Index neither rename nor move anything in the panel.
HRESULT CTaskPanelCategory::Make(const CComBSTR& text, const VARIANT& data, LONG index, CXTOutBarCtrl* panel,
                                 CComPtr<ITaskPanelCategory>& out)
{
    return KvComCall([&]() -> HRESULT {
        CComObject<CTaskPanelCategory>* made = nullptr;
        const HRESULT hr = CComObject<CTaskPanelCategory>::CreateInstance(&made);
        if (FAILED(hr))
            return hr;
        // CreateInstance returns an object without a reference, so the holder takes the first one
        // at once. If a later step leaves early, the holder releases the object; on success the
        // caller's pointer adds its own.
        CComPtr<ITaskPanelCategory> holder(made);
        made->m_text = text;
        made->m_data = CComVariant(data);
        made->m_index = index;
        made->m_panel = panel;
        out = holder;
        return S_OK;
    });
}

HRESULT CTaskPanelCategory::get_text(BSTR* out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = m_text.Copy();
    return S_OK;
}

HRESULT CTaskPanelCategory::put_text(BSTR value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        m_text = CComBSTR(KvBstrView(value)); // the folder keeps its caption
        return S_OK;
    });
}

HRESULT CTaskPanelCategory::get_Index(LONG* out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = m_index;
    return S_OK;
}

HRESULT CTaskPanelCategory::put_Index(LONG value) noexcept
{
    m_index = value;
    return S_OK;
}

HRESULT CTaskPanelCategory::get_data(VARIANT* out) noexcept
{
    return KvFennick::GetItemData(m_data, out);
}

HRESULT CTaskPanelCategory::put_data(VARIANT value) noexcept
{
    return KvFennick::PutItemData(m_data, value);
}
