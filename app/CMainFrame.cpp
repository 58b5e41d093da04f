// CMainFrame: creation, command bars, placement and closing of the main frame.
// Placement is kept as QWidget::saveGeometry bytes in the registry profile
// "Velmora\Omnivell for Windows" (program key "Korvane", section "Settings").
#include "CMainFrame.h"

#include "CAddressBarPane.h"
#include "CFolderTreePane.h"
#include "CCJSlider.h"
#include "CFrameBarControls.h"
#include "COptionsDialog.h"
#include "KorvaneIds.h"

#include <CContextHelpHelper.h>
#include <CDialogCacheSerialize.h>
#include <CKVDiskCache.h>
#include <CMyCommandBars.h>
#include <CMyToolbar.h>
#include <CPredefinedFilter.h>
#include <CFilterManager.h>
#include <CToolbarProgress.h>
#include <HandleTable.h>
#include <KnownFolders.h>
#include <MessageBoxService.h>
#include <Registry.h>
#include <RegistryKey.h>
#include <SystemTools.h>
#include <framework/helpers/IOmnivellAbout.h>
#include <framework/loader/IObjectLoader.h>
#include <kit/CXTPMenuBar.h>
#include <kit/CXTPToolBar.h>
#include <shell/Trash.h>

#include <algorithm>
#include <cstdio>

#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QThread>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QUrl>

using namespace korvane;

namespace {

// The frame constructed last, as returned by instance(). Its destructor clears the pointer only if
// it still points to that frame.
CMainFrame* s_frame = nullptr;

// Returns the folder with a closing slash, so that callers can append a file name directly. An
// unknown folder stays empty, and the length test keeps the last-character lookup from reading
// index -1.
CString programFolder()
{
    CString folder(knownFolderPath(KnownFolder::Program).c_str());
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '/')
        folder += "/";
    return folder;
}

// Loads and stores the cache under the progress dialog. A load that fails
// without being cancelled found a damaged file: it is renamed aside to
// "<name>.damaged" (replacing an older one) and the program goes on with an
// empty cache, which counts as loaded so that it is stored at exit.
bool runCacheDialog(CKVDiskCache& cache, const CString& path, bool store)
{
    // A dialog needs a QApplication and must run on its thread. The cast fails for a null
    // instance, so the thread test is reached only when an application exists.
    const bool hasWidgets = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
                            QThread::currentThread() == QCoreApplication::instance()->thread();
    // Storing, and loading without widgets, take the general route. Only a load with a dialog goes
    // through the handling of damaged files below.
    if (store || !hasWidgets)
        return runCacheSerializeDialog(cache, path, store);
    CDialogCacheSerialize dialog(cache, false, path, false);
    if (dialog.callModal() == IDOK)
        return true;
    if (dialog.worker().isCancel())
        return false; // cancelled: the file is kept and not stored over
    // Drops whatever the failed load had already read, so that no half-read entries remain.
    cache.clear();
    const CString aside = path + ".damaged";
    // rename replaces an older ".damaged" file. If it fails, the file stays where it was, and
    // false reports the cache as not loaded.
    if (std::rename(path.GetString(), aside.GetString()) != 0) {
        qWarning("damaged scan cache %s could not be renamed aside", path.GetString());
        return false;
    }
    qWarning("damaged scan cache renamed to %s; starting with an empty cache", aside.GetString());
    return true;
}

} // namespace

// The frame's progress displays as the view's progress sink.
class CMainFrame::CProgressSink : public CKorvaneView_ActiveX::IProgress {
public:
    explicit CProgressSink(CMainFrame& frame) : m_frame(frame) {}
    void setAnalysisProgress(double progress) override
    {
        // The progress display is changed before updateIdle(), because the idle text is derived
        // from what that display shows.
        if (m_frame.m_progress)
            m_frame.m_progress->setFolderProgress(progress);
        updateIdle();
    }
    void setAllDrivesProgress(double progress) override
    {
        if (m_frame.m_progress)
            m_frame.m_progress->setDrivesProgress(progress);
        updateIdle();
    }

private:
    void updateIdle()
    {
        // The label exists only after createStatusBar(), while the sink is made in the
        // constructor.
        if (m_frame.m_messagePane)
            m_frame.m_messagePane->setText(QString::fromUtf8(m_frame.getIdleMessage().GetString()));
    }
    CMainFrame& m_frame;
};

