// CSwitchWindows: see CSwitchWindows.h.
#include "CSwitchWindows.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QResizeEvent>

CSwitchWindows::SWnd::~SWnd() {
    // The QPointer turns null when the window has already been deleted elsewhere, for instance by
    // its Qt parent, so it is not deleted twice.
    if (m_isOwned && m_window)
        delete m_window.data();
}

CSwitchWindows::CSwitchWindows() { setFocusPolicy(Qt::StrongFocus); }

CSwitchWindows::~CSwitchWindows() { _destroyChildren(); }

bool CSwitchWindows::create(QWidget* parent, const CRect& rect) {
    if (m_isCreated)
        return false;
    m_isCreated = true;
    hide();
    setParent(parent);
    setGeometry(rect.left, rect.top, rect.Width() > 0 ? rect.Width() : 0, rect.Height() > 0 ? rect.Height() : 0);
    // Called after the parent and geometry are set, so that subclasses can size their children
    // from width() and height().
    createChildren();
    return true;
}

void CSwitchWindows::showChild(int index) {
    // Read before any child is hidden, because hiding the focused child moves the focus away and
    // the answer would be lost.
    const bool hadFocus = hasFocus();
    for (int i = 0; i < int(m_children.size()); ++i) {
        if (QWidget* window = m_children[i]->m_window)
            window->setVisible(i == index);
    }
    // An index outside the list has hidden every child by now; getShownChild() then returns null
    // and the focus is not handed on.
    m_shownIndex = index;
    if (hadFocus)
        if (QWidget* shown = getShownChild())
            shown->setFocus();
}

QWidget* CSwitchWindows::getShownChild() {
    if (m_shownIndex < 0 || m_shownIndex >= int(m_children.size()))
        return nullptr;
    return m_children[m_shownIndex]->m_window;
}

void CSwitchWindows::addChild(QWidget* window, bool owned) {
    if (!window)
        return;
    m_children.push_back(std::make_unique<SWnd>(window, owned));
    // Only a direct Qt child is fitted at this point; a window with another parent has its own
    // coordinates.
    if (window->parentWidget() == this)
        window->setGeometry(0, 0, width(), height());
}

// Focus in a nested widget counts too, so showChild() also hands the focus on when, say, an edit
// field inside the shown page has it.
bool CSwitchWindows::hasFocus() {
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

void CSwitchWindows::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // hidden children too, so a switch never shows a stale size
    for (const std::unique_ptr<SWnd>& child : m_children)
        if (child->m_window)
            child->m_window->setGeometry(0, 0, event->size().width(), event->size().height());
}

void CSwitchWindows::paintEvent(QPaintEvent*) {
    if (m_shownIndex >= 0 && !m_children.empty())
        return; // the shown child covers everything
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
}

// The container passes focus on to the shown child, so tabbing to it or clicking it leads to the
// page itself.
void CSwitchWindows::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (QWidget* shown = getShownChild())
        shown->setFocus();
}

void CSwitchWindows::_destroyChildren() {
    m_children.clear();
    m_shownIndex = -1;
}
