// CDPictureBox: see CDPictureBox.h.
#include "CDPictureBox.h"

#include "CPictureCanvas.h"
#include "SimpleControlSupport.h"

#include <com/EventSink.h>

#include <QFrame>

// Shows an image control, looked up by name through the engine, on a canvas inside a frame, and
// takes its size from the picture. _host ties the two together: it gives the image the canvas's
// window handle, fits the frame and subscribes to the image's change event, which leads to
// _onChangeSource and a new fit. _detach undoes this and must run before the canvas is deleted or
// another image is hosted.
CDPictureBox::CDPictureBox() { m_type = CComBSTR(u"PictureBox"); }

CDPictureBox::~CDPictureBox()
{
    _detach();
    // The canvas is a child of the frame, and Qt deletes children with their parent, so it goes
    // before the frame does.
    delete m_canvas.data();
    m_frame.reset();
}

void CDPictureBox::FinalRelease() { CleanUp(); }

CComPtr<IDImage> CDPictureBox::_imageNamed(const CComBSTR& name)
{
    CComPtr<IDImage> image;
    CComPtr<IDControl> control;
    // A control of that name that is not an image fails the query, so the caller gets null just as
    // for an unknown name.
    if (m_engine && name.Length() && m_engine->GetControl(name, &control) == S_OK && control)
        control.QueryInterface(&image.p);
    return image;
}

HRESULT CDPictureBox::Create(IDispatch* descriptor, IDControl* parent, int, VARIANT_BOOL* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CreateCommonStep(result);
        const XmlNode element = KvDescriptorNode(descriptor);
        CComBSTR imageName;
        if (element) {
            if (!ReadDescriptor(element))
                return S_FALSE;
            GetStringAttribute(element, "Image", imageName, "", true);
        }
        m_parent = parent;
        auto* frame = new QFrame(KvSimple::parentWindowOf(parent));
        m_frame = std::make_unique<CSimpleWindow>("Static", 0, frame);
        KvSimple::applyCommonBits(frame, m_left, m_top, PackWidth(), PackHeight(), m_visibleAttr, m_enabledAttr, false,
                                  false);
        // The canvas must exist before _host runs, which uses it without a test.
        m_canvas = new CPictureCanvas(frame);
        m_canvas->setGeometry(0, 0, frame->width(), frame->height());
        ApplyMessageFont(frame);
        // When no image has that name, the box stays empty at the size its descriptor gave.
        if (CComPtr<IDImage> image = _imageNamed(imageName))
            _host(image);
        m_window = frame;
        if (result)
            *result = VARIANT_TRUE;
        return S_OK;
    });
}

void CDPictureBox::_host(IDImage* image)
{
    _detach();
    m_image = image;
    m_canvas->setImage(image);
    image->SetCanvas(LONG_PTR(CHandleTable::instance().windowHandle(m_canvas)));
    _fitTo(image);
    CComPtr<IConnectionPointContainer> container;
    CComPtr<IConnectionPoint> point;
    CComObject<CKvEventSink>* sink = nullptr;
    // An image that offers no such events stays hosted and visible; the box just does not follow
    // later changes of its source.
    if (FAILED(image->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container.p))) ||
        FAILED(container->FindConnectionPoint(DIID__IImageEvents, &point)) ||
        FAILED(CComObject<CKvEventSink>::CreateInstance(&sink)))
        return;
    // A new CComObject starts with a reference count of zero. This holder takes the first
    // reference, so the sink is freed on return if Advise fails.
    CComPtr<IUnknown> holder(static_cast<IDispatch*>(sink));
    // The handler captures a bare pointer to this box, so _detach has to clear it before the box
    // goes.
    sink->setHandler([this](DISPID id, VARIANT*, UINT) {
        if (id == kImageOnChangeSource)
            _onChangeSource();
    });
    if (SUCCEEDED(point->Advise(holder, &m_cookie)))
        m_sink = holder;
    else
        sink->setHandler(nullptr);
}

