#include "CMyFrame.h"

#include "CDockLayout.h"
#include "CKorvaneView.h"
#include "CKorvaneViewModule.h"
#include "CMyDockingManager.h"
#include "CResultsViewAdapter.h"
#include "CViewDirInfo.h"
#include "KorvaneViewResources.h"
#include "ViewTranslation.h"

#include <KorvaneTranslationKey.h>
#include <CAnalyzeThread.h>
#include <CCacheUpdater.h>
#include <CConfiguration.h>
#include <CDeviceChangeWatcher.h>
#include <CDrivesEnumeration.h>
#include <CMyCommandBars.h>
#include <CSharedObjectPtr.h>
#include <MessageBoxService.h>
#include <MountWatcher.h>
#include <VirtualKeys.h>
#include <kit/CKitResources.h>
#include <kit/CXTPControls.h>
#include <kit/CXTPImageManager.h>
#include <kit/CXTPToolBar.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QTimerEvent>

namespace {

// Available memory: what can still be committed, the smaller of RAM plus swap
// that is free (the page file) and the address space, which on a 64-bit
// system is never the smaller one.
std::optional<std::uint64_t> systemAvailableMemory()
{
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::uint64_t available = 0, swapFree = 0;
    bool hasAvailable = false;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2)
            continue;
        if (parts[0] == "MemAvailable:") {
            available = parts[1].toULongLong() * 1024;
            hasAvailable = true;
        } else if (parts[0] == "SwapFree:") {
            swapFree = parts[1].toULongLong() * 1024;
        }
    }
    if (!hasAvailable)
        return std::nullopt;
    return available + swapFree;
}

} // namespace

CMyFrame::CMyFrame(QWidget* parent)
    : CXTPFrameWnd(parent), m_memorySource(systemAvailableMemory),
      m_publicEvents(std::make_unique<CSharedObjectPtr>(static_cast<IPublicEvents*>(this), kPublicEventsName))
{
    setObjectName(QStringLiteral("CMyFrame"));
    setWindowFlags(Qt::Widget);
    setDockNestingEnabled(true);
    _createClient();
    qApp->installEventFilter(this);
    // the memory is watched only while a scan runs: an idle frame never wakes up for it
    m_view->setScanActivityHandler([this] {
        if (!m_timerId)
            m_timerId = startTimer(100);
    });
    setWindowPublicEvents(this, this); // the pages of this frame reach this frame
    if (CKorvaneViewModule* module = CKorvaneViewModule::instance())
        module->setLastFrame(this); // the owner of the pane progress toolbars' commands

    // device changes arrive on the watcher's thread and are queued to ours
    m_deviceWatcher = std::make_unique<CDeviceChangeWatcher>();
    QPointer<CMyFrame> self(this);
    m_deviceWatcher->setCallback([self] {
        QMetaObject::invokeMethod(qApp, [self] {
            if (self)
                self->onDevicesChanged();
        }, Qt::QueuedConnection);
    });
    m_deviceWatcher->start();
}

CMyFrame::~CMyFrame()
{
    m_deviceWatcher->stop();
    // the library outlives its controls: a later control starts standalone again
    if (CKorvaneViewModule* module = CKorvaneViewModule::instance(); module && m_isHostMode)
        module->setStandalone(true);
    setWindowPublicEvents(this, nullptr);
    qApp->removeEventFilter(this);
    if (m_timerId)
        killTimer(m_timerId);
    // the view stops its workers before the pages it feeds go
    delete m_view.data();
    m_publicEvents.reset();
}

void CMyFrame::_createClient()
{
    createCommandBars();
    m_view = new CKorvaneView(this); // owned by the frame
    m_results = std::make_unique<CResultsViewAdapter>();
    m_results->setAllDrivesThread(m_view->getAllDrivesThread());
    m_view->setResultsView(m_results.get());
    m_view->setLayouts(this);
    _createPanes();
    CViewDirInfo& pages = m_results->view();
    pages.setNextPageHandler([this](bool toggleLargest) { showNextPage(toggleLargest); });
    pages.setPreviousPageHandler([this](bool toggleLargest) { showPreviousPage(toggleLargest); });
}

