/*
 * Ties the refresh to the menu's own aboutToShow; the menu, owned by the bar, ends the connection
 * when destroyed.
 */
#include "CXTPPopupBar.h"

#include "CXTPCommandBars.h"

CXTPPopupBar::CXTPPopupBar(CXTPCommandBars* commandBars)
    : CXTPCommandBar(xtpBarTypePopup, commandBars), m_menu(std::make_unique<QMenu>())
{
    QObject::connect(m_menu.get(), &QMenu::aboutToShow, m_menu.get(), [this] {
        if (GetCommandBars())
            GetCommandBars()->UpdateBar(this);
    });
}

CXTPPopupBar::~CXTPPopupBar() = default;
