// CXTPShortcutBarPane: a client pane of the kit's shortcut bar: a caption
// strip over pane items stacked top to bottom, each a window with its own
// optional caption and height; the last item takes the height that is left.
// The pane is a child of its bar; its items' windows are children of the pane
// (their makers own them). User-interface thread.
#pragma once

#include <CString.h>
#include <KvExport.h>

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class CXTPShortcutBar;
class CXTPShortcutBarPane;

class KV_EXPORT CXTPShortcutBarPaneItem {
public:
    CXTPShortcutBarPaneItem(CXTPShortcutBarPane* pane, const CString& caption, QWidget* window, int height);

    void SetHeight(int height);
    int GetHeight() const { return m_height; }
    void ShowCaption(bool show);
    bool IsCaptionVisible() const { return m_captionVisible; }
    CString GetCaption() const { return m_caption; }
    QWidget* GetWindow() const { return m_window.data(); }

private:
    CXTPShortcutBarPane* m_pane; // the owner
    CString m_caption;
    QPointer<QWidget> m_window; // not owned
    int m_height;
    bool m_captionVisible = true;
};

class KV_EXPORT CXTPShortcutBarPane : public QWidget {
    Q_OBJECT
public:
    CXTPShortcutBarPane();
    ~CXTPShortcutBarPane() override;

    // Makes the pane a child of the bar with its caption (hidden until the bar shows it).
    bool Create(const CString& caption, CXTPShortcutBar* bar);
    CString GetCaption() const { return m_caption; }
    void SetCaption(const CString& caption);
    void ShowCaption(bool show);
    bool IsCaptionVisible() const { return m_captionVisible; }

    // A window of the pane; the window becomes the pane's child.
    CXTPShortcutBarPaneItem* AddItem(const CString& caption, QWidget* window, int height);
    int GetItemCount() const { return int(m_items.size()); }
    CXTPShortcutBarPaneItem* GetItem(int index) const;

    // The width the pane would like (what the bar measures its widest item by); 0 here.
    virtual int GetPreferredWidth() const { return 0; }

    void RepositionItems();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int _captionHeight() const;

    CString m_caption;
    bool m_captionVisible = true;
    std::vector<std::unique_ptr<CXTPShortcutBarPaneItem>> m_items;
};
