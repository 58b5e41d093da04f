// CXTTreeCtrl: the kit's tree control, a QTreeWidget addressed by item handles
// as the ported code addresses a tree view: insert, delete, texts, item data
// (the "parameter"), selection, indent, item height, and one image list of
// equally sized images. The selection goes through CXTVetoSelectionModel, so
// the owner's onSelChanging answer decides before anything moves (the
// TVN_SELCHANGING and TVN_SELCHANGED of the tree view). User-interface thread.
//
// Choices for this system:
// - A handle is a number the tree hands out (never reused, 0 = none), not a
//   pointer, so a script that keeps one can never reach freed memory; an
//   unknown handle is refused.
// - DeleteItem with no item deletes nothing (the tree view reads a null item
//   as "all of them"); DeleteAllItems is the one way to empty the tree.
#pragma once

#include <CString.h>
#include <KvExport.h>
#include <WinTypes.h>

#include <QIcon>
#include <QTreeWidget>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

class CXTVetoSelectionModel;

using HTREEITEM = std::uint32_t;
inline constexpr HTREEITEM TVI_ROOT = 0;
inline constexpr HTREEITEM TVI_LAST = 0xFFFF0002u;

class KV_EXPORT CXTTreeCtrl : public QTreeWidget {
    Q_OBJECT
public:
    explicit CXTTreeCtrl(QWidget* parent = nullptr);
    ~CXTTreeCtrl() override;

    // A top-level item at the end (after TVI_LAST) or at a top-level position;
    // image -1: none. 0 when the tree refuses.
    HTREEITEM InsertItem(const CString& text, int image = -1, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    HTREEITEM InsertItemAt(int position, const CString& text, int image = -1);
    // Deletes that item and its children; false (and nothing deleted) for 0 or an unknown handle.
    bool DeleteItem(HTREEITEM item);
    void DeleteAllItems();

    bool SetItemText(HTREEITEM item, const CString& text);
    CString GetItemText(HTREEITEM item) const;
    bool SetItemData(HTREEITEM item, std::intptr_t data);
    std::intptr_t GetItemData(HTREEITEM item) const; // 0 for an unknown handle
    bool ItemExists(HTREEITEM item) const;

    // Top-level items in order: the first, then each next sibling; 0 past the end.
    HTREEITEM GetRootItem() const;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    UINT GetCount() const;

    HTREEITEM GetSelectedItem() const;
    // Selects the item (0 clears the selection, which is never refused);
    // false when the owner refuses or the handle is unknown.
    bool SelectItem(HTREEITEM item);

    UINT GetIndent() const;
    // The height of one item row, in pixels.
    int GetItemHeight() const;

    // The image list: made once at a size; images are appended.
    void CreateImageList(int width, int height);
    bool HasImageList() const { return m_imageWidth > 0; }
    int GetImageWidth() const { return m_imageWidth; }
    int GetImageHeight() const { return m_imageHeight; }
    int AddImage(const QIcon& icon); // its position; -1 without a list or icon
    void RemoveImageList();

    // Asked with the item about to become selected: true lets the selection move.
    std::function<bool(HTREEITEM next)> onSelChanging;
    // Told the newly selected item (0 when the selection was cleared).
    std::function<void(HTREEITEM selected)> onSelChanged;

private:
    HTREEITEM _handleOf(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* _item(HTREEITEM handle) const;
    HTREEITEM _adopt(QTreeWidgetItem* item, const CString& text, int image);
    void _forget(QTreeWidgetItem* item);

    CXTVetoSelectionModel* m_selection; // owned by this tree (Qt parent)
    std::unordered_map<HTREEITEM, QTreeWidgetItem*> m_items; // the tree owns the items
    HTREEITEM m_nextHandle = 1;
    std::vector<QIcon> m_images;
    int m_imageWidth = 0, m_imageHeight = 0;
};
