// CModelessDialogs: the process's open modeless dialogs and their key hook:
// an application event filter, installed with the first modeless dialog and
// removed with the last, that hands the keys of a listed dialog's window to
// that dialog first (Tab and Ctrl+Tab), so a modeless dialog inside a host's
// event loop navigates as a modal one does. User-interface thread.
#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

class CEngineDialog;

class CModelessDialogs : public QObject {
public:
    static void add(CEngineDialog* dialog);
    static void remove(CEngineDialog* dialog);
    static std::size_t count();
    // Whether the hook is installed (tests).
    static bool hookInstalled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CModelessDialogs() = default;
    static CModelessDialogs*& s_hook();
    static std::vector<CEngineDialog*>& s_dialogs();
};
