// CModelessDialogs: the list of modeless dialogs and the key hook.
#include "CModelessDialogs.h"

#include "CEngineDialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>

// Keeps the open modeless dialogs in one static list and feeds them key presses through a single
// application event filter. add fills the list and installs the filter, and remove drops the
// filter once the list is empty. eventFilter matches the window of the key's target against the
// list.
CModelessDialogs*& CModelessDialogs::s_hook()
{
    static CModelessDialogs* hook = nullptr;
    return hook;
}

std::vector<CEngineDialog*>& CModelessDialogs::s_dialogs()
{
    static std::vector<CEngineDialog*> dialogs;
    return dialogs;
}

void CModelessDialogs::add(CEngineDialog* dialog)
{
    auto& dialogs = s_dialogs();
    if (std::find(dialogs.begin(), dialogs.end(), dialog) != dialogs.end())
        return;
    dialogs.push_back(dialog);
    // Without a QApplication the dialog is listed but no filter is installed; the next add of an
    // unlisted dialog tries again.
    if (!s_hook() && qApp) {
        s_hook() = new CModelessDialogs;
        qApp->installEventFilter(s_hook());
    }
}

void CModelessDialogs::remove(CEngineDialog* dialog)
{
    auto& dialogs = s_dialogs();
    dialogs.erase(std::remove(dialogs.begin(), dialogs.end(), dialog), dialogs.end());
    if (dialogs.empty() && s_hook()) {
        if (qApp)
            qApp->removeEventFilter(s_hook());
        delete s_hook();
        s_hook() = nullptr;
    }
}

std::size_t CModelessDialogs::count() { return s_dialogs().size(); }

bool CModelessDialogs::hookInstalled() { return s_hook() != nullptr; }

bool CModelessDialogs::eventFilter(QObject* watched, QEvent* event)
{
    // The widget check makes the cast below valid, since an application filter also sees events of
    // plain objects.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    QWidget* top = static_cast<QWidget*>(watched)->window();
    // Walks a copy, because handling a key may add or remove a dialog and invalidate iterators of
    // the live list.
    for (CEngineDialog* dialog : std::vector<CEngineDialog*>(s_dialogs()))
        if (dialog == top && dialog->preTranslateKey(static_cast<QKeyEvent*>(event)))
            return true;
    return false;
}
