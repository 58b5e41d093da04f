// CDrivesButton: the small button at the bar's left that shows the current
// location's icon and drops down the drives and special-folders menu; drawn as
// a flat toolbar button that lights up under the mouse. UI thread.
#pragma once

#include <QToolButton>

class CDrivesButton : public QToolButton {
    Q_OBJECT
public:
    explicit CDrivesButton(QWidget* parent = nullptr);

    // Pressed look while its menu is open.
    void setMenuOpen(bool isOpen);
    bool isMenuOpen() const { return m_isMenuOpen; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_isMenuOpen = false;
};
