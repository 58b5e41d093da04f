// CTaskPanelItem: a task of a task panel ("Fennick.TaskPanelItem"): a text,
// an index and an image, with no script members; registered with the library
// but never made by the panel. User-interface thread.
#pragma once

#include "FennickLib.h"

#include <com/ComObject.h>

class CTaskPanelItem : public CComObjectRoot,
                       public CComCoClass<CTaskPanelItem, &CLSID_TaskPanelItem>,
                       public IDispatchImpl<ITaskPanelItem> {
public:
    KV_DECLARE_REGISTRY("Fennick.TaskPanelItem.1", "Fennick.TaskPanelItem", "TaskPanelItem Class")

    BEGIN_COM_MAP(CTaskPanelItem)
    COM_INTERFACE_ENTRY(ITaskPanelItem)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

private:
    CComBSTR m_text;
    LONG m_index = -1;
    CComPtr<IDispatch> m_image; // released with the item
};
