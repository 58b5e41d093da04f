// CEndpointListener: the listening socket, the same-user check and bounded reads of window endpoints.
#include "EndpointListener.h"

#include "WindowEndpoint.h"

#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

bool fillEndpointAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    // The comparison is >= because the terminating zero needs a byte of sun_path too; it is copied
    // by the size() + 1 below.
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

CEndpointListener::CEndpointListener(const std::string& path)
{
    sockaddr_un address{};
    // Every early return leaves m_socket invalid and m_path empty, which is how isValid() and
    // path() report the failure.
    if (!fillEndpointAddress(path, address))
        return;
    CUniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd)
        return;
    ::unlink(path.c_str()); // a stale socket of an earlier process with our pid
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd.get(), 4) != 0)
        return;
    ::chmod(path.c_str(), 0600);
    // The members are set only once bind and listen have both succeeded, so the destructor unlinks
    // only a path this object bound.
    m_socket = std::move(fd);
    m_path = path;
}

CEndpointListener::~CEndpointListener()
{
    if (m_socket) {
        m_socket.reset();
        ::unlink(m_path.c_str());
    }
}

CEndpointListener::Connection CEndpointListener::accept(uid_t acceptedUid) const
{
    Connection connection;
    if (!m_socket)
        return connection;
    // The listening socket is non-blocking, so this returns at once when nobody waits. On Linux
    // the new descriptor does not inherit that mode and blocks on reads, hence the poll in
    // readEndpointBytes.
    connection.fd.reset(::accept4(m_socket.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!connection.fd)
        return connection;
    ucred peer{};
    socklen_t length = sizeof(peer);
    // The kernel supplies these credentials, not the peer's message. When they cannot be read,
    // isSameUser stays false and the peer counts as another user.
    connection.isSameUser = ::getsockopt(connection.fd.get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
                            peer.uid == acceptedUid;
    return connection;
}

bool readEndpointBytes(int fd, unsigned char* data, std::size_t size, int timeoutMs)
{
    std::size_t done = 0;
    while (done < size) {
        pollfd entry{fd, POLLIN, 0};
        // Zero is a time-out and a negative result an error; both give up. The wait starts afresh
        // for each part.
        if (::poll(&entry, 1, timeoutMs) <= 0)
            return false;
        const ssize_t n = ::read(fd, data + done, size - done);
        // Zero means the peer closed before size bytes came; data may then be partly filled.
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

std::optional<std::vector<unsigned char>> readEndpointData(int fd, std::uint32_t size, std::size_t maxBytes,
                                                           int timeoutMs)
{
    // The announced size is checked before the vector is allocated, so a peer cannot make it
    // exceed maxBytes.
    if (size == 0 || size > maxBytes)
        return std::nullopt;
    std::vector<unsigned char> data(size);
    if (!readEndpointBytes(fd, data.data(), data.size(), timeoutMs))
        return std::nullopt;
    return data;
}

bool sendEndpointWord(int fd, std::uint32_t value)
{
    unsigned char word[4];
    encodeReplyWord(value, word);
    // MSG_NOSIGNAL turns a peer that has already gone into a false result instead of a SIGPIPE,
    // which would by default end the process.
    return ::send(fd, word, sizeof(word), MSG_NOSIGNAL) == ssize_t(sizeof(word));
}
