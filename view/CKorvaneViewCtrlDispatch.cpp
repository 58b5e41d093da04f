// The control's dispatch methods and its side of CKorvaneView::CEvents: thin
// forwards to the frame, its layouts and the view, each a no-op while the
// control has no window; and the events fired to the host after the progress
// displays moved. User-interface thread only.
#include "CKorvaneViewCtrl.h"

#include "CAprman.h"
#include "CKorvaneView.h"
#include "CKorvaneViewModule.h"
#include "CMyFrame.h"

#include <CConfiguration.h>
#include <FileTime.h>
#include <HandleTable.h>

namespace {

CString fromBstr(BSTR text)
{
    return CString(KvBstrToUtf8(text));
}

// Makes a new BSTR that the receiver must free: the host for an out parameter, the CComVariant in
// SynchroView().
BSTR toBstr(const CString& text)
{
    return KvBstrFromUtf8(text.view());
}

// The module's progress displays (the frame's pane progress toolbars), none without a module.
IAPrg* progressDisplays()
{
    if (CKorvaneViewModule* module = CKorvaneViewModule::instance())
        return &module->getProgressDisplays();
    return nullptr;
}

// The value is 0.0 when a folder scan starts, the view's progress while it runs and -1.0 once it
// has finished or was cancelled. The frame argument is not used, so a null m_frame does not matter
// here.
void showFolderProgress(CMyFrame* /*frame*/, double progress)
{
    if (IAPrg* displays = progressDisplays())
        displays->setFolderProgress(progress);
}

void showDrivesProgress(CMyFrame* /*frame*/, double progress)
{
    if (IAPrg* displays = progressDisplays())
        displays->setDrivesProgress(progress);
}

} // namespace

HRESULT CKorvaneViewCtrl::Navigate(BSTR path) noexcept
{
    return KvComCall([&] {
        if (!m_frame)
            return;
        const CString target = fromBstr(path);
        // The step enters the history and does not ask for the local cache. CImp::navigate() does
        // not report the path through SynchroView(), so the layout has to be switched by the call
        // below.
        m_frame->getView()->navigate(target, true, false);
        SwitchLayoutForPath(target);
    });
}

HRESULT CKorvaneViewCtrl::SetConfiguration(LONG config) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CConfiguration* configuration = nullptr;
        // The token is checked before the window, so a bad one fails even without a frame. The
        // cast keeps the bits of a negative LONG: -2 is looked up as 0xFFFFFFFE. Zero skips the
        // lookup and leaves configuration null.
        if (config != 0 && FAILED(CHandleTable::instance().resolve(std::uint32_t(config), &configuration)))
            return E_INVALIDARG; // an unknown or mistyped token changes nothing
        // The token is not remembered: a host has to pass its configuration after
        // CreateControlWindow(), or the call has no effect although it returns S_OK.
        if (!m_frame)
            return S_OK;
        // From here on SwitchLayoutForPath() returns at once, so the layouts are the host's to
        // choose.
        m_frame->setHostMode(true);
        if (configuration)
            m_frame->setConfiguration(configuration);
        return S_OK;
    });
}

HRESULT CKorvaneViewCtrl::ConfigurationHasUpdated() noexcept
{
    return KvComCall([&] {
        if (m_frame)
            m_frame->applyConfiguration();
    });
}

HRESULT CKorvaneViewCtrl::LoadConfiguration(BSTR fileName) noexcept
{
    return KvComCall([&] {
        if (m_frame)
            m_frame->reloadConfiguration(fromBstr(fileName));
    });
}

HRESULT CKorvaneViewCtrl::SetConfigurationString(BSTR xml) noexcept
{
    return KvComCall([&] {
        if (m_frame)
            m_frame->setConfigurationString(fromBstr(xml));
    });
}

