// CAddressEdit: the text field of the edit mode. Taking the focus it shows the
// location's full path, whole; typing completes folder paths; its own context
// menu does not end edit mode. User-interface thread.
#pragma once

#include "TrelliqInterfaces.h"

#include <QLineEdit>

namespace nspAddressComponent {

class CFolderCompleterHost;

class CAddressEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CAddressEdit(QWidget* parent = nullptr);

    void setSupport(ITrelliqSupport* support) { m_support = support; }
    bool isContextMenuOpen() const { return m_isContextMenuOpen; }
    // The location's text as the support object gives it (UIT_ADDRESSEDIT).
    void showLocation();

signals:
    // Up, Down, Page Up or Page Down with Alt held: the owner opens or moves its list.
    void listKeyPressed(QKeyEvent* event);
    // Enter or Return: the owner carries out the text.
    void enterPressed();
    // The focus went elsewhere (its reason; popups of the edit's own give PopupFocusReason).
    void focusLost(Qt::FocusReason reason);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    CComPtr<ITrelliqSupport> m_support;
    bool m_isContextMenuOpen = false;
};

} // namespace nspAddressComponent
