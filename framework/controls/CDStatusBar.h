// CDStatusBar: the status bar of scripted dialogs ("StatusBar",
// "Fennick.DStatusBar"): the kit's status bar whose panes the descriptor
// describes once ("Panes/Pane"); scripts reach them as StatusBarItem objects
// in Items. It always reports itself docked at the bottom and has no events.
// User-interface thread.
//
// Choices for this system:
// - Items a script adds, inserts or removes after Create change nothing: no
//   pane comes or goes, the collection stores no added item and keeps a
//   removed one.
// - The kit bar is shared with the items weakly (see CStatusBarItem).
#pragma once

#include "CItemsConnection.h"
#include "FennickLib.h"

#include <shared/IDControlImpl.h>

#include <memory>

class CXTPStatusBar;

class CDStatusBar : public CComObjectRoot,
                    public CComCoClass<CDStatusBar, &CLSID_DStatusBar>,
                    public IDControlImpl<IDStatusBar>,
                    private IItemsEventsSink {
public:
    KV_DECLARE_REGISTRY("Fennick.DStatusBar.1", "Fennick.DStatusBar", "DStatusBar Class")

    BEGIN_COM_MAP(CDStatusBar)
    COM_INTERFACE_ENTRY(IDStatusBar)
    COM_INTERFACE_ENTRY(IDControl)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    CDStatusBar();
    ~CDStatusBar() override;

    // ---- IDControl overrides
    HRESULT Create(IDispatch* descriptor, IDControl* parent, int commandID, VARIANT_BOOL* result) noexcept override;
    HRESULT get_dock(tagEDockStyle* out) noexcept override;
    HRESULT CleanUp() noexcept override;

    // ---- IDStatusBar
    HRESULT get_Items(IDispatch** out) noexcept override;

    CXTPStatusBar* kitBar() const { return m_bar.get(); }

private:
    // ---- the collection's events: none changes a pane
    void OnAddItem(const std::vector<CComVariant>& params, VARIANT* item) override;
    void OnInsert(LONG index, const std::vector<CComVariant>& params, VARIANT* item) override;
    bool OnRemoveItem(LONG index) override;
    void OnRemoveAll() override;

    void _addPane(const CComBSTR& text, const CComBSTR& tip, LONG width, LONG index, bool withIndicator);

    std::shared_ptr<CXTPStatusBar> m_bar; // owned; the items hold it weakly
    CItemsConnection m_items;
};
