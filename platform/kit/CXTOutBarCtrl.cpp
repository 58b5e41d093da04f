#include "CXTOutBarCtrl.h"

#include <gdi/CDC.h>

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

#include <algorithm>

CXTOutBarCtrl::CXTOutBarCtrl(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("KitOutBar"));
}

void CXTOutBarCtrl::SetBackColor(COLORREF color)
{
    m_backColor = color;
    update();
}

int CXTOutBarCtrl::AddFolder(const QString& caption, std::uintptr_t data)
{
    m_folders.push_back({caption, data});
    if (m_selected < 0)
        m_selected = 0;
    update();
    return int(m_folders.size()) - 1;
}

void CXTOutBarCtrl::RemoveFolder(int index)
{
    if (index < 0 || index >= GetFolderCount())
        return;
    m_folders.erase(m_folders.begin() + index);
    if (index < m_selected)
        --m_selected; // the selected folder stays selected
    m_selected = std::min(m_selected, GetFolderCount() - 1);
    update();
}

QString CXTOutBarCtrl::GetFolderText(int index) const
{
    return index >= 0 && index < GetFolderCount() ? m_folders[std::size_t(index)].caption : QString();
}

std::uintptr_t CXTOutBarCtrl::GetFolderData(int index) const
{
    return index >= 0 && index < GetFolderCount() ? m_folders[std::size_t(index)].data : 0;
}

void CXTOutBarCtrl::SetSelFolder(int index)
{
    if (index < 0 || index >= GetFolderCount() || index == m_selected)
        return;
    m_selected = index;
    update();
}

int CXTOutBarCtrl::_barHeight() const
{
    return fontMetrics().height() + 10;
}

QRect CXTOutBarCtrl::GetFolderRect(int index) const
{
    if (index < 0 || index >= GetFolderCount())
        return QRect();
    const int bar = _barHeight();
    if (index <= m_selected)
        return QRect(0, index * bar, width(), bar);
    // the folders after the selected one sit at the bottom, in order
    const int fromBottom = GetFolderCount() - index;
    return QRect(0, height() - fromBottom * bar, width(), bar);
}

void CXTOutBarCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), colorRefToQColor(m_backColor));
    for (int i = 0; i < GetFolderCount(); ++i) {
        QStyleOptionButton bar;
        bar.initFrom(this);
        bar.rect = GetFolderRect(i);
        bar.text = m_folders[std::size_t(i)].caption;
        bar.state |= QStyle::State_Raised;
        style()->drawControl(QStyle::CE_PushButton, &bar, &painter, this);
    }
}

void CXTOutBarCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        for (int i = 0; i < GetFolderCount(); ++i)
            if (GetFolderRect(i).contains(event->position().toPoint())) {
                SetSelFolder(i);
                return;
            }
    QWidget::mousePressEvent(event);
}
