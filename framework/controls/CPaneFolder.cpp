// CPaneFolder: see CPaneFolder.h.
#include "CPaneFolder.h"

#include <QFontMetrics>
#include <QResizeEvent>

#include <algorithm>

// Fills a shortcut bar pane with one item, either a given window or a new tree, and passes the
// tree's selection events and the pane's resizes to callbacks. The tree calls work only after
// CreateWithTree; before it they do nothing or answer 0.
bool CPaneFolder::CreateWithWindow(const CString& caption, CXTPShortcutBar* bar, QWidget* window)
{
    if (!Create(caption, bar))
        return false;
    m_panelWindow = window;
    AddItem(CString(), window, 1)->ShowCaption(false);
    return true;
}

bool CPaneFolder::CreateWithTree(const CString& caption, CXTPShortcutBar* bar)
{
    if (!Create(caption, bar))
        return false;
    m_tree = new CXTTreeCtrl(this); // a child of the pane
    // The callback is looked up at each event, so it may be set or cleared after the tree is made;
    // with none set, the change is allowed.
    m_tree->onSelChanging = [this](HTREEITEM next) { return onSelChanging ? onSelChanging(next) : true; };
    m_tree->onSelChanged = [this](HTREEITEM selected) {
        if (onSelChanged)
            onSelChanged(selected);
    };
    CXTPShortcutBarPaneItem* item = AddItem(CString(), m_tree, 50);
    item->SetHeight(100);
    item->ShowCaption(false);
    return true;
}

void CPaneFolder::ensureImageList(int width, int height)
{
    // The first usable size stays: after 16 by 16, a call with 32 by 32 changes nothing.
    if (!m_tree || m_tree->HasImageList() || width < 1 || height < 1)
        return;
    m_tree->CreateImageList(width, height);
    m_imageWidth = width;
    m_imageHeight = height;
}

int CPaneFolder::GetPreferredWidth() const
{
    if (!m_tree)
        return 0;
    const QFontMetrics metrics(m_tree->font());
    int widest = 0;
    // Only top-level items are measured. A widest text of 80, an indent of 20 and images 16 wide
    // give 116.
    for (HTREEITEM item = m_tree->GetRootItem(); item; item = m_tree->GetNextSiblingItem(item))
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(m_tree->GetItemText(item).str())));
    return widest + int(m_tree->GetIndent()) + m_imageWidth;
}

void CPaneFolder::resizeEvent(QResizeEvent* event)
{
    CXTPShortcutBarPane::resizeEvent(event);
    if (onResized)
        onResized(event->size());
}
