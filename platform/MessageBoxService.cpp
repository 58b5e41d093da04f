// MessageBoxService: the replaceable message-box road (see the header).
#include "MessageBoxService.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QThread>

#include <mutex>
#include <utility>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

// The lock covers only swapping and copying the handler; no handler runs while it is held.
struct HandlerSlot {
    std::mutex lock;
    KvMessageBoxHandler handler; // empty: the standard dialog
};
HandlerSlot& s_slot()
{
    // Built on first use, so a box requested during static start-up still finds a constructed
    // slot.
    static HandlerSlot s_handler; // owned by the platform library for the process
    return s_handler;
}

// The order counts: KvMessageBoxDefaultAnswer uses the default-button number as an index into this
// list.
std::vector<int> buttonsOf(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    // MB_OK and unlisted button values land here, so the list is never empty;
    // KvMessageBoxDefaultAnswer relies on that when it takes front().
    default: return {IDOK};
    }
}

QMessageBox::StandardButton qtButton(int answer)
{
    switch (answer) {
    case IDCANCEL: return QMessageBox::Cancel;
    case IDABORT: return QMessageBox::Abort;
    case IDRETRY: return QMessageBox::Retry;
    case IDIGNORE: return QMessageBox::Ignore;
    case IDYES: return QMessageBox::Yes;
    case IDNO: return QMessageBox::No;
    default: return QMessageBox::Ok;
    }
}

int logAndAnswerDefault(const KvMessageBoxRequest& request, const char* why)
{
    qWarning("message box not shown (%s): %s: %s", why, request.caption.c_str(), request.text.c_str());
    return KvMessageBoxDefaultAnswer(request.type);
}

int standardDialog(const KvMessageBoxRequest& request)
{
    // A plain QCoreApplication passes the thread check in KvMessageBox but cannot show widgets,
    // hence the cast to QApplication.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return logAndAnswerDefault(request, "no application window");
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QString::fromUtf8(request.caption));
    box.setText(QString::fromUtf8(request.text));
    switch (request.type & MB_ICONMASK) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    const std::vector<int> answers = buttonsOf(request.type);
    QMessageBox::StandardButtons buttons;
    for (int answer : answers)
        buttons |= qtButton(answer);
    box.setStandardButtons(buttons);
    box.setDefaultButton(qtButton(KvMessageBoxDefaultAnswer(request.type)));
    const int chosen = box.exec();
    // exec() answers with Qt's button value, not an ID constant, so the offered answers are mapped
    // again until one fits.
    for (int answer : answers)
        if (chosen == qtButton(answer))
            return answer;
    // closed without a button: Cancel when the box has one, else its default
    for (int answer : answers)
        if (answer == IDCANCEL)
            return IDCANCEL;
    return KvMessageBoxDefaultAnswer(request.type);
}

} // namespace

bool KvIsUserInterfaceThread()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        return QThread::currentThread() == app->thread();
    // On Linux the main thread's id equals the process id.
    return ::syscall(SYS_gettid) == ::getpid();
}

int KvMessageBoxDefaultAnswer(UINT type)
{
    const std::vector<int> answers = buttonsOf(type);
    // The default button's number sits in bits 8 to 11: type 0x124 has the buttons 0x4 (Yes, No)
    // and the index 0x100 >> 8 = 1, so the answer is IDNO.
    const std::size_t index = (type & MB_DEFMASK) >> 8;
    // An index beyond the buttons falls back to the first one: MB_OKCANCEL with MB_DEFBUTTON3
    // gives index 2 for two answers, hence IDOK.
    return index < answers.size() ? answers[index] : answers.front();
}

KvMessageBoxHandler KvSetMessageBoxHandler(KvMessageBoxHandler handler)
{
    HandlerSlot& slot = s_slot();
    std::lock_guard guard(slot.lock);
    return std::exchange(slot.handler, std::move(handler));
}

int KvMessageBox(const char* text, const char* caption, UINT type)
{
    // A std::string must not be built from a null pointer, so null texts become empty ones.
    const KvMessageBoxRequest request{text ? text : "", caption ? caption : "", type};
    if (!KvIsUserInterfaceThread())
        return logAndAnswerDefault(request, "not the user-interface thread");
    KvMessageBoxHandler handler;
    {
        HandlerSlot& slot = s_slot();
        std::lock_guard guard(slot.lock);
        handler = slot.handler; // called unlocked: a handler may show another box
    }
    // Covers the installed handler and the standard dialog alike: an exception from either becomes
    // the default answer instead of reaching the caller.
    try {
        return handler ? handler(request) : standardDialog(request);
    } catch (...) {
        return logAndAnswerDefault(request, "the handler failed");
    }
}