HRESULT CKorvaneViewCtrl::getConfigurationString(BSTR* xml) noexcept
{
    return KvComGet(xml, [&] {
        CString text;
        if (m_frame)
            m_frame->getConfigurationString(text);
        return toBstr(text);
    });
}

HRESULT CKorvaneViewCtrl::loadCache() noexcept
{
    return KvComCall([&] {
        if (m_frame)
            m_frame->serializeCache(true);
    });
}

HRESULT CKorvaneViewCtrl::saveCache() noexcept
{
    return KvComCall([&] {
        if (m_frame)
            m_frame->serializeCache(false);
    });
}

HRESULT CKorvaneViewCtrl::setInOmnivell(VARIANT_BOOL inOmnivell) noexcept
{
    m_isInOmnivell = inOmnivell != 0;
    return S_OK;
}

HRESULT CKorvaneViewCtrl::StartAnalyzeAllDrives() noexcept
{
    return KvComCall([&] {
        if (m_frame)
            m_frame->getView()->startAnalyzeAllDrives();
    });
}

HRESULT CKorvaneViewCtrl::CancelAnalyzeAllDrives() noexcept
{
    return KvComCall([&] {
        if (m_frame)
            m_frame->getView()->cancelAnalyzeAllDrives();
    });
}

HRESULT CKorvaneViewCtrl::PauseAnalyzeAllDrives(VARIANT_BOOL pause) noexcept
{
    return KvComCall([&] {
        if (m_frame)
            m_frame->getView()->pauseAnalyzeAllDrives(pause != 0);
    });
}

HRESULT CKorvaneViewCtrl::ApplyLayout(BSTR layout) noexcept
{
    return KvComCall([&] {
        if (m_frame)
            m_frame->applyLayout(fromBstr(layout));
    });
}

HRESULT CKorvaneViewCtrl::ApplyPredefinedLayout(LONG layoutNumber) noexcept
{
    return KvComCall([&] {
        if (m_frame)
            m_frame->applyPredefinedLayout(layoutNumber);
    });
}

HRESULT CKorvaneViewCtrl::ApplyLayoutFromFile(BSTR file) noexcept
{
    return KvComCall([&] {
        if (m_frame)
            m_frame->applyLayoutFromFile(fromBstr(file));
    });
}

HRESULT CKorvaneViewCtrl::StoreLayout(BSTR* outXml) noexcept
{
    // Without an out pointer there is nowhere to put the text, so nothing is done. Otherwise
    // *outXml is cleared before any work, which leaves the host with null, not a stale pointer it
    // might free, when there is no window.
    if (!outXml)
        return S_OK;
    *outXml = nullptr;
    return KvComCall([&] {
        if (!m_frame)
            return;
        CString text;
        m_frame->storeLayout(text);
        *outXml = toBstr(text);
    });
}

HRESULT CKorvaneViewCtrl::StoreLayoutToFile(BSTR fileName) noexcept
{
    return KvComCall([&]() -> HRESULT {
        const CString path = fromBstr(fileName);
        if (path.IsEmpty() || !m_frame)
            return S_OK;
        // a failed write is reported: the caller must not believe its layout is kept
        return m_frame->storeLayoutToFile(path) ? S_OK : E_FAIL;
    });
}

HRESULT CKorvaneViewCtrl::CanBack(VARIANT_BOOL* result) noexcept
{
    // && binds tighter than ?:, so the frame test and canBack() together pick the value, and a
    // missing window gives VARIANT_FALSE. VARIANT_TRUE is -1, not 1, so a plain bool would not do.
    return KvComGet(result, [&] { return m_frame && m_frame->getView()->canBack() ? VARIANT_TRUE : VARIANT_FALSE; });
}

HRESULT CKorvaneViewCtrl::CanForward(VARIANT_BOOL* result) noexcept
{
    return KvComGet(result, [&] { return m_frame && m_frame->getView()->canForward() ? VARIANT_TRUE : VARIANT_FALSE; });
}

