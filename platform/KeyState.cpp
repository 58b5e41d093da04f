// KeyState: an application-wide filter that follows Escape from the moment
// the application exists, and the poll that pumps events through it.
#include "KeyState.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QThread>

namespace {

class CEscapeTracker : public QObject {
public:
    bool isDown = false;
    bool isPumping = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape) {
                if (event->type() == QEvent::KeyPress)
                    isDown = true;
                else if (!key->isAutoRepeat())
                    isDown = false;
                return false; // Escape goes where it was sent
            }
            break;
        }
        case QEvent::ApplicationDeactivate:
            isDown = false; // its release would go to another program
            break;
        default:
            break;
        }
        if (!isPumping)
            return false;
        if (event->isInputEvent() || event->type() == QEvent::ShortcutOverride ||
            event->type() == QEvent::Shortcut || event->type() == QEvent::ContextMenu ||
            event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop)
            return true;
        if (event->type() == QEvent::Close && event->spontaneous())
            return true; // a window closed from outside waits for the poll's caller
        return QObject::eventFilter(watched, event);
    }
};

// The application's tracker, made with the application (owned by it).
QPointer<CEscapeTracker>& tracker()
{
    static QPointer<CEscapeTracker> s_tracker; // owner: the QCoreApplication, as its child
    return s_tracker;
}

void installTracker()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || tracker())
        return;
    auto* filter = new CEscapeTracker; // parented to the application below
    filter->setParent(app);
    app->installEventFilter(filter);
    tracker() = filter;
}

} // namespace

// Follows Escape from the application's construction on (at once when the
// library is loaded into a running application).
Q_COREAPP_STARTUP_FUNCTION(installTracker)

std::int16_t GetAsyncKeyState(int virtualKey)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (virtualKey != int(VK_ESCAPE) || !app || QThread::currentThread() != app->thread())
        return 0;
    installTracker();
    CEscapeTracker* filter = tracker();
    if (!filter)
        return 0;
    const bool wasPumping = filter->isPumping;
    filter->isPumping = true;
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    filter->isPumping = wasPumping;
    return filter->isDown ? std::int16_t(0x8000) : std::int16_t(0);
}
