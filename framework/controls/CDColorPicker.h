// CDColorPicker: the colour-choosing button of scripted dialogs
// ("ColorPicker", "Fennick.DColorPicker"): a DHColorPicker whose popup offers
// colour cells, the default colour and the system colour dialog; fires
// OnColorChanged(oldColor, newColor). Colours are COLORREF values.
// User-interface thread.
//
// Choices for this system:
// - Colours stay COLORREF values in every member scripts see; the window
//   colour (-1) and window text colour (-2) of defaultColor are kept as
//   system colours and read from the palette when the button paints and
//   when a script asks, so a theme change shows.
// - color put -2, like -1, gives the picker its default colour; other
//   negative colours are ignored (no change, no event), as defaultColor
//   ignores negatives other than -1 and -2.
// - A click on the button (command 0) opens the popup; the popup's choice
//   comes back as the kit's notification 10028.
#pragma once

#include "DHColorPicker.h"
#include "FennickLib.h"

#include <shared/IDControlImpl.h>

#include <memory>

class CDColorPicker : public CComObjectRoot,
                      public CComCoClass<CDColorPicker, &CLSID_DColorPicker>,
                      public IDControlImpl<IDColorPicker> {
public:
    KV_DECLARE_REGISTRY("Fennick.DColorPicker.1", "Fennick.DColorPicker", "DColorPicker Class")

    BEGIN_COM_MAP(CDColorPicker)
    COM_INTERFACE_ENTRY(IDColorPicker)
    COM_INTERFACE_ENTRY(IDControl)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    CDColorPicker();
    ~CDColorPicker() override;

    HRESULT Create(IDispatch* descriptor, IDControl* parent, int commandID, VARIANT_BOOL* result) noexcept override;
    HRESULT BindEvents(IDispatch* descriptor) noexcept override;
    HRESULT CleanUp() noexcept override;
    HRESULT OnCommand(UINT code, VARIANT_BOOL* pbHandled) noexcept override;

    HRESULT get_color(LONG* out) noexcept override;
    HRESULT put_color(LONG value) noexcept override;
    HRESULT get_defaultColor(LONG* out) noexcept override;
    HRESULT put_defaultColor(LONG value) noexcept override;
    HRESULT OnColorChanged(LONG oldColor, LONG newColor) noexcept override;
    HRESULT SetOnColorChanged(IDispatch* handler) noexcept override;

    // Not for scripts: the popup's captions (nothing without a window).
    virtual HRESULT get_DefaultColorCaption(BSTR* out) noexcept;
    virtual HRESULT put_DefaultColorCaption(BSTR value) noexcept;
    virtual HRESULT get_MoreColorsCaption(BSTR* out) noexcept;
    virtual HRESULT put_MoreColorsCaption(BSTR value) noexcept;

    std::string _windowText() const override;
    void _setWindowText(const std::string& text) override;

    DHColorPicker* picker() const { return m_picker.get(); }

private:
    std::unique_ptr<DHColorPicker> m_picker; // owned
    COLORREF m_openedWith = 0;                // the colour when the popup last opened
    ScriptEventHandler m_onColorChanged;
};
