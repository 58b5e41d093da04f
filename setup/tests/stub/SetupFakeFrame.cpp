// SetupFakeFrame: a stand-in for a running main window that the uninstall
// helper's tests start: it offers a "Korvane_MainFrame" endpoint, takes one
// message and appends "<message> <wParam> <lParam>" to the file named by its
// first argument. Its second argument is "answer" (it replies 1, removes its
// endpoint and ends) or "silent" (it never replies and runs until killed).
// Test code only.
#include <WindowEndpoint.h>

#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

void record(const char* file, const std::string& line)
{
    const int fd = ::open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t written = ::write(fd, text.data(), text.size());
    ::close(fd);
}

bool readExactly(int fd, unsigned char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, data + done, size - done);
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const bool isAnswering = std::strcmp(argv[2], "answer") == 0;
    const std::string path = windowEndpointPath("Korvane_MainFrame", ::getpid());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return 2;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (server < 0 || ::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(server, 4) != 0)
        return 2;
    while (true) {
        const int client = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        unsigned char frame[kWindowMessageBytes];
        if (!readExactly(client, frame, sizeof(frame))) {
            ::close(client);
            continue;
        }
        const KvWindowMessage message = decodeWindowMessage(frame);
        record(argv[1], std::to_string(message.message) + " " + std::to_string(message.wParam) + " " +
                            std::to_string(message.lParam));
        if (!isAnswering) {
            while (true)
                ::pause(); // holds the connection and never replies
        }
        unsigned char reply[4];
        encodeReplyWord(1, reply);
        [[maybe_unused]] const ssize_t sent = ::send(client, reply, sizeof(reply), MSG_NOSIGNAL);
        ::close(client);
        ::unlink(path.c_str());
        ::close(server);
        return 0;
    }
}
