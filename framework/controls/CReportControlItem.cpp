// CReportControlItem: see CReportControlItem.h.
#include "CReportControlItem.h"

#include "ItemData.h"

#include <TextConv.h>

// Links a script object to a live grid cell or to a record's preview text. Make stores references
// to the kit objects, and each later call asks them again whether they still exist. Text goes to
// the cell if there is one and otherwise to the preview; the check state belongs to cells alone.
// Successful writes to either end in _redraw, while the free data stays in this object and redraws
// nothing.
HRESULT CReportControlItem::Make(CXTPReportControl* report, CKitRef<CDHReportRecord> record,
                                 CKitRef<CDHReportControlItem> cell, CKitRef<CDHReportControlPreviewItem> preview,
                                 CComPtr<IReportControlItem>& out, CReportControlItem** object)
{
    return KvComCall([&]() -> HRESULT {
        CComObject<CReportControlItem>* made = nullptr;
        const HRESULT hr = CComObject<CReportControlItem>::CreateInstance(&made);
        if (FAILED(hr))
            return hr;
        CComPtr<IReportControlItem> holder(made);
        made->m_report = report;
        made->m_record = std::move(record);
        made->m_cell = std::move(cell);
        made->m_preview = std::move(preview);
        out = holder;
        if (object)
            *object = made;
        return S_OK;
    });
}

void CReportControlItem::_redraw()
{
    // Scripts can keep the object after the report window is deleted; the QPointer is then null
    // and the redraw is skipped.
    if (m_report)
        m_report->UpdateRecord(m_record.get());
}

HRESULT CReportControlItem::get_Checked(VARIANT_BOOL* out) noexcept
{
    if (!out)
        return E_POINTER;
    // A preview object, or one whose cell is gone, reports unchecked with S_OK, while put_Checked
    // answers S_FALSE in the same case.
    const CDHReportControlItem* cell = m_cell.get();
    *out = cell && cell->IsChecked() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CReportControlItem::put_Checked(VARIANT_BOOL value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CDHReportControlItem* cell = m_cell.get();
        if (!cell)
            return S_FALSE;
        cell->SetChecked(value != VARIANT_FALSE);
        // The remembered check is written along with the visible one so that the two agree after a
        // script's change.
        cell->SetRememberedCheck(value != VARIANT_FALSE);
        _redraw();
        return S_OK;
    });
}

HRESULT CReportControlItem::get_text(BSTR* out) noexcept
{
    if (!out)
        return E_POINTER;
    return KvComCall([&]() -> HRESULT {
        const CXTPReportRecordItem* shown = m_cell.get();
        if (!shown)
            shown = m_preview.get();
        *out = KvBstrFromUtf8(shown ? shown->GetCaption(nullptr).str() : std::string());
        // The caller gets a string even when neither target exists; S_FALSE tells that case from a
        // caption that is really empty.
        return shown ? S_OK : S_FALSE;
    });
}

HRESULT CReportControlItem::put_text(BSTR value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        const CString caption(KvBstrToUtf8(value).c_str());
        if (CDHReportControlItem* cell = m_cell.get())
            cell->SetCaptionText(caption);
        else if (CDHReportControlPreviewItem* preview = m_preview.get()) {
            // Only preview text recomputes the report's layout, and it does so before the redraw
            // below, which then works with the new layout.
            preview->SetCaption(caption);
            if (m_report)
                m_report->AdjustLayout();
        } else
            return S_FALSE;
        _redraw();
        return S_OK;
    });
}

HRESULT CReportControlItem::get_data(VARIANT* out) noexcept
{
    return KvFennick::GetItemData(m_data, out);
}

HRESULT CReportControlItem::put_data(VARIANT value) noexcept
{
    return KvFennick::PutItemData(m_data, value);
}
