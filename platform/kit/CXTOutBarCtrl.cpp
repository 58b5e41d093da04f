/*
 * Draws a stack of folder headers and opens the folder whose header is clicked. The folder list
 * and the selected index determine the whole layout, which GetFolderRect computes on demand.
 * Painting and hit testing both use it, so a click lands on the header that was drawn there.
 * Changes to the list keep the index inside it, or at -1 when it is empty, and request a repaint.
 */
#include "CXTOutBarCtrl.h"

#include <TextConv.h>

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

CXTOutBarCtrl::CXTOutBarCtrl(QWidget* parent) : QWidget(parent) {}

bool CXTOutBarCtrl::Create(const QRect& rect, QWidget* parent, UINT id, DWORD flags)
{
    if (parent && parentWidget() != parent)
        setParent(parent);
    setGeometry(rect);
    m_id = id;
    m_flags = flags;
    return true;
}

void CXTOutBarCtrl::SetBackColor(COLORREF color)
{
    m_backColor = color;
    update();
}

int CXTOutBarCtrl::AddFolder(const CString& caption, std::uintptr_t data)
{
    m_folders.push_back({caption, data});
    // The first folder added opens at once, so a bar with folders has one open.
    if (m_selected < 0)
        m_selected = 0;
    update();
    return int(m_folders.size()) - 1;
}

bool CXTOutBarCtrl::RemoveFolder(int index)
{
    if (index < 0 || index >= GetFolderCount())
        return false;
    m_folders.erase(m_folders.begin() + index);
    // The index is pulled back when it falls off the end: with three folders and 2 selected, a
    // removal leaves 1 selected, and removing the last remaining folder gives -1. Folders behind
    // the removed one move down a position, so positions kept from AddFolder may no longer fit.
    if (m_selected >= GetFolderCount())
        m_selected = GetFolderCount() - 1;
    update();
    return true;
}

CString CXTOutBarCtrl::GetFolderText(int index) const
{
    return index < 0 || index >= GetFolderCount() ? CString() : m_folders[std::size_t(index)].caption;
}

std::uintptr_t CXTOutBarCtrl::GetFolderData(int index) const
{
    // 0 is also a value a folder can hold, so it does not by itself prove a bad index.
    return index < 0 || index >= GetFolderCount() ? 0 : m_folders[std::size_t(index)].data;
}

void CXTOutBarCtrl::SetSelFolder(int index)
{
    // An index out of range is ignored, so -1 cannot be used to close the open folder.
    if (index < 0 || index >= GetFolderCount())
        return;
    m_selected = index;
    update();
}

// The height follows the widget's font: a font height of 16 gives headers of 26.
int CXTOutBarCtrl::_headerHeight() const { return fontMetrics().height() + 10; }

QRect CXTOutBarCtrl::GetFolderRect(int index) const
{
    if (index < 0 || index >= GetFolderCount())
        return {};
    // With four folders, folder 1 open, a bar 300 high and headers of 26, folders 0 and 1 stand at
    // 0 and 26. Folder 2 is at 300 - 2 * 26 = 248 and folder 3 at 274, which leaves 52 to 247 as
    // the open area.
    const int h = _headerHeight();
    // headers up to the open folder stand at the top, the rest at the bottom
    if (index <= m_selected)
        return QRect(0, index * h, width(), h);
    return QRect(0, height() - (GetFolderCount() - index) * h, width(), h);
}

void CXTOutBarCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(int(m_backColor & 0xFF), int((m_backColor >> 8) & 0xFF),
                                    int((m_backColor >> 16) & 0xFF)));
    const QColor button = palette().color(QPalette::Button);
    for (int i = 0; i < GetFolderCount(); ++i) {
        const QRect header = GetFolderRect(i);
        QLinearGradient fill(header.topLeft(), header.bottomLeft());
        fill.setColorAt(0, button.lighter(112));
        fill.setColorAt(1, button.darker(108));
        painter.fillRect(header, fill);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(header.adjusted(0, 0, -1, -1));
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(header, Qt::AlignCenter | Qt::TextSingleLine,
                         toQString(m_folders[std::size_t(i)].caption.view()));
    }
}

void CXTOutBarCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        for (int i = 0; i < GetFolderCount(); ++i)
            if (GetFolderRect(i).contains(event->position().toPoint())) {
                // Selecting moves the headers, so the loop stops at the first hit rather than test
                // the same point against the new layout.
                SetSelFolder(i);
                break;
            }
    QWidget::mouseReleaseEvent(event);
}
