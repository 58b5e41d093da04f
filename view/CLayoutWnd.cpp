/*
 * Hosts child windows in docking panes, tying pane numbers to children through one identifier.
 * create() embeds the window, installs the manager and then calls the subclass's createPanes(),
 * which can hand its children to addPane(). Pane options are kept by pane id, so a tab group
 * rebuilt after a close gets the same look again. Focus leaving the window records the selected
 * pane, and focus coming back reopens or activates it; showPane() changes the same record.
 */
#include "CLayoutWnd.h"

#include "CDockLayout.h"

#include <QFocusEvent>
#include <QTabWidget>

#include <atomic>

namespace {

// Its tab groups' names: never those of the control frame it may sit in.
constexpr const char* kGroupPrefix = "LayoutGroup";

std::uint64_t nextWindowId()
{
    static std::atomic<std::uint64_t> s_counter{0};
    return ++s_counter;
}

} // namespace

std::uint64_t CLayoutWnd::nextChildId()
{
    // one counter for every layout-aware child, whatever its window class
    static std::atomic<std::uint64_t> s_counter{0};
    return ++s_counter;
}

CLayoutWnd::CLayoutWnd(QWidget* parent) : QMainWindow(parent), CEnumerableExt(nextWindowId())
{
    // QMainWindow makes itself a top-level window even with a parent; Qt::Widget lets it sit
    // inside one.
    setWindowFlags(Qt::Widget);
    setFocusPolicy(Qt::StrongFocus);
}

CLayoutWnd::~CLayoutWnd()
{
    m_children.clear();
    m_manager.reset(); // its tab groups, and the children in them, before the window goes
}

std::unique_ptr<CXTPDockingPaneManager> CLayoutWnd::createDockingManager()
{
    return std::make_unique<CXTPDockingPaneManager>();
}

// Made on first use rather than in the constructor, where a subclass's createDockingManager()
// would not be reached yet.
CXTPDockingPaneManager* CLayoutWnd::getDockingManager()
{
    if (!m_manager)
        m_manager = createDockingManager();
    return m_manager.get();
}

bool CLayoutWnd::create(bool visible, QWidget* parent, const QRect& rect)
{
    if (m_isCreated)
        return true;
    setParent(parent);
    setWindowFlags(Qt::Widget);
    setWindowTitle(QString());
    setGeometry(rect);
    CXTPDockingPaneManager* manager = getDockingManager();
    manager->InstallDockingPanes(this);
    manager->SetAlphaDockingContext(true);
    manager->SetShowDockingContextStickers(true);
    manager->SetTheme(2);
    manager->HideClient(true);
    manager->SetNotifyHandler([this](int code, XTP_DOCKINGPANE_ACTION* action) {
        return onDockingPaneNotify(code, action);
    });
    // Set before createPanes(), so a nested create() returns at once instead of installing the
    // manager and adding the panes twice.
    m_isCreated = true;
    createPanes();
    setVisible(visible);
    return true;
}

int CLayoutWnd::addPane(CBLWnd* child, const QRect& rect, XTPDockingPaneDirection direction, DWORD options,
                        CXTPDockingPane* neighbour)
{
    if (!child)
        return 0;
    CXTPDockingPaneManager* manager = getDockingManager();
    // The mask keeps the low 32 bits: identifier 0x100000005 gives pane id 5.
    CXTPDockingPane* pane = manager->CreatePane(UINT(child->getId() & 0xFFFFFFFFu), rect, direction, neighbour);
    if (!pane)
        return 0;
    pane->SetOptions(options);
    child->setPane(pane);
    pane->Attach(child->getWindow());
    // Must come before _setUpContainer(), which looks the options up here to decide on the
    // caption.
    m_paneOptions[pane->GetID()] = options;
    _setUpContainer(pane);
    m_children[child->getId()] = child;
    return 0;
}

void CLayoutWnd::_setUpContainer(CXTPDockingPane* pane)
{
    CXTPDockingPaneTabbedContainer* container = pane ? pane->GetContainer() : nullptr;
    if (!container)
        return;
    const auto options = m_paneOptions.find(pane->GetID());
    container->setObjectName(QString::fromLatin1(kGroupPrefix) + QString::number(pane->GetID()));
    container->GetTabs()->setTabBarAutoHide(true); // a pane alone shows no tab
    // An empty title bar widget replaces the caption when bit 3 is set: 12 & 8 is 8, so it goes,
    // while 4 & 8 is 0, so it stays. The last test keeps a second call from replacing a widget
    // already there.
    if (options != m_paneOptions.end() && (options->second & kNoCaption) && !container->titleBarWidget())
        container->setTitleBarWidget(new QWidget(container)); // owned by the container
    container->setFeatures(QDockWidget::NoDockWidgetFeatures);
}

