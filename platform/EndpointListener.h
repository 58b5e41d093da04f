// CEndpointListener: the receiving side of a window endpoint, shared by the
// windows that other processes of the same user reach (the main frame's close
// endpoint, the scripted dialogs' event endpoints). Each owner keeps its own
// message format and serves the listening descriptor on its own thread (a
// socket notifier on the user-interface thread); this holds the socket and
// decides what every endpoint refuses alike.
//
// The socket is a Unix stream socket at a path in the per-user runtime folder
// (mode 0700, see KnownFolders.h); it is made 0600, listens non-blocking and is
// unlinked when the listener goes. A peer is accepted only when SO_PEERCRED
// names the accepted user (the process's own unless a test stands in another).
// Reads wait at most a time-out for each part and a message's data is capped
// before anything is read. Not thread-safe: one owner thread.
#pragma once

#include "FileRead.h"
#include "KvExport.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <sys/un.h>
#include <vector>

// How long a reader waits for each part of a message before it drops the connection.
inline constexpr int kEndpointReadTimeoutMs = 1000;

class KV_EXPORT CEndpointListener {
public:
    // Listens at path (a stale socket of an earlier process with our pid is
    // unlinked first); invalid when path is empty or the socket cannot be made.
    explicit CEndpointListener(const std::string& path);
    ~CEndpointListener(); // closes and unlinks the socket
    CEndpointListener(const CEndpointListener&) = delete;
    CEndpointListener& operator=(const CEndpointListener&) = delete;

    bool isValid() const { return m_socket.isValid(); }
    // The socket path, empty when the endpoint could not be made.
    const std::string& path() const { return m_path; }
    // The listening descriptor to watch for connections (-1 when invalid).
    int descriptor() const { return m_socket.get(); }

    // One accepted connection: its descriptor (invalid when none was waiting)
    // and whether the peer is the accepted user; a peer of another user is to
    // be answered without reading anything it sent.
    struct Connection {
        CUniqueFd fd;
        bool isSameUser = false;
    };
    Connection accept(uid_t acceptedUid) const;

private:
    CUniqueFd m_socket;
    std::string m_path;
};

// The address of the socket at path; false when path is empty or too long for it.
KV_EXPORT bool fillEndpointAddress(const std::string& path, sockaddr_un& address);
// Reads exactly size bytes from fd, waiting at most timeoutMs for each part;
// false on time-out, error or an early end.
KV_EXPORT bool readEndpointBytes(int fd, unsigned char* data, std::size_t size,
                                 int timeoutMs = kEndpointReadTimeoutMs);
// Reads a message's data of the size its header announced: nullopt, with
// nothing read, when size is 0 or above maxBytes; nullopt too when the data
// does not come within the time-out.
KV_EXPORT std::optional<std::vector<unsigned char>> readEndpointData(int fd, std::uint32_t size, std::size_t maxBytes,
                                                                      int timeoutMs = kEndpointReadTimeoutMs);
// Sends one 32-bit little-endian word (a reply); true when all of it went.
KV_EXPORT bool sendEndpointWord(int fd, std::uint32_t value);
