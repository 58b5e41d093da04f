// CTreeContextMenu: the shell's context menu of a tree item: shown at the
// mouse or under the selected item, its help texts reported while entries are
// highlighted, "rename" turned into label editing and a cut item shown dimmed.
// User-interface thread only.
#pragma once

#include "ArborelIds.h"

#include <shell/ShellInterfaces.h>

#include <QPoint>

class CArborelItem;
class CTreeViewNobra;

class CTreeContextMenu {
public:
    CTreeContextMenu(CTreeViewNobra& tree, IArborelCtrlEvents& events, const ArborelOptions& options);

    // Shows the menu of the item (at a point in tree viewport coordinates) and
    // runs the chosen command; false when no menu was shown.
    bool show(CArborelItem* item, const QPoint& point);
    // From the keyboard: the selected item's menu beside its label.
    bool showForSelection();

private:
    // The verb of a command offset; empty when it has none.
    std::string verbOf(IContextMenu* menu, UINT offset) const;

    CTreeViewNobra& m_tree;
    IArborelCtrlEvents& m_events;
    const ArborelOptions& m_options;
};
