// CRadioWindow: see CRadioWindow.h.
#include "CRadioWindow.h"

// Provides a radio button whose checked state changes only when other code sets it.
CRadioWindow::CRadioWindow(const QString& text, QWidget* parent) : QRadioButton(text, parent)
{
    setAutoExclusive(false);
}

// Left empty on purpose: Qt calls this on a click, and the base version would change the check
// state.
void CRadioWindow::nextCheckState() {}
