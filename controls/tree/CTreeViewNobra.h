// CTreeViewNobra: the shell namespace as a tree view: items carry their item-id
// list relative to their parent's folder, children are listed when an item is
// first expanded, lists and paths are found and selected, and a new selection
// is reported to the control as a browse. User-interface thread only.
#pragma once

#include "ArborelIds.h"

#include <shell/ShellInterfaces.h>

#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <string>

// A tree item: owns its list (relative to its parent's folder; the root item's
// is the desktop's empty list or the custom root's last item).
class CArborelItem : public QTreeWidgetItem {
public:
    explicit CArborelItem(CPidl list) : m_pidl(std::move(list)) {}
    CPidl m_pidl;
    bool m_isExpandedOnce = false;
};

class CTreeDragDrop;

class CTreeViewNobra : public QTreeWidget {
    Q_OBJECT
public:
    CTreeViewNobra(CArborelTreeSettings& settings, IArborelCtrlEvents& events, QWidget* parent);
    ~CTreeViewNobra() override;

    // Applies the style options (lines, buttons, hot tracking, single expand).
    void applyOptions(const ArborelOptions& options);

    // Deletes every item, inserts the root item and expands it; always 0.
    int fillRoot();
    CArborelItem* rootItem() const;
    // An item's text as shown: each escaped invalid byte of a name becomes the
    // replacement character (the item keeps the escape, so the bytes survive).
    static QString shownText(QString text);
    // Lists the item's children (first expansion or refresh of a never-listed item).
    HRESULT expandItem(CArborelItem* item);
    // A new absolute list of the item; the root parent (or null) for null.
    CPidl itemPidl(const CArborelItem* item) const;
    HRESULT parentFolderOf(const CArborelItem* item, IShellFolder** folder) const;
    HRESULT folderOf(const CArborelItem* item, IShellFolder** folder) const;

    // The deepest item on the list's path and the unmatched rest (a pointer
    // into list; empty for an exact match). item is null when not found.
    struct CFound {
        CArborelItem* item = nullptr;
        PCUIDLIST_RELATIVE rest = nullptr;
        bool isExact() const { return item && rest && ILIsEmpty(rest); }
    };
    CFound findItem(PCIDLIST_ABSOLUTE list, bool expand);
    CArborelItem* findChild(CArborelItem* parent, PCUITEMID_CHILD child, IShellFolder* folder) const;
    CArborelItem* insertChild(CArborelItem* parent, PCUITEMID_CHILD child);
    // S_OK when the list's item is (or already was) selected; E_FAIL else.
    HRESULT selectPidl(PCIDLIST_ABSOLUTE list);
    // Selects the item of a path, or of its nearest existing ancestor.
    bool selectPath(const std::string& path);
    void updateHasChildren(CArborelItem* item);
    void sortChildren(CArborelItem* item, IShellFolder* folder);
    // Text, icons and children mark asked again of the item's parent folder.
    void refreshItemLook(CArborelItem* item);
    // Reports the item's absolute list as a browse.
    void reportBrowse(const CArborelItem* item);

    CArborelItem* selectedItem() const;
    // Selects an item as the caret, making it visible; reported like a user's choice.
    void selectAsCaret(CArborelItem* item, bool report);
    const CPidl& rootParent() const { return m_rootParent; }
    IShellFolder* desktop() const { return m_desktop; }
    CArborelTreeSettings& settings() { return m_settings; }
    // The listing flags of the hidden-objects rule.
    SHCONTF enumFlags() const;

    // The change registration whose watches follow the folders the tree shows (0: none).
    void setChangeRegistration(ULONG registration) { m_changeRegistration = registration; }
    // Follows the item's folder, and those of its listed descendants, under their present lists.
    void watchExpanded(CArborelItem* item);
    // Without watches, a folder is listed again each time it is expanded.
    void setRefreshOnExpand(bool isOn) { m_isRefreshOnExpand = isOn; }
    // Label editing: starts editing the item's name; the edited text goes to
    // the renamer, never straight into the item.
    bool startLabelEdit(CArborelItem* item);
    CArborelItem* labelEditItem() const { return m_labelEditItem; }
    void setRenamer(std::function<void(CArborelItem*, const QString&)> renamer) { m_renamer = std::move(renamer); }
    void setLabelEditing(bool isAllowed);
    // Drag and drop on or off.
    void setDragDrop(bool isOn);
    bool isDragDropOn() const { return m_dragDrop != nullptr; }
    // Called before an item is deleted: an edit of it or below it is dropped.
    void forgetLabelEdit(const QTreeWidgetItem* removed);
    // How the tree shows an item's context menu (at a viewport point; null item: from the keyboard).
    void setContextMenuHandler(std::function<void(CArborelItem*, const QPoint&)> handler)
    {
        m_contextMenuHandler = std::move(handler);
    }
    // How the tree refreshes an item (the change tracker's refresh).
    void setRefresher(std::function<void(CArborelItem*)> refresher) { m_refresher = std::move(refresher); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void commitData(QWidget* editor) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void onCurrentChanged(QTreeWidgetItem* current);
    void onItemExpanded(QTreeWidgetItem* item);
    void onKeyboardTimer();
    void watch(const CArborelItem* item);

    CArborelTreeSettings& m_settings;
    IArborelCtrlEvents& m_events;
    CComPtr<IShellFolder> m_desktop;
    CPidl m_rootParent;
    bool m_isReportSuppressed = false;
    bool m_isKeyboardChange = false;
    bool m_isSingleExpand = false;
    bool m_isRefreshOnExpand = false;
    ULONG m_changeRegistration = 0;
    std::function<void(CArborelItem*)> m_refresher;
    std::function<void(CArborelItem*, const QString&)> m_renamer;
    std::function<void(CArborelItem*, const QPoint&)> m_contextMenuHandler;
    CArborelItem* m_labelEditItem = nullptr;
    std::unique_ptr<CTreeDragDrop> m_dragDrop;
    // Each tree has its own keyboard-selection timer, so two trees in one
    // process both report where the keys came to rest.
    QTimer m_keyboardTimer;
};
