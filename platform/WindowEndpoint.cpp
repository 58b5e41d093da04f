// WindowEndpoint: framing, listing and the sending side of window endpoints.
#include "WindowEndpoint.h"

#include "EndpointListener.h"
#include "FileRead.h"
#include "KnownFolders.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative time-out as "wait forever". With 0, poll still checks
// once, so a descriptor that is already ready succeeds even after the deadline.
int msLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// Waits for the events on fd until the deadline; false on time-out or error.
bool waitFor(int fd, short events, Clock::time_point deadline)
{
    while (true) {
        pollfd entry{fd, events, 0};
        const int n = ::poll(&entry, 1, msLeft(deadline));
        // poll also reports errors and hang-ups here, so true means only that the next call on fd
        // will not wait; that call shows what happened.
        if (n > 0)
            return true;
        // A signal only interrupts the wait. The next round recomputes the remaining time, so
        // repeated signals cannot extend the deadline.
        if (n == 0 || errno != EINTR)
            return false;
    }
}

// Writes the lowest byte first whatever the machine's byte order: 0x0111 becomes 11 01 00 00.
void putWord(unsigned char* out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint32_t getWord(const unsigned char* in)
{
    // Each byte is widened to unsigned 32 bits before shifting; as a plain int, a top byte of 0x80
    // or more shifted by 24 would reach the sign bit.
    return std::uint32_t(in[0]) | std::uint32_t(in[1]) << 8 | std::uint32_t(in[2]) << 16 | std::uint32_t(in[3]) << 24;
}

} // namespace

void encodeWindowMessage(const KvWindowMessage& message, unsigned char (&out)[kWindowMessageBytes])
{
    putWord(out, message.message);
    putWord(out + 4, message.wParam);
    putWord(out + 8, message.lParam);
}

KvWindowMessage decodeWindowMessage(const unsigned char (&in)[kWindowMessageBytes])
{
    return KvWindowMessage{getWord(in), getWord(in + 4), getWord(in + 8)};
}

void encodeReplyWord(std::uint32_t value, unsigned char (&out)[4]) { putWord(out, value); }

std::uint32_t decodeReplyWord(const unsigned char (&in)[4]) { return getWord(in); }

std::string windowEndpointPath(const std::string& windowClass, pid_t pid)
{
    const std::optional<std::string> folder = runtimeFolder();
    if (!folder)
        return {};
    return *folder + "/" + windowClass + "." + std::to_string(pid);
}

// Lists by name and file type only and connects to nothing, so a result may be a stale socket.
// sendWindowMessage finds that out.
std::vector<std::string> findWindowEndpoints(const std::string& windowClass)
{
    std::vector<std::string> found;
    const std::optional<std::string> folder = runtimeFolder();
    if (!folder)
        return found;
    DIR* dir = ::opendir(folder->c_str());
    if (!dir)
        return found;
    const std::string prefix = windowClass + ".";
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Requiring a longer name than the prefix guarantees at least one character after the dot,
        // since all_of below would accept an empty number.
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string number = name.substr(prefix.size());
        // Keeps out classes that merely begin alike: for class "A", "A.12" passes while "A.B.12"
        // leaves "B.12" and is skipped.
        if (!std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const std::string path = *folder + "/" + name;
        struct stat info {};
        // lstat does not follow links, so a symbolic link to a socket is not listed.
        if (::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode))
            found.push_back(path);
    }
    ::closedir(dir);
    // The order is that of text, not of numbers: ".10" comes before ".9".
    std::sort(found.begin(), found.end());
    return found;
}

// Connects, checks the peer's user, sends the frame, then reads the reply. The status starts as
// Unreachable and is moved on as stages are passed, so an early return reports how far the
// exchange got.
KvSendOutcome sendWindowMessage(const std::string& path, const KvWindowMessage& message, int timeoutMs)
{
    KvSendOutcome outcome;
    // One fixed deadline serves every wait below, so slow stages use up each other's time. A
    // negative time-out counts as 0.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    sockaddr_un address{};
    if (!fillEndpointAddress(path, address))
        return outcome;
    const CUniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd)
        return outcome;
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        if (errno == ECONNREFUSED) {
            struct stat info {};
            if (::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == ::getuid())
                ::unlink(path.c_str()); // nobody listens: the socket of an instance that died
            return outcome;
        }
        if (errno != EINPROGRESS && errno != EAGAIN)
            return outcome;
        // the listener's queue is full: wait for room within the time-out
        if (!waitFor(fd.get(), POLLOUT, deadline)) {
            outcome.status = KvSendStatus::NoAnswer;
            return outcome;
        }
        int error = 0;
        socklen_t size = sizeof(error);
        if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
            return outcome;
    }
    ucred peer{};
    socklen_t length = sizeof(peer);
    // Checked before the first byte goes out, so a process of another user never sees the message.
    // Failing to get the credentials is treated the same way.
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid()) {
        outcome.status = KvSendStatus::OtherUser;
        return outcome;
    }
    outcome.peerPid = peer.pid;
    // From here every early return means NoAnswer, including a peer that closes or a failed send.
    // The message may already have arrived, so a retry could deliver it twice.
    outcome.status = KvSendStatus::NoAnswer;
    unsigned char frame[kWindowMessageBytes];
    encodeWindowMessage(message, frame);
    std::size_t sent = 0;
    while (sent < sizeof(frame)) {
        // The stream may accept only part of the frame, hence the loop from `sent`. MSG_NOSIGNAL
        // turns a closed peer into an EPIPE error instead of a SIGPIPE that would end the process
        // by default.
        const ssize_t n = ::send(fd.get(), frame + sent, sizeof(frame) - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += std::size_t(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR) && waitFor(fd.get(), POLLOUT, deadline))
            continue;
        return outcome;
    }
    unsigned char reply[4];
    std::size_t got = 0;
    while (got < sizeof(reply)) {
        if (!waitFor(fd.get(), POLLIN, deadline))
            return outcome;
        const ssize_t n = ::recv(fd.get(), reply + got, sizeof(reply) - got, 0);
        if (n > 0) {
            got += std::size_t(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        return outcome; // closed without a reply
    }
    // Exactly 1 means taken; any other word, not just 0, is reported as Refused.
    outcome.status = decodeReplyWord(reply) == 1 ? KvSendStatus::Taken : KvSendStatus::Refused;
    return outcome;
}