// Loads the translations, the settings and, if enabled, the cache. No bars or panes are built
// here; create() does that from the loaded settings.
CMainFrame::CMainFrame(CStartOptions options)
    : m_options(std::move(options)),
      m_progress(std::make_unique<CToolbarProgress>(ID_CANCEL_ANALYSIS, IDI_CANCEL)),
      m_progressSink(std::make_unique<CProgressSink>(*this)),
      m_treePane(std::make_unique<CFolderTreePane>(*this))
{
    setObjectName(QStringLiteral("Korvane_MainFrame"));
    s_frame = this;
    // Translations come first, since the registry handler below builds its message from them.
    load(programFolder() + CConfiguration::getLocalFilename());
    // a registry hive that cannot take the settings is named once, in the user's language
    m_previousRegistryHandler = KvSetRegistryProblemHandler([this](const std::string& hive, DWORD error) {
        // %1 is replaced by the hive's name and %2 by the system's text for the error.
        CString text = translate(KORVANE_KEY("ID_REGISTRY_NOT_WRITABLE"));
        text.Replace("%1", hive.c_str());
        text.Replace("%2", win32ErrorMessage(error).c_str());
        qWarning("registry: %s", text.GetString());
        KvMessageBox(text.GetString(), translate(KORVANE_KEY("ID_APPLICATION_NAME")).GetString(),
                     MB_OK | MB_ICONWARNING);
    });
    // false loads the settings and true stores them. The registry handler is already in place, so
    // a problem met here is reported.
    m_configuration.serialize(false);
    // Must be set before the cache is loaded just below, so that this load goes through
    // runCacheDialog.
    m_configuration.setCacheDialogRunner(runCacheDialog);
    if (m_configuration.isCacheEnabled())
        m_configuration.serializeDiskCache(false, true, true);
}

CMainFrame::~CMainFrame()
{
    // Covers a frame that is destroyed without a close event. After a normal close m_saved makes
    // this call return at once.
    saveOnClose();
    KvSetRegistryProblemHandler(std::move(m_previousRegistryHandler)); // the placement is saved by now
    if (s_frame == this)
        s_frame = nullptr;
}

CMainFrame* CMainFrame::instance()
{
    return s_frame;
}

const char* CMainFrame::placementKey()
{
    return "Software\\Velmora\\Omnivell for Windows\\Korvane\\Settings";
}

const char* CMainFrame::placementValue()
{
    return "WindowPlacement";
}

const char* CMainFrame::placementScaleValue()
{
    return "WindowPlacementScale";
}

// Builds the window in an order that matters: view, status bar, menu bar, hooks, toolbars, tree
// pane, and only then the stored layout. It returns false when the command bars, the address
// toolbar or the tools toolbar cannot be made. A view control that fails does not stop it.
bool CMainFrame::create()
{
    m_view = new CKorvaneView_ActiveX(&m_configuration, this);
    setCentralWidget(m_view);
    // The scan starts by itself only if the command line does not forbid it, the cache is enabled
    // and the setting asks for it.
    const bool startAllDrives = !m_options.noDrivesAutostart && m_configuration.isCacheEnabled() &&
                                m_configuration.getAutostartAnalysis();
    // Set before createControl, which already navigates and may raise the first path event. The
    // tree pane object exists by then; the address bar does not, and setAddressPath ignores the
    // call until it does.
    m_view->setSynchroHandler([this](const CString& path) {
        selectTreePath(path);
        setAddressPath(path);
    });
    m_view->createControl(m_options.startFolder, startAllDrives);

    createStatusBar();
    if (!initCommandBars(this, IDR_MAINFRAME, translate(KORVANE_KEY("ID_NAME_MENU_BAR")), this) || !GetCommandBars())
        return false;
    GetCommandBars()->SetOwner(this);
    m_barControls = std::make_unique<CFrameBarControls>(GetCommandBars(), this);
    // The hooks must be in place before createToolBars(), since the layout button, the slider and
    // the captions are made or set through them while the toolbars load.
    m_barControls->install();
    if (CXTPMenuBar* menuBar = GetCommandBars()->GetMenuBar()) {
        translateCommandBar(menuBar, this);
        const CommandIcon icon{IDI_MENU_OPTIONS, ID_OPTIONS};
        setCommandBarIcons(menuBar, &icon, 1);
    }
    if (!createToolBars())
        return false;
    createAccelerators();
    m_treePane->create(translate(KORVANE_KEY("ID_DRIVES_PANE_CAPTION")));
    setWindowTitle(QString::fromUtf8(translate(KORVANE_KEY("ID_APPLICATION_NAME")).GetString()));
    // Restored only now, because Qt's restoreState matches toolbars and docks that already exist
    // by their object names. The visibility step follows it, so that the settings decide over what
    // the restored state shows.
    serializeCommandBarsLayout(false);
    serializeBarsVisibility(false);
    m_treePane->restoreLayout(m_options.noExplorer);
    return true;
}

