// CReportControlColumn: see CReportControlColumn.h.
#include "CReportControlColumn.h"

// Creates a column object and copies the settings into it before handing it out, so later changes
// to the caller's struct do not reach the column; on failure out is untouched.
HRESULT CReportControlColumn::Make(const CSettings& settings, CComPtr<IReportControlColumn>& out)
{
    return KvComCall([&]() -> HRESULT {
        CComObject<CReportControlColumn>* made = nullptr;
        const HRESULT hr = CComObject<CReportControlColumn>::CreateInstance(&made);
        if (FAILED(hr))
            return hr;
        CComPtr<IReportControlColumn> holder(made);
        made->m_settings = settings;
        out = holder;
        return S_OK;
    });
}
