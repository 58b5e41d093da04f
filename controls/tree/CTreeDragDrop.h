// CTreeDragDrop: drag and drop for the folder tree: its folders are dragged out
// as data objects, and drops on a folder go to that folder's drop target (move
// on the same volume, copy across; Ctrl copy, Shift move, Ctrl+Shift link).
// Installed while AllowDND is on. User-interface thread only.
#pragma once

#include <shell/ShellInterfaces.h>

#include <com/Com.h>

#include <QObject>

class CArborelItem;
class CTreeViewNobra;
class QDropEvent;

class CTreeDragDrop : public QObject {
public:
    explicit CTreeDragDrop(CTreeViewNobra& tree);
    ~CTreeDragDrop() override;

    // Qt's drag events of the tree's viewport; true when handled.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Drags the item's folder out of the tree.
    void startDrag(CArborelItem* item);

private:
    // The effect the folder under the event's position takes (0 for none); its
    // drop target stays for the drop.
    DWORD dragOver(QDropEvent* event, bool isEnter);
    void leave();

    CTreeViewNobra& m_tree;
    CComPtr<IDataObject> m_data;
    CComPtr<IDropTarget> m_target;
    CArborelItem* m_targetItem = nullptr;
};
