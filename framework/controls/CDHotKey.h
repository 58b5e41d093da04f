// CDHotKey: the key-combination entry of scripted dialogs ("HotKey",
// "Fennick.DHotKey"): a CEditHotKeyControl that captures a combination,
// read and set by scripts as Windows virtual-key codes and four modifier
// flags, with default modifiers for plain keys and modifiers locked out;
// fires OnTextChanged when its text changes. User-interface thread.
//
// Choices for this system:
// - The property puts of Ctrl, Alt, Shift, Win, KeyCode and Doubled answer
//   S_OK and change nothing: the combination changes only through SetHotKey
//   and the keyboard. Before Create the getters answer an empty combination
//   and the setters do nothing.
#pragma once

#include "CEditHotKeyControl.h"
#include "FennickLib.h"

#include <framework/controls-simple/CSimpleWindow.h>
#include <shared/IDControlImpl.h>

#include <memory>

class CDHotKey : public CComObjectRoot, public CComCoClass<CDHotKey, &CLSID_DHotKey>, public IDControlImpl<IDHotKey> {
public:
    KV_DECLARE_REGISTRY("Fennick.DHotKey.1", "Fennick.DHotKey", "DHotKey Class")

    BEGIN_COM_MAP(CDHotKey)
    COM_INTERFACE_ENTRY(IDHotKey)
    COM_INTERFACE_ENTRY(IDControl)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    CDHotKey();
    ~CDHotKey() override;

    HRESULT Create(IDispatch* descriptor, IDControl* parent, int commandID, VARIANT_BOOL* result) noexcept override;
    HRESULT get_width(int* out) noexcept override;
    HRESULT get_height(int* out) noexcept override;
    HRESULT BindEvents(IDispatch* descriptor) noexcept override;
    HRESULT CleanUp() noexcept override;
    HRESULT OnCommand(UINT code, VARIANT_BOOL* pbHandled) noexcept override;

    HRESULT OnTextChanged() noexcept override;
    HRESULT SetOnTextChanged(IDispatch* method) noexcept override;
    HRESULT get_Ctrl(VARIANT_BOOL* out) noexcept override;
    HRESULT put_Ctrl(VARIANT_BOOL) noexcept override { return S_OK; }
    HRESULT get_Alt(VARIANT_BOOL* out) noexcept override;
    HRESULT put_Alt(VARIANT_BOOL) noexcept override { return S_OK; }
    HRESULT get_Shift(VARIANT_BOOL* out) noexcept override;
    HRESULT put_Shift(VARIANT_BOOL) noexcept override { return S_OK; }
    HRESULT get_Win(VARIANT_BOOL* out) noexcept override;
    HRESULT put_Win(VARIANT_BOOL) noexcept override { return S_OK; }
    HRESULT get_KeyCode(LONG* out) noexcept override;
    HRESULT put_KeyCode(LONG) noexcept override { return S_OK; }
    HRESULT get_Doubled(VARIANT_BOOL* out) noexcept override;
    HRESULT put_Doubled(VARIANT_BOOL) noexcept override { return S_OK; }
    HRESULT SetHotKey(LONG KeyCode, VARIANT_BOOL bCtrl, VARIANT_BOOL bAlt, VARIANT_BOOL bShift, VARIANT_BOOL bWin,
                      VARIANT_BOOL bDoubleKey) noexcept override;
    HRESULT SetInitState(VARIANT_BOOL bCtrl, VARIANT_BOOL bAlt, VARIANT_BOOL bShift, VARIANT_BOOL bWin) noexcept override;
    HRESULT LockModifiers(VARIANT_BOOL bCtrl, VARIANT_BOOL bAlt, VARIANT_BOOL bShift, VARIANT_BOOL bWin) noexcept override;

    std::string _windowText() const override;
    void _setWindowText(const std::string& text) override;

    CEditHotKeyControl* edit() const;

private:
    HRESULT _flag(BYTE flag, VARIANT_BOOL* out) const;

    std::unique_ptr<CSimpleWindow> m_edit; // owned
    bool m_autoWidth = false;
    bool m_autoHeight = false;
    ScriptEventHandler m_onTextChanged;
};
