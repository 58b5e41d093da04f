// CTrelliqContainerWnd: the address bar's window, a child of the host's
// window, holding the drives button, the breadcrumb and the edit-mode combo
// and switching between browse and edit mode. Embedded in CTrelliqObject,
// which drives it through the operations below. UI thread.
#pragma once

#include "CContextMenuTracker.h"
#include "TrelliqInterfaces.h"

#include <gdi/CDC.h>

#include <QPointer>
#include <QWidget>

class CTrelliqContainerWnd {
public:
    CTrelliqContainerWnd();
    ~CTrelliqContainerWnd();
    CTrelliqContainerWnd(const CTrelliqContainerWnd&) = delete;
    CTrelliqContainerWnd& operator=(const CTrelliqContainerWnd&) = delete;

    // Creates the window as a child of the parent widget (a CHandleTable
    // handle) and builds its parts by the flags; false for an unknown parent.
    // A window that exists already is kept.
    bool create(HWND parent);
    // Destroys the window when it exists.
    void destroy();
    bool exists() const { return m_window != nullptr; }
    // The window's handle, 0 without a window.
    HWND windowHandle() const;
    QWidget* window() const { return m_window; }

    // Re-reads everything from the support object (drives-button icon,
    // segments) and repaints; nothing without a window.
    void update();
    // Kept with a counted reference and handed to the parts (null releases).
    void setSupport(ITrelliqSupport* support);
    ITrelliqSupport* support() const { return m_support; }

    ULONG flags() const { return m_flags; }
    void setFlags(ULONG flags) { m_flags = flags; }

    // The breadcrumb's background ("bkColor"); a change repaints it.
    COLORREF backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(COLORREF color);

    // Opens the drives menu under the drives button; nothing without support or with flag 1.
    void openDrivesMenu();
    // Edit mode on (the combo with the focus) or off (drives button and breadcrumb).
    void setEditMode(bool isOn);
    bool isEditMode() const { return m_isEditMode; }

    CContextMenuTracker& menuTracker() { return m_tracker; }

private:
    QPointer<QWidget> m_window; // parented to the host's window
    CComPtr<ITrelliqSupport> m_support;
    CContextMenuTracker m_tracker;
    ULONG m_flags = 0;
    COLORREF m_backgroundColor;
    bool m_isEditMode = false;
};
