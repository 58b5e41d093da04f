// CDTaskPanel: the panel of category bars of scripted dialogs ("TaskPanel",
// "Fennick.DTaskPanel"): the kit's outlook-style bar whose folders are the
// categories of a "Paneron.ControlItems" collection. No events.
// User-interface thread.
//
// Choices for this system:
// - The categories after a removed one keep their Index (as the bar's
//   folders are not renumbered for scripts either).
#pragma once

#include "CItemsConnection.h"
#include "FennickLib.h"

#include <kit/CXTOutBarCtrl.h>
#include <shared/IDControlImpl.h>

#include <QPointer>

class CDTaskPanel : public CComObjectRoot,
                    public CComCoClass<CDTaskPanel, &CLSID_DTaskPanel>,
                    public IDControlImpl<IDTaskPanel>,
                    public IItemsEventsSink {
public:
    KV_DECLARE_REGISTRY("Fennick.DTaskPanel.1", "Fennick.DTaskPanel", "DTaskPanel Class")

    BEGIN_COM_MAP(CDTaskPanel)
    COM_INTERFACE_ENTRY(IDTaskPanel)
    COM_INTERFACE_ENTRY(IDControl)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    // The panel's background (red 58, green 110, blue 165) and the kit's bar flags.
    static constexpr COLORREF kBackColor = 0xA56E3A;
    static constexpr DWORD kBarFlags = 0x1FC;

    CDTaskPanel();
    ~CDTaskPanel() override;
    void FinalRelease();

    HRESULT Create(IDispatch* descriptor, IDControl* parent, int commandID, VARIANT_BOOL* result) noexcept override;
    HRESULT CleanUp() noexcept override;
    HRESULT get_Items(IDispatch** out) noexcept override;

    void OnAddItem(const std::vector<CComVariant>& params, VARIANT* item) override;
    void OnInsert(LONG, const std::vector<CComVariant>&, VARIANT*) override {} // inserts make no folder
    bool OnRemoveItem(LONG index) override;
    void OnRemoveAll() override;

    // The panel window (tests look at its folders).
    CXTOutBarCtrl* panelWindow() const { return m_panel; }

private:
    CItemsConnection m_items;
    QPointer<CXTOutBarCtrl> m_panel; // owned; deleted by CleanUp or the destructor
};
