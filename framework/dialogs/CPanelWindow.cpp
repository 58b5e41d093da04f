// CPanelWindow: see CPanelWindow.h.
#include "CPanelWindow.h"

#include <QKeyEvent>

// Offers Ctrl+Tab to onCtrlTab and gives every key not taken there to QWidget.
void CPanelWindow::keyPressEvent(QKeyEvent* event)
{
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (tab && (event->modifiers() & Qt::ControlModifier) && onCtrlTab) {
        // Qt usually reports Shift+Tab as Key_Backtab, so either sign means backwards.
        const bool backwards = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
        if (onCtrlTab(backwards)) {
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}