void CMainFrame::createAccelerators()
{
    // The accelerator table of the frame: each key runs its command when the
    // command's state allows it.
    const struct {
        QKeySequence key;
        UINT command;
    } table[] = {{QKeySequence(Qt::Key_Back), ID_NAVIGATE_BACK},
                 {QKeySequence(Qt::Key_Forward), ID_NAVIGATE_FORWARD},
                 {QKeySequence(Qt::Key_Refresh), ID_NAVIGATE_REFRESH},
                 {QKeySequence(Qt::Key_F5), ID_NAVIGATE_REFRESH},
                 {QKeySequence(Qt::CTRL | Qt::Key_E), ID_TREE_PANE_SWITCH},
                 {QKeySequence(Qt::CTRL | Qt::Key_O), ID_OPTIONS},
                 {QKeySequence(Qt::CTRL | Qt::Key_S), ID_STATUS_BAR_SWITCH},
                 {QKeySequence(Qt::CTRL | Qt::Key_T), ID_TOOLS_TOOLBAR_SWITCH},
                 {QKeySequence(Qt::CTRL | Qt::Key_Q), ID_APP_EXIT}};
    for (const auto& entry : table) {
        auto* shortcut = new QShortcut(entry.key, this);
        // Copied for the lambda, which runs long after the loop variable is gone.
        const UINT command = entry.command;
        connect(shortcut, &QShortcut::activated, this, [this, command] {
            // The state is asked when the key is pressed, so a command that is disabled at that
            // moment does not run from the keyboard either.
            if (GetCommandBars() && GetCommandBars()->QueryState(command).IsEnabled())
                GetCommandBars()->Execute(command);
        });
    }
    // The edit keys go to the window with the focus, as the class library
    // routes the edit commands (a text field takes them before they get here);
    // F6 and Shift+F6 move the focus to the next and the previous pane.
    const struct {
        QKeySequence key;
        const char* slot;
    } editKeys[] = {{QKeySequence(Qt::CTRL | Qt::Key_C), "copy"},         {QKeySequence(Qt::CTRL | Qt::Key_Insert), "copy"},
                    {QKeySequence(Qt::SHIFT | Qt::Key_Delete), "cut"},    {QKeySequence(Qt::CTRL | Qt::Key_X), "cut"},
                    {QKeySequence(Qt::CTRL | Qt::Key_V), "paste"},        {QKeySequence(Qt::SHIFT | Qt::Key_Insert), "paste"},
                    {QKeySequence(Qt::ALT | Qt::Key_Backspace), "undo"}, {QKeySequence(Qt::CTRL | Qt::Key_Z), "undo"}};
    for (const auto& entry : editKeys) {
        auto* shortcut = new QShortcut(entry.key, this);
        // Points to a string literal, so the pointer stays valid for the shortcut's whole life.
        // The slot is found by this name at run time on whichever widget has the focus.
        const char* slot = entry.slot;
        connect(shortcut, &QShortcut::activated, this, [slot] {
            if (QWidget* focus = QApplication::focusWidget())
                QMetaObject::invokeMethod(focus, slot); // nothing for a window without the edit command
        });
    }
    connect(new QShortcut(QKeySequence(Qt::Key_F6), this), &QShortcut::activated, this, [this] { focusNextPane(true); });
    connect(new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6), this), &QShortcut::activated, this,
            [this] { focusNextPane(false); });
}

std::vector<QWidget*> CMainFrame::panes() const
{
    // the view first, then the docked panes in their order (the drives pane)
    std::vector<QWidget*> panes;
    if (m_view)
        panes.push_back(m_view);
    // Only docks that are direct children, visible and filled are taken, so a closed tree pane is
    // skipped by F6.
    for (QDockWidget* dock : findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (dock->isVisible() && dock->widget())
            panes.push_back(dock->widget());
    return panes;
}

void CMainFrame::focusNextPane(bool forward)
{
    const std::vector<QWidget*> all = panes();
    if (all.empty())
        return;
    QWidget* focus = QApplication::focusWidget();
    // The value all.size() stands for "the focus is in no pane". A pane also counts as focused
    // when one of its descendants has the focus.
    std::size_t at = all.size();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (focus && (focus == all[i] || all[i]->isAncestorOf(focus)))
            at = i;
    const std::size_t count = all.size();
    // Steps around the ring. With 3 panes, forward from 2 gives (2 + 1) % 3 = 0, and back from 0
    // gives (0 + 3 - 1) % 3 = 2. The count is added first because an unsigned index cannot go
    // below zero. Without a focused pane the view, or else the first pane, is taken.
    const std::size_t next = at == count ? 0 : (forward ? (at + 1) % count : (at + count - 1) % count);
    all[next]->setFocus(Qt::OtherFocusReason);
}

void CMainFrame::changeEvent(QEvent* event)
{
    CXTPFrameWnd::changeEvent(event);
    // activating the window gives the keyboard focus to the view (the class library's WM_ACTIVATE is not run)
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_view)
        m_view->setFocus(Qt::ActiveWindowFocusReason);
}

void CMainFrame::createStatusBar()
{
    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar%1").arg(ID_STATUS_BAR));
    m_messagePane = new QLabel(bar);
    // The stretch factor 1 lets the message take the free width of the bar.
    bar->addWidget(m_messagePane, 1);
    setStatusBar(bar);
}

