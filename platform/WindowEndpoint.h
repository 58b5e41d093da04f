// WindowEndpoint: windows that other processes of the same user reach (the
// main frame's close command): the wire format of their messages, the list of
// the endpoints of a window class (FindWindow) and sending one message with a
// time-out (SendMessage). The receiving side belongs to the window's owner
// (the main frame's CFrameEndpoint), over CEndpointListener (EndpointListener.h).
// Any thread; calls block at most their time-out.
//
// An endpoint is a Unix stream socket "<class>.<pid>" in the per-user runtime
// folder (mode 0700). A message is 12 bytes: the message number, its wParam
// and its lParam, each 32-bit little-endian; the reply is one 32-bit word, 1
// when the message was taken, 0 when refused. Both sides check with
// SO_PEERCRED that the other is the same user. A socket that refuses
// connections is stale: it is unlinked.
#pragma once

#include "KvExport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

struct KvWindowMessage {
    std::uint32_t message = 0;
    std::uint32_t wParam = 0;
    std::uint32_t lParam = 0;
};
inline constexpr std::size_t kWindowMessageBytes = 12;
inline constexpr std::uint32_t kWindowMessageCommand = 0x0111; // WM_COMMAND

KV_EXPORT void encodeWindowMessage(const KvWindowMessage& message, unsigned char (&out)[kWindowMessageBytes]);
KV_EXPORT KvWindowMessage decodeWindowMessage(const unsigned char (&in)[kWindowMessageBytes]);
KV_EXPORT void encodeReplyWord(std::uint32_t value, unsigned char (&out)[4]);
KV_EXPORT std::uint32_t decodeReplyWord(const unsigned char (&in)[4]);

// The socket path an endpoint of that class has in this process ("" without a runtime folder).
KV_EXPORT std::string windowEndpointPath(const std::string& windowClass, pid_t pid);
// The endpoints of windows of that class: sockets "<class>.<number>" in the
// runtime folder, sorted by path. Empty without a runtime folder.
KV_EXPORT std::vector<std::string> findWindowEndpoints(const std::string& windowClass);

enum class KvSendStatus {
    Taken,       // the window took the message
    Refused,     // the window answered 0
    NoAnswer,    // connected, but no reply within the time-out
    Unreachable, // no such socket, or a stale one (then unlinked)
    OtherUser,   // the socket belongs to a process of another user: nothing sent
};
struct KvSendOutcome {
    KvSendStatus status = KvSendStatus::Unreachable;
    pid_t peerPid = -1; // the process behind the endpoint, once connected
};

// Sends the message to the endpoint at path and waits at most timeoutMs for
// its reply (the connection and the send count against the same time).
KV_EXPORT KvSendOutcome sendWindowMessage(const std::string& path, const KvWindowMessage& message, int timeoutMs);