void CMyFrame::createCommandBars()
{
    registerKorvaneViewResources();
    if (!initCommandBars(this, 0, "!Toolbar", &m_translator))
        return;
    CXTPCommandBars* bars = GetCommandBars();
    bars->SetImageManager(std::make_unique<CXTPImageManager>());
    bars->EnableCustomization(false);
    bars->SetOwner(this);
    bars->SetCreateControlHandler([this](CXTPCreateControl& request) {
        if (request.id == kLayoutCommandId) {
            // the layout button drops the layout menu, translated by the control's own object
            request.control = request.bar->GetControls()->Add(xtpControlButtonPopup, request.id);
            const std::vector<CKitMenuItem>* menu = CKitResources::instance().menu(kLayoutMenuId);
            if (CXTPCommandBar* popup = request.control->GetCommandBar(); popup && menu && !menu->empty()) {
                popup->LoadMenuItems(menu->front().popup);
                translateCommandBar(popup, getViewTranslation());
            }
            return true;
        }
        if (request.id == kZoomCaptionCommandId)
            request.type = xtpControlLabel;
        return false;
    });
    bars->SetAfterCreateControlHandler([this](CXTPControl* control) {
        switch (control->GetID()) {
        case kZoomCaptionCommandId:
            control->SetFlags(0);
            control->SetCaption(m_translator.translate(KORVANE_KEY("ID_ZOOM_CAPTION")));
            break;
        case 235:
            control->SetCaption(m_translator.translate(KORVANE_KEY("ID_ZOOM_DEFAULT")));
            control->SetTooltip(
                m_translator.translate(KORVANE_KEY("ID_ZOOM_DEFAULT_TIP")));
            control->SetStyle(xtpButtonIconAndCaption);
            break;
        case kSpacerCommandId: control->SetWidth(8); break;
        case 143:
            control->SetCaption(m_translator.translate(control->GetCaption()));
            control->SetStyle(xtpButtonIconAndCaption);
            break;
        default: break;
        }
        if (control->GetID() == 143 || control->GetID() == 235 || control->GetID() == 236 ||
            control->GetID() == kZoomCaptionCommandId)
            control->SetFlags(control->GetFlags() | xtpFlagRightAlign);
    });
    if (addToolbar(this, kViewToolbarId, &m_translator)) {
        m_viewToolbar = bars->GetAt(bars->GetCount() - 1);
        m_viewToolbar->SetIconSize(QSize(24, 24));
        static constexpr CommandIcon kIcons[] = {
            {221, 101}, {220, 102}, {222, 103}, {223, 104}, {228, 105}, {227, 106}, {226, 107},
            {229, 108}, {230, 109}, {231, 110}, {224, 118}, {225, 119}, {237, 143}, {234, 144},
            {241, 203}, {238, 204}, {239, 205}, {240, 206}, {235, 235}};
        setCommandBarIcons(m_viewToolbar, kIcons, int(std::size(kIcons)));
        m_viewToolbar->SetVisible(false); // for the frame's lifetime
    }
    bars->SetCreateControlHandler({});
    bars->SetAfterCreateControlHandler({});
}

void CMyFrame::_createPanes()
{
    m_dockingManager = std::make_unique<CMyDockingManager>();
    m_dockingManager->InstallDockingPanes(this);
    m_dockingManager->SetAlphaDockingContext(true);
    m_dockingManager->SetShowDockingContextStickers(true);
    m_dockingManager->SetTheme(10);
    m_dockingManager->HideClient(true); // the panes fill the frame
    m_dockingManager->SetNotifyHandler(
        [this](int code, XTP_DOCKINGPANE_ACTION* action) { return OnDockingPaneNotify(code, action); });
    CViewDirInfo& pages = m_results->view();
    pages.setDockingManager(m_dockingManager.get());
    m_isArranging = true;
    pages.createPages();
    m_isArranging = false;
    _applyPaneFeatures();
    m_keepsEvenShares = true; // until a layout is applied
}

void CMyFrame::_applyPaneFeatures()
{
    // standalone the user cannot float, dock, close or move the panes
    const QDockWidget::DockWidgetFeatures features =
        m_isHostMode ? QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable
                     : QDockWidget::NoDockWidgetFeatures;
    for (QDockWidget* container : CDockLayout::containers(*m_dockingManager))
        container->setFeatures(features);
}