// Makes the view, address and tools toolbars in that order, and gives each its object name and
// icons. Controls with special ids are made by the hooks of CFrameBarControls during these calls.
bool CMainFrame::createToolBars()
{
    CXTPCommandBars* bars = GetCommandBars();
    bars->EnableCustomization(false);
    if (CXTPImageManager* images = bars->GetImageManager())
        images->setIcons(IDR_MAINFRAME); // the options commands' icons wherever they appear
    // addToolbar only reports success, so the new bar is fetched as the last of the collection.
    // This must be done before the next one is added.
    auto lastBar = [bars]() { return bars->GetCount() ? bars->GetAt(bars->GetCount() - 1) : nullptr; };

    if (addToolbar(this, IDR_VIEW_TOOLBAR, this)) {
        m_viewToolBar = lastBar();
        if (m_viewToolBar) {
            // The view toolbar starts hidden, and serializeBarsVisibility hides it again after the
            // layout has been restored.
            m_viewToolBar->SetVisible(false);
            m_viewToolBar->ShowExpandButton(false);
            // saveState and restoreState identify a toolbar by its object name. Changing the name
            // would cut the bar off from its stored position.
            m_viewToolBar->GetWidget()->setObjectName(QStringLiteral("ViewToolBar"));
            // Each pair is an icon id followed by its command id. The count passed below must
            // match the number of pairs.
            static const CommandIcon icons[] = {{1057, 150}, {1058, 101}, {1059, 102}, {1060, 147},
                                                {1061, 157}, {1062, 158}, {1063, 146}, {1064, 148},
                                                {1065, 103}, {1066, 149}, {1067, 151}, {1068, 152}};
            setCommandBarIcons(m_viewToolBar, icons, 12);
        }
    }
    if (addToolbar(this, IDR_ADDRESS_TOOLBAR, this)) {
        m_addressToolBar = lastBar();
        if (m_addressToolBar) {
            m_addressToolBar->GetWidget()->setObjectName(QStringLiteral("AddressToolBar"));
            // The progress displays sit in this toolbar, so they are created here and not with the
            // view.
            m_progress->create(m_addressToolBar);
            static const CommandIcon icons[] = {{168, ID_NAVIGATE_BACK}, {169, ID_NAVIGATE_FORWARD},
                                                {167, ID_NAVIGATE_REFRESH}, {172, ID_NAVIGATE_UP},
                                                {1069, ID_LAYOUT_BUTTON}, {1072, ID_ZOOM_FIT},
                                                {1076, ID_ZOOM_DEFAULT}};
            setCommandBarIcons(m_addressToolBar, icons, 7);
            auto addressBar = std::make_unique<CAddressBarPane>(this, this);
            // The pane is kept only if it could attach. Otherwise m_addressBar stays null and the
            // frame runs without it, as every use tests the pointer.
            if (addressBar->attach(m_addressToolBar)) {
                m_addressBar = std::move(addressBar);
                // The control navigated earlier in create(), when there was no address bar to
                // tell, so the start folder is set here.
                m_addressBar->setCurrentPath(m_options.startFolder);
            }
        }
    }
    if (addToolbar(this, IDR_TOOLS_TOOLBAR, this)) {
        m_toolsToolBar = lastBar();
        if (m_toolsToolBar) {
            m_toolsToolBar->ShowExpandButton(false);
            m_toolsToolBar->GetWidget()->setObjectName(QStringLiteral("ToolsToolBar"));
            static const CommandIcon icons[] = {{1080, ID_PROGRAMS}, {1082, ID_DELETE_SELECTION},
                                                {1081, ID_DISK_CLEANUP}, {1083, ID_EMPTY_TRASH}};
            setCommandBarIcons(m_toolsToolBar, icons, 4);
        }
    }
    // The view toolbar is optional, while the other two are required for create() to succeed.
    return m_addressToolBar && m_toolsToolBar;
}

void CMainFrame::serializeCommandBarsLayout(bool store)
{
    if (store) {
        // Base64 contains no quotes or angle brackets, so the binary state fits into the
        // attribute, and the next quote surely ends it when it is read back.
        const QByteArray state = saveState().toBase64();
        m_configuration.setCommandBarsCfg(CString("<Application_Command_Bars_Settings><CommandBars state=\"") +
                                          CString(state.constData()) +
                                          "\"/></Application_Command_Bars_Settings>");
        return;
    }
    const std::string text = m_configuration.getCommandBarsCfg().str();
    const std::string marker = "state=\"";
    const auto begin = text.find(marker);
    // rfind with position 0 matches only at the very start, so text with another root element is
    // rejected.
    if (text.rfind("<Application_Command_Bars_Settings>", 0) != 0 || begin == std::string::npos)
        return; // empty or not ours: the bars stay as created
    const auto end = text.find('"', begin + marker.size());
    if (end == std::string::npos)
        return;
    // Cuts out the text between the quotes. The marker has 7 characters: found at 48, the value
    // starts at 55, and a closing quote at 95 gives 95 - 48 - 7 = 40 characters.
    restoreState(QByteArray::fromBase64(QByteArray::fromStdString(text.substr(begin + marker.size(),
                                                                                end - begin - marker.size()))));
}

