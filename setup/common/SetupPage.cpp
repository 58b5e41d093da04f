// SetupPage: control ids as widget properties, handles through the handle
// table, page messages as a registered event type.
#include "SetupPage.h"

#include <HandleTable.h>
#include <WindowMessages.h>

#include <QCoreApplication>
#include <QVariant>
#include <QWidget>

// Ties a page's widgets to the numbers and handles the plug-in works with. A control's id is
// stored as a widget property and found again by a search through the page's descendants, and a
// posted message travels as an event through Qt's queue to the page's widget.
void setControlId(QWidget* control, int id) { control->setProperty(kControlIdProperty, id); }

QWidget* pageControl(QWidget* page, int id)
{
    if (!page)
        return nullptr;
    for (QWidget* child : page->findChildren<QWidget*>()) {
        const QVariant value = child->property(kControlIdProperty);
        // A widget without the property would convert to 0, so the validity test keeps it from
        // matching id 0.
        if (value.isValid() && value.toInt() == id)
            return child;
    }
    return nullptr;
}

HWND windowHandleOf(QWidget* widget) { return CHandleTable::instance().windowHandle(widget); }

QWidget* windowOf(HWND handle) { return CHandleTable::instance().window(handle); }

CPageMessageEvent::CPageMessageEvent(UINT message, WPARAM wParam, LPARAM lParam)
    : QEvent(eventType()), message(message), wParam(wParam), lParam(lParam)
{
}

QEvent::Type CPageMessageEvent::eventType()
{
    static const QEvent::Type type = QEvent::Type(RegisterWindowMessageA("Korvane.SetupPageMessage"));
    return type;
}

bool postPageMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    QWidget* widget = windowOf(page);
    if (!widget)
        return false;
    // The queue owns the event from here and deletes it after delivery.
    QCoreApplication::postEvent(widget, new CPageMessageEvent(message, wParam, lParam));
    return true;
}