HRESULT CKorvaneViewCtrl::NavigateBack() noexcept
{
    return KvComCall([&] {
        if (m_frame)
            m_frame->getView()->navigateBack();
    });
}

HRESULT CKorvaneViewCtrl::NavigateForward() noexcept
{
    return KvComCall([&] {
        if (m_frame)
            m_frame->getView()->navigateForward();
    });
}

HRESULT CKorvaneViewCtrl::NavigateRefresh() noexcept
{
    return KvComCall([&] {
        if (m_frame)
            m_frame->getView()->refreshLocal();
    });
}

HRESULT CKorvaneViewCtrl::CancelAnalysis() noexcept
{
    return KvComCall([&] {
        if (m_frame)
            m_frame->getView()->cancelAnalysis();
    });
}

HRESULT CKorvaneViewCtrl::GetNavigatedPath(BSTR* path) noexcept
{
    return KvComGet(path, [&] { return toBstr(m_frame ? m_frame->getView()->getNavigatedPath() : CString()); });
}

HRESULT CKorvaneViewCtrl::NavigateFolderUp() noexcept
{
    return KvComCall([&] {
        // CImp::navigateUp() works out the parent: /home/a goes to /home, /home to /, and / to the
        // empty path, the drives overview. From the empty path there is no step up.
        if (m_frame)
            m_frame->getView()->navigateUp();
    });
}

HRESULT CKorvaneViewCtrl::CanFolderUp(VARIANT_BOOL* result) noexcept
{
    return KvComGet(result, [&] { return m_frame && m_frame->getView()->canFolderUp() ? VARIANT_TRUE : VARIANT_FALSE; });
}

HRESULT CKorvaneViewCtrl::ActivatePage(LONG pageId) noexcept
{
    return KvComCall([&] {
        // Page ids 1 to 4 become pane ids 3 to 6, so page 1 activates pane 3. Other ids, such as 0
        // or 5, are ignored.
        if (m_frame && pageId >= 1 && pageId <= 4)
            m_frame->activatePane(int(pageId) + 2);
    });
}

HRESULT CKorvaneViewCtrl::IsAnalyzeAllDrivesInProgress(VARIANT_BOOL* result) noexcept
{
    return KvComGet(result, [&] { return m_frame && m_frame->getView()->isAnalyzeAllDrivesInProgress() ? VARIANT_TRUE : VARIANT_FALSE; });
}

HRESULT CKorvaneViewCtrl::IsAnalyzeCurrentDriveInProgress(VARIANT_BOOL* result) noexcept
{
    return KvComGet(result, [&] { return m_frame && m_frame->getView()->isAnalyzeInProgress() ? VARIANT_TRUE : VARIANT_FALSE; });
}

HRESULT CKorvaneViewCtrl::GetPathSelection(BSTR* path) noexcept
{
    return KvComGet(path, [&] { return toBstr(m_frame ? m_frame->getView()->getPathSelection() : CString()); });
}

HRESULT CKorvaneViewCtrl::DeleteSelectedFileDirectory() noexcept
{
    return KvComCall([&] {
        if (m_frame)
            m_frame->getView()->deleteSelection();
    });
}

// ---------------------------------------------------------------- layouts by path

void CKorvaneViewCtrl::SwitchLayoutForPath(const CString& path)
{
    if (!m_frame || m_frame->isHostMode())
        return;
    // An empty m_savedFolderLayout means that folders are shown, a filled one that the drives
    // overview is. Going from /home to /usr therefore matches neither case, going on to the empty
    // path takes this one, and returning to /home takes the other.
    if (path.IsEmpty() && m_savedFolderLayout.IsEmpty()) {
        m_frame->storeLayout(m_savedFolderLayout);
        // At the first visit no drives layout is known yet, so the predefined one is used; later
        // visits get back the arrangement that was left.
        if (!m_drivesLayout.IsEmpty())
            m_frame->applyLayout(m_drivesLayout);
        else
            m_frame->applyPredefinedLayout(1);
    } else if (!path.IsEmpty() && !m_savedFolderLayout.IsEmpty()) {
        m_frame->storeLayout(m_drivesLayout);
        m_frame->applyLayout(m_savedFolderLayout);
        // Emptying it marks folders as shown again; left filled, the next folder visited would
        // store its layout as the drives one.
        m_savedFolderLayout.Empty();
    }
}

