// CFolderTreePane: the drives pane and the paths it carries between the tree
// and the view. The view reports paths, never drive display names (a name
// such as "a:)" may be a folder's), so a reported path only gets its
// trailing "/" before the tree is asked for it.
#include "CFolderTreePane.h"

#include "CMainFrame.h"
#include "KorvaneIds.h"

#include <QApplication>
#include <QKeyEvent>

#include <string>

using namespace korvane;

namespace {

constexpr char kLayoutRoot[] = "<App_layout_cfg>";
constexpr char kLayoutClosed[] = "<Pane id=\"4001\" closed=\"1\"/>";

} // namespace

// The frame's receiver of folders chosen in the tree: the view goes there and
// the address bar follows, as for every other navigation.
class CFolderTreePane::CNotify : public CMyTreeShellCtrl::INotify {
public:
    explicit CNotify(CMainFrame& frame) : m_frame(frame) {}
    void onSelectFolder(const CString& path) override
    {
        if (CKorvaneView_ActiveX* view = m_frame.getView())
            view->navigate(path); // an empty path shows the drives overview
        m_frame.setAddressPath(path);
    }

private:
    CMainFrame& m_frame;
};

// TAB pressed anywhere in the frame toggles the focus between the tree and
// the view. The key is used up when it did: passed on, it would move the focus
// once more along the frame's focus chain. With the pane closed it goes on.
class CFolderTreePane::CTabFilter : public QObject {
public:
    explicit CTabFilter(CFolderTreePane& pane) : m_pane(pane) { qApp->installEventFilter(this); }
    ~CTabFilter() override
    {
        if (qApp)
            qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Tab || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return false;
        if (static_cast<QWidget*>(watched)->window() != &m_pane.m_frame)
            return false;
        return m_pane.toggleFocus(m_pane.m_frame.getView());
    }

private:
    CFolderTreePane& m_pane;
};

CFolderTreePane::CFolderTreePane(CMainFrame& frame)
    : m_frame(frame), m_notify(std::make_unique<CNotify>(frame)), m_tabFilter(std::make_unique<CTabFilter>(*this))
{
    m_panes.SetNotifyHandler([this](int code, XTP_DOCKINGPANE_ACTION* action) { return onPaneNotify(code, action); });
}

CFolderTreePane::~CFolderTreePane()
{
    if (m_tree) {
        m_tree->setNotify(nullptr);
        delete m_tree.data();
    }
    m_panes.SetNotifyHandler({});
}

void CFolderTreePane::create(const CString& title)
{
    m_panes.InstallDockingPanes(&m_frame);
    m_panes.SetTheme(10);
    CXTPDockingPane* pane = m_panes.CreatePane(ID_TREE_PANE, QRect(0, 0, 200, 120), xtpPaneDockLeft, nullptr, title);
    if (pane)
        pane->SetOptions(12);
}

void CFolderTreePane::restoreLayout(bool closeAtStart)
{
    CXTPDockingPane* pane = m_panes.FindPane(ID_TREE_PANE);
    if (!pane)
        return;
    const std::string layout = m_frame.getConfiguration().getAppLayout().str();
    const bool wasClosed = layout.rfind(kLayoutRoot, 0) == 0 && layout.find(kLayoutClosed) != std::string::npos;
    if (closeAtStart || wasClosed)
        m_panes.ClosePane(pane);
    else
        m_panes.ShowPane(pane, false); // its first show makes the tree
}

CString CFolderTreePane::storeLayout() const
{
    return CString(kLayoutRoot) + (isOpen() ? "<Pane id=\"4001\" closed=\"0\"/>" : kLayoutClosed) +
           "</App_layout_cfg>";
}

bool CFolderTreePane::onPaneNotify(int code, XTP_DOCKINGPANE_ACTION* action)
{
    if (code != XTP_DPN_SHOWWINDOW)
        return false;
    if (action && action->pane && action->pane->GetID() == ID_TREE_PANE && !m_tree)
        createTree(action->pane);
    return true;
}

void CFolderTreePane::createTree(CXTPDockingPane* pane)
{
    auto* tree = new CTreeWindow(&m_frame); // the pane re-parents it into its container
    m_tree = tree;
    tree->setNotify(m_notify.get());
    // the start folder is the program's choice, not the user's: it navigates nothing
    tree->enableNotify(false);
    const HRESULT made = tree->Create();
    if (SUCCEEDED(made)) {
        tree->initialize();
        tree->BrowseFolder(m_frame.getStartFolder());
    } else {
        m_frame.reportPartNotLoaded(KORVANE_KEY("ID_PART_DRIVES_PANE"), made);
    }
    tree->enableNotify(true);
    pane->Attach(tree);
}

void CFolderTreePane::selectTreePath(const CString& path)
{
    if (!m_tree)
        return;
    CString folder(path);
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '/')
        folder += "/";
    m_tree->enableNotify(false);
    m_tree->BrowseFolder(folder);
    m_tree->enableNotify(true);
}

bool CFolderTreePane::isOpen() const
{
    const CXTPDockingPane* pane = m_panes.FindPane(ID_TREE_PANE);
    return pane && !pane->IsClosed();
}

void CFolderTreePane::toggle()
{
    CXTPDockingPane* pane = m_panes.FindPane(ID_TREE_PANE);
    if (!pane)
        return;
    if (pane->IsClosed())
        m_panes.ShowPane(pane, true);
    else
        m_panes.ClosePane(pane);
}

bool CFolderTreePane::toggleFocus(QWidget* view)
{
    CXTPDockingPane* pane = m_panes.FindPane(ID_TREE_PANE);
    if (!pane || pane->IsClosed())
        return false;
    QWidget* focus = QApplication::focusWidget();
    if (focus && m_tree && (focus == m_tree || m_tree->isAncestorOf(focus))) {
        if (view)
            view->setFocus(Qt::TabFocusReason);
        return true;
    }
    pane->Select(); // the tree window passes the focus on to the control
    return true;
}
