// CAddressComponent: the edit-mode strip and its combo.
#include "CAddressComponent.h"

#include "CAddressComboBoxEx.h"
#include "CAddressEdit.h"

namespace nspAddressComponent {

CAddressComponent::CAddressComponent(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    m_combo = new CAddressComboBoxEx(this); // child
    connect(m_combo, &CAddressComboBoxEx::editFinished, this, &CAddressComponent::editFinished);
    hide();
}

CAddressComponent::~CAddressComponent() = default;

void CAddressComponent::setSupport(ITrelliqSupport* support)
{
    m_support = support;
    m_combo->setSupport(support);
}

void CAddressComponent::showComponent(bool isShown)
{
    setVisible(isShown);
    if (!isShown)
        return;
    // the text is there even while the window is inactive and the focus cannot move yet
    m_combo->edit()->showLocation();
    m_combo->edit()->setFocus(Qt::OtherFocusReason);
}

void CAddressComponent::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    m_combo->setGeometry(rect());
}

} // namespace nspAddressComponent
