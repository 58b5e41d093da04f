/*
 * Draws a text link and turns clicks into a request to open its target. Click, a left-button
 * release inside the label and the release of Space all lead to _open, which calls the virtual
 * GotoURL and marks the link visited only when that returns true. The visited and hot flags decide
 * what TextColor returns, and paintEvent draws the text itself in that colour instead of leaving
 * it to QLabel.
 */
#include "CXTHyperLink.h"

#include <TextConv.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace {
QColor s_color(COLORREF value)
{
    // Red is the low byte: 0xCC0000 gives red 0, green 0, blue 204.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}
} // namespace

CXTHyperLink::CXTHyperLink(QWidget* parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // The link takes focus by the Tab key but not by a click.
    setFocusPolicy(Qt::TabFocus);
}

bool CXTHyperLink::Create(const CString& text, const QRect& rect, QWidget* parent, UINT id)
{
    // A null parent keeps the present one. Changing the parent hides a widget in Qt, so a link
    // moved here has to be shown again.
    if (parent && parentWidget() != parent)
        setParent(parent);
    setText(toQString(text.view()));
    setGeometry(rect);
    m_id = id;
    return true;
}

void CXTHyperLink::SetColors(COLORREF link, COLORREF visited, COLORREF hover)
{
    m_linkColor = link;
    m_visitedColor = visited;
    m_hoverColor = hover;
    update();
}

void CXTHyperLink::SetBackgroundColor(COLORREF color)
{
    m_backColor = color;
    update();
}

void CXTHyperLink::SetVisited(bool visited)
{
    m_visited = visited;
    update();
}

void CXTHyperLink::Click() { _open(); }

// The base class opens nothing, so without an override the link does not become visited through
// _open.
bool CXTHyperLink::GotoURL() { return false; }

void CXTHyperLink::_open()
{
    if (GotoURL())
        SetVisited(true);
}

COLORREF CXTHyperLink::TextColor() const
{
    // Hovering wins over visited, so a visited link also shows the hover colour under the mouse.
    if (m_hot)
        return m_hoverColor;
    return m_visited ? m_visitedColor : m_linkColor;
}

void CXTHyperLink::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_backColor != CLR_NONE_KIT)
        painter.fillRect(rect(), s_color(m_backColor));
    QFont underlined = font();
    underlined.setUnderline(true);
    painter.setFont(underlined);
    painter.setPen(s_color(TextColor()));
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextShowMnemonic, text());
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The focus frame surrounds the text, not the whole label, so it is measured with the same
        // underlined font that drew it.
        focus.rect = QFontMetrics(underlined).boundingRect(contentsRect(), int(alignment()), text()).adjusted(-1, 0, 1, 0);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void CXTHyperLink::enterEvent(QEnterEvent* event)
{
    m_hot = true;
    update();
    QLabel::enterEvent(event);
}

void CXTHyperLink::leaveEvent(QEvent* event)
{
    m_hot = false;
    update();
    QLabel::leaveEvent(event);
}

void CXTHyperLink::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // The position is relative to the label; a button released after dragging off the link opens
    // nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        _open();
}

void CXTHyperLink::keyReleaseEvent(QKeyEvent* event)
{
    QLabel::keyReleaseEvent(event);
    // A held key can send repeated releases; skipping those gives one request for each press.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat())
        _open();
}

void CXTHyperLink::focusInEvent(QFocusEvent* event)
{
    QLabel::focusInEvent(event);
    repaint(); // at once, as the link's focus look asks
}

void CXTHyperLink::focusOutEvent(QFocusEvent* event)
{
    QLabel::focusOutEvent(event);
    repaint();
}
