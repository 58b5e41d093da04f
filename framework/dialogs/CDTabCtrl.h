// CDTabCtrl: the tab control ("tabcontrol", "Fennick.DTabCtrl"): a row of
// tabs over pages that are flow panels, one per tab, of which only the
// selected one shows. Scripts add, insert and remove tabs through `items`,
// select through `selected` and hear OnTabChange and OnTabChanging.
// User-interface thread.
//
// Choices for this system:
// - A tab added, inserted or removed brings its page with it (a new empty
//   page, or the page dropped and cleaned up), and every tab's `index` is
//   renumbered, so page i always belongs to tab i.
// - A page rectangle is the tab window's area minus the tab row and frame
//   (5 in from the left, 25 down from the top, 7 in from the right and bottom).
#pragma once

#include "CTabWindow.h"
#include "PaneronLib.h"

#include <shared/ControlItemsConnection.h>
#include <shared/IDControlImpl.h>

class CDTabCtrl : public CComObjectRoot,
                  public CComCoClass<CDTabCtrl, &CLSID_DTabCtrl>,
                  public IDControlImpl<IDTabCtrl>,
                  private KvControlItemsOwner {
public:
    KV_DECLARE_REGISTRY("Fennick.DTabCtrl.1", "Fennick.DTabCtrl", "DTabCtrl Class")

    BEGIN_COM_MAP(CDTabCtrl)
    COM_INTERFACE_ENTRY(IDTabCtrl)
    COM_INTERFACE_ENTRY(IDControl)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    CDTabCtrl();
    ~CDTabCtrl() override;
    void FinalRelease();

    // ---- IDControl overrides
    HRESULT Create(IDispatch* descriptor, IDControl* parent, int commandID, VARIANT_BOOL* result) noexcept override;
    HRESULT Pack(VARIANT_BOOL bResize) noexcept override;
    HRESULT AddControl(IDControl* child) noexcept override;
    HRESULT BindEvents(IDispatch* descriptor) noexcept override;
    HRESULT CleanUp() noexcept override;

    // ---- IDTabCtrl
    HRESULT get_items(IDispatch** out) noexcept override;
    HRESULT OnTabChange(LONG nIndex) noexcept override;
    HRESULT SetOnTabChange(IDispatch* handler) noexcept override;
    HRESULT OnTabChanging(LONG nIndex, VARIANT_BOOL* allow) noexcept override;
    HRESULT SetOnTabChanging(IDispatch* handler) noexcept override;
    HRESULT get_selected(LONG* out) noexcept override;
    HRESULT put_selected(LONG value) noexcept override;

    // The tab window (tests look at its tabs).
    CTabWindow* tabWindow() const { return m_tabWindow; }

private:
    // The collection's events.
    void itemsAdd(const VARIANT& params, VARIANT* item) override;
    void itemsInsert(LONG index, const VARIANT& params, VARIANT* item) override;
    bool itemsRemove(LONG index) override;
    void itemsRemoveAll() override;

    void _disconnectItems();
    void _buildDeclaredTabs(const XmlNode& element);
    // A new empty page for a tab added by a script, at position index among the pages.
    void _addPage(std::size_t index);
    void _dropPage(std::size_t index);
    void _renumberItems();
    void _rebuildChildrenCollection();
    void _relayoutWhenAutoSized();

    ScriptEventHandler m_onTabChanging;
    ScriptEventHandler m_onTabChange;
    bool m_loading = false;
    bool m_autoHeight = false;
    bool m_autoWidth = false;
    QPointer<CTabWindow> m_tabWindow; // owned; also the template's window
    CComPtr<IControlItems> m_items;   // one CTabCtrlItem per tab
    KvControlItemsConnection m_itemsConnection;
};
