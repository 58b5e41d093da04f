// CXTPPopupBar: a popup bar (a drop-down menu of a popup control) on a QMenu;
// its controls' states are asked from the command bars just before it shows.
// User-interface thread.
#pragma once

#include "CXTPCommandBar.h"

#include <QMenu>

class KV_EXPORT CXTPPopupBar : public CXTPCommandBar {
public:
    explicit CXTPPopupBar(CXTPCommandBars* commandBars);
    ~CXTPPopupBar() override;

    QWidget* GetWidget() const override { return m_menu.get(); }
    QMenu* GetMenu() const { return m_menu.get(); }

private:
    std::unique_ptr<QMenu> m_menu;
};
