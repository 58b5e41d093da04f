// CTaskPanelCategory: a category of a task panel ("Fennick.TaskPanelCategory"):
// its text, its position when it was added and free data. Its folder keeps
// the caption it was added with. Made by the panel for each entry of its
// collection. User-interface thread.
#pragma once

#include "FennickLib.h"

#include <kit/CXTOutBarCtrl.h>

#include <com/ComObject.h>

#include <QPointer>

class CTaskPanelCategory : public CComObjectRoot,
                           public CComCoClass<CTaskPanelCategory, &CLSID_TaskPanelCategory>,
                           public IDispatchImpl<ITaskPanelCategory> {
public:
    KV_DECLARE_REGISTRY("Fennick.TaskPanelCategory.1", "Fennick.TaskPanelCategory", "TaskPanelCategory Class")

    BEGIN_COM_MAP(CTaskPanelCategory)
    COM_INTERFACE_ENTRY(ITaskPanelCategory)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    static HRESULT Make(const CComBSTR& text, const VARIANT& data, LONG index, CXTOutBarCtrl* panel,
                        CComPtr<ITaskPanelCategory>& out);

    HRESULT get_text(BSTR* out) noexcept override;
    HRESULT put_text(BSTR value) noexcept override;
    HRESULT get_Index(LONG* out) noexcept override;
    HRESULT put_Index(LONG value) noexcept override;
    HRESULT get_data(VARIANT* out) noexcept override;
    HRESULT put_data(VARIANT value) noexcept override;

private:
    CComBSTR m_text;
    LONG m_index = -1;
    CComVariant m_data;
    QPointer<CXTOutBarCtrl> m_panel; // the panel showing the category's folder (owned by its control)
};
