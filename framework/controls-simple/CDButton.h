// CDButton: the push button of scripted dialogs ("Button",
// "Fennick.DButton"): sizes itself to its caption, fires OnClick, OnSetFocus
// and OnKillFocus, and carries the result it gives its dialog.
// User-interface thread.
//
// Choices for this system:
// - Clicks reach OnCommand through the dialog window, which routes a
//   registered control's QAbstractButton clicks as command 0; Click clicks
//   the button, so it takes the same path. Focus changes the button reports
//   itself (codes 6 and 7) from its widget's focus events.
// - The shield is the bundled shield image shown as the button's icon; an
//   auto-sized button makes room for it beside its caption.
#pragma once

#include "CSimpleWindow.h"
#include "FennickSimpleLib.h"

#include <shared/IDControlImpl.h>

#include <memory>

class CDButton : public CComObjectRoot, public CComCoClass<CDButton, &CLSID_DButton>, public IDControlImpl<IDButton> {
public:
    KV_DECLARE_REGISTRY("Fennick.DButton.1", "Fennick.DButton", "DButton Class")

    BEGIN_COM_MAP(CDButton)
    COM_INTERFACE_ENTRY(IDButton)
    COM_INTERFACE_ENTRY(IDControl)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    CDButton();
    ~CDButton() override;

    // ---- IDControl overrides
    HRESULT put_text(BSTR value) noexcept override;
    HRESULT Create(IDispatch* descriptor, IDControl* parent, int commandID, VARIANT_BOOL* result) noexcept override;
    HRESULT OnClick() noexcept override;
    HRESULT get_width(int* out) noexcept override;
    HRESULT get_height(int* out) noexcept override;
    HRESULT BindEvents(IDispatch* descriptor) noexcept override;
    HRESULT CleanUp() noexcept override;
    HRESULT OnCommand(UINT code, VARIANT_BOOL* pbHandled) noexcept override;

    // ---- IDButton
    HRESULT OnKillFocus() noexcept override;
    HRESULT OnSetFocus() noexcept override;
    HRESULT get_DialogResult(KvDialogResult* out) noexcept override;
    HRESULT put_DialogResult(KvDialogResult value) noexcept override;
    HRESULT get_Default(VARIANT_BOOL* out) noexcept override;
    HRESULT get_Shield(VARIANT_BOOL* out) noexcept override;
    HRESULT put_Shield(VARIANT_BOOL value) noexcept override;
    HRESULT Click() noexcept override;
    HRESULT SetOnClick(IDispatch* handler) noexcept override;
    HRESULT SetOnKillFocus(IDispatch* handler) noexcept override;
    HRESULT SetOnSetFocus(IDispatch* handler) noexcept override;

    // The result a "DialogResult" word gives (ignoring case; 0 for unknown words).
    static KvDialogResult dialogResultOfWord(const CString& word);

    std::string _windowText() const override;
    void _setWindowText(const std::string& text) override;

private:
    void _showShield();

    std::unique_ptr<CSimpleWindow> m_button; // owned; its widget is also the template's window
    KvDialogResult m_dialogResult = 0;
    bool m_autoHeight = false;
    bool m_autoWidth = false;
    VARIANT_BOOL m_default = VARIANT_FALSE;
    VARIANT_BOOL m_shield = VARIANT_FALSE;
    ScriptEventHandler m_onClick;
    ScriptEventHandler m_onSetFocus;
    ScriptEventHandler m_onKillFocus;
    std::unique_ptr<QObject> m_focusWatch; // turns the widget's focus events into commands 6 and 7
};
