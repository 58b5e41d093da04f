// CPaneFolder: the client pane of one shortcut: either a panel of dialog
// controls (one pane item filling the pane) or a tree of the shortcut's
// sub-items with its image list. It answers the width it wants, so the bar
// can measure its widest item, and reports the tree's selection questions and
// changes to its shortcut. Owned by its shortcut; a child of the bar's window.
// User-interface thread.
#pragma once

#include <kit/CXTPShortcutBarPane.h>
#include <kit/CXTTreeCtrl.h>

#include <QPointer>

#include <functional>

class CXTPShortcutBar;

class CPaneFolder : public CXTPShortcutBarPane {
public:
    CPaneFolder() = default;

    // The pane holding a panel's window (re-parented into it).
    bool CreateWithWindow(const CString& caption, CXTPShortcutBar* bar, QWidget* window);
    // The pane holding a tree (its one pane item, 100 pixels high, no caption).
    bool CreateWithTree(const CString& caption, CXTPShortcutBar* bar);

    CXTTreeCtrl* tree() const { return m_tree.data(); }
    QWidget* panelWindow() const { return m_panelWindow.data(); }

    // The image list of the tree: made once, at the size of the first image.
    void ensureImageList(int width, int height);
    int imageWidth() const { return m_imageWidth; }
    int imageHeight() const { return m_imageHeight; }

    // The widest top-level item text + the tree's indent + its images' width; 0 without a tree.
    int GetPreferredWidth() const override;

    // What the tree asks and tells (set by the shortcut; cleared before it deletes the folder).
    std::function<bool(HTREEITEM next)> onSelChanging;
    std::function<void(HTREEITEM selected)> onSelChanged;
    // The pane's new size (the shortcut sizes its panel control to it).
    std::function<void(QSize size)> onResized;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<CXTTreeCtrl> m_tree;       // a child of this pane
    QPointer<QWidget> m_panelWindow;    // the panel control's window (its control owns it)
    int m_imageWidth = 0;
    int m_imageHeight = 0;
};
