#include "CXTPMenuBar.h"

#include <QMainWindow>

CXTPMenuBar::CXTPMenuBar(CXTPCommandBars* commandBars, QWidget* parent) : CXTPCommandBar(xtpBarTypeMenuBar, commandBars)
{
    m_menuBar = new QMenuBar(parent); // see the destructor
    if (auto* frame = qobject_cast<QMainWindow*>(parent))
        frame->setMenuBar(m_menuBar);
    m_menuBar->setObjectName(QStringLiteral("KitMenuBar"));
}

CXTPMenuBar::~CXTPMenuBar()
{
    delete m_menuBar.data(); // null when the parent took it along already
}