void CMainFrame::serializeBarsVisibility(bool store)
{
    if (store) {
        // Only the status bar's state is kept here; the view toolbar has no stored visibility.
        m_configuration.setStatusBarVisibility(statusBar()->isVisible());
        return;
    }
    if (m_viewToolBar)
        m_viewToolBar->SetVisible(false);
    statusBar()->setVisible(m_configuration.getStatusBarVisibility());
}

// Writes the geometry and the screen scale as two values under the same key. If the key cannot be
// created nothing is written, and the rest of the closing goes on.
void CMainFrame::savePlacement()
{
    const QByteArray geometry = saveGeometry();
    CRegistryKey key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, placementKey(), 0, nullptr, 0, KEY_WRITE, nullptr, key.out(), nullptr) != 0)
        return;
    RegSetValueExA(key.get(), placementValue(), 0, REG_BINARY, reinterpret_cast<const BYTE*>(geometry.constData()),
                   DWORD(geometry.size()));
    // Adding 0.5 rounds to the nearest percent, as the conversion cuts off decimals: a ratio of
    // 1.25 is stored as 125.
    const DWORD scale = DWORD(devicePixelRatioF() * 100.0 + 0.5);
    RegSetValueExA(key.get(), placementScaleValue(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&scale), sizeof scale);
}

// Applies the stored geometry to the window itself and hands back the scale it was saved at. The
// scale is left untouched when the key cannot be opened, so the caller must initialise it.
bool CMainFrame::restorePlacement(int* scalePercent)
{
    CRegistryKey key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, placementKey(), 0, KEY_READ, key.out()) != 0)
        return false;
    DWORD size = 0, type = 0;
    QByteArray data;
    // The first query asks only for type and size. The bytes are read in a second one, once the
    // value is known to be binary and not empty.
    if (RegQueryValueExA(key.get(), placementValue(), nullptr, &type, nullptr, &size) == 0 && type == REG_BINARY && size) {
        data.resize(qsizetype(size));
        // A failed read empties the buffer, so the return below reports false and no half-filled
        // geometry is applied.
        if (RegQueryValueExA(key.get(), placementValue(), nullptr, &type, reinterpret_cast<LPBYTE>(data.data()), &size) != 0)
            data.clear();
    }
    DWORD scale = 0, scaleSize = sizeof scale;
    if (RegQueryValueExA(key.get(), placementScaleValue(), nullptr, &type, reinterpret_cast<LPBYTE>(&scale), &scaleSize) != 0 ||
        type != REG_DWORD)
        scale = 0; // saved before the scale was kept: taken as unchanged
    *scalePercent = int(scale);
    return !data.isEmpty() && restoreGeometry(data);
}

// Half the screen in each direction, centred. For an available area of 1920 x 1080 at (0, 0) this
// gives 960 x 540 at (480, 270).
QRect CMainFrame::firstStartPlacement(const QRect& available)
{
    const QSize size(available.width() / 2, available.height() / 2);
    return QRect(available.topLeft() + QPoint((available.width() - size.width()) / 2,
                                              (available.height() - size.height()) / 2),
                 size);
}

// Works on rectangles alone and touches no window. The first screen in the list is the one for a
// first start, so the caller's order matters.
QRect CMainFrame::choosePlacement(const std::optional<QRect>& stored, bool scaleChanged, const QList<QRect>& screens)
{
    // Without any screen an assumed area of 1024 x 768 is used, which gives a window of 512 x 384.
    const QRect opening = screens.isEmpty() ? QRect(0, 0, 1024, 768) : screens.front();
    if (!stored || stored->isEmpty())
        return firstStartPlacement(opening);
    // the screen the stored placement meets most
    const QRect* best = nullptr;
    qint64 bestArea = 0;
    for (const QRect& screen : screens) {
        const QRect common = screen.intersected(*stored);
        // A screen that does not meet the rectangle gives an empty intersection with area 0, which
        // cannot beat the starting 0. On a tie the earlier screen wins, as the comparison is
        // strict.
        const qint64 area = qint64(common.width()) * common.height();
        if (area > bestArea) {
            bestArea = area;
            // Points into the caller's list, which stays unchanged until this function returns.
            best = &screen;
        }
    }
    if (!best)
        return firstStartPlacement(opening); // off every screen
    const QRect first = firstStartPlacement(*best);
    // After a change of scale, a window smaller than the first-start size in either direction is
    // replaced by it. On a 1920 x 1080 screen a stored 900 x 700 becomes 960 x 540, because 900 <
    // 960. Without a change of scale a small window is kept.
    if (scaleChanged && (stored->width() < first.width() || stored->height() < first.height()))
        return first;
    // wholly on that screen: no larger than it, moved in from the edges it crosses
    QRect placed(stored->topLeft(), stored->size().boundedTo(best->size()));
    // QRect::right() is left + width - 1, hence the + 1. On a screen from 0 to 1919, a window 800
    // wide at 1500 may start at 1920 - 800 = 1120 at most and moves there. The size was bounded
    // first, so the upper limit cannot fall below the lower one, which std::clamp requires.
    placed.moveLeft(std::clamp(placed.left(), best->left(), best->right() + 1 - placed.width()));
    placed.moveTop(std::clamp(placed.top(), best->top(), best->bottom() + 1 - placed.height()));
    return placed;
}

