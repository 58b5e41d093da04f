// CTabCtrlItem: one tab of a tab control ("Fennick.TabCtrlItem"): its
// caption, its position among the tabs and free data for scripts. Setting the
// caption changes the tab's text in the tab row. User-interface thread.
#pragma once

#include "PaneronLib.h"

#include <com/ComObject.h>

#include <QPointer>
#include <QTabBar>

class CTabCtrlItem : public CComObjectRoot,
                     public CComCoClass<CTabCtrlItem, &CLSID_TabCtrlItem>,
                     public IDispatchImpl<ITabCtrlItem> {
public:
    KV_DECLARE_REGISTRY("Fennick.TabCtrlItem.1", "Fennick.TabCtrlItem", "TabCtrlItem Class")

    BEGIN_COM_MAP(CTabCtrlItem)
    COM_INTERFACE_ENTRY(ITabCtrlItem)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    // A new item (one reference, the caller's).
    static HRESULT Make(const CComBSTR& caption, const VARIANT& data, QTabBar* tabs, ITabCtrlItem** out);

    HRESULT get_text(BSTR* out) noexcept override;
    HRESULT put_text(BSTR value) noexcept override;
    HRESULT get_index(LONG* out) noexcept override;
    HRESULT put_index(LONG value) noexcept override;
    HRESULT get_data(VARIANT* out) noexcept override;
    HRESULT put_data(VARIANT value) noexcept override;

private:
    CComBSTR m_caption;
    LONG m_index = -1;
    CComVariant m_data;
    QPointer<QTabBar> m_tabs; // the tab row the caption shows in
};