void CLayoutWnd::_showPane(CXTPDockingPane* pane, bool activate)
{
    // Read before ShowPane(), since afterwards the pane no longer counts as closed and its new tab
    // group would miss its setup.
    const bool wasClosed = pane->IsClosed() || !pane->GetContainer();
    getDockingManager()->ShowPane(pane, activate);
    if (wasClosed)
        _setUpContainer(pane);
}

CLayoutWnd::CBLWnd* CLayoutWnd::findChildByPane(CXTPDockingPane* pane) const
{
    // the pane id is the identifier's low half, read back sign-extended
    return pane ? findChild(std::uint64_t(std::int64_t(std::int32_t(pane->GetID())))) : nullptr;
}

CLayoutWnd::CBLWnd* CLayoutWnd::findChild(std::uint64_t id) const
{
    const auto found = m_children.find(id);
    return found == m_children.end() ? nullptr : found->second;
}

void CLayoutWnd::applyLayout(const CString& xml)
{
    CDockLayout::apply(*getDockingManager(), xml, nullptr, kGroupPrefix);
}

CString CLayoutWnd::storeLayout()
{
    return CDockLayout::store(*getDockingManager(), kGroupPrefix);
}

// Showing a pane that is already open does nothing, even with activate set. An unknown id is
// ignored.
void CLayoutWnd::showPane(UINT id, bool keepRemembered, bool show, bool activate)
{
    CXTPDockingPaneManager* manager = getDockingManager();
    CXTPDockingPane* pane = manager->FindPane(id);
    if (!pane)
        return;
    const bool isClosed = pane->IsClosed();
    if (show) {
        if (isClosed) {
            m_rememberedPane = id;
            _showPane(pane, activate);
        }
        return;
    }
    // Forgetting the pane keeps the next focusInEvent() from reopening it; with keepRemembered it
    // comes back then.
    if (id == m_rememberedPane && !keepRemembered)
        m_rememberedPane = 0;
    if (!isClosed)
        manager->ClosePane(pane);
}

bool CLayoutWnd::isPaneOpen(UINT id)
{
    CXTPDockingPane* pane = getDockingManager()->FindPane(id);
    return pane && !pane->IsClosed();
}

bool CLayoutWnd::onDockingPaneNotify(int code, XTP_DOCKINGPANE_ACTION* action)
{
    if (code == XTP_DPN_ACTION && action && action->action == xtpPaneActionActivated && action->pane)
        return onPaneActivated(action->pane);
    return false;
}

// Tries the remembered pane first, then the active pane's child, then the first pane neither
// closed nor hidden.
void CLayoutWnd::focusInEvent(QFocusEvent* event)
{
    QMainWindow::focusInEvent(event);
    CXTPDockingPaneManager* manager = getDockingManager();
    if (CXTPDockingPane* remembered = m_rememberedPane ? manager->FindPane(m_rememberedPane) : nullptr) {
        _showPane(remembered, true);
        return;
    }
    if (CXTPDockingPane* active = manager->GetActivePane(); active && active->GetChild()) {
        active->GetChild()->setFocus(event->reason());
        return;
    }
    for (CXTPDockingPane* pane : manager->GetPaneList())
        if (!pane->IsClosed() && !pane->IsHidden()) {
            _showPane(pane, true);
            return;
        }
}

void CLayoutWnd::focusOutEvent(QFocusEvent* event)
{
    _rememberShownPane();
    QMainWindow::focusOutEvent(event);
}

void CLayoutWnd::_rememberShownPane()
{
    // Starts from none, so 0 stays if no open pane is selected. The loop does not stop at a match:
    // with panes 2 and 5 both selected, the later in the list wins.
    m_rememberedPane = 0;
    for (CXTPDockingPane* pane : getDockingManager()->GetPaneList())
        if (!pane->IsClosed() && !pane->IsHidden() && pane->IsSelected())
            m_rememberedPane = pane->GetID();
}
