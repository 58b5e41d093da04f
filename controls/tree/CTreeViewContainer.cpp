// CTreeViewContainer: creation of the tree window with the control's options.
#include "CTreeViewContainer.h"

#include <QVBoxLayout>

// Builds the tree and the helpers around it, and wires them together with callbacks. The tree
// comes first because the tracker, the commands and the context menu each hold a reference to it;
// the tracker comes before the refresher and the commands that use it. Focus given to this window
// goes on to the tree.
CTreeViewContainer::CTreeViewContainer(CArborelTreeSettings& settings, IArborelCtrlEvents& events,
                                       IGetArborelOptions& options, QWidget* parent)
    : QWidget(parent), m_events(events)
{
    setObjectName(QStringLiteral("ArborelContainer"));
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this); // owned by this window
    layout->setContentsMargins(0, 0, 0, 0);
    m_tree = new CTreeViewNobra(settings, events, this);
    layout->addWidget(m_tree);
    // The commands keep a reference to this options object, so it must outlive them;
    // m_isContextMenuAllowed is a copy taken now.
    const ArborelOptions& current = *options.getOptions();
    m_tree->applyOptions(current);
    m_isContextMenuAllowed = current.AllowContextMenu != 0;
    setFocusProxy(m_tree);
    m_tracker = std::make_unique<CTreeChangeTracker>(*m_tree);
    m_tree->setRefresher([this](CArborelItem* item) { m_tracker->refreshItem(item); });
    m_commands = new CTreeCommands(*m_tree, *m_tracker, current);
    m_contextMenu = std::make_unique<CTreeContextMenu>(*m_tree, events, current);
    m_tree->setContextMenuHandler([this](CArborelItem* item, const QPoint& point) {
        if (!m_isContextMenuAllowed)
            return;
        // A null item is the tree's sign for a keyboard request.
        if (item)
            m_contextMenu->show(item, point);
        else
            m_contextMenu->showForSelection();
    });
}

CTreeViewContainer::~CTreeViewContainer()
{
    // notifications stop before the tree goes
    m_tree->setRefresher({});
    // The handlers capture this window, whose members are destroyed before its child widgets, so
    // the tree must not be able to call them by then.
    m_tree->setContextMenuHandler({});
    m_tracker.reset();
}

void CTreeViewContainer::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    m_tree->setFocus();
    m_events.onActivate();
}