CXTPDockingPane* CMyFrame::pane(int id) const
{
    return id > 0 ? m_dockingManager->FindPane(UINT(id)) : nullptr;
}

bool CMyFrame::OnDockingPaneNotify(int code, XTP_DOCKINGPANE_ACTION* action)
{
    if (code != XTP_DPN_ACTION || !action || m_isHostMode || m_isArranging)
        return false; // the kit carries the action out
    action->bCancel = true;
    return true;
}

bool CMyFrame::OnCmdMsg(UINT id)
{
    switch (id) {
    case 144: return true; // the layout button: its handler keeps it enabled
    case 147: cancelAnalysis(); return true;
    case 203: refresh(); return true;
    case 204:
        if (m_view && m_view->canBack())
            m_view->navigateBack();
        return true;
    // forward and folder up are the view's commands, enabled by the view
    case 205:
        if (m_view && m_view->canForward())
            m_view->navigateForward();
        return true;
    case 206:
        if (m_view && m_view->canFolderUp())
            m_view->navigateUp();
        return true;
    default: return false;
    }
}

bool CMyFrame::OnUpdateCmdUI(CXTPCmdUI& ui)
{
    // the commands with a handler are enabled; every other one is disabled by the kit
    switch (ui.GetID()) {
    case 144:
    case 147:
    case 203:
    case 204:
        ui.Enable(true);
        return true;
    case 205: ui.Enable(m_view && m_view->canForward()); return true;
    case 206: ui.Enable(m_view && m_view->canFolderUp()); return true;
    default: return CXTPFrameWnd::OnUpdateCmdUI(ui);
    }
}

void CMyFrame::showContextHelp()
{
    if (m_view)
        m_view->showContextHelp();
}

void CMyFrame::keyPressEvent(QKeyEvent* event)
{
    // F1 that no page answered with a topic of its own
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        showContextHelp();
        event->accept();
        return;
    }
    CXTPFrameWnd::keyPressEvent(event);
}

// ---------------------------------------------------------------- configuration

void CMyFrame::setConfiguration(CConfiguration* configuration)
{
    if (m_view)
        m_view->setConfiguration(configuration);
}

void CMyFrame::setConfigurationString(const CString& xml)
{
    if (!m_view)
        return;
    m_view->setConfigurationString(xml);
    applyConfiguration();
}

void CMyFrame::getConfigurationString(CString& out)
{
    out = m_view ? m_view->getConfigurationString() : CString();
}

void CMyFrame::reloadConfiguration(const CString&)
{
    if (m_view)
        m_view->reloadConfiguration();
}

void CMyFrame::applyConfiguration()
{
    if (m_view)
        m_view->applyConfiguration();
}

void CMyFrame::serializeCache(bool load)
{
    if (m_view)
        m_view->serializeCache(load);
}

void CMyFrame::setHostMode(bool hostMode)
{
    m_isHostMode = hostMode;
    if (m_view) {
        m_view->setHostMode(hostMode);
        m_view->setLayouts(this);
    }
    if (m_results)
        m_results->setHostMode(hostMode);
    if (CKorvaneViewModule* module = CKorvaneViewModule::instance())
        module->setStandalone(!hostMode); // in host mode the host's toolbar shows the progress
    _applyPaneFeatures();
}

void CMyFrame::onDevicesChanged()
{
    CEnumAllDrives().refresh();
    // a fixed volume mounted while the program runs is watched from now on
    if (m_view)
        if (CConfiguration* configuration = m_view->getConfiguration())
            configuration->getCacheUpdater().watchNewFixedDrives();
    if (m_view && m_view->getNavigatedPath().IsEmpty())
        m_view->refreshLocal();
}

// ---------------------------------------------------------------- layouts

CString CMyFrame::GetPredefinedLayoutPath(long n)
{
    const CKorvaneViewModule* module = CKorvaneViewModule::instance();
    CString name;
    name.Format("default_layout%li.xml", n);
    return (module ? module->getModuleFolder() : CString()) + name;
}

bool CMyFrame::applyLayout(const CString& xml)
{
    bool restoredState = false;
    m_isArranging = true;
    const bool isApplied = CDockLayout::apply(*m_dockingManager, xml, &restoredState);
    if (isApplied)
        m_results->view().createPages(); // the pages go back into the panes of the new arrangement
    m_isArranging = false;
    if (!isApplied)
        return false;
    _applyPaneFeatures();
    // a layout without the window's saved sizes gets even shares, now and as the frame is resized
    m_keepsEvenShares = !restoredState;
    _balancePanes();
    return true;
}

