// CDialogEndpoint: the Unix socket of a dialog window.
#include "CDialogEndpoint.h"

#include <KnownFolders.h>

#include <QPointer>
#include <QSocketNotifier>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint32_t kWmCopyData = 0x004A;
constexpr std::uint32_t kWmUser = 0x0400;
std::atomic<int> s_serial{0};

void putWord(unsigned char* out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint32_t getWord(const unsigned char* in)
{
    return std::uint32_t(in[0]) | std::uint32_t(in[1]) << 8 | std::uint32_t(in[2]) << 16 | std::uint32_t(in[3]) << 24;
}

// Reads exactly size bytes, waiting at most timeoutMs for each part.
bool readAll(int fd, unsigned char* data, std::size_t size, int timeoutMs = 1000)
{
    std::size_t done = 0;
    while (done < size) {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, timeoutMs) <= 0)
            return false;
        const ssize_t n = ::read(fd, data + done, size - done);
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

bool sendWord(int fd, std::uint32_t value)
{
    unsigned char word[4];
    putWord(word, value);
    return ::send(fd, word, sizeof(word), MSG_NOSIGNAL) == ssize_t(sizeof(word));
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

CDialogEndpoint::CDialogEndpoint(Receiver receive, QObject* parent)
    : QObject(parent), m_receive(std::move(receive)), m_acceptedUid(::getuid())
{
    const std::optional<std::string> folder = runtimeFolder();
    if (!folder)
        return;
    const std::string path =
        *folder + "/Paneron_Dialog." + std::to_string(::getpid()) + "." + std::to_string(++s_serial);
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
    m_notifier = new QSocketNotifier(m_socket, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { onConnection(); });
}

CDialogEndpoint::~CDialogEndpoint()
{
    delete m_notifier;
    for (const auto& [id, pending] : m_pending)
        ::close(pending.fd);
    if (m_socket >= 0) {
        ::close(m_socket);
        ::unlink(m_path.c_str());
    }
}

void CDialogEndpoint::onConnection()
{
    const int client = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return;
    ucred peer{};
    socklen_t length = sizeof(peer);
    bool accepted = false;
    int ackId = -1;
    if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == m_acceptedUid) {
        unsigned char header[8];
        if (readAll(client, header, sizeof(header)) && getWord(header) == kWmCopyData) {
            const std::uint32_t size = getWord(header + 4);
            if (size > 0 && size <= kMaxData) {
                std::vector<unsigned char> data(size);
                if (readAll(client, data.data(), size)) {
                    ackId = m_nextAckId++;
                    m_pending[ackId].fd = client;
                    QPointer<CDialogEndpoint> self(this);
                    accepted = m_receive && m_receive(data.data(), data.size(), [self, ackId](bool ran) {
                        if (self)
                            self->_finish(ackId, ran);
                    });
                }
            }
        }
    }
    sendWord(client, accepted ? 1 : 0);
    const auto it = ackId >= 0 ? m_pending.find(ackId) : m_pending.end();
    if (it == m_pending.end()) {
        ::close(client);
        return;
    }
    it->second.replied = true;
    if (!accepted || it->second.finished) {
        if (accepted && it->second.ran)
            sendWord(client, kWmUser);
        ::close(client);
        m_pending.erase(it);
    }
}

void CDialogEndpoint::_finish(int ackId, bool ran)
{
    const auto it = m_pending.find(ackId);
    if (it == m_pending.end())
        return;
    if (!it->second.replied) { // still inside onConnection: it closes the connection
        it->second.finished = true;
        it->second.ran = ran;
        return;
    }
    if (ran)
        sendWord(it->second.fd, kWmUser);
    ::close(it->second.fd);
    m_pending.erase(it);
}

bool CDialogEndpoint::sendEvent(const std::string& path, const std::u16string& xml, bool waitForRun,
                                bool* acknowledged)
{
    if (acknowledged)
        *acknowledged = false;
    sockaddr_un address{};
    if (!fillAddress(path, address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool taken = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        std::vector<unsigned char> message(8 + (xml.size() + 1) * 2);
        putWord(message.data(), kWmCopyData);
        putWord(message.data() + 4, std::uint32_t((xml.size() + 1) * 2));
        for (std::size_t i = 0; i < xml.size(); ++i) {
            message[8 + 2 * i] = static_cast<unsigned char>(xml[i] & 0xFF);
            message[9 + 2 * i] = static_cast<unsigned char>(xml[i] >> 8);
        }
        unsigned char reply[4];
        if (::send(fd, message.data(), message.size(), MSG_NOSIGNAL) == ssize_t(message.size()) &&
            readAll(fd, reply, sizeof(reply)))
            taken = getWord(reply) == 1;
        if (taken && waitForRun && acknowledged && readAll(fd, reply, sizeof(reply), 5000))
            *acknowledged = getWord(reply) == kWmUser;
    }
    ::close(fd);
    return taken;
}
