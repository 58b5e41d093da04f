// CReportControlRow: a row of a report grid as scripts hold it
// ("Fennick.ReportControlRow"): its cells collection (Items) and its
// selection. It belongs to one kit record of the report, made with it, and
// reaches that record directly (never by position), so removing or sorting
// other rows never redirects it; its cells collection's events add and
// remove that record's cells. User-interface thread.
//
// Choices for this system:
// - Removing a cell removes it from the record (the later cells move down
//   one column); removing the preview cell removes the preview text.
#pragma once

#include "CDHReportControlItem.h"
#include "CItemsConnection.h"
#include "DHReportControl.h"
#include "FennickLib.h"

#include <com/ComObject.h>

#include <QPointer>

class CReportControlItem;

class CReportControlRow : public CComObjectRoot,
                          public CComCoClass<CReportControlRow, &CLSID_ReportControlRow>,
                          public IDispatchImpl<IReportControlRow>,
                          public IItemsEventsSink {
public:
    KV_DECLARE_REGISTRY("Fennick.ReportControlRow.1", "Fennick.ReportControlRow", "ReportControlRow Class")

    BEGIN_COM_MAP(CReportControlRow)
    COM_INTERFACE_ENTRY(IReportControlRow)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    ~CReportControlRow();

    // A new row with its cells collection (made through the engine) and a new
    // empty record appended to the report.
    static HRESULT Make(IDEngine* engine, DHReportControl* report, CComPtr<IReportControlRow>& out);
    // The row object behind a row the grid made.
    static CReportControlRow* of(IReportControlRow* row) { return static_cast<CReportControlRow*>(row); }

    HRESULT get_Items(IDispatch** out) noexcept override;
    HRESULT get_Selected(VARIANT_BOOL* out) noexcept override;
    HRESULT put_Selected(VARIANT_BOOL value) noexcept override;

    // ---- the cells collection's events
    void OnAddItem(const std::vector<CComVariant>& params, VARIANT* item) override;
    void OnInsert(LONG, const std::vector<CComVariant>&, VARIANT*) override {} // the grid inserts no cells
    bool OnRemoveItem(LONG index) override;
    void OnRemoveAll() override;

    // The row's record (null once the report dropped it).
    CDHReportRecord* record() const { return m_record.get(); }

private:
    CXTPReportRow* _kitRow() const;
    CReportControlItem* _cellAt(LONG index) const;

    QPointer<DHReportControl> m_report; // the grid's report window
    CKitRef<CDHReportRecord> m_record;
    CItemsConnection m_cells;
};
