// CDialogEndpoint: the Unix socket of a dialog window.
#include "CDialogEndpoint.h"

#include <EndpointListener.h>
#include <KnownFolders.h>

#include <QPointer>
#include <QSocketNotifier>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// Receives event messages on a Unix socket and, in the static sendEvent, sends them. The notifier
// calls onConnection for a waiting peer, which reads the message, hands it to m_receive and
// answers one word. An accepted event stays in m_pending until its Acknowledge reaches _finish,
// which may happen before or after that first word goes out; the replied and finished flags settle
// which of the two methods sends the second word and closes.
constexpr std::uint32_t kWmCopyData = 0x004A;
constexpr std::uint32_t kWmUser = 0x0400;
std::atomic<int> s_serial{0};

// Low byte first on any host: 0x004A goes out as 4A 00 00 00.
void putWord(unsigned char* out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint32_t getWord(const unsigned char* in)
{
    return std::uint32_t(in[0]) | std::uint32_t(in[1]) << 8 | std::uint32_t(in[2]) << 16 | std::uint32_t(in[3]) << 24;
}

} // namespace

// Without a runtime folder or a valid listener m_notifier stays null and no connection arrives.
// The process id and s_serial keep the socket names of several dialogs apart.
CDialogEndpoint::CDialogEndpoint(Receiver receive, QObject* parent)
    : QObject(parent), m_receive(std::move(receive)), m_acceptedUid(::getuid())
{
    const std::optional<std::string> folder = runtimeFolder();
    if (!folder)
        return;
    m_listener = std::make_unique<CEndpointListener>(*folder + "/Paneron_Dialog." + std::to_string(::getpid()) + "." +
                                                     std::to_string(++s_serial));
    if (!m_listener->isValid())
        return;
    m_notifier = new QSocketNotifier(m_listener->descriptor(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { onConnection(); });
}

CDialogEndpoint::~CDialogEndpoint()
{
    // Deleted by hand so that it goes before the descriptor it watches; as a QObject child it
    // would otherwise go only after m_listener.
    delete m_notifier;
}

void CDialogEndpoint::onConnection()
{
    if (!m_listener)
        return;
    CEndpointListener::Connection connection = m_listener->accept(m_acceptedUid);
    if (!connection.fd)
        return;
    const int client = connection.fd.get();
    bool accepted = false;
    int ackId = -1;
    if (connection.isSameUser) {
        unsigned char header[8];
        if (readEndpointBytes(client, header, sizeof(header)) && getWord(header) == kWmCopyData) {
            if (const std::optional<std::vector<unsigned char>> data =
                    readEndpointData(client, getWord(header + 4), kMaxData)) {
                ackId = m_nextAckId++;
                // Entered before m_receive runs, since the event may be acknowledged inside that
                // call; _finish then has a record to mark.
                m_pending[ackId]; // its descriptor moves in once the reply went
                // The Acknowledge may outlive the endpoint; the QPointer turns a late call into
                // nothing.
                QPointer<CDialogEndpoint> self(this);
                accepted = m_receive && m_receive(data->data(), data->size(), [self, ackId](bool ran) {
                    if (self)
                        self->_finish(ackId, ran);
                });
            }
        }
    }
    sendEndpointWord(client, accepted ? 1 : 0);
    const auto it = ackId >= 0 ? m_pending.find(ackId) : m_pending.end();
    if (it == m_pending.end())
        return; // the connection closes with its descriptor
    it->second.replied = true;
    // Nothing is left to wait for: the event was refused, or it was acknowledged before the first
    // word. In the second case the word for an event that ran goes out here, in its proper order.
    if (!accepted || it->second.finished) {
        if (accepted && it->second.ran)
            sendEndpointWord(client, kWmUser);
        m_pending.erase(it);
        return; // the connection closes with its descriptor
    }
    it->second.fd = std::move(connection.fd); // open until the event is acknowledged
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
        sendEndpointWord(it->second.fd.get(), kWmUser);
    m_pending.erase(it); // closes the connection
}

bool CDialogEndpoint::sendEvent(const std::string& path, const std::u16string& xml, bool waitForRun,
                                bool* acknowledged)
{
    if (acknowledged)
        *acknowledged = false;
    sockaddr_un address{};
    if (!fillEndpointAddress(path, address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool taken = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        // Eight header bytes, then two per UTF-16 unit with a closing zero unit: three units make
        // 8 + 4 * 2 = 16 bytes, and the count sent is 8.
        std::vector<unsigned char> message(8 + (xml.size() + 1) * 2);
        putWord(message.data(), kWmCopyData);
        putWord(message.data() + 4, std::uint32_t((xml.size() + 1) * 2));
        for (std::size_t i = 0; i < xml.size(); ++i) {
            message[8 + 2 * i] = static_cast<unsigned char>(xml[i] & 0xFF);
            message[9 + 2 * i] = static_cast<unsigned char>(xml[i] >> 8);
        }
        unsigned char reply[4];
        if (::send(fd, message.data(), message.size(), MSG_NOSIGNAL) == ssize_t(message.size()) &&
            readEndpointBytes(fd, reply, sizeof(reply)))
            taken = getWord(reply) == 1;
        // A refused event gets no second word, so only a taken one is waited for.
        if (taken && waitForRun && acknowledged && readEndpointBytes(fd, reply, sizeof(reply), 5000))
            *acknowledged = getWord(reply) == kWmUser;
    }
    ::close(fd);
    return taken;
}

const std::string& CDialogEndpoint::path() const
{
    static const std::string none;
    return m_listener ? m_listener->path() : none;
}