void CMainFrame::placeMainWindow(const QList<QRect>& screens, int scalePercent)
{
    int storedScale = 0;
    std::optional<QRect> stored;
    // restorePlacement has already applied the geometry, so the stored rectangle is read back from
    // the window.
    if (restorePlacement(&storedScale))
        stored = QRect(pos(), size()); // the frame's position, the client's size
    // A stored scale of 0 means that none is known, and that is not treated as a change.
    const bool scaleChanged = storedScale != 0 && storedScale != scalePercent;
    const QRect placed = choosePlacement(stored, scaleChanged, screens);
    if (isMaximized() && stored && placed == *stored)
        return; // a maximised window keeps its normal geometry as restored
    resize(placed.size());
    move(placed.topLeft());
}

void CMainFrame::showMainWindow()
{
    QList<QRect> screens;
    int scale = 100;
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        screens.push_back(primary->availableGeometry()); // a new window opens on the primary screen
        // Rounded to percent in the same way as in savePlacement, so that equal ratios compare
        // equal.
        scale = int(primary->devicePixelRatio() * 100.0 + 0.5);
    }
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            screens.push_back(screen->availableGeometry());
    // Placed before show(), so the window does not appear in one spot and then jump.
    placeMainWindow(screens, scale);
    show();
}

void CMainFrame::selectTreePath(const CString& path)
{
    m_treePane->selectTreePath(path);
}

void CMainFrame::setAddressPath(const CString& path)
{
    // Null until the address toolbar has been made and its pane attached, so early path events are
    // ignored.
    if (m_addressBar)
        m_addressBar->setCurrentPath(path);
}

void CMainFrame::onNavigate(const CString& path)
{
    // as a folder chosen in the tree: the tree shows it, the view goes there once
    m_treePane->selectTreePath(path);
    setAddressPath(path);
    if (m_view) {
        // The single navigation for this choice. The path event that the control raises afterwards
        // only updates the tree and the address bar.
        m_view->navigate(path);
        m_view->setFocus(Qt::OtherFocusReason);
    }
}

CCJSlider* CMainFrame::getZoomSlider() const
{
    return m_barControls ? m_barControls->getZoomSlider() : nullptr;
}

bool CMainFrame::HtmlHelp(std::uintptr_t data, UINT command)
{
    if (!m_contextHelp)
        return false;
    // Only the low 16 bits are the help id: 0x2007B becomes 0x7B, which is 123. Any other command
    // opens the contents.
    if (command == HH_HELP_CONTEXT)
        return m_contextHelp->showHelp(int(data & 0xFFFF));
    return m_contextHelp->showContents();
}

void CMainFrame::connectViewProgress()
{
    if (m_view)
        m_view->setProgressSink(m_progressSink.get());
}

CString CMainFrame::getIdleMessage()
{
    // Either running display is enough for the text. An empty string clears the message pane.
    if (m_progress && (m_progress->isFolderProgressShown() || m_progress->isDrivesProgressShown()))
        return translate(KORVANE_KEY("ID_STATUSBAR_TEXT_ANALYSIS_IN_PROGRESS"));
    return CString();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Saved while the window is still open, because visibility and geometry are read from the live
    // window.
    saveOnClose();
    event->accept();
}

void CMainFrame::saveOnClose()
{
    if (m_saved)
        return;
    // Set before the work starts, so neither a second close event nor the destructor stores again
    // after the view's control is gone.
    m_saved = true;
    if (m_addressBar)
        m_addressBar->releaseAddressBar();
    savePlacement();
    serializeCommandBarsLayout(true);
    // Bars, tree pane and status bar are read while they still exist. Their values go into the
    // configuration, which is serialized at the end.
    m_configuration.setAppLayout(m_treePane->storeLayout());
    serializeBarsVisibility(true);
    // A minimised window has no useful frame size, so the size stored earlier is left as it is.
    if (!isMinimized()) {
        const QRect frame = frameGeometry();
        // QRect's right edge is the last pixel inside and CRect's lies one past it. A frame at 100
        // that is 800 wide has right() 899 and is stored as 900.
        m_configuration.setAppWindowSize(CRect(frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1),
                                         isMaximized());
    }
    // The view goes first: it stores its layout and its workers stop, so no
    // merge into the cache can come after the cache is stored; the updater's
    // receiver is withdrawn with it.
    if (m_view)
        m_view->destroyControl();
    m_configuration.endCacheUpdating();
    if (m_configuration.isCacheEnabled())
        m_configuration.serializeDiskCache(true, true, true);
    // Comes last so that it takes in all that was set above, including the layout the control
    // stores while it is destroyed.
    m_configuration.serialize(true);
}

