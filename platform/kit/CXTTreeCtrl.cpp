/*
 * Adapts QTreeWidget to callers that know items only by number. Both insertion methods end in
 * _adopt, which numbers the item and records it in m_items; later calls turn the number back into
 * a pointer with _item, while _handleOf reads the number off an item. Deletions drop the map
 * entries before Qt frees the items, so the map holds no dangling pointers. Selection moves run
 * through the veto model: onSelChanging is asked first, and onSelChanged hears of the result.
 */
#include "CXTTreeCtrl.h"

#include "CXTVetoSelectionModel.h"

#include <TextConv.h>

#include <QHeaderView>

namespace {
// Both roles are kept in column 0; this one is the way back from a Qt item to its number.
constexpr int kHandleRole = Qt::UserRole + 1;
constexpr int kDataRole = Qt::UserRole + 2;
} // namespace

CXTTreeCtrl::CXTTreeCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    header()->hide();
    setRootIsDecorated(true); // buttons and lines at the root
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setUniformRowHeights(true);
    m_selection = new CXTVetoSelectionModel(model(), this); // owned through the Qt parent
    m_selection->onChanging = [this](const QModelIndex& next) {
        // Looked up at each question, so the owner may set or replace the callback after
        // construction.
        if (!onSelChanging)
            return true;
        return onSelChanging(_handleOf(itemFromIndex(next)));
    };
    QItemSelectionModel* previous = selectionModel();
    setSelectionModel(m_selection);
    delete previous; // a view never deletes the model it is given back
    connect(m_selection, &QItemSelectionModel::selectionChanged, this, [this] {
        if (onSelChanged)
            onSelChanged(GetSelectedItem());
    });
}

CXTTreeCtrl::~CXTTreeCtrl()
{
    // the items go with the widget; nobody is told
    onSelChanging = nullptr;
    onSelChanged = nullptr;
}

HTREEITEM CXTTreeCtrl::_handleOf(const QTreeWidgetItem* item) const
{
    // A null item gives 0, so callers can hand over a Qt lookup that ran past the end without
    // testing it.
    return item ? HTREEITEM(item->data(0, kHandleRole).toUInt()) : 0;
}

QTreeWidgetItem* CXTTreeCtrl::_item(HTREEITEM handle) const
{
    const auto found = m_items.find(handle);
    return found == m_items.end() ? nullptr : found->second;
}

HTREEITEM CXTTreeCtrl::_adopt(QTreeWidgetItem* item, const CString& text, int image)
{
    const HTREEITEM handle = m_nextHandle++;
    item->setText(0, toQString(text.view()));
    item->setData(0, kHandleRole, handle);
    item->setData(0, kDataRole, QVariant::fromValue<qlonglong>(0));
    // An index outside the list leaves the item without an icon: with 3 images, 0 to 2 are used
    // while -1 and 3 are ignored.
    if (image >= 0 && std::size_t(image) < m_images.size())
        item->setIcon(0, m_images[std::size_t(image)]);
    m_items.emplace(handle, item);
    return handle;
}

HTREEITEM CXTTreeCtrl::InsertItem(const CString& text, int image, HTREEITEM parent, HTREEITEM after)
{
    QTreeWidgetItem* parentItem = parent == TVI_ROOT ? nullptr : _item(parent);
    // Refused before anything is allocated, so an unknown parent leaves the tree as it was.
    if (parent != TVI_ROOT && !parentItem)
        return 0;
    auto* item = new QTreeWidgetItem(); // the tree or the parent item owns it from the next line
    if (parentItem)
        parentItem->addChild(item);
    else
        addTopLevelItem(item);
    (void)after; // items are appended: the only placement our callers ask for
    return _adopt(item, text, image);
}

HTREEITEM CXTTreeCtrl::InsertItemAt(int position, const CString& text, int image)
{
    const int count = topLevelItemCount();
    // A position off the list means append: with 3 top-level items, -1 and 7 both become 3.
    if (position < 0 || position > count)
        position = count;
    auto* item = new QTreeWidgetItem(); // the tree owns it from the next line
    insertTopLevelItem(position, item);
    return _adopt(item, text, image);
}

void CXTTreeCtrl::_forget(QTreeWidgetItem* item)
{
    // Walks the whole subtree while its items still exist, because each handle is read from the
    // item itself.
    for (int i = 0; i < item->childCount(); ++i)
        _forget(item->child(i));
    m_items.erase(_handleOf(item));
}

