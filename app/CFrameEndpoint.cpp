// CFrameEndpoint: the Unix socket of the main frame and the self-pipe that
// turns SIGTERM and SIGINT into a queued close on the user-interface thread.
#include "CFrameEndpoint.h"

#include <EndpointListener.h>
#include <WindowEndpoint.h>

#include <QMetaObject>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The one wParam that onConnection accepts. sendCommand can carry other numbers, which are
// answered with 0.
constexpr std::uint32_t kCloseCommand = 180;
// Index 0 is the read end and index 1 the write end; -1 means not made yet. The pipe is global
// because a signal handler receives no object.
int s_signalPipe[2] = {-1, -1};

// Runs in signal context, where few calls are allowed. It therefore only writes one byte, and
// onSignal does the work later from the event loop.
void onTerminationSignal(int)
{
    // write may change errno under the code that the signal interrupted, so the old value is put
    // back.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(s_signalPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

CFrameEndpoint::CFrameEndpoint(const std::string& windowClass, std::function<void()> onClose, QObject* parent)
    : QObject(parent), m_onClose(std::move(onClose))
{
    // Made once per process; a later endpoint reuses the pipe. Non-blocking ends keep the handler
    // from hanging on a full pipe and let the draining loop in onSignal stop.
    if (s_signalPipe[0] < 0 && ::pipe2(s_signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        struct sigaction action {};
        action.sa_handler = onTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, nullptr);
        ::sigaction(SIGINT, &action, nullptr);
    }
    if (s_signalPipe[0] >= 0) {
        m_signalNotifier = new QSocketNotifier(s_signalPipe[0], QSocketNotifier::Read, this);
        connect(m_signalNotifier, &QSocketNotifier::activated, this, [this] { onSignal(); });
    }

    m_listener = std::make_unique<CEndpointListener>(windowEndpointPath(windowClass, ::getpid()));
    if (!m_listener->isValid())
        return;
    m_socketNotifier = new QSocketNotifier(m_listener->descriptor(), QSocketNotifier::Read, this);
    connect(m_socketNotifier, &QSocketNotifier::activated, this, [this] { onConnection(); });
}

CFrameEndpoint::~CFrameEndpoint()
{
    // Both notifiers go before the m_listener member closes its socket, so none watches a closed
    // descriptor.
    delete m_socketNotifier;
    delete m_signalNotifier;
}

void CFrameEndpoint::onSignal()
{
    char buffer[16];
    // Empties the whole pipe, so several signals waiting together lead to one queued close.
    while (::read(s_signalPipe[0], buffer, sizeof(buffer)) > 0) {
    }
    if (m_onClose)
        QMetaObject::invokeMethod(this, [this] { m_onClose(); }, Qt::QueuedConnection);
}

void CFrameEndpoint::onConnection()
{
    const CEndpointListener::Connection client = m_listener->accept(::getuid());
    if (!client.fd)
        return;
    bool accepted = false;
    if (client.isSameUser) {
        unsigned char frame[kWindowMessageBytes];
        if (readEndpointBytes(client.fd.get(), frame, sizeof(frame))) {
            const KvWindowMessage message = decodeWindowMessage(frame);
            accepted = message.message == kWindowMessageCommand && message.wParam == kCloseCommand;
        }
    }
    // Every connected peer gets a word, 0 for a refusal. It is sent before the close is queued,
    // while the endpoint still exists.
    sendEndpointWord(client.fd.get(), accepted ? 1 : 0);
    if (accepted && m_onClose)
        QMetaObject::invokeMethod(this, [this] { m_onClose(); }, Qt::QueuedConnection);
}

bool CFrameEndpoint::sendCommand(const std::string& path, unsigned command)
{
    const KvWindowMessage message{kWindowMessageCommand, command, 0};
    return sendWindowMessage(path, message, 5000).status == KvSendStatus::Taken;
}

const std::string& CFrameEndpoint::path() const { return m_listener->path(); }
