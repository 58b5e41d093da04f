// FennickColorPickerLib: the colour picker's script interface
// (IDColorPicker); the ids are in FennickLib.h, which includes this header.
// Colours are COLORREF values (red in the low byte) in 32-bit integers.
// User-interface thread.
#pragma once

#include "FennickLib.h"

struct IDColorPicker : IDControl {
    virtual HRESULT get_color(LONG* out) = 0;
    virtual HRESULT put_color(LONG value) = 0;
    virtual HRESULT get_defaultColor(LONG* out) = 0;
    virtual HRESULT put_defaultColor(LONG value) = 0;
    virtual HRESULT OnColorChanged(LONG oldColor, LONG newColor) = 0;
    virtual HRESULT SetOnColorChanged(IDispatch* handler) = 0;

protected:
    ~IDColorPicker() = default;
};

KV_BEGIN_DISPATCH_TABLE(IDColorPicker)
    KV_IDCONTROL_DISP_MEMBERS()
    KV_DISP_PROPGET(0x33, "color", get_color)
    KV_DISP_PROPPUT(0x33, "color", put_color)
    KV_DISP_PROPGET(0x34, "defaultColor", get_defaultColor)
    KV_DISP_PROPPUT(0x34, "defaultColor", put_defaultColor)
    KV_DISP_METHOD(0x65, "OnColorChanged", OnColorChanged)
    KV_DISP_METHOD(0xC9, "SetOnColorChanged", SetOnColorChanged)
KV_END_DISPATCH_TABLE()
