// CReportControlColumn: a column of a report grid as scripts hold it
// ("Fennick.ReportControlColumn", no script members): what it was added with
// (caption, width, resizable, sortable) and its position. Made by the grid
// for each entry of its columns collection. User-interface thread.
#pragma once

#include "FennickLib.h"

#include <com/ComObject.h>

class CReportControlColumn : public CComObjectRoot,
                             public CComCoClass<CReportControlColumn, &CLSID_ReportControlColumn>,
                             public IDispatchImpl<IReportControlColumn> {
public:
    KV_DECLARE_REGISTRY("Fennick.ReportControlColumn.1", "Fennick.ReportControlColumn", "ReportControlColumn Class")

    BEGIN_COM_MAP(CReportControlColumn)
    COM_INTERFACE_ENTRY(IReportControlColumn)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    struct CSettings {
        CComBSTR caption;
        int width = 50;
        int position = 0;
        bool isResizable = false;
        bool isSortable = false;
    };
    static HRESULT Make(const CSettings& settings, CComPtr<IReportControlColumn>& out);

    const CSettings& settings() const { return m_settings; }

private:
    CSettings m_settings;
};
