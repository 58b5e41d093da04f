// CReportControlRow: see CReportControlRow.h.
#include "CReportControlRow.h"

#include "CReportControlItem.h"

#include <TextConv.h>

namespace {

// The cell settings a script passes, in script order: caption, check, link, icon, preview, editable.
struct CCellSettings {
    // Without a check, link, preview or edit flag these defaults stand; an icon of -1 means no
    // icon, since OnAddItem sets one only for 0 and up.
    CString caption;
    bool hasCheck = false;
    bool isLink = false;
    int icon = -1;
    bool isPreview = false;
    bool isEditable = false;
};

// Returns false on the first parameter that doesn't fit, possibly with the cell partly filled, so
// the caller must drop it then. Types must match exactly: a number passed for a flag is refused,
// not converted.
bool s_readCell(const std::vector<CComVariant>& params, CCellSettings& cell)
{
    // Only the caption is required, so one to six parameters pass.
    if (params.empty() || params.size() > 6 || params[0].vt != VT_BSTR)
        return false;
    cell.caption = CString(KvBstrToUtf8(params[0].bstrVal).c_str());
    // Slot i - 1 belongs to parameter i. The null slot stands for the icon at i == 3, which the
    // loop handles apart and never reads through this table; parameter 4, for example, goes to
    // slot 3, the preview flag.
    bool* const flags[] = {&cell.hasCheck, &cell.isLink, nullptr, &cell.isPreview, &cell.isEditable};
    for (std::size_t i = 1; i < params.size(); ++i) {
        if (i == 3) {
            if (params[i].vt != VT_I4)
                return false;
            cell.icon = int(params[i].lVal);
        } else {
            if (params[i].vt != VT_BOOL)
                return false;
            *flags[i - 1] = params[i].boolVal != VARIANT_FALSE;
        }
    }
    return true;
}

} // namespace

CReportControlRow::~CReportControlRow() { m_cells.Close(true); }

// The collection is opened before the record is added, so a failure there leaves the report
// without a stray row. The out pointer is assigned last and stays as it was on any failure.
HRESULT CReportControlRow::Make(IDEngine* engine, DHReportControl* report, CComPtr<IReportControlRow>& out)
{
    if (!report)
        return E_POINTER;
    return KvComCall([&]() -> HRESULT {
        CComObject<CReportControlRow>* made = nullptr;
        HRESULT hr = CComObject<CReportControlRow>::CreateInstance(&made);
        if (FAILED(hr))
            return hr;
        // Takes the first reference, so an early return below releases the half-made object.
        CComPtr<IReportControlRow> holder(made);
        hr = made->m_cells.Open(engine, *made);
        if (FAILED(hr))
            return hr;
        made->m_report = report;
        auto* record = static_cast<CDHReportRecord*>(report->AddRecord(std::make_unique<CDHReportRecord>()));
        // Held weakly: the report owns the record and may drop it while a script still holds this
        // row.
        made->m_record = record->weak();
        report->PopulateKeepingSelection();
        out = holder;
        return S_OK;
    });
}

// Looks the row up from the record at each call instead of keeping it, so sorting or repopulating
// can't leave a stale row here. Null means that the report is gone or shows no row for the record.
CXTPReportRow* CReportControlRow::_kitRow() const
{
    return m_report ? m_report->GetRows()->Find(m_record.get()) : nullptr;
}

// The pointer is borrowed: the local reference is released on return.
CReportControlItem* CReportControlRow::_cellAt(LONG index) const
{
    CComPtr<IReportControlItem> cell = m_cells.ItemAt<IReportControlItem>(index);
    return static_cast<CReportControlItem*>(cell.p); // only the row adds cells to its collection
}

HRESULT CReportControlRow::get_Items(IDispatch** out) noexcept { return m_cells.GetDispatch(out); }

