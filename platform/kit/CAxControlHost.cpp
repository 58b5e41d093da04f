/*
 * Embeds one control at a time in a widget and keeps at most one event connection to it. Creation
 * by ProgID ends in attachControl, which clears out the previous control, has the new one build
 * its window under this widget's handle, and only then stores both. Events can be advised only
 * once a control is attached. Teardown runs in the opposite order: connection, window, reference.
 */
#include "CAxControlHost.h"

#include <HandleTable.h>

#include <QVBoxLayout>

CAxControlHost::CAxControlHost(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this); // owned by this widget
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

CAxControlHost::~CAxControlHost()
{
    // Done here, before the QWidget base destructor deletes the child widgets, so the control
    // still takes down its own window.
    destroyControl();
}

HRESULT CAxControlHost::createControl(const char16_t* progId)
{
    if (!progId)
        return E_POINTER;
    CComPtr<IUnknown> control;
    const HRESULT hr = control.CoCreateInstance(progId);
    if (FAILED(hr))
        return hr;
    return attachControl(control);
}

HRESULT CAxControlHost::attachControl(IUnknown* control)
{
    if (!control)
        return E_POINTER;
    // The old control goes first, so a failure further down leaves the host empty. The caller
    // needs its own reference to the new control across this call.
    destroyControl();
    CComQIPtr<IQtControl> qt(control);
    if (!qt)
        return E_NOINTERFACE;
    HWND window = 0;
    const HRESULT hr = qt->CreateControlWindow(CHandleTable::instance().windowHandle(this), &window);
    if (FAILED(hr))
        return hr;
    m_control = control;
    m_window = window;
    if (QWidget* widget = CHandleTable::instance().window(window)) {
        // the layout keeps the control's window covering the container
        if (widget->parentWidget() == this)
            layout()->addWidget(widget);
        widget->show();
    }
    return S_OK;
}

HRESULT CAxControlHost::adviseEvents(IDispatch* sink, const IID* sourceIid)
{
    if (!sink)
        return E_POINTER;
    if (!m_control)
        return E_FAIL;
    // The previous sink is dropped before the lookups, so when one of them fails no sink is
    // connected.
    unadviseEvents();
    IID iid = IID_NULL;
    if (sourceIid) {
        iid = *sourceIid;
    } else {
        CComQIPtr<IProvideClassInfo2> info(m_control);
        if (!info)
            return E_NOINTERFACE;
        const HRESULT hr = info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &iid);
        if (FAILED(hr))
            return hr;
    }
    CComQIPtr<IConnectionPointContainer> container(m_control);
    if (!container)
        return E_NOINTERFACE;
    CComPtr<IConnectionPoint> point;
    HRESULT hr = container->FindConnectionPoint(iid, &point);
    if (FAILED(hr))
        return hr;
    DWORD cookie = 0;
    hr = point->Advise(sink, &cookie);
    if (FAILED(hr))
        return hr;
    // The cookie has meaning only for the connection point that issued it, so both are stored
    // together, after Advise succeeded.
    m_point = point;
    m_cookie = cookie;
    return S_OK;
}

void CAxControlHost::unadviseEvents()
{
    if (m_point)
        m_point->Unadvise(m_cookie);
    m_point.Release();
    m_cookie = 0;
}

void CAxControlHost::destroyControl()
{
    // Unadvising needs the connection point and destroying the window needs the control, so the
    // reference is released last. With nothing attached this does nothing harmful, and
    // attachControl relies on that.
    unadviseEvents();
    if (CComQIPtr<IQtControl> qt{m_control.p})
        qt->DestroyControlWindow();
    m_control.Release();
    m_window = 0;
}

QWidget* CAxControlHost::controlWidget() const
{
    return m_window ? CHandleTable::instance().window(m_window) : nullptr;
}
