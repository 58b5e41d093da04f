// CKorvaneView_ActiveX: the hosted analysis view control and the calls the
// frame makes on it. Every call is a synchronous Invoke on the UI thread; a
// member the control does not have (or an error it returns) is not reported.
#include "CKorvaneView_ActiveX.h"

#include "KorvaneIds.h"

#include <CConfiguration.h>
#include <CKVUtils.h>
#include <HandleTable.h>
#include <KorvaneViewIds.h>
#include <SystemTools.h>
#include <com/EventSink.h>
#include <kit/CAxControlHost.h>

#include <QFocusEvent>
#include <QResizeEvent>

#include <sys/stat.h>
#include <sys/statvfs.h>

// The host is a child widget, so Qt deletes it with the view. It stays empty until createControl
// runs.
CKorvaneView_ActiveX::CKorvaneView_ActiveX(CConfiguration* configuration, QWidget* parent)
    : QWidget(parent), m_configuration(configuration), m_host(new CAxControlHost(this))
{
    setFocusPolicy(Qt::StrongFocus);
    m_host->setGeometry(rect());
}

CKorvaneView_ActiveX::~CKorvaneView_ActiveX()
{
    destroyControl();
}

HRESULT CKorvaneView_ActiveX::createControl(const CString& startFolder, bool startAllDrives)
{
    // A repeated call makes no second control. It only tells whether the dispatch interface was
    // obtained the first time.
    if (m_host->control())
        return m_dispatch ? S_OK : E_NOINTERFACE;
    m_host->setGeometry(rect());
    HRESULT hr = m_host->createControl(kKorvaneViewProgIdW);
    if (FAILED(hr))
        return hr;
    m_host->setObjectName(QStringLiteral("KorvaneViewControl%1").arg(korvane::ID_VIEW_CONTROL));
    m_dispatch.Release();
    hr = m_host->queryControl(&m_dispatch);
    // A query that succeeds but yields no pointer also counts as a failure. hasControl() is then
    // false, and call() answers E_FAIL for every member.
    if (FAILED(hr) || !m_dispatch)
        return FAILED(hr) ? hr : E_NOINTERFACE;

    CComObject<CKvEventSink>* sink = nullptr;
    // Events are optional: if the sink cannot be made, the control still works but reports neither
    // progress nor paths.
    if (SUCCEEDED(CComObject<CKvEventSink>::CreateInstance(&sink))) {
        sink->setHandler([this](DISPID id, VARIANT* arguments, UINT count) { onControlEvent(id, arguments, count); });
        // This reference keeps the sink reachable until destroyControl, which must clear the
        // handler that captures this.
        m_sinkObject = static_cast<IDispatch*>(sink);
        m_host->adviseEvents(m_sinkObject, &DIID__DKorvaneViewEvents);
    }

    if (m_configuration) {
        // The control receives the configuration as a number from the handle table, not as a
        // pointer. The entry must stay registered for as long as the control lives.
        m_configurationToken = CHandleTable::instance().registerObject<CConfiguration>(m_configuration);
        call(u"SetConfiguration", {CComVariant(long(m_configurationToken))});
        // The predefined layout 0 is applied only when no layout is stored, so a saved one is not
        // replaced.
        if (m_configuration->getActualAxLayoutConfiguration().IsEmpty())
            call(u"ApplyPredefinedLayout", {CComVariant(long(0))});
    }
    // Navigation comes after SetConfiguration, so the first folder is already shown with the
    // frame's settings.
    navigate(startFolder);
    if (startAllDrives)
        startAnalyzeAllDrives();
    return S_OK;
}

void CKorvaneView_ActiveX::destroyControl()
{
    // Both receivers are dropped first, so events fired while the scans stop no longer reach a
    // frame that is closing.
    m_sink = nullptr;
    m_synchro = nullptr;
    if (m_sinkObject)
        static_cast<CKvEventSink*>(static_cast<IDispatch*>(m_sinkObject))->setHandler(nullptr);
    if (m_dispatch) {
        call(u"CancelAnalyzeAllDrives");
        call(u"CancelAnalysis");
    }
    // The view gives up its own reference before the host destroys the control.
    m_dispatch.Release();
    m_host->destroyControl();
    m_sinkObject.Release();
    // Released last, because the control may still use the configuration while it is being
    // destroyed. Zeroing the token lets the destructor call this method again after the frame has
    // already done so.
    if (m_configurationToken) {
        CHandleTable::instance().release(m_configurationToken);
        m_configurationToken = 0;
    }
}

QWidget* CKorvaneView_ActiveX::controlWidget() const
{
    return m_host->controlWidget();
}

