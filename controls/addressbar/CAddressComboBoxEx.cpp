// CAddressComboBoxEx: completion, the drives list, carrying out the typed text.
#include "CAddressComboBoxEx.h"

#include "CAddressComboBoxList.h"
#include "CAddressEdit.h"
#include "CFolderCompleter.h"
#include "TrelliqUi.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QPointer>
#include <QToolTip>

namespace nspAddressComponent {

namespace {

// Joins a line edit, a folder completer and a drop-down list into one combo and sends the typed
// text to the support object. Typing feeds the completer; Enter leads to execute(), and a failed
// result from there to _refuse(). showPopup() fills the list and _emptyList() clears it after a
// pick or a close, while m_isPopupOpen tells the edit's signal handlers whether the list is up.
inline constexpr char16_t kKeyNotFound[] = u"ADDRESS_NOT_FOUND";

} // namespace

CAddressComboBoxEx::CAddressComboBoxEx(QWidget* parent) : QComboBox(parent), m_environment(kvProcessEnvironment())
{
    setEditable(true);
    // Rows must match the list's command ids one to one, so Enter may not add the typed text as a
    // row.
    setInsertPolicy(QComboBox::NoInsert);
    setDuplicatesEnabled(true);
    m_list = new CAddressComboBoxList(); // owned by the combo once set as its view
    setModel(m_list->lines());
    setView(m_list);
    m_edit = new CAddressEdit(this); // owned by the combo once set as its line edit
    setLineEdit(m_edit);
    m_completer = new CFolderCompleter(this); // child object
    m_completer->setWidget(m_edit);
    m_edit->setCompleter(m_completer);

    connect(m_edit, &QLineEdit::textEdited, m_completer, &CFolderCompleter::updateFor);
    connect(m_edit, &CAddressEdit::focusLost, this, [this](Qt::FocusReason reason) {
        if (reason != Qt::PopupFocusReason && !m_edit->isContextMenuOpen() && !m_isPopupOpen)
            emit editFinished();
    });
    connect(m_edit, &CAddressEdit::enterPressed, this, [this] {
        if (!m_isPopupOpen)
            execute();
    });
    connect(m_edit, &CAddressEdit::listKeyPressed, this, [this](QKeyEvent*) {
        if (!m_isPopupOpen)
            showPopup();
    });
    // The command runs before the list is emptied because it needs the row's id. It may also
    // destroy this combo, hence the guard.
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int line) {
        QPointer<CAddressComboBoxEx> self(this);
        m_list->invoke(line);
        if (self)
            _emptyList();
    });
}

CAddressComboBoxEx::~CAddressComboBoxEx() = default;

void CAddressComboBoxEx::setSupport(ITrelliqSupport* support)
{
    m_support = support;
    m_edit->setSupport(support);
    m_list->setSupport(support);
}

void CAddressComboBoxEx::showPopup()
{
    // filling and emptying the list's model must not touch what was typed
    const QString typed = m_edit->text();
    m_list->fill();
    // Index -1 leaves no entry picked but clears an editable combo's text, so the saved text is
    // put back. setText() does not emit textEdited, so the completer is not started.
    setCurrentIndex(-1);
    m_edit->setText(typed);
    // Set before the list shows, so that a focus loss during the showing does not end the editing.
    m_isPopupOpen = true;
    QComboBox::showPopup();
}

void CAddressComboBoxEx::hidePopup()
{
    QComboBox::hidePopup();
    m_isPopupOpen = false;
    // a pick is reported after the list hides: empty it once that has run
    QMetaObject::invokeMethod(this, [self = QPointer<CAddressComboBoxEx>(this)] {
        // The list may have been opened again before this queued call runs; its new lines must
        // then stay.
        if (self && !self->m_isPopupOpen)
            self->_emptyList();
    }, Qt::QueuedConnection);
}

void CAddressComboBoxEx::_emptyList()
{
    // A pick and the close that goes with it can both get here; the second call leaves the edit
    // alone.
    if (!m_list->isFilled() && m_list->lines()->rowCount() == 0)
        return;
    const QString typed = m_edit->text();
    m_list->empty();
    setCurrentIndex(-1);
    m_edit->setText(typed);
}

void CAddressComboBoxEx::execute()
{
    if (!m_support)
        return;
    const QString typed = m_edit->text();
    const QString current = trelliqInfoText(m_support, UIT_ADDRESSEDIT);
    // Only an absolute current location serves as the base; with any other, a relative text stays
    // relative.
    const std::optional<QString> text =
        normalizeAddressText(typed, m_environment, current.startsWith(u'/') ? current : QString());
    if (!text)
        return;
    CComBSTR command(text->toStdU16String());
    // Carrying out the text may destroy this combo, so no member is touched afterwards until the
    // guard is checked.
    QPointer<CAddressComboBoxEx> self(this);
    const HRESULT hr = m_support->ExecuteString(command);
    if (!self)
        return;
    if (FAILED(hr))
        _refuse(*text);
    else
        m_lastRefusal.clear();
}

void CAddressComboBoxEx::_refuse(const QString& text)
{
    // the typed text stays so that it can be corrected
    QString message = trelliqString(m_support, kKeyNotFound, tr("Cannot find \"%1\". Check the spelling and try again."));
    message.replace(QStringLiteral("%1"), text);
    m_lastRefusal = message;
    QToolTip::showText(m_edit->mapToGlobal(QPoint(0, m_edit->height())), message, m_edit);
}

} // namespace nspAddressComponent
