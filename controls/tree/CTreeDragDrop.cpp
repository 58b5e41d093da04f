// CTreeDragDrop: the tree as a drag source and a drop target over the shell's folder drop targets.
#include "CTreeDragDrop.h"

#include "CTreeViewNobra.h"

#include <shell/DataObject.h>
#include <shell/DropTarget.h>

#include <QDragMoveEvent>
#include <QDropEvent>

// Makes the tree's viewport a drop target and lets its items be dragged out as shell data objects.
// The event filter sends enter, move and drop events through dragOver(), which keeps one shell
// drop target for the item under the pointer and swaps it when that item changes. The data object
// lives from the first drag event until the drag leaves or drops. The tree must outlive this
// object, since the destructor undoes the setup on it.
CTreeDragDrop::CTreeDragDrop(CTreeViewNobra& tree) : m_tree(tree)
{
    m_tree.setAcceptDrops(true);
    m_tree.viewport()->setAcceptDrops(true);
    m_tree.setDragEnabled(true);
    m_tree.viewport()->installEventFilter(this);
}

CTreeDragDrop::~CTreeDragDrop()
{
    m_tree.viewport()->removeEventFilter(this);
    m_tree.setAcceptDrops(false);
    m_tree.viewport()->setAcceptDrops(false);
    m_tree.setDragEnabled(false);
}

// Tells the current target that the pointer has gone, then lets it go. The data object stays,
// because the drag may only be moving on to another item.
void CTreeDragDrop::leave()
{
    if (m_target)
        m_target->DragLeave();
    m_target.Release();
    m_targetItem = nullptr;
}

DWORD CTreeDragDrop::dragOver(QDropEvent* event, bool isEnter)
{
    // The data object is made once per drag and then reused for each move; a missing one is made
    // on the next event.
    if (isEnter || !m_data) {
        m_data.Release();
        KvDataObjectFromMimeData(event->mimeData(), &m_data);
    }
    auto* item = static_cast<CArborelItem*>(m_tree.itemAt(event->position().toPoint()));
    const DWORD keyState = KvKeyStateOf(event->modifiers(), event->buttons());
    DWORD effect = KvEffectsOf(event->possibleActions());
    const POINTL point{LONG(event->position().x()), LONG(event->position().y())};
    if (item != m_targetItem) {
        leave();
        m_targetItem = item;
        if (item && m_data) {
            const CPidl folder = m_tree.itemPidl(item);
            // A target that refuses DragEnter is released but m_targetItem stays set, so the
            // folder is not asked again until the pointer reaches another item. On success the
            // effect of DragEnter answers this event and DragOver starts with the next one.
            if (SUCCEEDED(KvCreateFolderDropTarget(folder.get(), &m_target)) && m_target &&
                FAILED(m_target->DragEnter(m_data, keyState, point, &effect)))
                m_target.Release();
            return m_target ? effect : DROPEFFECT_NONE;
        }
    }
    if (!m_target || FAILED(m_target->DragOver(keyState, point, &effect)))
        return DROPEFFECT_NONE;
    return effect;
}

bool CTreeDragDrop::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_tree.viewport())
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        const DWORD effect = dragOver(drag, event->type() == QEvent::DragEnter);
        if (effect == DROPEFFECT_NONE) {
            drag->ignore();
        } else {
            drag->setDropAction(KvDropActionOf(effect));
            drag->accept();
        }
        return true;
    }
    case QEvent::DragLeave:
        leave();
        m_data.Release();
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // Run once more so that the target belongs to the item under the drop position, even if
        // the last move was elsewhere.
        DWORD effect = dragOver(drop, false);
        if (effect != DROPEFFECT_NONE && m_target) {
            const POINTL point{LONG(drop->position().x()), LONG(drop->position().y())};
            // dragOver() narrowed the effect to the target's answer, while Drop expects the full
            // set the source allows.
            effect = KvEffectsOf(drop->possibleActions());
            if (FAILED(m_target->Drop(m_data, KvKeyStateOf(drop->modifiers(), drop->buttons()), point, &effect)))
                effect = DROPEFFECT_NONE;
        }
        m_target.Release();
        m_targetItem = nullptr;
        m_data.Release();
        if (effect == DROPEFFECT_NONE) {
            drop->ignore();
        } else {
            drop->setDropAction(KvDropActionOf(effect));
            drop->accept();
        }
        return true;
    }
    default:
        return false;
    }
}

void CTreeDragDrop::startDrag(CArborelItem* item)
{
    // The root item has no parent and is not dragged.
    if (!item || !item->parent())
        return;
    std::vector<CPidl> items;
    items.push_back(m_tree.itemPidl(item));
    CComPtr<IDataObject> data;
    if (FAILED(KvCreateDataObject(std::move(items), &data)) || !data)
        return;
    DWORD effect = DROPEFFECT_NONE;
    KvDoDragDrop(&m_tree, data, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, &effect);
}
