// CTreeViewContainer: creation of the tree window with the control's options.
#include "CTreeViewContainer.h"

#include <QVBoxLayout>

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
    const ArborelOptions& current = *options.getOptions();
    m_tree->applyOptions(current);
    m_isContextMenuAllowed = current.AllowContextMenu != 0;
    setFocusProxy(m_tree);
}

CTreeViewContainer::~CTreeViewContainer() = default;

void CTreeViewContainer::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    m_tree->setFocus();
    m_events.onActivate();
}
