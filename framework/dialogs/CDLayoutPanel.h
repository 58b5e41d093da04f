// CDLayoutPanel: the docking layout panel ("panel", "Paneron.DLayoutPanel"):
// it arranges its children as the flow panel does but has no window of its
// own; its children live in its parent's window at that window's coordinates,
// and in group style a group frame there surrounds its area. Children whose
// noIntegralWidth/noIntegralHeight is set stretch to the room left (measured
// in a second pass). User-interface thread.
//
// Choice for this system: in vertical flow a stretching child keeps the whole
// width of the flow when it is aligned, so laying out twice gives the same
// places (it otherwise kept the width measured from its earlier left).
#pragma once

#include "PanelLayout.h"
#include "PaneronLib.h"

#include <shared/IDControlImpl.h>

#include <QGroupBox>
#include <QPointer>

class CDLayoutPanel : public CComObjectRoot,
                      public CComCoClass<CDLayoutPanel, &CLSID_DLayoutPanel>,
                      public IDControlImpl<IDPanel> {
public:
    KV_DECLARE_REGISTRY("Paneron.DLayoutPanel.1", "Paneron.DLayoutPanel", "DLayoutPanel Class")

    BEGIN_COM_MAP(CDLayoutPanel)
    COM_INTERFACE_ENTRY_IID(IID_IDLayoutPanel, IDPanel)
    COM_INTERFACE_ENTRY(IDPanel)
    COM_INTERFACE_ENTRY(IDControl)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    CDLayoutPanel();
    ~CDLayoutPanel() override;

    // ---- IDControl overrides
    HRESULT get_element(LONG_PTR* out) noexcept override;
    HRESULT get_enabled(VARIANT_BOOL* out) noexcept override;
    HRESULT put_enabled(VARIANT_BOOL value) noexcept override;
    HRESULT put_text(BSTR value) noexcept override;
    HRESULT Create(IDispatch* descriptor, IDControl* parent, int commandID, VARIANT_BOOL* result) noexcept override;
    HRESULT get_visible(VARIANT_BOOL* out) noexcept override;
    HRESULT put_visible(VARIANT_BOOL value) noexcept override;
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

private:
    HRESULT _layout(VARIANT_BOOL bResize);
    HRESULT _measure(VARIANT_BOOL bResize);
    void _grow(const PanelExtent& e);
    QWidget* _parentWindow() const;

    PanelLayout m_layout;
    bool m_keepZOrder = true; // stored only: the panel has no window to raise
    VARIANT_BOOL m_enabled = VARIANT_TRUE;
    VARIANT_BOOL m_visible = VARIANT_TRUE;
    QPointer<QGroupBox> m_frame; // owned, in the parent's window
};
