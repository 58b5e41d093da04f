// CDrivesButton: a flat icon button, pressed while the drives menu is open.
#include "CDrivesButton.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>

CDrivesButton::CDrivesButton(QWidget* parent) : QToolButton(parent)
{
    setObjectName(QStringLiteral("TrelliqDrivesButton"));
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(16, 16));
}

void CDrivesButton::setMenuOpen(bool isOpen)
{
    m_isMenuOpen = isOpen;
    setDown(isOpen);
    repaint();
}

void CDrivesButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    if (m_isMenuOpen)
        option.state |= QStyle::State_Sunken | QStyle::State_On;
    // the icon alone: no text and no focus frame
    option.state &= ~QStyle::State_HasFocus;
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}
