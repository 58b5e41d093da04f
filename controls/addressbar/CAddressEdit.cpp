// CAddressEdit: the location's text on focus, the context menu flag, list keys.
#include "CAddressEdit.h"

#include "TrelliqUi.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>

#include <memory>

namespace nspAddressComponent {

CAddressEdit::CAddressEdit(QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
    setTextMargins(0, 0, 0, 0);
    setClearButtonEnabled(false);
}

void CAddressEdit::showLocation()
{
    if (!m_support)
        return;
    setText(trelliqInfoText(m_support, UIT_ADDRESSEDIT));
    selectAll();
}

void CAddressEdit::focusInEvent(QFocusEvent* event)
{
    // coming back from our own popups (context menu, completion, list) keeps what was typed
    if (event->reason() != Qt::PopupFocusReason && !m_isContextMenuOpen)
        showLocation();
    QLineEdit::focusInEvent(event);
}

void CAddressEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    emit focusLost(event->reason());
}

void CAddressEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QPointer<CAddressEdit> self(this);
    m_isContextMenuOpen = true;
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    menu->exec(event->globalPos());
    if (!self)
        return;
    m_isContextMenuOpen = false;
    setFocus(Qt::PopupFocusReason);
}

void CAddressEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (event->modifiers() & Qt::AltModifier)
            emit listKeyPressed(event);
        // without Alt the keys stay in the text: the list neither opens nor moves
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // handled here once: a line edit passes Return on to its parent, and the combo would hand it back
        event->accept();
        emit enterPressed();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

} // namespace nspAddressComponent
