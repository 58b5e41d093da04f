// CDLabel: the static text of scripted dialogs ("Label", "Fennick.DLabel"):
// sizes itself to its text, can show its text shortened as a file path, and
// takes an own font from the descriptor. No events. User-interface thread.
//
// Choices for this system:
// - A file-name label keeps its full text: `text` answers it, and the label
//   shortens it again whenever its width changes; sizes follow the text shown.
// - "Font.Color" is not read: an owner-drawn coloured label waits for the
//   colour parser of the rich control library.
#pragma once

#include "CSimpleWindow.h"
#include "FennickSimpleLib.h"

#include <shared/IDControlImpl.h>

#include <memory>

class CLabelWindow;

class CDLabel : public CComObjectRoot, public CComCoClass<CDLabel, &CLSID_DLabel>, public IDControlImpl<IDLabel> {
public:
    KV_DECLARE_REGISTRY("Fennick.DLabel.1", "Fennick.DLabel", "DLabel Class")

    BEGIN_COM_MAP(CDLabel)
    COM_INTERFACE_ENTRY(IDLabel)
    COM_INTERFACE_ENTRY(IDControl)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    CDLabel();
    ~CDLabel() override;

    HRESULT put_text(BSTR value) noexcept override;
    HRESULT Create(IDispatch* descriptor, IDControl* parent, int commandID, VARIANT_BOOL* result) noexcept override;
    HRESULT put_dock(tagEDockStyle value) noexcept override;
    HRESULT get_width(int* out) noexcept override;
    HRESULT get_height(int* out) noexcept override;
    HRESULT CleanUp() noexcept override;

    HRESULT get_Filename(VARIANT_BOOL* out) noexcept override;
    HRESULT put_Filename(VARIANT_BOOL value) noexcept override;

    std::string _windowText() const override;
    void _setWindowText(const std::string& text) override;

private:
    CLabelWindow* _label() const;
    void _readFont(const XmlNode& element, QWidget* window);

    bool m_fileName = false;
    bool m_autoHeight = true;
    bool m_autoWidth = true;
    std::unique_ptr<CSimpleWindow> m_label; // owned
};