bool CXTTreeCtrl::DeleteItem(HTREEITEM handle)
{
    QTreeWidgetItem* item = _item(handle);
    if (!item)
        return false;
    _forget(item);
    delete item; // takes it out of the tree and its children with it
    return true;
}

void CXTTreeCtrl::DeleteAllItems()
{
    // Emptied before clear(), so a selection callback that fires while the tree empties finds the
    // old handles unknown instead of reaching an item about to be freed. The handle counter is not
    // reset.
    m_items.clear();
    clear();
}

bool CXTTreeCtrl::SetItemText(HTREEITEM handle, const CString& text)
{
    QTreeWidgetItem* item = _item(handle);
    if (!item)
        return false;
    item->setText(0, toQString(text.view()));
    return true;
}

CString CXTTreeCtrl::GetItemText(HTREEITEM handle) const
{
    const QTreeWidgetItem* item = _item(handle);
    return item ? CString(fromQString(item->text(0))) : CString();
}

bool CXTTreeCtrl::SetItemData(HTREEITEM handle, std::intptr_t data)
{
    QTreeWidgetItem* item = _item(handle);
    if (!item)
        return false;
    item->setData(0, kDataRole, QVariant::fromValue<qlonglong>(data));
    return true;
}

std::intptr_t CXTTreeCtrl::GetItemData(HTREEITEM handle) const
{
    const QTreeWidgetItem* item = _item(handle);
    return item ? std::intptr_t(item->data(0, kDataRole).toLongLong()) : 0;
}

bool CXTTreeCtrl::ItemExists(HTREEITEM handle) const { return _item(handle) != nullptr; }

HTREEITEM CXTTreeCtrl::GetRootItem() const { return _handleOf(topLevelItem(0)); }

HTREEITEM CXTTreeCtrl::GetNextSiblingItem(HTREEITEM handle) const
{
    const QTreeWidgetItem* item = _item(handle);
    if (!item)
        return 0;
    // For the last child the index is one past the end, Qt returns null and the answer is 0; the
    // top-level case below works the same way.
    if (QTreeWidgetItem* parent = item->parent())
        return _handleOf(parent->child(parent->indexOfChild(const_cast<QTreeWidgetItem*>(item)) + 1));
    return _handleOf(topLevelItem(indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)) + 1));
}

// Counts children as well as top-level items, since _adopt records both.
UINT CXTTreeCtrl::GetCount() const { return UINT(m_items.size()); }

HTREEITEM CXTTreeCtrl::GetSelectedItem() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? 0 : _handleOf(selected.first());
}

bool CXTTreeCtrl::SelectItem(HTREEITEM handle)
{
    if (handle == 0) {
        m_selection->clearSelection();
        return true;
    }
    QTreeWidgetItem* item = _item(handle);
    if (!item)
        return false;
    m_selection->setCurrentIndex(indexFromItem(item), QItemSelectionModel::ClearAndSelect);
    // setCurrentIndex returns nothing, so a refusal shows only in the selection itself. A row that
    // is already selected raises no question and answers true.
    return GetSelectedItem() == handle;
}

UINT CXTTreeCtrl::GetIndent() const { return UINT(indentation()); }

int CXTTreeCtrl::GetItemHeight() const
{
    if (QTreeWidgetItem* first = topLevelItem(0)) {
        // A row that is laid out gives its real height. Otherwise the estimate below serves: a
        // font height of 16 with 24-pixel images gives max(18, 24) = 24.
        const int shown = visualItemRect(first).height();
        if (shown > 0)
            return shown;
    }
    const int icon = m_imageHeight > 0 ? m_imageHeight : 0;
    return std::max(fontMetrics().height() + 2, icon);
}

void CXTTreeCtrl::CreateImageList(int width, int height)
{
    // The first size stays until RemoveImageList. The width must be at least 1 because
    // HasImageList reads a width of 0 as no list.
    if (HasImageList() || width < 1 || height < 1)
        return;
    m_imageWidth = width;
    m_imageHeight = height;
    setIconSize(QSize(width, height));
}

int CXTTreeCtrl::AddImage(const QIcon& icon)
{
    if (!HasImageList() || icon.isNull())
        return -1;
    m_images.push_back(icon);
    return int(m_images.size()) - 1;
}

void CXTTreeCtrl::RemoveImageList()
{
    m_images.clear();
    m_imageWidth = m_imageHeight = 0;
    // Each item holds its own icon, so emptying m_images alone would leave the old pictures
    // showing.
    for (const auto& [handle, item] : m_items)
        item->setIcon(0, QIcon());
}
