// CReportControlItem: a cell of a report grid as scripts hold it
// ("Fennick.ReportControlItem"): its check state and caption, read from and
// written to the kit cell it belongs to (or the record's preview text), and
// free data. It reaches its kit cell directly, never by position, so a
// removed or re-sorted row never redirects it; once its cell is gone it
// reads as unchecked and empty and writes nothing. User-interface thread.
#pragma once

#include "CDHReportControlItem.h"
#include "FennickLib.h"

#include <com/ComObject.h>

#include <QPointer>

class CReportControlItem : public CComObjectRoot,
                           public CComCoClass<CReportControlItem, &CLSID_ReportControlItem>,
                           public IDispatchImpl<IReportControlItem> {
public:
    KV_DECLARE_REGISTRY("Fennick.ReportControlItem.1", "Fennick.ReportControlItem", "ReportControlItem Class")

    BEGIN_COM_MAP(CReportControlItem)
    COM_INTERFACE_ENTRY(IReportControlItem)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    // A cell object for a kit cell, or for a record's preview text.
    static HRESULT Make(CXTPReportControl* report, CKitRef<CDHReportRecord> record, CKitRef<CDHReportControlItem> cell,
                        CKitRef<CDHReportControlPreviewItem> preview, CComPtr<IReportControlItem>& out,
                        CReportControlItem** object);

    HRESULT get_Checked(VARIANT_BOOL* out) noexcept override;
    HRESULT put_Checked(VARIANT_BOOL value) noexcept override;
    HRESULT get_text(BSTR* out) noexcept override;
    HRESULT put_text(BSTR value) noexcept override;
    HRESULT get_data(VARIANT* out) noexcept override;
    HRESULT put_data(VARIANT value) noexcept override;

    CDHReportControlItem* cell() const { return m_cell.get(); }
    CDHReportControlPreviewItem* preview() const { return m_preview.get(); }
    CDHReportRecord* record() const { return m_record.get(); }

private:
    void _redraw();

    QPointer<CXTPReportControl> m_report; // the grid's report window
    CKitRef<CDHReportRecord> m_record;
    CKitRef<CDHReportControlItem> m_cell;
    CKitRef<CDHReportControlPreviewItem> m_preview;
    CComVariant m_data;
};
