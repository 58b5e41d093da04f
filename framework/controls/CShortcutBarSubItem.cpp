// CShortcutBarSubItem: see CShortcutBarSubItem.h.
#include "CShortcutBarSubItem.h"

#include <kit/CXTPShortcutBar.h>

#include <TextConv.h>

// Keeps one sub-item's text, index, image and tree row for scripts, and passes text changes on to
// the tree. Make gives it only its text and bar; the shortcut calls place afterwards, and until
// then the row handle is 0 and no folder is known. The object pointer it returns is borrowed from
// the reference in out.
HRESULT CShortcutBarSubItem::Make(const CComBSTR& text, CXTPShortcutBar* bar, CComPtr<IShortcutBarSubItem>& out,
                                  CShortcutBarSubItem** object)
{
    out = nullptr;
    *object = nullptr;
    return KvComCall([&]() -> HRESULT {
        CComObject<CShortcutBarSubItem>* made = nullptr;
        const HRESULT hr = CComObject<CShortcutBarSubItem>::CreateInstance(&made);
        if (FAILED(hr))
            return hr;
        made->m_text = text;
        made->m_bar = bar;
        out = made; // the one reference
        *object = made;
        return S_OK;
    });
}

// The folder is kept weakly, so once it is deleted put_text changes only the stored text.
void CShortcutBarSubItem::place(CPaneFolder* folder, HTREEITEM treeItem, LONG index)
{
    m_folder = folder;
    m_treeItem = treeItem;
    m_index = index;
}

HRESULT CShortcutBarSubItem::get_text(BSTR* out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = m_text.Copy();
    return (*out || !m_text) ? S_OK : E_OUTOFMEMORY;
}

// The row is changed first and the bar laid out again, then the text is stored.
HRESULT CShortcutBarSubItem::put_text(BSTR value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (m_bar && m_folder && m_folder->tree()) {
            m_folder->tree()->SetItemText(m_treeItem, CString(KvBstrToUtf8(value).c_str()));
            m_bar->Reposition();
        }
        CComBSTR copy(KvBstrView(value));
        // A null value is allowed and clears the text; only a failed copy of a real string is an
        // error.
        if (value && !copy)
            return E_OUTOFMEMORY;
        m_text = copy;
        return S_OK;
    });
}

HRESULT CShortcutBarSubItem::get_Index(LONG* out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = m_index;
    return S_OK;
}

HRESULT CShortcutBarSubItem::put_Index(LONG value) noexcept
{
    m_index = value;
    return S_OK;
}

// Gives 0 with S_OK for a sub-item without a row, so callers have to test the handle as well as
// the result.
HRESULT CShortcutBarSubItem::get_TreeItem(LONG* out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = LONG(m_treeItem);
    return S_OK;
}

HRESULT CShortcutBarSubItem::put_TreeItem(LONG) noexcept { return S_OK; } // the tree's to give

HRESULT CShortcutBarSubItem::get_Image(IDispatch** out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!m_image)
        return S_FALSE;
    return m_image->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
}
