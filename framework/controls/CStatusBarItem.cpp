// CStatusBarItem: see CStatusBarItem.h.
#include "CStatusBarItem.h"

#include <kit/CXTPStatusBar.h>

#include <TextConv.h>

// Represents one pane of a status bar to scripts, holding its own copies of text, tip, width and
// index. The bar is held weakly and the pane is found by index at each text change; tip and width
// never reach the bar from here.
HRESULT CStatusBarItem::Make(std::weak_ptr<CXTPStatusBar> bar, const CComBSTR& text, const CComBSTR& tip,
                             LONG width, LONG index, IStatusBarItem** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return KvComCall([&]() -> HRESULT {
        CComObject<CStatusBarItem>* made = nullptr;
        const HRESULT hr = CComObject<CStatusBarItem>::CreateInstance(&made);
        if (FAILED(hr))
            return hr;
        made->m_bar = std::move(bar);
        made->m_text = text;
        made->m_tip = tip;
        made->m_width = width;
        made->m_index = index;
        *out = made;
        // A new object starts with no references; this one is the caller's to release.
        made->AddRef();
        return S_OK;
    });
}

HRESULT CStatusBarItem::get_text(BSTR* out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = m_text.Copy();
    return (*out || !m_text) ? S_OK : E_OUTOFMEMORY;
}

HRESULT CStatusBarItem::put_text(BSTR value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        // The lock keeps the bar alive until the change is done.
        const std::shared_ptr<CXTPStatusBar> bar = m_bar.lock();
        if (bar) {
            // With three panes, only 0 to 2 pass. Outside that the stored text stays as it was, so
            // it doesn't run ahead of the bar; once the bar is gone, the text is stored without
            // this check.
            if (m_index < 0 || m_index >= bar->GetCount())
                return S_FALSE; // no pane to show it in
            bar->SetPaneText(int(m_index), CString(KvBstrToUtf8(value).c_str()));
        }
        m_text = CComBSTR(KvBstrView(value));
        return S_OK;
    });
}

HRESULT CStatusBarItem::get_tip(BSTR* out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = m_tip.Copy();
    return (*out || !m_tip) ? S_OK : E_OUTOFMEMORY;
}

HRESULT CStatusBarItem::put_tip(BSTR) noexcept { return S_OK; } // the tip is the descriptor's

// Answers the stored width, which may differ from the pane's after put_width.
HRESULT CStatusBarItem::get_width(LONG* out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = m_width;
    return S_OK;
}

HRESULT CStatusBarItem::put_width(LONG value) noexcept
{
    m_width = value; // the pane keeps its width
    return S_OK;
}
