// CTrelliqContainerWnd: the address bar's window inside its host: the drives
// button, the breadcrumb and the edit-mode strip, laid out in one child window,
// switching between browse mode and edit mode. The object exists before and
// after its window (it is embedded in the bar object); without a window or a
// support object its operations do nothing. User-interface thread.
#pragma once

#include "CAddressComponent.h"
#include "CContextMenuTracker.h"
#include "CDrivesButton.h"
#include "CPathComponent.h"
#include "TrelliqInterfaces.h"

#include <gdi/CDC.h>

#include <QPointer>
#include <QWidget>


class CTrelliqContainerWnd {
public:
    static constexpr int kIconSize = 16; // the kit's small icon size, capped at 16

    CTrelliqContainerWnd();
    ~CTrelliqContainerWnd();
    CTrelliqContainerWnd(const CTrelliqContainerWnd&) = delete;
    CTrelliqContainerWnd& operator=(const CTrelliqContainerWnd&) = delete;

    // Creates the window as a child of the parent widget (a CHandleTable
    // handle), covering it, and builds the parts the flags leave on; false for
    // an unknown parent. A window that exists already is kept.
    bool create(HWND parent);
    // Destroys the window when it exists (it may have gone with its host).
    void destroy();
    bool exists() const { return m_window != nullptr; }
    // The window's handle, 0 without a window.
    HWND windowHandle() const;
    QWidget* window() const { return m_window; }

    // Re-reads the drives-button icon and tooltip and the breadcrumb's
    // segments, then repaints; nothing without a window.
    void update();
    // Kept with a counted reference and handed to the parts (null releases).
    void setSupport(ITrelliqSupport* support);
    ITrelliqSupport* support() const { return m_support; }
    ULONG flags() const { return m_flags; }
    void setFlags(ULONG flags) { m_flags = flags; }
    // The breadcrumb's background ("bkColor"); a change repaints it.
    COLORREF backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(COLORREF color);

    // The drives menu under the drives button (its click, ActivateObject);
    // nothing without support or with flag 1.
    void openDrivesMenu();
    // Edit mode on (the combo with the focus) or off (drives button and breadcrumb).
    void setEditMode(bool isOn);
    bool isEditMode() const { return m_isEditMode; }

    CContextMenuTracker& menuTracker() { return m_tracker; }

    // The parts while the window exists (null for an absent part).
    CDrivesButton* drivesButton() const { return m_drivesButton; }
    nspPathComponent::CPathComponent* breadcrumb() const { return m_breadcrumb; }
    nspAddressComponent::CAddressComponent* editComponent() const { return m_editComponent; }

private:
    friend class CTrelliqContainerWidget;
    void _layout(int cx, int cy);
    void _updateDrivesTooltip();

    CComPtr<ITrelliqSupport> m_support;
    CContextMenuTracker m_tracker; // the drives menu while it is open
    ULONG m_flags = 0;
    COLORREF m_backgroundColor;
    bool m_isEditMode = false;
    QPointer<QWidget> m_window;                                // child of the host's window
    QPointer<CDrivesButton> m_drivesButton;                    // children of m_window
    QPointer<nspPathComponent::CPathComponent> m_breadcrumb;
    QPointer<nspAddressComponent::CAddressComponent> m_editComponent;
};