// Looks the member up by name on each call, then invokes it. It returns E_FAIL without a control
// and the lookup's error for an unknown name.
HRESULT CKorvaneView_ActiveX::call(const char16_t* name, std::vector<CComVariant> arguments, VARIANT* result)
{
    if (!m_dispatch)
        return E_FAIL;
    DISPID id = 0;
    LPOLESTR names = const_cast<LPOLESTR>(name);
    HRESULT hr = m_dispatch->GetIDsOfNames(IID_NULL, &names, 1, 0, &id);
    if (FAILED(hr))
        return hr;
    std::vector<VARIANT> reversed;
    // IDispatch takes its arguments last first, so {a, b} is passed as {b, a}.
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it)
        reversed.push_back(*it); // shallow: the CComVariants keep ownership
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, UINT(reversed.size()), 0};
    return m_dispatch->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, result, nullptr, nullptr);
}

// Accepts VT_BOOL or VT_I4. A failed call or another type reads as false, so a member the control
// lacks means "no".
bool CKorvaneView_ActiveX::callBool(const char16_t* name)
{
    CComVariant result;
    if (FAILED(call(name, {}, &result)))
        return false;
    if (result.vt == VT_BOOL)
        return result.boolVal != 0;
    if (result.vt == VT_I4)
        return result.lVal != 0;
    return false;
}

CString CKorvaneView_ActiveX::callString(const char16_t* name)
{
    CComVariant result;
    if (FAILED(call(name, {}, &result)) || result.vt != VT_BSTR)
        return CString();
    return CString(KvBstrToUtf8(result.bstrVal).c_str());
}

void CKorvaneView_ActiveX::configurationHasUpdated() { call(u"ConfigurationHasUpdated"); }
void CKorvaneView_ActiveX::navigate(const CString& path)
{
    // Counted before the call, so a request is counted even when there is no control to take it.
    ++m_navigationCount;
    call(u"Navigate", {CComVariant(path.GetString())});
}
void CKorvaneView_ActiveX::startAnalyzeAllDrives() { call(u"StartAnalyzeAllDrives"); }
void CKorvaneView_ActiveX::cancelAnalyzeAllDrives() { call(u"CancelAnalyzeAllDrives"); }
void CKorvaneView_ActiveX::pauseAnalyzeAllDrives(bool pause) { call(u"PauseAnalyzeAllDrives", {CComVariant(pause)}); }
void CKorvaneView_ActiveX::cancelAnalysis() { call(u"CancelAnalysis"); }
bool CKorvaneView_ActiveX::canBack() { return callBool(u"CanBack"); }
bool CKorvaneView_ActiveX::canForward() { return callBool(u"CanForward"); }
void CKorvaneView_ActiveX::navigateBack() { call(u"NavigateBack"); }
void CKorvaneView_ActiveX::navigateForward() { call(u"NavigateForward"); }
void CKorvaneView_ActiveX::navigateFolderUp() { call(u"NavigateFolderUp"); }
bool CKorvaneView_ActiveX::canFolderUp() { return callBool(u"CanFolderUp"); }
// callBool gives false when there is no control, which would read here as "no scan running".
// hasControl() is therefore asked first.
bool CKorvaneView_ActiveX::canRescanAllDrives() { return hasControl() && !callBool(u"IsAnalyzeAllDrivesInProgress"); }
bool CKorvaneView_ActiveX::canRescanFolder() { return hasControl() && !callBool(u"IsAnalyzeCurrentDriveInProgress"); }
void CKorvaneView_ActiveX::deleteSelection() { call(u"DeleteSelectedFileDirectory"); }
CString CKorvaneView_ActiveX::getNavigatedPath() { return callString(u"GetNavigatedPath"); }
CString CKorvaneView_ActiveX::getPathSelection() { return callString(u"GetPathSelection"); }

void CKorvaneView_ActiveX::refresh()
{
    // An empty path means that no folder is shown, so the scan of all drives is started.
    // NavigateRefresh is sent in both cases.
    if (getNavigatedPath().IsEmpty())
        startAnalyzeAllDrives();
    call(u"NavigateRefresh");
}

void CKorvaneView_ActiveX::renavigate()
{
    navigate(getNavigatedPath());
}

bool CKorvaneView_ActiveX::canDeleteSelection()
{
    const CString selection = getPathSelection();
    return !selection.IsEmpty() && CKVUtils::isFile(selection);
}

