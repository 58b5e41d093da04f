// CDImage: the windowless picture holder of scripted dialogs ("Image",
// "Fennick.DImage"): a picture file read through QImageReader, an icon file,
// the icon the desktop's icon theme gives a file's MIME type, or the
// elevation shield (a bundled image), optionally with the shield over the
// picture's lower left corner. It draws into a device context on request, or
// has its canvas (a window another control gives it) repaint it, and fires
// OnChangeSource (_IImageEvents) after every change of its source.
// User-interface thread.
//
// Choices for this system:
// - The canvas is held weakly, by its window handle: once that window is
//   gone, DrawImage draws nothing. DrawImage asks the canvas to repaint; the
//   canvas paints the image at its own 0, 0.
// - The shield is always available (the system answers as one that has it);
//   the bundled picture is scaled to 16, 24, 32 or 48 pixels.
// - The shield over a picture stands at its lower left corner, clamped inside
//   a picture smaller than the shield; a shield picture (Src "shield") and the
//   shield over a picture are drawn relative to the X, Y asked for.
// - put `Src` "shield" loads the shield when none is loaded yet.
// - An ".ico" is read with all its images; the one drawn is scaled to the
//   size asked for (its own size when that is 0).
#pragma once

#include "FennickSimpleLib.h"

#include <com/ConnectionPoint.h>
#include <shared/IDControlImpl.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <optional>

class CDC;

class CDImage : public CComObjectRoot,
                public CComCoClass<CDImage, &CLSID_DImage>,
                public IDControlImpl<IDImage>,
                public IConnectionPointContainerImpl<&DIID__IImageEvents> {
public:
    KV_DECLARE_REGISTRY("Fennick.DImage.1", "Fennick.DImage", "DImage Class")

    BEGIN_COM_MAP(CDImage)
    COM_INTERFACE_ENTRY(IDImage)
    COM_INTERFACE_ENTRY(IDControl)
    COM_INTERFACE_ENTRY(IDispatch)
    KV_COM_EVENT_SOURCE_ENTRIES()
    END_COM_MAP()

    CDImage();
    ~CDImage() override;

    HRESULT Create(IDispatch* descriptor, IDControl* parent, int commandID, VARIANT_BOOL* result) noexcept override;
    HRESULT CleanUp() noexcept override;

    HRESULT DrawImageEx(LONG_PTR dc, LONG x, LONG y, LONG sx, LONG sy) noexcept override;
    HRESULT DrawImage(LONG x, LONG y) noexcept override;
    HRESULT DrawEx(LONG_PTR dc, LONG x, LONG y) noexcept override;
    HRESULT get_ImageWidth(LONG* out) noexcept override;
    HRESULT put_ImageWidth(LONG value) noexcept override;
    HRESULT get_Icon(LONG_PTR* out) noexcept override;
    HRESULT get_ImageHeight(LONG* out) noexcept override;
    HRESULT put_ImageHeight(LONG value) noexcept override;
    HRESULT get_Src(BSTR* out) noexcept override;
    HRESULT put_Src(BSTR value) noexcept override;
    HRESULT SetCanvas(LONG_PTR window) noexcept override;
    HRESULT get_UseAssocIcon(VARIANT_BOOL* out) noexcept override;
    HRESULT put_UseAssocIcon(VARIANT_BOOL value) noexcept override;
    HRESULT get_ShieldSize(LONG* out) noexcept override;
    HRESULT put_ShieldSize(LONG value) noexcept override;
    HRESULT get_Shield(VARIANT_BOOL* out) noexcept override;
    HRESULT put_Shield(VARIANT_BOOL value) noexcept override;

    // The shield scaled to an edge of 16, 24, 32 or 48 pixels; null for any other.
    static QPixmap shieldPixmap(int size);

private:
    enum class Load { AtCreate, AtPut };
    // Loads the source text's picture (not the shield) into the icon and bitmap.
    void _loadPicture(Load when);
    void _loadShield();
    void _paint(QPainter& painter, const QRect* scaled, int x, int y);
    void _fireChangeSource();

    std::optional<QImage> m_bitmap; // none: no bitmap; a null image: one without a picture
    std::uint32_t m_canvas = 0;     // window handle; 0: none
    CComBSTR m_sourceText;
    bool m_useAssocIcon = false;
    int m_imageWidth = 0, m_imageHeight = 0;
    QIcon m_icon; // the picture when it was loaded as an icon
    CComBSTR m_src;
    bool m_shield = false;
    bool m_shieldSource = false;
    int m_shieldSize = 16;
    QPixmap m_shieldIcon; // null: not loaded
};
