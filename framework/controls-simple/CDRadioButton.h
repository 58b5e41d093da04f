// CDRadioButton: the radio button of scripted dialogs ("RadioButton",
// "Fennick.DRadioButton"), sized to its caption. Radio buttons form groups by
// name (ignoring case) among the children of one parent control; a button
// that becomes checked unchecks the others of its group itself, firing
// OnStateChanged on each that was checked. User-interface thread.
//
// Choices for this system:
// - Clicks reach OnCommand through the dialog window (a registered
//   QAbstractButton's clicks are command 0); the widget does not change its
//   own state on a click and Qt's exclusion is off.
#pragma once

#include "CSimpleWindow.h"
#include "FennickSimpleLib.h"

#include <shared/IDControlImpl.h>

#include <memory>

class CRadioWindow;

class CDRadioButton : public CComObjectRoot,
                      public CComCoClass<CDRadioButton, &CLSID_DRadioButton>,
                      public IDControlImpl<IDRadioButton> {
public:
    KV_DECLARE_REGISTRY("Fennick.DRadioButton.1", "Fennick.DRadioButton", "DRadioButton Class")

    BEGIN_COM_MAP(CDRadioButton)
    COM_INTERFACE_ENTRY(IDRadioButton)
    COM_INTERFACE_ENTRY(IDControl)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    CDRadioButton();
    ~CDRadioButton() override;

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
    HRESULT get_GroupName(BSTR* out) noexcept override;
    HRESULT put_GroupName(BSTR value) noexcept override;
    HRESULT SetOnStateChanged(IDispatch* handler) noexcept override;

    std::string _windowText() const override;
    void _setWindowText(const std::string& text) override;

private:
    CRadioWindow* _radio() const;
    // Unchecks the other members of this button's group among its siblings.
    void _clearGroup();

    std::unique_ptr<CSimpleWindow> m_button; // owned
    CComBSTR m_groupName;                    // null when none
    bool m_autoHeight = false;
    bool m_autoWidth = false;
    ScriptEventHandler m_onStateChanged;
};