void CMyFrame::_balancePanes()
{
    if (!m_keepsEvenShares)
        return;
    CDockLayout::balance(*this, CDockLayout::containers(*m_dockingManager));
}

void CMyFrame::resizeEvent(QResizeEvent* event)
{
    CXTPFrameWnd::resizeEvent(event);
    _balancePanes();
}

bool CMyFrame::applyLayoutFromFile(const CString& path)
{
    CString xml;
    return CDockLayout::readFile(path, xml) && applyLayout(xml);
}

bool CMyFrame::applyPredefinedLayout(long n)
{
    return applyLayoutFromFile(GetPredefinedLayoutPath(n));
}

void CMyFrame::storeLayout(CString& out)
{
    out = CDockLayout::store(*m_dockingManager);
}

bool CMyFrame::storeLayoutToFile(const CString& path)
{
    CString xml;
    storeLayout(xml);
    return CDockLayout::writeFile(path, xml);
}

// ---------------------------------------------------------------- IPublicEvents

void CMyFrame::navigate(const CString& path)
{
    if (!m_view)
        return;
    m_view->navigate(path, true, false);
    m_view->synchroView(path);
}

void CMyFrame::navigateBack()
{
    if (m_view)
        m_view->navigateBack();
}

void CMyFrame::navigateFolderUp()
{
    if (m_view)
        m_view->navigateUp();
}

void CMyFrame::navigateForward()
{
    if (m_view)
        m_view->navigateForward();
}

void CMyFrame::refresh()
{
    if (!m_view)
        return;
    if (m_view->getNavigatedPath().IsEmpty())
        m_view->startAnalyzeAllDrives();
    else
        m_view->refreshLocal();
}

void CMyFrame::renavigate()
{
    if (m_view)
        m_view->refresh();
}

void CMyFrame::cancelAnalysis()
{
    if (m_view)
        m_view->cancelAnyAnalysis();
}

void CMyFrame::nextPage() { showNextPage(false); }
void CMyFrame::previousPage() { showPreviousPage(false); }
void CMyFrame::toggleLargestPage() { showNextPage(true); }

bool CMyFrame::onKeyDown(UINT virtualKey)
{
    return handleKey(virtualKey, QGuiApplication::queryKeyboardModifiers());
}

bool CMyFrame::handleKey(unsigned virtualKey, Qt::KeyboardModifiers modifiers)
{
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;
    switch (virtualKey) {
    case VK_TAB:
        if (!ctrl)
            return false;
        shift ? previousPage() : nextPage();
        return true;
    case VK_ESCAPE: cancelAnalysis(); return true;
    case VK_BACK: navigateBack(); return true;
    case VK_LEFT: if (!alt) return false; navigateBack(); return true;
    case VK_UP: if (!alt) return false; navigateFolderUp(); return true;
    case VK_RIGHT: if (!alt) return false; navigateForward(); return true;
    case 'R': if (!ctrl) return false; refresh(); return true;
    case VK_F5: refresh(); return true;
    default: return false;
    }
}