HRESULT CReportControlRow::get_Selected(VARIANT_BOOL* out) noexcept
{
    if (!out)
        return E_POINTER;
    return KvComCall([&]() -> HRESULT {
        CXTPReportRow* row = _kitRow();
        if (!row)
            return S_FALSE; // nothing written: the row is not in the report
        *out = row->IsSelected() ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}

HRESULT CReportControlRow::put_Selected(VARIANT_BOOL value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CXTPReportRow* row = _kitRow();
        if (!row)
            return S_FALSE;
        // Selecting adds to the rows already selected and doesn't clear them. Deselecting goes
        // through the selection model, where the Rows flag widens the index of column 0 to the
        // whole row.
        if (value != VARIANT_FALSE)
            m_report->GetSelectedRows()->Add(row);
        else if (m_report->selectionModel())
            m_report->selectionModel()->select(m_report->GetModel()->index(row->GetIndex(), 0),
                                               QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        return S_OK;
    });
}

// Adds either a normal cell or the record's preview and hands the script an object for it. When
// the parameters don't fit, or the record or report is gone, the result variant is left untouched.
void CReportControlRow::OnAddItem(const std::vector<CComVariant>& params, VARIANT* item)
{
    CCellSettings settings;
    CDHReportRecord* record = m_record.get();
    if (!record || !m_report || !s_readCell(params, settings))
        return;
    // Just one of these two gets set, and OnRemoveItem later tells the two kinds of cell apart by
    // it.
    CKitRef<CDHReportControlItem> cellRef;
    CKitRef<CDHReportControlPreviewItem> previewRef;
    // A preview takes only the caption; the check, link, icon and editable settings are ignored
    // for it.
    if (settings.isPreview) {
        auto* preview = static_cast<CDHReportControlPreviewItem*>(record->SetPreviewItem(
            std::make_unique<CDHReportControlPreviewItem>(settings.caption, m_report.data())));
        previewRef = preview->weak();
    } else {
        auto cell = std::make_unique<CDHReportControlItem>(settings.caption);
        // Only a cell the user can tick or edit takes the focus; a plain or link cell doesn't.
        cell->SetFocusable(settings.hasCheck || settings.isEditable);
        cell->HasCheckbox(settings.hasCheck);
        if (settings.isLink)
            cell->SetLink();
        if (settings.icon >= 0)
            cell->SetIcon(m_report->IconAt(settings.icon));
        cell->SetEditable(settings.isEditable);
        // The record takes ownership of the cell, so only a weak reference is kept.
        cellRef = static_cast<CDHReportControlItem*>(record->AddItem(std::move(cell)))->weak();
    }
    CComPtr<IReportControlItem> made;
    if (FAILED(CReportControlItem::Make(m_report, record->weak(), cellRef, previewRef, made, nullptr)))
        return;
    m_report->PopulateKeepingSelection();
    m_report->UpdateRecord(record);
    if (settings.isPreview)
        m_report->AdjustLayout();
    VariantClear(item);
    item->vt = VT_DISPATCH;
    item->pdispVal = nullptr;
    // QueryInterface adds the reference that the variant then owns.
    made->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&item->pdispVal));
}

// Answers true on every path, also when there is nothing left to remove from the record.
bool CReportControlRow::OnRemoveItem(LONG index)
{
    CReportControlItem* cell = _cellAt(index);
    CDHReportRecord* record = m_record.get();
    if (!cell || !record || !m_report)
        return true;
    // The index counts in Items, where the preview has a place too, so the record's own index is
    // looked up. With A, the preview and B added in that order, B is 2 in Items but 1 in the
    // record.
    if (CDHReportControlItem* kitCell = cell->cell())
        record->RemoveItem(record->IndexOf(kitCell));
    else if (cell->preview()) {
        record->SetPreviewItem(nullptr);
        m_report->AdjustLayout();
    }
    m_report->UpdateRecord(record);
    return true;
}

void CReportControlRow::OnRemoveAll()
{
    CDHReportRecord* record = m_record.get();
    if (!record || !m_report)
        return;
    record->RemoveAllItems();
    // The preview is set apart from the record's items, so it is cleared by its own call.
    record->SetPreviewItem(nullptr);
    m_report->UpdateRecord(record);
    m_report->AdjustLayout();
}
