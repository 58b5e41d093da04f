// CSwitchWindows: a plain child window that holds several child windows of
// its own size and shows exactly one of them, like a tab control without
// tabs. Subclasses create their children in createChildren(). User-interface
// thread only.
#pragma once

#include <KvExport.h>
#include <WinGeometry.h>

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class CSwitchWindows : public QWidget {
public:
    // One child; an owned child is deleted with the entry.
    struct SWnd {
        SWnd(QWidget* window, bool owned) : m_window(window), m_isOwned(owned) {}
        SWnd(const SWnd&) = delete;
        SWnd& operator=(const SWnd&) = delete;
        virtual ~SWnd();

        QPointer<QWidget> m_window;
        bool m_isOwned;
    };

    CSwitchWindows();
    ~CSwitchWindows() override;

    // Creates the window hidden as a child of parent; false when it exists already.
    virtual bool create(QWidget* parent, const CRect& rect);
    virtual void createChildren() {}
    // Shows the child at index, hides the others; the index is kept even past the end.
    virtual void showChild(int index);
    // Null while nothing is shown or the index is past the end.
    virtual QWidget* getShownChild();
    virtual void addChild(QWidget* window, bool owned);
    virtual bool hasFocus();

    int getShownIndex() const { return m_shownIndex; }
    int getChildCount() const { return int(m_children.size()); }
    bool isCreated() const { return m_isCreated; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void _destroyChildren();

    std::vector<std::unique_ptr<SWnd>> m_children;
    int m_shownIndex = -1;
    bool m_isCreated = false;
};