bool CMyFrame::eventFilter(QObject* watched, QEvent* event)
{
    // the frame's shortcut keys in its own windows: the host's shortcuts never
    // take them, the window they are meant for (a list, a page) acts on them
    // first, and what it leaves goes to the frame's keyboard map, not on up to
    // the windows around it (the tab groups would switch tabs on Ctrl+Tab)
    if (event == m_keyEvent) {
        if (watched == m_keyTarget)
            return false; // its own turn
        // on its way up: the target left the key to the frame
        m_isKeyLeftToFrame = true;
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && (widget == this || isAncestorOf(widget))) {
            auto* key = static_cast<QKeyEvent*>(event);
            const unsigned vk = KvVirtualKeyOf(*key);
            Qt::KeyboardModifiers modifiers = key->modifiers();
            if (key->key() == Qt::Key_Backtab)
                modifiers |= Qt::ShiftModifier;
            const bool isOurs = vk == VK_ESCAPE || vk == VK_BACK || vk == VK_F5 ||
                                (vk == VK_TAB && (modifiers & Qt::ControlModifier)) ||
                                ((vk >= VK_LEFT && vk <= VK_RIGHT) && (modifiers & Qt::AltModifier)) ||
                                (vk == 'R' && (modifiers & Qt::ControlModifier));
            if (!isOurs)
                return false;
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept(); // a KeyPress follows
                return false;
            }
            // delivered here and now, so the frame learns whether the target took it
            QEvent* const outer = m_keyEvent;
            QObject* const outerTarget = m_keyTarget;
            m_keyEvent = event;
            m_keyTarget = watched;
            m_isKeyLeftToFrame = false;
            QCoreApplication::sendEvent(watched, event);
            const bool isLeft = m_isKeyLeftToFrame || !event->isAccepted();
            m_keyEvent = outer;
            m_keyTarget = outerTarget;
            if (isLeft)
                handleKey(vk, modifiers);
            event->accept();
            return true;
        }
    }
    // the user drags a separator between the panes: the sizes are theirs from now on
    if (event->type() == QEvent::MouseButtonPress && watched == this)
        m_keepsEvenShares = false;
    if (event->type() == QEvent::FocusIn) {
        // the pane the user clicked into becomes the active one
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && isAncestorOf(widget))
            for (CXTPDockingPane* candidate : m_dockingManager->GetPaneList()) {
                QWidget* page = candidate->GetChild();
                if (page && (page == widget || page->isAncestorOf(widget)) &&
                    m_dockingManager->GetActivePane() != candidate) {
                    m_dockingManager->ShowPane(candidate, true);
                    break;
                }
            }
    }
    return CXTPFrameWnd::eventFilter(watched, event);
}

// ---------------------------------------------------------------- pages

int CMyFrame::activePaneId() const
{
    CXTPDockingPane* active = m_dockingManager->GetActivePane();
    return active ? int(active->GetID()) : 0;
}

bool CMyFrame::activatePane(int id)
{
    CXTPDockingPane* target = pane(id);
    if (!target || target->IsClosed())
        return false;
    m_dockingManager->ShowPane(target, true);
    return true;
}

void CMyFrame::showNextPage(bool toggleLargest)
{
    if (toggleLargest)
        activatePane(activePaneId() == 6 ? 5 : 6);
    else
        m_dockingManager->activateNextPane(m_dockingManager->GetActivePane(), true);
}

void CMyFrame::showPreviousPage(bool toggleLargest)
{
    if (toggleLargest)
        showNextPage(true);
    else
        m_dockingManager->activateNextPane(m_dockingManager->GetActivePane(), false);
}

// ---------------------------------------------------------------- memory

void CMyFrame::timerEvent(QTimerEvent* event)
{
    if (m_timerId && event->timerId() == m_timerId) {
        checkMemory();
        if (m_timerId && !m_isShowingMemoryMessage && !isScanning()) {
            killTimer(m_timerId); // the next scan starts it again
            m_timerId = 0;
        }
    }
    CXTPFrameWnd::timerEvent(event);
}

bool CMyFrame::isScanning() const
{
    return m_view && (m_view->isAnalyzeInProgress() || m_view->isAnalyzeAllDrivesInProgress());
}

void CMyFrame::checkMemory()
{
    // the box tells of scans cancelled: once they are, nothing is read or shown
    // until the next scan runs, however long the memory stays low
    if (m_isShowingMemoryMessage || !m_memorySource || !isScanning())
        return;
    const std::optional<std::uint64_t> available = m_memorySource();
    if (!available || *available >= kLowMemoryBytes)
        return;
    const bool wasAllDrivesRunning = m_view->isAnalyzeAllDrivesInProgress();
    if (m_view->isAnalyzeInProgress())
        m_view->cancelAnalysis();
    if (wasAllDrivesRunning)
        m_view->cancelAnalyzeAllDrives();
    m_isShowingMemoryMessage = true;
    const CString text = translateText(KORVANE_KEY("ID_INSUFFICIENT_MEMORY"));
    const CString caption = translateText(KORVANE_KEY("ID_INSUFFICIENT_MEMORY_TITLE"));
    KvMessageBox(text.GetString(), caption.GetString(), 0x30 /* MB_ICONEXCLAMATION | MB_OK */);
    m_isShowingMemoryMessage = false;
}
