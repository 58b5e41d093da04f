// CDCaptionBar: the titled bar of scripted dialogs ("CaptionBar",
// "Fennick.DCaptionBar"): the kit's caption window showing the control's text
// in the kit's colours. No events, no members beyond IDControl. Its size is
// computed once in Create: an unset width becomes the text's, an unset
// height a line's plus 8. User-interface thread.
//
// Choices for this system:
// - The text is measured in the application's font, the font a window's
//   display context starts with before any font is chosen.
#pragma once

#include "FennickLib.h"

#include <kit/CXTCaption.h>
#include <shared/IDControlImpl.h>

class CDCaptionBar : public CComObjectRoot,
                     public CComCoClass<CDCaptionBar, &CLSID_DCaptionBar>,
                     public IDControlImpl<IDCaptionBar> {
public:
    KV_DECLARE_REGISTRY("Fennick.DCaptionBar.1", "Fennick.DCaptionBar", "DCaptionBar Class")

    BEGIN_COM_MAP(CDCaptionBar)
    COM_INTERFACE_ENTRY(IDCaptionBar)
    COM_INTERFACE_ENTRY(IDControl)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    CDCaptionBar();

    HRESULT put_text(BSTR value) noexcept override;
    HRESULT Create(IDispatch* descriptor, IDControl* parent, int commandID, VARIANT_BOOL* result) noexcept override;
    HRESULT UpdateTheme() noexcept override;
    HRESULT CleanUp() noexcept override;

    std::string _windowText() const override;
    void _setWindowText(const std::string& text) override;

    const CXTCaption& caption() const { return m_caption; }

private:
    CXTCaption m_caption; // the bar's window lives as long as this object (or its parent window)
};