bool CMainFrame::trashHasItems()
{
    // the last count, at once: counting reads every trash and runs on the probe's worker
    return m_trashProbe.hasItems();
}

// Gets a loader through COM, has it create the object by name, and asks that object for its about
// interface. If any step fails, the method returns without showing a box.
void CMainFrame::showAbout()
{
    const CString title = translate(KORVANE_KEY("ID_APPLICATION_NAME"));
    CComPtr<IObjectLoader> loader;
    if (FAILED(CoCreateInstance(CLSID_ObjectLoader, nullptr, CLSCTX_ALL, IID_IObjectLoader,
                                reinterpret_cast<void**>(&loader))) || !loader)
        return;
    CComPtr<IDispatch> object;
    if (FAILED(loader->CreateObject(CComBSTR("Helpers"), CComBSTR("Omnivell.OmnivellAbout"), &object)) || !object)
        return;
    CComPtr<IOmnivellAbout> about;
    if (FAILED(object->QueryInterface(IID_IOmnivellAbout, reinterpret_cast<void**>(&about))) || !about)
        return;
    about->put_extensionName(CComBSTR("Korvane"));
    about->put_extensionTitle(CComBSTR(title.GetString()));
    about->put_iconPath(CComBSTR("Resources/Images/Korvane.png"));
    // The window is passed as a number from the handle table, which is the form this interface
    // takes.
    about->put_parentHandle(CHandleTable::instance().windowHandle(this));
    about->show();
}

void CMainFrame::showOptions(int /*page*/)
{
    // a copy: reloading the file replaces the manager's current filter
    const CPredefinedFilter before = m_configuration.getFiltersManager().getCurrentFilter();
    // The control's current layout is put into the configuration before it is stored, so that
    // reloading after the dialog does not bring back an older one.
    if (m_view && m_view->hasControl())
        m_configuration.setActualAxLayoutConfiguration(m_view->storeLayout());
    // The dialog is given a folder and a file name, not this object. The settings are therefore
    // stored before it opens and loaded again once it is confirmed; after a cancel nothing is
    // reloaded.
    m_configuration.serialize(true);
    COptionsDialog dialog(programFolder(), CConfiguration::getCfgFilename());
    if (!dialog.ShowOptionsDialog())
        return;
    m_configuration.serialize(false);
    const CPredefinedFilter& after = m_configuration.getFiltersManager().getCurrentFilter();
    // the name, the kinds and the extensions all decide what a scan counts
    const bool filterChanged = after.getType() != before.getType() || !(after == before);
    if (!m_view)
        return;
    // The view is told of the new settings before it navigates again, so the repeated navigation
    // already runs with the new filter.
    m_view->configurationHasUpdated();
    if (filterChanged)
        m_view->renavigate();
}

void CMainFrame::openWebsite()
{
    // "Velmora.url" beside the program: an Internet shortcut; only http and
    // https addresses are opened.
    QFile file(QString::fromUtf8((programFolder() + "Velmora.url").GetString()));
    if (!file.open(QIODevice::ReadOnly))
        return;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Lines are skipped until the first that begins with "URL=", in any letter case. Only that
        // line counts: the method returns after it even if its address is not opened.
        if (!line.startsWith(QLatin1String("URL="), Qt::CaseInsensitive))
            continue;
        // Drops the four characters of "URL=". Strict parsing makes a malformed address invalid
        // instead of repairing it.
        const QUrl url(line.mid(4), QUrl::StrictMode);
        if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
            QDesktopServices::openUrl(url);
        return;
    }
}

