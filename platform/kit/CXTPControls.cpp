/*
 * Keeps the controls of one bar in order and mirrors that order in the window's action list, where
 * each control takes two neighbouring actions, separator first. Both forms of Add end in the one
 * taking a finished control, and RemoveAll works through Remove, so list and window change
 * together. Controls are owned here, and removing one deletes it.
 */
#include "CXTPControls.h"

#include "CXTPCommandBar.h"

#include <QAction>
#include <QWidget>

// No call to the bar here: its window may be gone already (a deleted action
// leaves the windows it was in by itself).
CXTPControls::~CXTPControls() = default;

CXTPControl* CXTPControls::Add(XTPControlType type, UINT id, const CString& caption, int before)
{
    auto control = std::make_unique<CXTPControl>(m_parent, type, id);
    control->SetCaption(caption);
    return Add(std::move(control), before);
}

CXTPControl* CXTPControls::Add(std::unique_ptr<CXTPControl> control, int before)
{
    if (!control)
        return nullptr;
    // Any position outside the list means the end: with three controls, -1 and 7 both become 3,
    // while 1 inserts ahead of the second.
    if (before < 0 || before > GetCount())
        before = GetCount();
    CXTPControl* added = control.get();
    if (QWidget* window = m_parent ? m_parent->GetWidget() : nullptr) {
        // Inserting before the follower's separator, not its action, keeps that separator next to
        // its own control.
        QAction* next = before < GetCount() ? m_controls[std::size_t(before)]->separatorAction() : nullptr;
        window->insertAction(next, added->separatorAction());
        window->insertAction(next, added->action());
    }
    m_controls.insert(m_controls.begin() + before, std::move(control));
    // Must come after the insertion, since the toolbar button it styles is made there.
    added->ApplyButtonLook();
    return added;
}

CXTPControl* CXTPControls::GetAt(int index) const
{
    return index >= 0 && index < GetCount() ? m_controls[std::size_t(index)].get() : nullptr;
}

CXTPControl* CXTPControls::FindControl(UINT id, int type) const
{
    // A negative type matches any type; the first match in bar order wins.
    for (const auto& control : m_controls)
        if (control->GetID() == id && (type < 0 || control->GetType() == type))
            return control.get();
    return nullptr;
}

int CXTPControls::IndexOf(const CXTPControl* control) const
{
    for (std::size_t i = 0; i < m_controls.size(); ++i)
        if (m_controls[i].get() == control)
            return int(i);
    return -1;
}

void CXTPControls::Remove(CXTPControl* control)
{
    const int index = IndexOf(control);
    if (index < 0)
        return;
    // The actions leave the window while they still exist; the erase below deletes the control,
    // and the caller's pointer with it becomes invalid.
    if (QWidget* window = m_parent ? m_parent->GetWidget() : nullptr) {
        window->removeAction(control->separatorAction());
        window->removeAction(control->action());
    }
    m_controls.erase(m_controls.begin() + index);
}

void CXTPControls::RemoveAll()
{
    // Taken from the back, so no remaining control has to shift.
    while (!m_controls.empty())
        Remove(m_controls.back().get());
}
