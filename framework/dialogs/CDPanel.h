// CDPanel: the flow panel ("panelcontrol", "Paneron.DPanel"): a child window
// that docks children to its edges, flows the rest horizontally or vertically
// with padding, spacing and alignment, can draw a titled group frame, and
// measures itself from its children (Pack(false)) so that its container can
// size it. User-interface thread.
#pragma once

#include "CPanelWindow.h"
#include "PanelLayout.h"
#include "PaneronLib.h"

#include <shared/IDControlImpl.h>

#include <QGroupBox>
#include <QPointer>

class CDPanel : public CComObjectRoot,
                public CComCoClass<CDPanel, &CLSID_DPanel>,
                public IDControlImpl<IDPanel> {
public:
    KV_DECLARE_REGISTRY("Paneron.DPanel.1", "Paneron.DPanel", "DPanel Class")

    BEGIN_COM_MAP(CDPanel)
    COM_INTERFACE_ENTRY(IDPanel)
    COM_INTERFACE_ENTRY(IDControl)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    CDPanel();
    ~CDPanel() override;

    // ---- IDControl overrides
    HRESULT put_text(BSTR value) noexcept override;
    HRESULT Create(IDispatch* descriptor, IDControl* parent, int commandID, VARIANT_BOOL* result) noexcept override;
    HRESULT Pack(VARIANT_BOOL bResize) noexcept override;
    HRESULT AddControl(IDControl* child) noexcept override;

    // ---- IDPanel
    HRESULT get_HorizontalAlign(tagEHorizontalAlign* out) noexcept override;
    HRESULT put_HorizontalAlign(tagEHorizontalAlign value) noexcept override;
    HRESULT get_HorizontalPadding(UINT* out) noexcept override;
    HRESULT put_HorizontalPadding(UINT value) noexcept override;
    HRESULT get_VerticalAlign(tagEVerticalAlign* out) noexcept override;
    HRESULT put_VerticalAlign(tagEVerticalAlign value) noexcept override;
    HRESULT get_VerticalPadding(UINT* out) noexcept override;
    HRESULT put_VerticalPadding(UINT value) noexcept override;
    HRESULT get_PanelStyle(tagEPanelStyle* out) noexcept override;
    HRESULT put_PanelStyle(tagEPanelStyle value) noexcept override;
    HRESULT get_VerticalSpacing(LONG* out) noexcept override;
    HRESULT put_VerticalSpacing(LONG value) noexcept override;
    HRESULT get_HorizontalSpacing(LONG* out) noexcept override;
    HRESULT put_HorizontalSpacing(LONG value) noexcept override;
    HRESULT get_ControlFlow(tagEControlFlow* out) noexcept override;
    HRESULT put_ControlFlow(tagEControlFlow value) noexcept override;
    HRESULT DisableZOrder(VARIANT_BOOL newVal) noexcept override;

    // The group frame (tests look at its caption and place).
    QGroupBox* groupFrame() const { return m_group; }

private:
    // Ctrl+Tab: the first visible tab control below this panel, else below its ancestors.
    bool _switchTab(bool backwards);
    HRESULT _layout(VARIANT_BOOL bResize);
    HRESULT _measure(VARIANT_BOOL bResize);
    void _showGroup();
    template <class V>
    HRESULT _set(V& field, V value);

    QPointer<CPanelWindow> m_panel; // owned: the panel window (also the template's window)
    QPointer<QGroupBox> m_group;  // child of the panel window
    PanelLayout m_layout;
    bool m_keepZOrder = true;
};
