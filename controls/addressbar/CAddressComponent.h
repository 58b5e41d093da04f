// CAddressComponent: the bar in edit mode: a strip over the whole bar holding
// the combo, shown only while the user edits the location. User-interface thread.
#pragma once

#include "TrelliqInterfaces.h"

#include <QFrame>

namespace nspAddressComponent {

class CAddressComboBoxEx;

class CAddressComponent : public QFrame {
    Q_OBJECT
public:
    explicit CAddressComponent(QWidget* parent = nullptr);
    ~CAddressComponent() override;

    void setSupport(ITrelliqSupport* support);
    // Shows or hides the strip; shown, the combo's edit takes the focus.
    void showComponent(bool isShown);
    CAddressComboBoxEx* combo() const { return m_combo; }

signals:
    void editFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CComPtr<ITrelliqSupport> m_support;
    CAddressComboBoxEx* m_combo = nullptr; // child
};

} // namespace nspAddressComponent
