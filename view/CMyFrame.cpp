#include "CMyFrame.h"

#include "CAprman.h"
#include "CDockLayout.h"
#include "CKorvaneView.h"
#include "CKorvaneViewModule.h"
#include "CResultsViewAdapter.h"
#include "CViewDirInfo.h"
#include "ViewTranslation.h"

#include <CAnalyzeThread.h>
#include <CCacheUpdater.h>
#include <CConfiguration.h>
#include <CDeviceChangeWatcher.h>
#include <CDrivesEnumeration.h>
#include <CSharedObjectPtr.h>
#include <MessageBoxService.h>
#include <MountWatcher.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QProgressBar>
#include <QResizeEvent>
#include <QTimerEvent>
#include <QToolBar>

namespace {

// The frame's progress toolbar as one of the module's progress displays.
class CFrameProgressDisplay : public IAPrg {
public:
    explicit CFrameProgressDisplay(CMyFrame& frame) : m_frame(frame) {}
    void layout(QWidget*) override {}
    void setFolderProgress(double progress) override { m_frame.setFolderProgress(progress); }
    void setDrivesProgress(double progress) override { m_frame.setDrivesProgress(progress); }

private:
    CMyFrame& m_frame;
};

struct CPaneInfo {
    int id;
    const char* title;
    CResultsViewAdapter::EPage page;
};
constexpr CPaneInfo kPanes[] = {
    {3, "Summary", CResultsViewAdapter::EPage::Summary},
    {4, "Contents", CResultsViewAdapter::EPage::Contents},
    {5, "Largest folders", CResultsViewAdapter::EPage::LargestFolders},
    {6, "Largest files", CResultsViewAdapter::EPage::LargestFiles},
};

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

// Win32 virtual-key code of a Qt key, 0 for keys the frame has no shortcut for.
unsigned virtualKeyOf(int key)
{
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_R: return 82;
    case Qt::Key_F5: return 116;
    default: return 0;
    }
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
    m_timerId = startTimer(100);
    setWindowPublicEvents(this, this); // the pages of this frame reach this frame
    if (CKorvaneViewModule* module = CKorvaneViewModule::instance()) {
        m_progressDisplay = std::make_unique<CFrameProgressDisplay>(*this);
        module->getProgressDisplays().registerDisplay(m_progressDisplay.get());
    }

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
    if (CKorvaneViewModule* module = CKorvaneViewModule::instance(); module && m_progressDisplay)
        module->getProgressDisplays().unregisterDisplay(m_progressDisplay.get());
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
    m_view = new CKorvaneView(this); // owned by the frame
    m_results = std::make_unique<CResultsViewAdapter>();
    m_results->view().setActivePaneSource([this] { return activePaneId(); });
    m_results->setAllDrivesThread(m_view->getAllDrivesThread());
    m_view->setResultsView(m_results.get());
    m_view->setLayouts(this);
    _createPanes();

    m_progressBar = new QToolBar(QStringLiteral("Progress"), this); // owned by the frame
    m_progressBar->setObjectName(QStringLiteral("ProgressToolbar"));
    m_progressBar->setMovable(false);
    m_folderProgress = new QProgressBar(m_progressBar); // owned by the toolbar
    m_folderProgress->setObjectName(QStringLiteral("FolderProgress"));
    m_folderProgress->setRange(0, 1000);
    m_folderProgress->setFormat(QStringLiteral("Analysis %p%"));
    m_drivesProgress = new QProgressBar(m_progressBar);
    m_drivesProgress->setObjectName(QStringLiteral("DrivesProgress"));
    m_drivesProgress->setRange(0, 1000);
    m_drivesProgress->setFormat(QStringLiteral("All drives %p%"));
    m_progressBar->addWidget(m_folderProgress)->setVisible(false);
    m_progressBar->addWidget(m_drivesProgress)->setVisible(false);
    QAction* cancel = m_progressBar->addAction(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("CancelAnalysis")); // command 147
    connect(cancel, &QAction::triggered, this, [this] { cancelAnalysis(); });
    addToolBar(Qt::TopToolBarArea, m_progressBar);
    m_progressBar->hide();
}

void CMyFrame::_createPanes()
{
    for (const CPaneInfo& info : kPanes) {
        auto* dock = new QDockWidget(QString::fromLatin1(info.title), this); // owned by the frame
        dock->setObjectName(QStringLiteral("pane%1").arg(info.id));
        dock->setWidget(m_results->page(info.page)); // the pane owns its page
        m_panes[info.id] = dock;
    }
    // the arrangement until a layout is applied: summary beside the other pages
    addDockWidget(Qt::LeftDockWidgetArea, m_panes[3]);
    addDockWidget(Qt::RightDockWidgetArea, m_panes[4]);
    tabifyDockWidget(m_panes[4], m_panes[5]);
    tabifyDockWidget(m_panes[5], m_panes[6]);
    m_panes[4]->raise();
    _applyPaneFeatures();
    m_keepsEvenShares = true;
}

void CMyFrame::_applyPaneFeatures()
{
    // standalone the user cannot float, dock, close or move the panes
    const QDockWidget::DockWidgetFeatures features =
        m_isHostMode ? QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable
                     : QDockWidget::NoDockWidgetFeatures;
    for (const auto& [id, dock] : m_panes)
        dock->setFeatures(features);
}

