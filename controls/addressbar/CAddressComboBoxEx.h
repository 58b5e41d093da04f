// CAddressComboBoxEx: the edit mode's combo: the typed location with folder
// completion, and the drives menu as its drop-down list. Enter carries out the
// text through the support object; a text that names no folder and cannot be
// opened leaves the location as it was and says so beside the field. UI thread.
#pragma once

#include "AddressText.h"
#include "TrelliqInterfaces.h"

#include <QComboBox>

class CFolderCompleter;

namespace nspAddressComponent {

class CAddressComboBoxList;
class CAddressEdit;

class CAddressComboBoxEx : public QComboBox {
    Q_OBJECT
public:
    explicit CAddressComboBoxEx(QWidget* parent = nullptr);
    ~CAddressComboBoxEx() override;

    void setSupport(ITrelliqSupport* support);
    // Tests give a fixed environment.
    void setEnvironment(KvEnvironmentLookup environment) { m_environment = std::move(environment); }

    CAddressEdit* edit() const { return m_edit; }
    CAddressComboBoxList* list() const { return m_list; }
    CFolderCompleter* folderCompleter() const { return m_completer; }
    // What the last refused text was told ("" after a success).
    const QString& lastRefusal() const { return m_lastRefusal; }

    // Enter in the edit, or a pick in the list.
    void execute();

    void showPopup() override;
    void hidePopup() override;

signals:
    // The edit lost the focus to something else than its own popups.
    void editFinished();

private:
    void _refuse(const QString& text);
    void _emptyList();

    CComPtr<ITrelliqSupport> m_support;
    CAddressEdit* m_edit = nullptr;          // child (the combo's line edit)
    CAddressComboBoxList* m_list = nullptr;  // the combo's view
    CFolderCompleter* m_completer = nullptr; // child object
    KvEnvironmentLookup m_environment;
    QString m_lastRefusal;
    bool m_isPopupOpen = false;
};

} // namespace nspAddressComponent
