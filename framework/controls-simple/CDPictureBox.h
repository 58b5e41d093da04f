// CDPictureBox: a frame that shows a named image control of the dialog at
// the image's size ("PictureBox", "Fennick.DPictureBox"). It follows the
// image's source changes (OnChangeSource) with its size; put `Image` hosts
// another image. No events of its own. User-interface thread.
//
// Choices for this system:
// - Before its canvas goes (CleanUp, or the final release), the picture box
//   detaches itself from its image: the image's canvas is cleared and the
//   events connection dropped first, so the image, which outlives it, never
//   paints on or reports to a window or control that is gone.
#pragma once

#include "CSimpleWindow.h"
#include "FennickSimpleLib.h"

#include <shared/IDControlImpl.h>

#include <QPointer>

#include <memory>

class CPictureCanvas;

class CDPictureBox : public CComObjectRoot,
                     public CComCoClass<CDPictureBox, &CLSID_DPictureBox>,
                     public IDControlImpl<IDPictureBox> {
public:
    KV_DECLARE_REGISTRY("Fennick.DPictureBox.1", "Fennick.DPictureBox", "DPictureBox Class")

    BEGIN_COM_MAP(CDPictureBox)
    COM_INTERFACE_ENTRY(IDPictureBox)
    COM_INTERFACE_ENTRY(IDControl)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    CDPictureBox();
    ~CDPictureBox() override;
    void FinalRelease();

    HRESULT Create(IDispatch* descriptor, IDControl* parent, int commandID, VARIANT_BOOL* result) noexcept override;
    HRESULT put_visible(VARIANT_BOOL value) noexcept override;
    HRESULT get_width(int* out) noexcept override;
    HRESULT get_height(int* out) noexcept override;
    HRESULT CleanUp() noexcept override;

    HRESULT put_Image(BSTR name) noexcept override;
    HRESULT get_Pic(IDispatch** out) noexcept override;

private:
    // The image control of that name, or null.
    CComPtr<IDImage> _imageNamed(const CComBSTR& name);
    void _host(IDImage* image);
    void _detach();
    void _fitTo(IDImage* image);
    void _onChangeSource();

    std::unique_ptr<CSimpleWindow> m_frame; // owned; the canvas is its child
    QPointer<CPictureCanvas> m_canvas;      // owned (deleted before the frame)
    CComPtr<IDImage> m_image;               // the hosted image
    CComPtr<IUnknown> m_sink;               // hears the hosted image's events
    DWORD m_cookie = 0;
};
