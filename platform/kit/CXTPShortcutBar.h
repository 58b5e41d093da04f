// CXTPShortcutBar: the kit's shortcut bar (the navigation pane of a mail
// program): a stack of large shortcut buttons at the bottom, the shortcuts
// beyond the expanded lines as small icons in a last row, and above them the
// client pane showing the selected shortcut's window under a title strip.
// A click asks OnSelectionChanging before the selection moves (the bar's
// selection model) and then tells OnItemClicked; selecting from code asks
// nobody. User-interface thread.
//
// Choices for this system:
// - "Show the active item on top" is the title strip with the selected
//   shortcut's caption at the top of the client pane.
// - The icons come from an image manager the bar is given (not owned); the
//   buttons draw them at 24 x 24, the last row at 16 x 16.
#pragma once

#include "CXTPShortcutBarItem.h"

#include <KvExport.h>
#include <WinTypes.h>

#include <QSize>
#include <QWidget>

#include <memory>
#include <vector>

class CXTPImageManager;

class KV_EXPORT CXTPShortcutBar : public QWidget {
    Q_OBJECT
public:
    explicit CXTPShortcutBar(QWidget* parent = nullptr);
    ~CXTPShortcutBar() override;

    // Places the bar in a parent at a rectangle with an identifier.
    bool Create(const QRect& rect, QWidget* parent, UINT id);
    UINT GetDlgCtrlID() const { return m_id; }

    // ---- items (in the bar's order)
    CXTPShortcutBarItem* AddItem(UINT id, QWidget* client = nullptr);
    int GetItemCount() const { return int(m_items.size()); }
    CXTPShortcutBarItem* GetItem(int index) const; // null outside 0 .. count - 1
    int IndexOf(const CXTPShortcutBarItem* item) const; // -1 for none
    CXTPShortcutBarItem* FindItem(UINT id) const;        // the first with that identifier
    // Removes the first item with that identifier; false when there is none.
    bool RemoveItem(UINT id);
    void RemoveAllItems();
    // Moves the item at `from` to position `to` (both inside the list).
    bool MoveItem(int from, int to);

    // ---- selection, hot and pressed shortcut
    CXTPShortcutBarItem* GetSelectedItem() const { return m_selected; }
    // Selects the item (null: none) and shows its client window; asks nobody.
    void SelectItem(CXTPShortcutBarItem* item);
    CXTPShortcutBarItem* GetHotItem() const { return m_hot; }
    CXTPShortcutBarItem* GetPressedItem() const { return m_pressed; }
    void ClearHotAndPressed();
    // The shortcut drawn at a point of the bar (an expanded button or an icon of the last row).
    CXTPShortcutBarItem* HitTest(const QPoint& point) const;
    // The rectangle of an item's button (an empty one for an item not shown).
    QRect GetItemRect(const CXTPShortcutBarItem* item) const;

    // ---- look and layout
    void SetItemSize(QSize size);
    QSize GetItemSize() const { return m_itemSize; }
    void SetMinimumClientHeight(int height) { m_minimumClientHeight = std::max(height, 0); }
    int GetMinimumClientHeight() const { return m_minimumClientHeight; }
    void AllowFreeResize(bool allow) { m_freeResize = allow; }
    void ShowExpandButton(bool show) { m_expandButton = show; }
    void ShowGripper(bool show) { m_gripper = show; }
    void SetClientPaneVisible(bool visible);
    bool IsClientPaneVisible() const { return m_clientPaneVisible; }
    void ShowActiveItemOnTop(bool show);
    bool IsActiveItemOnTop() const { return m_activeOnTop; }
    // How many shortcuts show as large buttons; the others go to the last row.
    void SetExpandedLinesCount(int count);
    int GetExpandedLinesCount() const { return m_expandedLines; }
    // The expanded lines by height: as many whole buttons as fit (none below one).
    void SetExpandedLinesHeight(int height);
    void SetImageManager(CXTPImageManager* manager); // not owned
    CXTPImageManager* GetImageManager() const { return m_images; }
    void SetTheme(int theme) { m_theme = theme; }
    int GetTheme() const { return m_theme; }
    // The client pane's rectangle (under the title strip), as the last layout made it.
    QRect GetClientPaneRect() const { return m_clientRect; }

    // Lays the buttons and the client window out again; RedrawControl repaints.
    void Reposition();
    void RedrawControl() { update(); }

    // A client window becomes a child of the bar (hidden until its item is selected).
    void adoptClient(QWidget* client);

protected:
    // The selection model: asked before a click moves the selection to `next`; true lets it.
    virtual bool OnSelectionChanging(CXTPShortcutBarItem* next);
    // After every click released over a shortcut, whether or not the selection moved.
    virtual void OnItemClicked(CXTPShortcutBarItem* clicked);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Layout {
        QRect client;              // the pane with its title strip
        QRect title;               // the strip (empty when not shown)
        std::vector<std::pair<CXTPShortcutBarItem*, QRect>> buttons; // large buttons, top to bottom
        std::vector<std::pair<CXTPShortcutBarItem*, QRect>> icons;   // the last row, left to right
    };
    Layout _layout() const;
    void _drawButton(QPainter& painter, const CXTPShortcutBarItem* item, const QRect& rect, bool large) const;
    void _forgetItem(const CXTPShortcutBarItem* item);

    std::vector<std::unique_ptr<CXTPShortcutBarItem>> m_items;
    CXTPShortcutBarItem* m_selected = nullptr; // one of m_items
    CXTPShortcutBarItem* m_hot = nullptr;
    CXTPShortcutBarItem* m_pressed = nullptr;
    CXTPImageManager* m_images = nullptr;
    QSize m_itemSize{120, 32};
    int m_minimumClientHeight = 0;
    int m_expandedLines = 0x7FFFFFFF; // all of them until told
    int m_theme = 1;
    UINT m_id = 0;
    bool m_freeResize = false;
    bool m_expandButton = true;
    bool m_gripper = true;
    bool m_clientPaneVisible = true;
    bool m_activeOnTop = true;
    QRect m_clientRect;
};
