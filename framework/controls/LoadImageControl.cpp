// LoadImageControl: see LoadImageControl.h.
#include "LoadImageControl.h"

#include <TextConv.h>

#include <filesystem>
#include <system_error>

namespace KvFennick {

// Reads the reference as text and tries it as a path before trying it as a control name, so an
// existing file wins over a control of the same name.
HRESULT loadImageControl(const VARIANT& src, IDEngine* engine, IDImage** out, int width, int height)
{
    if (!engine || !out)
        return E_POINTER;
    *out = nullptr;
    return KvComCall([&]() -> HRESULT {
        CComVariant text;
        HRESULT hr = VariantChangeType(&text, &src, 0, VT_BSTR);
        if (FAILED(hr))
            return hr;
        if (!text.bstrVal || !*text.bstrVal)
            return S_FALSE;
        std::error_code error;
        // With an error_code a failed lookup counts as false instead of throwing, and the text is
        // then tried as a name.
        if (std::filesystem::exists(std::filesystem::path(KvBstrToUtf8(text.bstrVal)), error)) {
            CComPtr<IDControl> control;
            CComBSTR type(u"Image");
            CComVariant none;
            engine->CreateControl(type, none, nullptr, &control);
            CComPtr<IDImage> image;
            if (!control || FAILED(control.QueryInterface(&image.p)) || !image)
                return E_FAIL;
            if (width != -1)
                image->put_ImageWidth(width);
            if (height != -1)
                image->put_ImageHeight(height);
            // The asked size is already set when the source arrives.
            image->put_Src(text.bstrVal);
            *out = image.Detach();
            return S_OK;
        }
        CComPtr<IDControl> named;
        if (engine->GetControl(text.bstrVal, &named) != S_OK || !named)
            return E_FAIL;
        // The query's own result goes back, so a named control that is no image gives
        // E_NOINTERFACE, not E_FAIL.
        return named->QueryInterface(IID_IDImage, reinterpret_cast<void**>(out));
    });
}

} // namespace KvFennick
