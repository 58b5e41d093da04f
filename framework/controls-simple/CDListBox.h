// CDListBox: the single-selection list of text rows of scripted dialogs
// ("ListBox", "Fennick.DListBox"). Its rows live in a "Paneron.ControlItems"
// collection that scripts reach as `Items`: AddItem(text, data),
// Insert(index, text, data), RemoveItem and RemoveAll reach the native list
// through the collection's events, so collection position and row always
// agree. Rows also come from the descriptor's "Items/Item" elements (Text and
// Data, translated). OnSelectedIndexChanged fires when the selection changes,
// OnDoubleClick with the row that is double-clicked. User-interface thread.
//
// Choices for this system:
// - The widget reports a selection the user changes as command 1; changes
//   made through the control's members fire the event themselves.
// - Removing the selected row leaves no row selected, as the system's list does.
// - A list box without Width and Height is 68 x 61; the dock style plays no part.
#pragma once

#include "CSimpleWindow.h"
#include "FennickSimpleLib.h"

#include <shared/ControlItemsConnection.h>
#include <shared/IDControlImpl.h>

#include <memory>

class CListBoxWindow;

class CDListBox : public CComObjectRoot,
                  public CComCoClass<CDListBox, &CLSID_DListBox>,
                  public IDControlImpl<IDListBox>,
                  private KvControlItemsOwner {
public:
    KV_DECLARE_REGISTRY("Fennick.DListBox.1", "Fennick.DListBox", "DListBox Class")

    BEGIN_COM_MAP(CDListBox)
    COM_INTERFACE_ENTRY(IDListBox)
    COM_INTERFACE_ENTRY(IDControl)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    CDListBox();
    ~CDListBox() override;
    void FinalRelease();

    HRESULT Create(IDispatch* descriptor, IDControl* parent, int commandID, VARIANT_BOOL* result) noexcept override;
    HRESULT get_width(int* out) noexcept override;
    HRESULT get_height(int* out) noexcept override;
    HRESULT BindEvents(IDispatch* descriptor) noexcept override;
    HRESULT CleanUp() noexcept override;
    HRESULT OnCommand(UINT code, VARIANT_BOOL* pbHandled) noexcept override;

    HRESULT OnSelectedIndexChanged() noexcept override;
    HRESULT OnDoubleClick(LONG nIndex) noexcept override;
    HRESULT get_SelectedIndex(LONG* out) noexcept override;
    HRESULT put_SelectedIndex(LONG value) noexcept override;
    HRESULT get_SelectedItem(IDispatch** out) noexcept override;
    HRESULT put_SelectedItem(IDispatch* value) noexcept override;
    HRESULT get_Items(IDispatch** out) noexcept override;
    HRESULT SetOnSelectedIndexChanged(IDispatch* handler) noexcept override;
    HRESULT SetOnDoubleClick(IDispatch* handler) noexcept override;

    // The position of the item in the collection, which is its row (found by
    // identity); -1 when the collection does not hold it.
    int rowOf(IUnknown* item) const;

private:
    CListBoxWindow* _list() const;
    // A new item and its row at position (-1: appended), stored into *item.
    void _addRow(int position, const VARIANT& params, VARIANT* item);
    void _disconnectItems();

    void itemsAdd(const VARIANT& params, VARIANT* item) override;
    void itemsInsert(LONG index, const VARIANT& params, VARIANT* item) override;
    bool itemsRemove(LONG index) override;
    void itemsRemoveAll() override;

    CComPtr<IControlItems> m_items; // the rows' items
    std::unique_ptr<CSimpleWindow> m_listWindow; // owned
    bool m_autoHeight = false;
    bool m_autoWidth = false;
    ScriptEventHandler m_onSelectedIndexChanged;
    ScriptEventHandler m_onDoubleClick;
    KvControlItemsConnection m_itemsConnection;
};
