// CCheckWindow: the check box's widget. A click moves its state in the
// order of the system's automatic boxes (unchecked, checked, indeterminate
// for a three-state box), not in Qt's; states cross as the system's numbers
// (0 unchecked, 1 checked, 2 indeterminate). User-interface thread.
#pragma once

#include <QCheckBox>

class CCheckWindow : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

    // 0 unchecked, 1 checked, 2 indeterminate.
    int checkState() const;
    // Any other value counts as unchecked.
    void setCheckState(int state);

protected:
    void nextCheckState() override;
};
