// The receiving side of window endpoints: the socket made 0600 and unlinked
// with its listener, peers of another user told apart, and data reads capped
// before anything is read.
#include "ScratchFolder.h"

#include <EndpointListener.h>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class EndpointListenerTest : public ::testing::Test {
protected:
    // A client connected to the endpoint at path (invalid on failure).
    static CUniqueFd connectTo(const std::string& path)
    {
        CUniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un address{};
        if (!fd || !fillEndpointAddress(path, address) ||
            ::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
            return CUniqueFd();
        return fd;
    }

    ScratchFolder m_scratch;
};

} // namespace

TEST_F(EndpointListenerTest, SocketIsPrivateAndGoesWithItsListener)
{
    const std::string path = m_scratch / "Test_Window.1";
    {
        const CEndpointListener listener(path);
        ASSERT_TRUE(listener.isValid());
        EXPECT_EQ(listener.path(), path);
        struct stat info {};
        ASSERT_EQ(::lstat(path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISSOCK(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, 0600u);
    }
    struct stat info {};
    EXPECT_NE(::lstat(path.c_str(), &info), 0);

    const CEndpointListener none("");
    EXPECT_FALSE(none.isValid());
    EXPECT_TRUE(none.path().empty());
    EXPECT_FALSE(none.accept(::getuid()).fd);
}

TEST_F(EndpointListenerTest, AcceptTellsPeersOfAnotherUserApart)
{
    const CEndpointListener listener(m_scratch / "Test_Window.2");
    ASSERT_TRUE(listener.isValid());
    EXPECT_FALSE(listener.accept(::getuid()).fd); // nobody waiting: no connection, no wait

    const struct {
        uid_t acceptedUid;
        bool isSameUser;
    } cases[] = {{::getuid(), true}, {::getuid() + 1, false}}; // our own connection stands in for another user's
    for (const auto& c : cases) {
        const CUniqueFd client = connectTo(listener.path());
        ASSERT_TRUE(client);
        const CEndpointListener::Connection connection = listener.accept(c.acceptedUid);
        ASSERT_TRUE(connection.fd);
        EXPECT_EQ(connection.isSameUser, c.isSameUser) << "accepted uid " << c.acceptedUid;
        ASSERT_TRUE(sendEndpointWord(connection.fd.get(), 0x01020304));
        unsigned char word[4];
        ASSERT_TRUE(readEndpointBytes(client.get(), word, sizeof(word)));
        EXPECT_EQ(word[0], 0x04); // little-endian, as every reply word
        EXPECT_EQ(word[3], 0x01);
    }
}

TEST_F(EndpointListenerTest, DataIsCappedBeforeAnythingIsRead)
{
    const CEndpointListener listener(m_scratch / "Test_Window.3");
    ASSERT_TRUE(listener.isValid());
    const CUniqueFd client = connectTo(listener.path());
    ASSERT_TRUE(client);
    const CEndpointListener::Connection connection = listener.accept(::getuid());
    ASSERT_TRUE(connection.fd);
    const unsigned char sent[] = {'a', 'b', 'c', 'd'};
    ASSERT_EQ(::send(client.get(), sent, sizeof(sent), MSG_NOSIGNAL), ssize_t(sizeof(sent)));

    EXPECT_FALSE(readEndpointData(connection.fd.get(), 0, 4));
    EXPECT_FALSE(readEndpointData(connection.fd.get(), 5, 4)); // above the cap: refused unread
    const std::optional<std::vector<unsigned char>> data = readEndpointData(connection.fd.get(), 4, 4);
    ASSERT_TRUE(data); // the refused sizes left the bytes where they were
    EXPECT_EQ(*data, std::vector<unsigned char>(sent, sent + sizeof(sent)));

    // nothing more comes: the read gives up after its time-out
    EXPECT_FALSE(readEndpointData(connection.fd.get(), 1, 4, 10));
    ::shutdown(client.get(), SHUT_WR);
    EXPECT_FALSE(readEndpointData(connection.fd.get(), 1, 4)); // ended early
}
