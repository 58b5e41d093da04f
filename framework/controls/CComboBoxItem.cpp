// CComboBoxItem: see CComboBoxItem.h.
#include "CComboBoxItem.h"

#include <TextConv.h>

#include <QComboBox>
#include <QVariant>

namespace {

// One counter serves the items of all combo boxes, so no two share a key; 0 is not handed out.
std::uint64_t s_nextKey = 1; // user-interface thread only

} // namespace

// On success the caller owns the one reference added here; on failure the out pointer stays null.
// The combo may be null, and put_text then changes only the item.
HRESULT CComboBoxItem::Make(const CComBSTR& text, const VARIANT& data, QComboBox* combo, IComboBoxItem** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return KvComCall([&]() -> HRESULT {
        CComObject<CComboBoxItem>* made = nullptr;
        const HRESULT hr = CComObject<CComboBoxItem>::CreateInstance(&made);
        if (FAILED(hr))
            return hr;
        made->m_text = text;
        made->m_data = CComVariant(data);
        made->m_combo = combo;
        made->m_key = s_nextKey++;
        made->AddRef();
        *out = made;
        return S_OK;
    });
}

HRESULT CComboBoxItem::get_text(BSTR* out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = m_text.Copy();
    // A null copy is an error only if there was a text to copy.
    return (*out || !m_text) ? S_OK : E_OUTOFMEMORY;
}

HRESULT CComboBoxItem::put_text(BSTR value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        m_text = CComBSTR(KvBstrView(value));
        if (!m_combo)
            return S_OK;
        // The entry is found by its key, not by m_index or its text, which may be outdated or
        // repeated. This needs the key stored as the entry's user data, as a qulonglong.
        const int entry = m_combo->findData(QVariant::fromValue<qulonglong>(m_key));
        if (entry < 0)
            return S_OK; // its entry is gone: only the text is kept
        // the entry is replaced in place; a selected entry stays selected
        m_combo->setItemText(entry, toQString(KvBstrToUtf8(m_text)));
        return S_OK;
    });
}

HRESULT CComboBoxItem::get_Index(LONG* out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = m_index;
    return S_OK;
}

HRESULT CComboBoxItem::put_Index(LONG value) noexcept
{
    // Only the number is stored; no entry moves.
    m_index = value;
    return S_OK;
}

HRESULT CComboBoxItem::get_data(VARIANT* out) noexcept
{
    if (!out)
        return E_POINTER;
    // VariantCopy clears its target first, so an uninitialised one must be made empty.
    VariantInit(out);
    return VariantCopy(out, &m_data);
}

HRESULT CComboBoxItem::put_data(VARIANT value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        m_data = CComVariant(value);
        return S_OK;
    });
}
