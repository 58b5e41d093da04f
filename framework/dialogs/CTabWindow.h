// CTabWindow: the window of a tab control: a row of tabs over a framed page
// area. The pages are sibling windows that the control places over the area;
// this window only draws the frame and reports selection changes. A change
// the owner refuses is undone before anyone sees it. User-interface thread.
#pragma once

#include <QTabBar>
#include <QWidget>

#include <functional>

class CTabWindow : public QWidget {
public:
    explicit CTabWindow(QWidget* parent);

    QTabBar* tabs() const { return m_tabs; }
    // Asked with the current tab before a change: true lets it happen.
    std::function<bool(int current)> onChanging;
    // Told the new current tab after a change.
    std::function<void(int current)> onChanged;
    // Selects a tab without telling anyone.
    void selectQuietly(int index);
    // Tab changes without telling anyone; the new tab's position.
    int addTabQuietly(const QString& caption);
    int insertTabQuietly(int index, const QString& caption);
    void removeTabQuietly(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _currentChanged(int index);

    QTabBar* m_tabs; // owned by this window
    int m_current = -1;
    bool m_quiet = false;
};
