// FakeImage: a stand-in image control (IDImage) for the tests of the
// controls that draw item images: a solid square of a given size and colour,
// drawn through the device context whose token it is given. Test code only; the test's
// thread.
#pragma once

#include <framework/controls-simple/FennickSimpleLib.h>

#include <HandleTable.h>
#include <gdi/CDC.h>
#include <shared/IDControlImpl.h>

#include <com/ComObject.h>

// Make builds an image and hands it out as an IDispatch, with its size and colour already set.
// DrawEx counts the call and passes the stored size on to DrawImageEx, which finds the CDC behind
// the token and fills the rectangle. The other interface methods keep a value, report a fixed one
// or accept a call and ignore it, so no image data is ever loaded.
inline constexpr CLSID CLSID_KvTestFakeImage = KvGuid("{7D0B3F10-21A4-4C55-9B2E-5C0F6A9E1D01}");

class CFakeImage : public CComObjectRoot,
                   public CComCoClass<CFakeImage, &CLSID_KvTestFakeImage>,
                   public IDControlImpl<IDImage> {
public:
    BEGIN_COM_MAP(CFakeImage)
    COM_INTERFACE_ENTRY(IDImage)
    COM_INTERFACE_ENTRY(IDControl)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    // A new image (its IDispatch, one reference).
    static CComPtr<IDispatch> Make(int width, int height, COLORREF color)
    {
        // In ATL, CreateInstance returns an object without a reference; the holder below takes the
        // first one, and the caller receives it.
        CComObject<CFakeImage>* made = nullptr;
        CComObject<CFakeImage>::CreateInstance(&made);
        CComPtr<IDispatch> holder(static_cast<IDImage*>(made));
        made->m_imageWidth = width;
        made->m_imageHeight = height;
        made->m_color = color;
        return holder;
    }

    HRESULT DrawImageEx(LONG_PTR dc, LONG x, LONG y, LONG sx, LONG sy) noexcept override
    {
        // A token that resolves to no CDC draws nothing, and the call still returns S_OK. Size is
        // added to position: 48 by 40 at (10, 5) fills from (10, 5) to (58, 45).
        if (CDC* target = CHandleTable::instance().resolve<CDC>(std::uint32_t(dc)))
            target->FillSolidRect(CRect{int(x), int(y), int(x + sx), int(y + sy)}, m_color);
        return S_OK;
    }
    HRESULT DrawImage(LONG, LONG) noexcept override { return S_OK; }
    HRESULT DrawEx(LONG_PTR dc, LONG x, LONG y) noexcept override
    {
        // A direct call to DrawImageEx is not counted.
        ++drawn;
        return DrawImageEx(dc, x, y, m_imageWidth, m_imageHeight);
    }
    HRESULT get_ImageWidth(LONG* out) noexcept override { return s_long(out, m_imageWidth); }
    HRESULT put_ImageWidth(LONG value) noexcept override
    {
        m_imageWidth = value;
        return S_OK;
    }
    HRESULT get_Icon(LONG_PTR* out) noexcept override
    {
        if (out)
            *out = 0;
        return S_OK;
    }
    HRESULT get_ImageHeight(LONG* out) noexcept override { return s_long(out, m_imageHeight); }
    HRESULT put_ImageHeight(LONG value) noexcept override
    {
        m_imageHeight = value;
        return S_OK;
    }
    // The source text is just stored and returned; setting it changes neither the size nor what is
    // drawn.
    HRESULT get_Src(BSTR* out) noexcept override { return s_copy(m_src, out); }
    HRESULT put_Src(BSTR value) noexcept override
    {
        m_src = CComBSTR(KvBstrView(value));
        return S_OK;
    }
    HRESULT SetCanvas(LONG_PTR) noexcept override { return S_OK; }
    HRESULT get_UseAssocIcon(VARIANT_BOOL* out) noexcept override { return s_bool(out, false); }
    HRESULT put_UseAssocIcon(VARIANT_BOOL) noexcept override { return S_OK; }
    // The put is accepted without effect, so 16 is read back whatever was set.
    HRESULT get_ShieldSize(LONG* out) noexcept override { return s_long(out, 16); }
    HRESULT put_ShieldSize(LONG) noexcept override { return S_OK; }
    HRESULT get_Shield(VARIANT_BOOL* out) noexcept override { return s_bool(out, false); }
    HRESULT put_Shield(VARIANT_BOOL) noexcept override { return S_OK; }

    int drawn = 0; // DrawEx calls

private:
    // A null target gives E_POINTER with nothing written, unlike get_Icon, which accepts null with
    // S_OK.
    static HRESULT s_long(LONG* out, LONG value)
    {
        if (!out)
            return E_POINTER;
        *out = value;
        return S_OK;
    }
    LONG m_imageWidth = 0;
    LONG m_imageHeight = 0;
    COLORREF m_color = 0;
    CComBSTR m_src;
};
