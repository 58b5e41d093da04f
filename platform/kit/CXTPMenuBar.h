// CXTPMenuBar: the menu bar of a frame's command bars, on a QMenuBar; its
// popups are translated and updated like every other bar. User-interface thread.
#pragma once

#include "CXTPCommandBar.h"

#include <QMenuBar>
#include <QPointer>

class KV_EXPORT CXTPMenuBar : public CXTPCommandBar {
public:
    // parent: the frame (its menu bar slot) or any widget; null leaves it unparented.
    CXTPMenuBar(CXTPCommandBars* commandBars, QWidget* parent);
    ~CXTPMenuBar() override;

    QWidget* GetWidget() const override { return m_menuBar; }
    QMenuBar* GetMenuBar() const { return m_menuBar; }

private:
    QPointer<QMenuBar> m_menuBar; // a child of the parent; deleted with the bar unless the parent went first
};
