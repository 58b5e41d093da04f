// CDActiveX: see CDActiveX.h.
#include "CDActiveX.h"

#include <kit/CAxControlHost.h>

#include <QFrame>
#include <QLabel>

#include <algorithm>

CDActiveX::CDActiveX() { m_type = CComBSTR(u"ActiveX"); }

CDActiveX::~CDActiveX()
{
    // Both are QPointers, so a window that its Qt parent has already destroyed reads as null here
    // and is not deleted twice.
    delete m_fallback.data();
    delete m_host.data(); // destroys the hosted control's window
    m_hosted = nullptr;
}

HRESULT CDActiveX::Create(IDispatch* descriptor, IDControl* parent, int, VARIANT_BOOL* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CreateCommonStep(result);
        const XmlNode element = KvDescriptorNode(descriptor);
        if (element)
            ReadDescriptor(element);
        CComBSTR progId;
        // Leaves before any window is made, with m_window not set by this method.
        if (!GetStringAttribute(element, "ProgID", progId, "", true))
            return S_FALSE; // nothing to host: the engine does not use this control
        QWidget* parentWindow = nullptr;
        if (parent) {
            m_parent = parent;
            LONG_PTR handle = 0;
            parent->get_element(&handle);
            parentWindow = CHandleTable::instance().window(std::uint32_t(handle));
        }
        // Negative positions and sizes become 0: left -5 places the window at 0.
        const QRect place(std::max(m_left, 0), std::max(m_top, 0), std::max(PackWidth(), 0), std::max(PackHeight(), 0));
        m_host = new CAxControlHost(parentWindow);
        m_host->setGeometry(place);
        const std::u16string name(KvBstrView(progId));
        // An empty ProgID is not tried and goes straight to the label.
        if (!name.empty() && SUCCEEDED(m_host->createControl(name.c_str()))) {
            m_hosted = m_host->control();
            m_window = m_host;
        } else {
            // Clears the QPointer too, so the destructor finds no host left.
            delete m_host.data();
            m_fallback = new QLabel(QStringLiteral("ActiveX [%1]").arg(toQString(KvBstrToUtf8(progId))), parentWindow);
            m_fallback->setAlignment(Qt::AlignCenter);
            m_fallback->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            m_fallback->setGeometry(place);
            ApplyMessageFont(m_fallback);
            m_window = m_fallback;
        }
        m_window->setEnabled(m_enabledAttr);
        // Without a parent the window is a top-level one, and showing it would open it on the
        // desktop; so then only hiding is applied.
        if (parentWindow)
            m_window->setVisible(m_visibleAttr);
        else if (!m_visibleAttr)
            m_window->hide();
        if (result)
            *result = VARIANT_TRUE;
        return S_OK;
    });
}

HRESULT CDActiveX::get_Object(IDispatch** out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // True also when the label stands in: the caller gets S_FALSE and a null object.
    if (!m_hosted)
        return S_FALSE;
    return m_hosted->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
}
