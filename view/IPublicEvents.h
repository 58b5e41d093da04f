// IPublicEvents: the control's navigation and keyboard interface, which the
// control's frame implements and its pages call (links, keys). A frame marks
// its own window with its object, and a page asks its window ancestry first,
// so with two controls in one process each page reaches its own frame; only
// a page outside any marked window falls back to the object the process
// published under kPublicEventsName. User-interface thread only.
#pragma once

#include "KorvaneViewIds.h" // kPublicEventsName

#include <CString.h>
#include <KvExport.h>
#include <WinTypes.h>

class QWidget;

class IPublicEvents {
public:
    virtual ~IPublicEvents() = default;
    virtual void navigate(const CString& path) = 0;
    virtual void navigateBack() = 0;
    virtual void navigateFolderUp() = 0;
    virtual void navigateForward() = 0;
    virtual void refresh() = 0;
    virtual void renavigate() = 0;
    virtual void cancelAnalysis() = 0;
    virtual void nextPage() = 0;
    virtual void previousPage() = 0;
    virtual void toggleLargestPage() = 0;
    // The virtual-key code of a key pressed on a page; true when it was handled.
    virtual bool onKeyDown(UINT virtualKey) = 0;
};


// Marks (or, with null, unmarks) a frame window with its public events; not owned.
void setWindowPublicEvents(QWidget* frame, IPublicEvents* events);
// The public events of the nearest marked ancestor of window (itself included),
// else the process's published object, else null.
IPublicEvents* findPublicEvents(const QWidget* window);
