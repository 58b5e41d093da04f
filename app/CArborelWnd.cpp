// CArborelWnd: the tree control made through the object loader, its options
// and calls by the dispatch identifiers of its interface, and its event sink.
#include "CArborelWnd.h"

#include "LoaderObject.h"

#include <com/EventSink.h>
#include <kit/CAxControlHost.h>

#include <QFocusEvent>
#include <QVBoxLayout>

#include <vector>

namespace {

// Dispatch identifiers of the control's interface and of its events.
constexpr DISPID kDispIdAllowRenaming = 5;
constexpr DISPID kDispIdAllowDnd = 6;
constexpr DISPID kDispIdShowNonFsObjects = 9;
constexpr DISPID kDispIdShowHiddenType = 11;
constexpr DISPID kDispIdRootObject = 14;
constexpr DISPID kDispIdBrowseFolder = 18;
constexpr DISPID kDispIdSendBrowsePidlEvent = 25;
constexpr DISPID kDispIdSendBrowseFolderEvent = 26;
constexpr DISPID kDispIdFillTreeView = 29;
constexpr DISPID kEventMenuSelectInfo = 2;
constexpr DISPID kEventActivate = 3;
constexpr DISPID kEventBrowseFolder = 4;
constexpr LONG kRootMyComputer = 2;   // nseMyComputer
constexpr LONG kShowHiddenObjects = 1; // eShowHiddenObjects
// The control's event interface.
constexpr IID kDiidArborelEvents = KvGuid("{FFC9CE61-F34D-44F1-B9BC-043639133030}");


} // namespace

CArborelWnd::CArborelWnd(QWidget* parent) : QWidget(parent), m_host(new CAxControlHost(this))
{
    setObjectName(QStringLiteral("ArborelWnd"));
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this); // owned by this window; keeps the control filling it
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_host);
}

CArborelWnd::~CArborelWnd()
{
    // The handler captures this window, so it is cleared before anything else: a sink still
    // referenced elsewhere can then no longer call into a half-destroyed object. The two casts
    // retrace the conversion made in Create, from the stored IDispatch back to the sink class.
    if (m_sinkObject)
        static_cast<CKvEventSink*>(static_cast<IDispatch*>(m_sinkObject))->setHandler(nullptr);
    // Events are disconnected while the sink and the control both still exist; our own references
    // are dropped before the host destroys the control.
    m_host->unadviseEvents();
    m_sinkObject.Release();
    m_dispatch.Release();
    m_host->destroyControl();
}

HRESULT CArborelWnd::Create()
{
    // m_dispatch marks a finished creation, so a repeated call neither makes a second control nor
    // connects a second sink.
    if (m_dispatch)
        return S_OK;
    CComPtr<IDispatch> object;
    HRESULT hr = createLoaderObject("Arborel", "Omnivell.Arborel", IID_IDispatch, reinterpret_cast<void**>(&object));
    if (SUCCEEDED(hr))
        hr = m_host->attachControl(object);
    if (FAILED(hr))
        return hr;
    m_host->setObjectName(QStringLiteral("ArborelControl1"));
    // The dispatch kept for all later calls comes from the host, not from the local object, whose
    // reference ends with this function.
    hr = m_host->queryControl(&m_dispatch);
    if (FAILED(hr) || !m_dispatch)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    CComObject<CKvEventSink>* sink = nullptr;
    // A sink that cannot be made is no failure: the window then works without events and Create
    // still returns S_OK.
    if (SUCCEEDED(CComObject<CKvEventSink>::CreateInstance(&sink))) {
        sink->setHandler([this](DISPID id, VARIANT* arguments, UINT count) { onControlEvent(id, arguments, count); });
        // The new sink starts with a reference count of zero; this member holds the first
        // reference and keeps it alive until the destructor.
        m_sinkObject = static_cast<IDispatch*>(sink);
        m_host->adviseEvents(m_sinkObject, &kDiidArborelEvents);
    }
    return S_OK;
}

HRESULT CArborelWnd::putProperty(DISPID id, const CComVariant& value)
{
    if (!m_dispatch)
        return E_FAIL;
    VARIANT argument = value; // shallow: value keeps ownership
    // IDispatch expects the new value of a property put as a named argument with this identifier,
    // hence one argument and one name in the parameters.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&argument, &named, 1, 1};
    return m_dispatch->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
}

HRESULT CArborelWnd::callMethod(DISPID id, std::initializer_list<CComVariant> arguments, VARIANT* result)
{
    if (!m_dispatch)
        return E_FAIL;
    // Invoke takes its arguments last to first. With two arguments a and b, at starts at 2, a is
    // stored in slot 1 and b in slot 0.
    std::vector<VARIANT> reversed(arguments.size());
    std::size_t at = arguments.size();
    for (const CComVariant& argument : arguments)
        reversed[--at] = argument; // shallow: the list keeps ownership
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, UINT(reversed.size()), 0};
    return m_dispatch->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, result, nullptr, nullptr);
}

void CArborelWnd::initialize()
{
    // The options go in before the fill at the end, so the tree is built with them. Results are
    // dropped: a refused option does not stop the rest, and without a control each call just
    // returns E_FAIL.
    putProperty(kDispIdRootObject, CComVariant(long(kRootMyComputer)));
    putProperty(kDispIdShowNonFsObjects, CComVariant(false));
    putProperty(kDispIdShowHiddenType, CComVariant(long(kShowHiddenObjects)));
    putProperty(kDispIdAllowDnd, CComVariant(false));
    putProperty(kDispIdAllowRenaming, CComVariant(false));
    putProperty(kDispIdSendBrowsePidlEvent, CComVariant(false));
    putProperty(kDispIdSendBrowseFolderEvent, CComVariant(true));
    CComVariant filled;
    callMethod(kDispIdFillTreeView, {}, &filled);
}

bool CArborelWnd::BrowseFolder(const CString& path)
{
    if (!m_dispatch)
        return false;
    CComVariant selected;
    // Neither the HRESULT nor the control's answer is examined, so true only says that there was a
    // control to ask, not that the folder was found.
    callMethod(kDispIdBrowseFolder, {CComVariant(path.GetString())}, &selected);
    return true;
}

QWidget* CArborelWnd::controlWidget() const
{
    return m_host->controlWidget();
}

void CArborelWnd::onControlEvent(DISPID id, const VARIANT* arguments, UINT count)
{
    switch (id) {
    case kEventBrowseFolder:
        // The type is checked first because bstrVal is the valid union member only for VT_BSTR. A
        // null string still passes, and the text remains the caller's, so a receiver must copy
        // what it keeps.
        if (count == 1 && arguments && arguments[0].vt == VT_BSTR)
            onBrowseFolder(arguments[0].bstrVal);
        break;
    case kEventMenuSelectInfo:
        if (count == 1 && arguments && arguments[0].vt == VT_BSTR)
            onMenuSelectInfo(arguments[0].bstrVal);
        break;
    case kEventActivate:
        if (count == 0)
            onActivate();
        break;
    default: break;
    }
}

void CArborelWnd::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // This window has nothing to type into itself; the focus moves on to the control with the
    // original reason, so Tab and mouse stay distinguishable.
    if (QWidget* control = controlWidget())
        control->setFocus(event->reason());
}
