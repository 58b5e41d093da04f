// CCheckWindow: see CCheckWindow.h.
#include "CCheckWindow.h"

// Translates between Qt's check states and the system's numbers, then uses those numbers to step a
// clicked box from 0 to 1, to 2 if it is three-state, and back to 0.
int CCheckWindow::checkState() const
{
    switch (QCheckBox::checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}

void CCheckWindow::setCheckState(int state)
{
    QCheckBox::setCheckState(state == 1 ? Qt::Checked : state == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

void CCheckWindow::nextCheckState()
{
    const int state = checkState();
    if (isTristate())
        setCheckState(state == 0 ? 1 : state == 1 ? 2 : 0);
    else
        setCheckState(state == 0 ? 1 : 0);
}
