// CRadioWindow: the radio button's widget. It is not automatic: a click
// changes nothing by itself (the control checks it and clears its group), and
// Qt's own exclusion is off, since groups go by name. User-interface thread.
#pragma once

#include <QRadioButton>

class CRadioWindow : public QRadioButton {
public:
    CRadioWindow(const QString& text, QWidget* parent);

protected:
    void nextCheckState() override;
};
