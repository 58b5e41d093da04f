// CFrameEndpoint: the Unix socket of the main frame and the self-pipe that
// turns SIGTERM and SIGINT into a queued close on the user-interface thread.
#include "CFrameEndpoint.h"

#include <KnownFolders.h>
#include <WindowEndpoint.h>

#include <QMetaObject>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t kCloseCommand = 180;
int s_signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(s_signalPipe[1], &byte, 1);
    errno = saved;
}

// Reads exactly size bytes, waiting at most a second for each part.
bool readAll(int fd, unsigned char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, 1000) <= 0)
            return false;
        const ssize_t n = ::read(fd, data + done, size - done);
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

bool fillAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

} // namespace

CFrameEndpoint::CFrameEndpoint(const std::string& windowClass, std::function<void()> onClose, QObject* parent)
    : QObject(parent), m_onClose(std::move(onClose))
{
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

    const std::string path = windowEndpointPath(windowClass, ::getpid());
    sockaddr_un address{};
    if (!fillAddress(path, address))
        return;
    m_socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_socket < 0)
        return;
    ::unlink(path.c_str()); // a stale socket of an earlier process with our pid
    if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(m_socket, 4) != 0) {
        ::close(m_socket);
        m_socket = -1;
        return;
    }
    ::chmod(path.c_str(), 0600);
    m_path = path;
    m_socketNotifier = new QSocketNotifier(m_socket, QSocketNotifier::Read, this);
    connect(m_socketNotifier, &QSocketNotifier::activated, this, [this] { onConnection(); });
}

CFrameEndpoint::~CFrameEndpoint()
{
    delete m_socketNotifier;
    delete m_signalNotifier;
    if (m_socket >= 0) {
        ::close(m_socket);
        ::unlink(m_path.c_str());
    }
}

void CFrameEndpoint::onSignal()
{
    char buffer[16];
    while (::read(s_signalPipe[0], buffer, sizeof(buffer)) > 0) {
    }
    if (m_onClose)
        QMetaObject::invokeMethod(this, [this] { m_onClose(); }, Qt::QueuedConnection);
}

void CFrameEndpoint::onConnection()
{
    const int client = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return;
    ucred peer{};
    socklen_t length = sizeof(peer);
    bool accepted = false;
    if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::getuid()) {
        unsigned char frame[kWindowMessageBytes];
        if (readAll(client, frame, sizeof(frame))) {
            const KvWindowMessage message = decodeWindowMessage(frame);
            accepted = message.message == kWindowMessageCommand && message.wParam == kCloseCommand;
        }
    }
    unsigned char reply[4];
    encodeReplyWord(accepted ? 1 : 0, reply);
    [[maybe_unused]] const ssize_t written = ::send(client, reply, sizeof(reply), MSG_NOSIGNAL);
    ::close(client);
    if (accepted && m_onClose)
        QMetaObject::invokeMethod(this, [this] { m_onClose(); }, Qt::QueuedConnection);
}

bool CFrameEndpoint::sendCommand(const std::string& path, unsigned command)
{
    const KvWindowMessage message{kWindowMessageCommand, command, 0};
    return sendWindowMessage(path, message, 5000).status == KvSendStatus::Taken;
}
