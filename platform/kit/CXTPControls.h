// CXTPControls: the ordered controls of one command bar; adding inserts the
// control's actions into the bar's window at its place, removing takes them
// out. Owned by its bar. User-interface thread.
#pragma once

#include "CXTPControl.h"

#include <memory>
#include <vector>

class KV_EXPORT CXTPControls {
public:
    explicit CXTPControls(CXTPCommandBar* parent) : m_parent(parent) {}
    CXTPControls(const CXTPControls&) = delete;
    CXTPControls& operator=(const CXTPControls&) = delete;
    ~CXTPControls();

    // A new control of the type before position `before` (-1: at the end).
    CXTPControl* Add(XTPControlType type, UINT id, const CString& caption = CString(), int before = -1);
    // A control made by its caller (a control class of its own), made for this
    // bar; null when there is none.
    CXTPControl* Add(std::unique_ptr<CXTPControl> control, int before = -1);
    int GetCount() const { return int(m_controls.size()); }
    CXTPControl* GetAt(int index) const;
    // The first control with the id (and the type, unless any type is asked).
    CXTPControl* FindControl(UINT id, int type = -1) const;
    int IndexOf(const CXTPControl* control) const;
    void Remove(CXTPControl* control);
    void RemoveAll();
    CXTPCommandBar* GetParent() const { return m_parent; }

private:
    CXTPCommandBar* m_parent;
    std::vector<std::unique_ptr<CXTPControl>> m_controls;
};