void CKorvaneViewCtrl::RefreshDrivesOverview(bool force)
{
    if (!m_frame)
        return;
    // The unsigned difference stays right when the 32-bit tick count wraps: from 0xFFFFFF00 to
    // 0x100 it is 0x200, so 512 ms or 0.512 s.
    const float elapsed = float(std::uint32_t(GetTickCount() - m_frame->drivesRefreshTick())) / 1000.0f;
    if ((elapsed > 20.0f || force) && m_frame->getView()->getNavigatedPath().IsEmpty()) {
        m_frame->drivesRefreshTick() = GetTickCount();
        // Stays out of the history: otherwise each refresh during a long scan would add an entry,
        // and going back would lead to the same overview.
        m_frame->getView()->navigate(CString(), false, false);
    }
}

// ---------------------------------------------------------------- events

void CKorvaneViewCtrl::OnAnalyzeInProgress(double progress)
{
    showFolderProgress(m_frame, progress);
    FireEvent(DIID__DKorvaneViewEvents, 1, {CComVariant(progress)});
}

void CKorvaneViewCtrl::endProgressOfCancelledScans(bool folder, bool drives)
{
    // Resets the displays and fires no event, unlike the handlers for a scan that ends while the
    // window lives.
    if (folder)
        showFolderProgress(m_frame, -1.0);
    if (drives)
        showDrivesProgress(m_frame, -1.0);
}

void CKorvaneViewCtrl::OnAnalyzeStarted()
{
    showFolderProgress(m_frame, 0.0);
    FireEvent(DIID__DKorvaneViewEvents, 2);
}

void CKorvaneViewCtrl::OnAnalyzeFinished()
{
    showFolderProgress(m_frame, -1.0);
    FireEvent(DIID__DKorvaneViewEvents, 3);
}

void CKorvaneViewCtrl::OnAnalyzeCanceled()
{
    showFolderProgress(m_frame, -1.0);
    FireEvent(DIID__DKorvaneViewEvents, 4);
}

void CKorvaneViewCtrl::SynchroView(const CString& path)
{
    SwitchLayoutForPath(path);
    CComVariant argument; // the new string goes with the variant after the firing
    argument.vt = VT_BSTR;
    argument.bstrVal = toBstr(path);
    FireEvent(DIID__DKorvaneViewEvents, 5, {argument});
}

void CKorvaneViewCtrl::OnAnalyzeAllDrivesInProgress(double progress)
{
    showDrivesProgress(m_frame, progress);
    FireEvent(DIID__DKorvaneViewEvents, 6, {CComVariant(progress)});
    // Not forced, so however often progress is reported, these calls rebuild the overview only
    // when more than 20 seconds have passed.
    RefreshDrivesOverview(false);
}

void CKorvaneViewCtrl::OnAnalyzeAllDrivesFinished()
{
    showDrivesProgress(m_frame, -1.0);
    // The drives events use 8 for finished and 7 for cancelled, the reverse of the folder scan's
    // order, 3 and 4.
    FireEvent(DIID__DKorvaneViewEvents, 8);
    // Forced, as results that came in since the last timed refresh would otherwise stay unseen
    // until the next navigation.
    RefreshDrivesOverview(true);
}

void CKorvaneViewCtrl::OnAnalyzeAllDrivesCanceled()
{
    showDrivesProgress(m_frame, -1.0);
    FireEvent(DIID__DKorvaneViewEvents, 7);
    RefreshDrivesOverview(true);
}