void CDPictureBox::_detach()
{
    if (!m_image)
        return;
    m_image->SetCanvas(0);
    if (m_sink) {
        // The handler is cleared before Unadvise, so no event reaches this box even if the image
        // keeps the sink or Unadvise is not reached. m_image is released last because the steps
        // before it still need it.
        static_cast<CKvEventSink*>(static_cast<IDispatch*>(static_cast<IUnknown*>(m_sink.p)))->setHandler(nullptr);
        CComPtr<IConnectionPointContainer> container;
        CComPtr<IConnectionPoint> point;
        if (SUCCEEDED(m_image->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container.p))) &&
            SUCCEEDED(container->FindConnectionPoint(DIID__IImageEvents, &point)))
            point->Unadvise(m_cookie);
        m_sink = nullptr;
        m_cookie = 0;
    }
    if (m_canvas)
        m_canvas->setImage(nullptr);
    m_image = nullptr;
}

void CDPictureBox::_fitTo(IDImage* image)
{
    QWidget* frame = m_frame ? m_frame->widget() : nullptr;
    LONG width = 0, height = 0;
    image->get_ImageWidth(&width);
    image->get_ImageHeight(&height);
    // The frame keeps its place and takes the picture's size, and the canvas covers it from its
    // corner. With m_left 10, m_top 20 and a picture of 64 x 48, the frame is 64 x 48 at 10, 20
    // and the canvas 64 x 48 at 0, 0.
    if (frame)
        frame->setGeometry(KvWindowRect(m_left, m_top, int(width), int(height)));
    if (m_canvas) {
        m_canvas->setGeometry(KvWindowRect(0, 0, int(width), int(height)));
        m_canvas->update();
    }
}

void CDPictureBox::_onChangeSource()
{
    if (!m_image || !m_frame || !m_frame->widget())
        return;
    LONG width = 0, height = 0;
    m_image->get_ImageWidth(&width);
    m_image->get_ImageHeight(&height);
    // A source without a size leaves the box as large as it was instead of collapsing it to
    // nothing.
    if (width <= 0 || height <= 0)
        return;
    _fitTo(m_image);
    m_width = int(width);
    m_height = int(height);
}

HRESULT CDPictureBox::put_visible(VARIANT_BOOL value) noexcept
{
    if (m_canvas)
        m_canvas->setVisible(value == VARIANT_TRUE);
    return IDControlImpl::put_visible(value);
}

HRESULT CDPictureBox::get_width(int* out) noexcept
{
    // While an image is hosted its width replaces the stored one on each call; without an image
    // the stored width stands.
    if (m_image) {
        LONG width = 0;
        m_image->get_ImageWidth(&width);
        m_width = int(width);
    }
    return IDControlImpl::get_width(out);
}

HRESULT CDPictureBox::get_height(int* out) noexcept
{
    if (m_image) {
        LONG height = 0;
        m_image->get_ImageHeight(&height);
        m_height = int(height);
    }
    return IDControlImpl::get_height(out);
}

HRESULT CDPictureBox::CleanUp() noexcept
{
    return KvComCall([&]() -> HRESULT {
        _detach(); // before the canvas goes
        delete m_canvas.data();
        m_frame.reset();
        const HRESULT hr = IDControlImpl::CleanUp();
        m_parent = nullptr; // not counted: the parent may go once it is cleaned up
        return hr;
    });
}

HRESULT CDPictureBox::put_Image(BSTR name) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CComPtr<IDImage> image = _imageNamed(CComBSTR(KvBstrView(name)));
        // An unknown name keeps the picture now hosted, and before Create, with no canvas yet, the
        // call changes nothing. Both answer S_OK.
        if (!image || !m_canvas)
            return S_OK;
        _host(image);
        return S_OK;
    });
}

HRESULT CDPictureBox::get_Pic(IDispatch** out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!m_image)
        return S_OK;
    return m_image->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
}
