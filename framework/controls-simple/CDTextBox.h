// CDTextBox: the edit field of scripted dialogs ("TextBox", "Fennick.DTextBox"):
// single- or multi-line, read-only, numbers-only, password, aligned, with a
// length limit; OnTextChanged fires on every change of its text.
// User-interface thread.
//
// Choices for this system:
// - A single-line box is a QLineEdit, a multi-line one a QPlainTextEdit;
//   changing MultiLine after Create changes only the style bits.
// - The box reports its own text changes as command 0x300.
// - `MaxLength` answers the edit's limit (0: none) and put `MaxLength`
//   applies a new one; a null or space password character means the style's own.
#pragma once

#include "CSimpleWindow.h"
#include "FennickSimpleLib.h"

#include <shared/IDControlImpl.h>

#include <memory>

class QLineEdit;
class QPlainTextEdit;

class CDTextBox : public CComObjectRoot, public CComCoClass<CDTextBox, &CLSID_DTextBox>, public IDControlImpl<IDTextBox> {
public:
    KV_DECLARE_REGISTRY("Fennick.DTextBox.1", "Fennick.DTextBox", "DTextBox Class")

    BEGIN_COM_MAP(CDTextBox)
    COM_INTERFACE_ENTRY(IDTextBox)
    COM_INTERFACE_ENTRY(IDControl)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    CDTextBox();
    ~CDTextBox() override;

    HRESULT put_text(BSTR value) noexcept override;
    HRESULT Create(IDispatch* descriptor, IDControl* parent, int commandID, VARIANT_BOOL* result) noexcept override;
    HRESULT get_width(int* out) noexcept override;
    HRESULT get_height(int* out) noexcept override;
    HRESULT BindEvents(IDispatch* descriptor) noexcept override;
    HRESULT CleanUp() noexcept override;
    HRESULT OnCommand(UINT code, VARIANT_BOOL* pbHandled) noexcept override;

    HRESULT OnTextChanged() noexcept override;
    HRESULT get_MaxLength(LONG* out) noexcept override;
    HRESULT put_MaxLength(LONG value) noexcept override;
    HRESULT get_MultiLine(VARIANT_BOOL* out) noexcept override;
    HRESULT put_MultiLine(VARIANT_BOOL value) noexcept override;
    HRESULT get_PasswordChar(BSTR* out) noexcept override;
    HRESULT put_PasswordChar(BSTR value) noexcept override;
    HRESULT get_ReadOnly(VARIANT_BOOL* out) noexcept override;
    HRESULT put_ReadOnly(VARIANT_BOOL value) noexcept override;
    HRESULT SetOnTextChanged(IDispatch* handler) noexcept override;

    std::string _windowText() const override;
    void _setWindowText(const std::string& text) override;

private:
    QLineEdit* _line() const;
    QPlainTextEdit* _lines() const;
    void _textChanged();
    void _setPasswordChar(QChar character);

    std::unique_ptr<CSimpleWindow> m_edit; // owned
    bool m_autoHeight = false;
    bool m_autoWidth = false;
    bool m_multiLine = false;
    int m_maxLength = 0;     // 0: no limit (the multi-line box keeps it itself)
    QChar m_passwordChar;    // null: none of its own
    ScriptEventHandler m_onTextChanged;
};
