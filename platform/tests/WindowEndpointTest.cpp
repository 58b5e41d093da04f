// Window endpoints: the 12-byte message frame, the listing of a class's
// endpoints in the runtime folder, and sending with its outcomes (taken with
// the peer's pid, refused, no answer within the time-out, a stale socket
// unlinked).
#include "ScratchFolder.h"

#include <WindowEndpoint.h>

#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// Points XDG_RUNTIME_DIR at a scratch folder while a test runs, so endpoint paths and listings
// stay inside it. The helpers play the receiving window's end of the socket.
class WindowEndpointTest : public ::testing::Test {
protected:
    // A listening socket at path; -1 on failure.
    static int listenAt(const std::string& path, bool isListening = true)
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address was zeroed and at most size - 1 bytes are copied, so the path keeps its
        // terminating zero.
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || (isListening && ::listen(fd, 4) != 0)) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    // Accepts one connection, reads one frame and answers `reply` (or nothing when negative).
    static std::thread serveOnce(int server, long reply, KvWindowMessage* received)
    {
        // The thread writes *received without a lock: the caller must keep it alive and join
        // before reading it.
        return std::thread([server, reply, received] {
            const int client = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
            unsigned char frame[kWindowMessageBytes];
            std::size_t got = 0;
            // A stream socket may deliver the frame in pieces, so reading goes on until all 12
            // bytes are in or the peer closes.
            while (got < sizeof(frame)) {
                const ssize_t n = ::read(client, frame + got, sizeof(frame) - got);
                if (n <= 0)
                    break;
                got += std::size_t(n);
            }
            *received = decodeWindowMessage(frame);
            // Zero is a real answer (refused), so only a negative value means silence.
            if (reply >= 0) {
                unsigned char word[4];
                encodeReplyWord(std::uint32_t(reply), word);
                ::send(client, word, sizeof(word), MSG_NOSIGNAL);
            } else {
                char byte;
                ::read(client, &byte, 1); // holds the connection until the sender gives up
            }
            ::close(client);
        });
    }

    // Must stay declared before m_runtime, which takes its path from it; destruction then restores
    // the variable before the folder object goes.
    ScratchFolder m_scratch;
    ScopedEnv m_runtime{"XDG_RUNTIME_DIR", m_scratch.path()};
};

} // namespace

TEST_F(WindowEndpointTest, FrameCarriesMessageWordsLittleEndian)
{
    const KvWindowMessage message{0x0111, 180, 4745};
    unsigned char frame[kWindowMessageBytes];
    encodeWindowMessage(message, frame);
    // Four bytes to a field, low byte first: 4745 is 0x1289 and so becomes 89 12 00 00.
    const unsigned char expected[kWindowMessageBytes] = {0x11, 0x01, 0, 0, 180, 0, 0, 0, 0x89, 0x12, 0, 0};
    EXPECT_EQ(std::memcmp(frame, expected, sizeof(frame)), 0);
    const KvWindowMessage back = decodeWindowMessage(frame);
    EXPECT_EQ(back.message, 0x0111u);
    EXPECT_EQ(back.wParam, 180u);
    EXPECT_EQ(back.lParam, 4745u);
}

TEST_F(WindowEndpointTest, ListsOnlyTheSocketsOfTheClass)
{
    const int a = listenAt(windowEndpointPath("Korvane_MainFrame", 12));
    const int b = listenAt(windowEndpointPath("Korvane_MainFrame", 7));
    const int other = listenAt(windowEndpointPath("Other_Class", 5));
    const std::string folder = m_scratch / "Korvane";
    // Two near misses in the same folder: a plain file with a fitting name, and below it a socket
    // whose suffix is no number. Neither may be listed.
    ScratchFolder::writeFile(folder + "/Korvane_MainFrame.99", "a file, not a socket");
    const int named = listenAt(folder + "/Korvane_MainFrame.x1");
    const std::vector<std::string> found = findWindowEndpoints("Korvane_MainFrame");
    // The order is that of text, not of numbers: "12" comes before "7".
    EXPECT_EQ(found, (std::vector<std::string>{folder + "/Korvane_MainFrame.12", folder + "/Korvane_MainFrame.7"}));
    for (int fd : {a, b, other, named})
        ::close(fd);
}

TEST_F(WindowEndpointTest, SendingReportsWhatTheWindowDid)
{
    const std::string path = windowEndpointPath("Korvane_MainFrame", ::getpid());
    const int server = listenAt(path);
    ASSERT_GE(server, 0);
    const struct {
        long reply;
        KvSendStatus status;
    } cases[] = {{1, KvSendStatus::Taken}, {0, KvSendStatus::Refused}, {-1, KvSendStatus::NoAnswer}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        KvWindowMessage received;
        std::thread window = serveOnce(server, c.reply, &received);
        // The socket is already listening, so the connection waits in its queue even if the thread
        // has not reached accept yet. In the silent case the 300 ms run out.
        const KvSendOutcome outcome = sendWindowMessage(path, KvWindowMessage{0x0111, 180, 4745}, 300);
        // Makes received readable. In the silent case the thread ends once the sender has closed
        // its side.
        window.join();
        EXPECT_EQ(outcome.status, c.status);
        // The window is a thread of this process, so the peer's pid is our own.
        EXPECT_EQ(outcome.peerPid, ::getpid());
        EXPECT_EQ(received.lParam, 4745u);
    }
    ::close(server);
}

TEST_F(WindowEndpointTest, StaleSocketIsUnlinkedAndMissingOneUnreachable)
{
    const std::string path = windowEndpointPath("Korvane_MainFrame", 424242);
    const int bound = listenAt(path, false); // bound, never listening: refuses connections
    ASSERT_GE(bound, 0);
    ::close(bound);
    EXPECT_EQ(sendWindowMessage(path, KvWindowMessage{0x0111, 180, 0}, 300).status, KvSendStatus::Unreachable);
    // Closing a bound socket leaves its file behind, so its absence here is the work of the send
    // above. symlink_status looks at the entry itself and follows no link.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path)));
    EXPECT_EQ(sendWindowMessage(path, KvWindowMessage{0x0111, 180, 0}, 300).status, KvSendStatus::Unreachable);
}
