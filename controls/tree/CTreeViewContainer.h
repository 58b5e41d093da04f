// CTreeViewContainer: the host window of the folder tree inside the control's
// window: it makes the tree with the control's options, passes the focus to it
// and reports activation. User-interface thread only.
#pragma once

#include "CTreeChangeTracker.h"
#include "CTreeCommands.h"
#include "CTreeContextMenu.h"
#include "CTreeViewNobra.h"

#include <QWidget>

#include <memory>

class CTreeViewContainer : public QWidget {
public:
    CTreeViewContainer(CArborelTreeSettings& settings, IArborelCtrlEvents& events, IGetArborelOptions& options,
                       QWidget* parent);
    ~CTreeViewContainer() override;

    CTreeViewNobra& tree() { return *m_tree; }
    CTreeChangeTracker& tracker() { return *m_tracker; }
    CTreeCommands& commands() { return *m_commands; }
    CTreeContextMenu& contextMenu() { return *m_contextMenu; }
    bool isContextMenuAllowed() const { return m_isContextMenuAllowed; }

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    IArborelCtrlEvents& m_events;
    CTreeViewNobra* m_tree; // a child of this window
    std::unique_ptr<CTreeChangeTracker> m_tracker;
    CTreeCommands* m_commands; // a child of the tree
    std::unique_ptr<CTreeContextMenu> m_contextMenu;
    bool m_isContextMenuAllowed = true;
};