namespace {

// The mount point of the path's volume: the highest ancestor on the same device.
std::string mountPointOf(const std::string& path, dev_t& device)
{
    struct stat info {};
    std::string current = path;
    // Trailing slashes would make the first step up return the same folder: "/a/b/" becomes
    // "/a/b", while "/" alone is kept.
    while (current.size() > 1 && current.back() == '/')
        current.pop_back();
    // A path that no longer exists is shortened to its nearest existing ancestor: if "/mnt/x/gone"
    // is missing, "/mnt/x" is tried next.
    while (!current.empty() && ::stat(current.c_str(), &info) != 0) {
        const auto slash = current.rfind('/');
        current = slash == 0 ? "/" : slash == std::string::npos ? std::string() : current.substr(0, slash);
    }
    if (current.empty())
        return {};
    device = info.st_dev;
    // Climbs while the parent is on the same device. With a volume mounted at "/mnt/d", "/mnt/d/a"
    // moves up to "/mnt/d" and stops there, because "/mnt" has another st_dev.
    while (current != "/") {
        const auto slash = current.rfind('/');
        const std::string parent = slash == 0 ? "/" : current.substr(0, slash);
        struct stat parentInfo {};
        if (::stat(parent.c_str(), &parentInfo) != 0 || parentInfo.st_dev != device)
            break;
        current = parent;
    }
    return current;
}

} // namespace

bool CKorvaneView_ActiveX::selectionVolumeWritable(const CString& selection)
{
    dev_t device = 0;
    const std::string volume = mountPointOf(selection.str(), device);
    if (volume.empty())
        return false;
    const auto now = std::chrono::steady_clock::now();
    // The state of the clean-up command may be asked often, so statvfs runs again only for another
    // volume or after a second. A remount as read-only can therefore show up to a second late.
    if (volume != m_cleanupVolume || now - m_cleanupProbed >= std::chrono::seconds(1)) {
        struct statvfs info {};
        // A volume that cannot be queried counts as protected, which disables the command.
        m_cleanupVolumeProtected = ::statvfs(volume.c_str(), &info) != 0 || (info.f_flag & ST_RDONLY) != 0;
        m_cleanupVolume = volume;
        m_cleanupProbed = now;
    }
    return !m_cleanupVolumeProtected;
}

bool CKorvaneView_ActiveX::canDiskCleanup()
{
    const CString selection = getPathSelection();
    if (selection.IsEmpty() || !CSystemTools::isAvailable(SystemTool::DiskCleanup))
        return false;
    return selectionVolumeWritable(selection);
}

void CKorvaneView_ActiveX::diskCleanup()
{
    const CString selection = getPathSelection();
    if (selection.IsEmpty())
        return;
    dev_t device = 0;
    const std::string volume = mountPointOf(selection.str(), device);
    if (!volume.empty())
        CSystemTools::run(SystemTool::DiskCleanup, volume, defaultSystemToolRunner());
}

CString CKorvaneView_ActiveX::storeLayout()
{
    if (!m_dispatch)
        return CString();
    CComBSTR layout;
    VARIANT byRef;
    VariantInit(&byRef);
    byRef.vt = VT_BSTR | VT_BYREF;
    // The layout comes back through the argument, not through a result. The control writes its
    // string into layout, which frees it when this method returns.
    byRef.pbstrVal = &layout;
    DISPID id = 0;
    LPOLESTR names = const_cast<LPOLESTR>(u"StoreLayout");
    if (FAILED(m_dispatch->GetIDsOfNames(IID_NULL, &names, 1, 0, &id)))
        return CString();
    DISPPARAMS params{&byRef, nullptr, 1, 0};
    if (FAILED(m_dispatch->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr)))
        return CString();
    return CString(layout.utf8().c_str());
}

void CKorvaneView_ActiveX::onControlEvent(DISPID id, const VARIANT* arguments, UINT count)
{
    // Handled before the sink is tested, so paths reach the frame even while progress is still
    // being dropped.
    if (id == 5) { // SynchroView: the path the control now shows
        if (m_synchro && count >= 1 && arguments && arguments[0].vt == VT_BSTR)
            m_synchro(CString(arguments[0].bstrVal ? KvBstrToUtf8(arguments[0].bstrVal).c_str() : ""));
        return;
    }
    if (!m_sink)
        return; // before the frame connected its sink, progress is dropped
    // Only a double counts as a progress value; a missing argument or another type gives 0.0.
    const double value = count >= 1 && arguments && arguments[0].vt == VT_R8 ? arguments[0].dblVal : 0.0;
    // Ids 1 to 4 drive the folder display and 6 to 8 the all-drives display. 1 and 6 pass the
    // value on, 2 shows zero, and the others send -1 to end the display.
    switch (id) {
    case 1: m_sink->setAnalysisProgress(value); break;
    case 2: m_sink->setAnalysisProgress(0.0); break;
    case 3:
    case 4: m_sink->setAnalysisProgress(-1.0); break;
    case 6: m_sink->setAllDrivesProgress(value); break;
    case 7:
    case 8: m_sink->setAllDrivesProgress(-1.0); break;
    default: break;
    }
}

void CKorvaneView_ActiveX::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The host is in no Qt layout, so it has to be resized by hand to fill the view.
    m_host->setGeometry(rect());
}

void CKorvaneView_ActiveX::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // The view passes its focus on, so that keys go to the control's own window.
    if (QWidget* control = m_host->controlWidget())
        control->setFocus(event->reason());
}
