// CTreeCommands: the folder tree's commands on its selected item (rename,
// delete, delete to the Trash, new folder, refresh, copy, cut, paste,
// properties) and the label editing that renames. Each command answers its own
// outcome. User-interface thread only.
#pragma once

#include "ArborelIds.h"

#include <QObject>
#include <QString>

#include <string>

class CArborelItem;
class CTreeChangeTracker;
class CTreeViewNobra;

class CTreeCommands : public QObject {
public:
    CTreeCommands(CTreeViewNobra& tree, CTreeChangeTracker& tracker, const ArborelOptions& options);

    // Runs a command of the control's enumeration; false when it has no
    // handler here or did not succeed.
    bool run(LONG command);

    // Renames the item's folder to a single name component; false (and the
    // item unchanged) when the shell refuses the name.
    bool renameItem(CArborelItem* item, const QString& name);
    // Makes a folder of a free name ("New Folder", "New Folder (2)", ...) in the
    // item's folder, shows it and starts editing its name; the new item or null.
    // A folder that cannot be made (also without an item) is told in a box.
    CArborelItem* newFolder(CArborelItem* parent);
    // Deletes the item's folder permanently after our confirmation naming its
    // full path; an item that cannot be deleted is not asked about.
    bool deleteItem(CArborelItem* item);

private:
    // The path of the folder made, or empty when none could be.
    std::string makeNewFolder(CArborelItem* parent);
    bool runVerb(const char* verb);

    CTreeViewNobra& m_tree;
    CTreeChangeTracker& m_tracker;
    const ArborelOptions& m_options;
};
