// CPanelWindow: the window of a flow panel. A Ctrl+Tab (Ctrl+Shift+Tab) that
// no child used reaches it here and is offered to the panel, which switches
// the nearest visible tab control; a key the panel does not take goes on to
// the usual handling. User-interface thread.
#pragma once

#include <QWidget>

#include <functional>

class CPanelWindow : public QWidget {
public:
    explicit CPanelWindow(QWidget* parent) : QWidget(parent) {}

    // Asked for Ctrl+Tab (backwards with Shift); true when a tab control was switched.
    std::function<bool(bool backwards)> onCtrlTab;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