QDockWidget* CMyFrame::pane(int id) const
{
    const auto it = m_panes.find(id);
    return it == m_panes.end() ? nullptr : it->second;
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
    _applyPaneFeatures();
    if (hostMode)
        m_progressBar->hide(); // the host shows progress in its own toolbar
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
    if (!CDockLayout::apply(*this, m_panes, xml, &restoredState))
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
    std::vector<QDockWidget*> docks;
    for (const auto& [id, dock] : m_panes)
        docks.push_back(dock);
    CDockLayout::balance(*this, docks);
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
    out = CDockLayout::store(*this, m_panes);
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
    case 9:
        if (!ctrl)
            return false;
        shift ? previousPage() : nextPage();
        return true;
    case 27: cancelAnalysis(); return true;
    case 8: navigateBack(); return true;
    case 37: if (!alt) return false; navigateBack(); return true;
    case 38: if (!alt) return false; navigateFolderUp(); return true;
    case 39: if (!alt) return false; navigateForward(); return true;
    case 82: if (!ctrl) return false; refresh(); return true;
    case 116: refresh(); return true;
    default: return false;
    }
}

bool CMyFrame::eventFilter(QObject* watched, QEvent* event)
{
    // keys of the frame's own windows reach the shortcuts before the pages and the host
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && (widget == this || isAncestorOf(widget))) {
            auto* key = static_cast<QKeyEvent*>(event);
            const unsigned vk = virtualKeyOf(key->key());
            Qt::KeyboardModifiers modifiers = key->modifiers();
            if (key->key() == Qt::Key_Backtab)
                modifiers |= Qt::ShiftModifier;
            if (vk && event->type() == QEvent::ShortcutOverride) {
                // claim the key so no shortcut of the host takes it; KeyPress acts
                const bool isOurs = vk == 27 || vk == 8 || vk == 116 || (vk == 9 && (modifiers & Qt::ControlModifier)) ||
                                    ((vk >= 37 && vk <= 39) && (modifiers & Qt::AltModifier)) ||
                                    (vk == 82 && (modifiers & Qt::ControlModifier));
                if (isOurs)
                    event->accept();
                return false;
            }
            if (vk && handleKey(vk, modifiers))
                return true;
        }
    }
    // the user drags a separator between the panes: the sizes are theirs from now on
    if (event->type() == QEvent::MouseButtonPress && watched == this)
        m_keepsEvenShares = false;
    if (event->type() == QEvent::FocusIn) {
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && isAncestorOf(widget))
            for (const auto& [id, dock] : m_panes)
                if (dock->isAncestorOf(widget))
                    m_activePane = id;
    }
    return CXTPFrameWnd::eventFilter(watched, event);
}

// ---------------------------------------------------------------- pages

int CMyFrame::activePaneId() const
{
    return m_activePane;
}

bool CMyFrame::activatePane(int id)
{
    QDockWidget* dock = pane(id);
    if (!dock || dock->isHidden())
        return false;
    dock->raise();
    if (dock->widget())
        dock->widget()->setFocus(Qt::OtherFocusReason);
    m_activePane = id;
    return true;
}

bool CMyFrame::_activateNextPane(int startId, bool forward)
{
    std::vector<int> ids;
    for (const auto& [id, dock] : m_panes)
        ids.push_back(id);
    if (ids.empty())
        return false;
    if (!forward)
        std::reverse(ids.begin(), ids.end());
    const auto start = std::find(ids.begin(), ids.end(), startId);
    if (startId != 0 && start == ids.end())
        return false;
    // after the start pane, wrapping once; the start pane itself comes last
    const std::size_t first = startId == 0 ? 0 : std::size_t(start - ids.begin()) + 1;
    for (std::size_t step = 0; step < ids.size(); ++step) {
        const int id = ids[(first + step) % ids.size()];
        QDockWidget* dock = m_panes[id];
        if (dock->isEnabled() && !dock->isHidden())
            return activatePane(id);
    }
    return false;
}

void CMyFrame::showNextPage(bool toggleLargest)
{
    if (toggleLargest)
        activatePane(m_activePane == 6 ? 5 : 6);
    else
        _activateNextPane(m_activePane, true);
}

void CMyFrame::showPreviousPage(bool toggleLargest)
{
    if (toggleLargest)
        showNextPage(true);
    else
        _activateNextPane(m_activePane, false);
}

// ---------------------------------------------------------------- progress and memory

void CMyFrame::_showProgress(QProgressBar* bar, double progress)
{
    bar->setValue(progress < 0 ? 0 : int(progress * 1000.0));
    for (QAction* action : m_progressBar->actions())
        if (m_progressBar->widgetForAction(action) == bar)
            action->setVisible(progress >= 0);
    m_progressBar->setVisible(!m_isHostMode && (m_isFolderBusy || m_isDrivesBusy));
}

void CMyFrame::setFolderProgress(double progress)
{
    m_isFolderBusy = progress >= 0;
    _showProgress(m_folderProgress, progress);
}

void CMyFrame::setDrivesProgress(double progress)
{
    m_isDrivesBusy = progress >= 0;
    _showProgress(m_drivesProgress, progress);
}

void CMyFrame::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timerId)
        checkMemory();
    CXTPFrameWnd::timerEvent(event);
}

void CMyFrame::checkMemory()
{
    if (m_isShowingMemoryMessage || !m_memorySource || !m_view)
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
    const CString text = translateText("Korvane.[ID_INSUFFICIENT_MEMORY][93D4B40D-EDD6-4941-9B10-3012D74C2C86]");
    const CString caption = translateText("Korvane.[ID_INSUFFICIENT_MEMORY_TITLE][93D4B40D-EDD6-4941-9B10-3012D74C2C86]");
    KvMessageBox(text.GetString(), caption.GetString(), 0x30 /* MB_ICONEXCLAMATION | MB_OK */);
    m_isShowingMemoryMessage = false;
}
