// CDCheckBox: the check box of scripted dialogs ("CheckBox",
// "Fennick.DCheckBox"), two- or three-state, sized to its caption, firing
// OnStateChanged when its state changes. User-interface thread.
//
// Choices for this system:
// - Clicks reach OnCommand through the dialog window (a registered
//   QAbstractButton's clicks are command 0).
// - put `Indeterminate` false clears only the indeterminate state: a checked
//   box stays checked.
#pragma once

#include "CSimpleWindow.h"
#include "FennickSimpleLib.h"

#include <shared/IDControlImpl.h>

#include <memory>

class CCheckWindow;

class CDCheckBox : public CComObjectRoot,
                   public CComCoClass<CDCheckBox, &CLSID_DCheckBox>,
                   public IDControlImpl<IDCheckBox> {
public:
    KV_DECLARE_REGISTRY("Fennick.DCheckBox.1", "Fennick.DCheckBox", "DCheckBox Class")

    BEGIN_COM_MAP(CDCheckBox)
    COM_INTERFACE_ENTRY(IDCheckBox)
    COM_INTERFACE_ENTRY(IDControl)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    CDCheckBox();
    ~CDCheckBox() override;

    HRESULT put_text(BSTR value) noexcept override;
    HRESULT Create(IDispatch* descriptor, IDControl* parent, int commandID, VARIANT_BOOL* result) noexcept override;
    HRESULT get_width(int* out) noexcept override;
    HRESULT get_height(int* out) noexcept override;
    HRESULT BindEvents(IDispatch* descriptor) noexcept override;
    HRESULT CleanUp() noexcept override;
    HRESULT OnCommand(UINT code, VARIANT_BOOL* pbHandled) noexcept override;

    HRESULT OnStateChanged() noexcept override;
    HRESULT get_Checked(VARIANT_BOOL* out) noexcept override;
    HRESULT put_Checked(VARIANT_BOOL value) noexcept override;
    HRESULT get_Indeterminate(VARIANT_BOOL* out) noexcept override;
    HRESULT put_Indeterminate(VARIANT_BOOL value) noexcept override;
    HRESULT get_AdvancedState(VARIANT_BOOL* out) noexcept override;
    HRESULT put_AdvancedState(VARIANT_BOOL value) noexcept override;
    HRESULT SetOnStateChanged(IDispatch* handler) noexcept override;

    std::string _windowText() const override;
    void _setWindowText(const std::string& text) override;

private:
    CCheckWindow* _box() const;

    std::unique_ptr<CSimpleWindow> m_button; // owned
    bool m_autoHeight = false;
    bool m_autoWidth = false;
    ScriptEventHandler m_onStateChanged;
};
