// IQtControl: what makes a COM object an embeddable control here. The host
// hands it a container window; the control makes its own widget a child of it
// that fills it, and destroys that widget when asked (or when the container
// goes first). User-interface thread only, like every control.
#pragma once

#include "ComPtr.h"
#include "ComTypes.h"

#include <WinTypes.h>

KV_DEFINE_IID(IQtControl, "6E0C2D4A-3B1F-4C8E-9A57-2D6B1F0E8C31")
struct IQtControl : IUnknown {
    // Creates the control's window as a child of parent (a window handle of a
    // live widget) covering it, and answers its handle. A second call answers
    // the existing window. E_INVALIDARG for a dead or unknown parent.
    virtual HRESULT CreateControlWindow(HWND parent, HWND* window) = 0;
    // Destroys the control's window; S_FALSE when it has none.
    virtual HRESULT DestroyControlWindow() = 0;
    // The control's window handle; S_FALSE and 0 when it has none.
    virtual HRESULT GetControlWindow(HWND* window) = 0;

protected:
    ~IQtControl() = default;
};