// Runs a command in two steps: those of the frame itself, which work without a view, then those
// that need one. True means the id was handled, even if there was nothing to do.
bool CMainFrame::OnCmdMsg(UINT id)
{
    CKorvaneView_ActiveX* view = m_view;
    switch (id) {
    case ID_APP_EXIT:
    case ID_CLOSE_REQUEST: close(); return true;
    case ID_APP_ABOUT: showAbout(); return true;
    case ID_WEBSITE: openWebsite(); return true;
    case ID_STATUS_BAR_SWITCH: statusBar()->setVisible(!statusBar()->isVisible()); return true;
    case ID_TOOLS_TOOLBAR_SWITCH:
        if (m_toolsToolBar)
            m_toolsToolBar->SetVisible(!m_toolsToolBar->IsVisible());
        return true;
    case ID_EMPTY_TRASH:
        SHEmptyRecycleBinA(HWND(uintptr_t(CHandleTable::instance().windowHandle(this))), nullptr, 0);
        // The probe keeps its last count, which no longer holds once the trash has been emptied.
        m_trashProbe.invalidate();
        return true;
    case ID_PROGRAMS: CSystemTools::run(SystemTool::Programs, std::string(), defaultSystemToolRunner()); return true;
    case ID_TREE_PANE_SWITCH: m_treePane->toggle(); return true;
    case ID_CUSTOMIZE:
        if (m_barControls)
            m_barControls->showCustomizeDialog(this);
        return true;
    case ID_OPTIONS: showOptions(0); return true;
    case ID_OPTIONS_PAGE2: showOptions(2); return true;
    case ID_OPTIONS_PAGE3: showOptions(3); return true;
    case ID_OPTIONS_PAGE4: showOptions(4); return true;
    case ID_OPTIONS_PAGE5: showOptions(5); return true;
    default: break;
    }
    if (!view)
        return false;
    switch (id) {
    case ID_CANCEL_ALL_DRIVES: view->cancelAnalyzeAllDrives(); return true;
    case ID_NAVIGATE_BACK: view->navigateBack(); return true;
    case ID_NAVIGATE_FORWARD: view->navigateForward(); return true;
    case ID_NAVIGATE_REFRESH: view->refresh(); return true;
    case ID_NAVIGATE_UP: view->navigateFolderUp(); return true;
    case ID_CANCEL_ANALYSIS:
        // One cancel command serves both scans, and the folder scan goes first. If both are shown,
        // the command has to run again, after the folder display has ended, to reach the scan of
        // all drives.
        if (m_progress->isFolderProgressShown())
            view->cancelAnalysis();
        else if (m_progress->isDrivesProgressShown())
            view->cancelAnalyzeAllDrives();
        return true;
    case ID_RESCAN_ALL_DRIVES: view->startAnalyzeAllDrives(); return true;
    // Rescanning a folder is a new navigation to the path now shown, so it also raises the view's
    // navigation count.
    case ID_RESCAN_FOLDER: view->rescanFolder(); return true;
    case ID_DELETE_SELECTION: view->deleteSelection(); return true;
    case ID_DISK_CLEANUP: view->diskCleanup(); return true;
    default: return false;
    }
}

// Answers for the same ids as OnCmdMsg, so a new command has to be added to both methods. False
// means that the id is not known here.
bool CMainFrame::OnUpdateCmdUI(CXTPCmdUI& ui)
{
    // Null also when the view exists but its control could not be made, so a single test disables
    // all the view commands.
    CKorvaneView_ActiveX* view = m_view && m_view->hasControl() ? m_view : nullptr;
    switch (ui.GetID()) {
    case ID_APP_EXIT:
    case ID_CLOSE_REQUEST:
    case ID_APP_ABOUT:
    case ID_CUSTOMIZE:
    case ID_WEBSITE: ui.Enable(true); return true;
    case ID_STATUS_BAR_SWITCH:
        ui.Enable(true);
        ui.SetCheck(statusBar()->isVisible());
        return true;
    case ID_TOOLS_TOOLBAR_SWITCH:
        ui.Enable(m_toolsToolBar != nullptr);
        // The pointer is tested first, as the toolbar may not have been made.
        ui.SetCheck(m_toolsToolBar && m_toolsToolBar->IsVisible());
        return true;
    // Uses the last known count, so asking for the state does not wait for the trash to be read.
    case ID_EMPTY_TRASH: ui.Enable(trashHasItems()); return true;
    case ID_PROGRAMS: ui.Enable(CSystemTools::isAvailable(SystemTool::Programs)); return true;
    case ID_OPTIONS:
    case ID_OPTIONS_PAGE2:
    case ID_OPTIONS_PAGE3:
    case ID_OPTIONS_PAGE4:
    case ID_OPTIONS_PAGE5: ui.Enable(true); return true;
    case ID_TREE_PANE_SWITCH:
        ui.Enable(true);
        ui.SetCheck(m_treePane->isOpen());
        return true;
    case ID_CANCEL_ANALYSIS:
    case ID_CANCEL_ALL_DRIVES:
    case ID_NAVIGATE_REFRESH: ui.Enable(view != nullptr); return true;
    // This and most of the states below are synchronous calls into the control, made anew each
    // time the state is asked.
    case ID_NAVIGATE_BACK: ui.Enable(view && view->canBack()); return true;
    case ID_NAVIGATE_FORWARD: ui.Enable(view && view->canForward()); return true;
    case ID_NAVIGATE_UP: ui.Enable(view && view->canFolderUp()); return true;
    case ID_RESCAN_ALL_DRIVES: ui.Enable(view && view->canRescanAllDrives()); return true;
    case ID_RESCAN_FOLDER: ui.Enable(view && view->canRescanFolder()); return true;
    case ID_DELETE_SELECTION: ui.Enable(view && view->canDeleteSelection()); return true;
    case ID_DISK_CLEANUP: ui.Enable(view && view->canDiskCleanup()); return true;
    default: return false;
    }
}
