// CDialogEndpoint: the window endpoint of a scripted dialog, through which
// another process of the same user sends it event messages (the WM_COPYDATA
// of the dialog window). User-interface thread.
//
// The endpoint is a Unix stream socket "Paneron_Dialog.<pid>.<n>" in the
// per-user runtime folder (mode 0700, the socket 0600). A message is the
// message number (WM_COPYDATA, 0x004A) and the byte count of its data, both
// 32-bit little-endian, then the data (UTF-16 XML, at most 64 KiB). The reply
// is one 32-bit word, 1 when the event was queued, 0 when refused; for a
// synchronous event a second word, WM_USER (0x0400), follows once the event
// has run. A peer of another user (SO_PEERCRED) is refused unread; a
// connection that sends nothing within a second is dropped.
#pragma once

#include <FileRead.h>

#include <QObject>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/types.h>

class CEndpointListener;
class QSocketNotifier;

class CDialogEndpoint : public QObject {
public:
    // The end of an accepted event's connection: called once, with true after a
    // synchronous event has run (the sender hears WM_USER), false otherwise.
    using Acknowledge = std::function<void(bool ran)>;
    // receive: takes the data of one message and its acknowledgement; answers
    // whether the event was queued.
    using Receiver = std::function<bool(const unsigned char* data, std::size_t size, Acknowledge ack)>;

    static constexpr std::size_t kMaxData = 64 * 1024;

    explicit CDialogEndpoint(Receiver receive, QObject* parent = nullptr);
    ~CDialogEndpoint() override;
    CDialogEndpoint(const CDialogEndpoint&) = delete;
    CDialogEndpoint& operator=(const CDialogEndpoint&) = delete;

    // The socket path, empty when the endpoint could not be made.
    const std::string& path() const;
    // The user whose peers are accepted (the process's own; tests stand in another).
    void setAcceptedUid(uid_t uid) { m_acceptedUid = uid; }

    // Sends an event message (UTF-16 XML) to the endpoint at path; true when it
    // was queued. With waitForRun, also waits (up to five seconds) for the
    // acknowledgement of a synchronous event and sets *acknowledged.
    static bool sendEvent(const std::string& path, const std::u16string& xml, bool waitForRun = false,
                          bool* acknowledged = nullptr);

private:
    void onConnection();

    Receiver m_receive;
    std::unique_ptr<CEndpointListener> m_listener; // the socket, unlinked with it; null without a runtime folder
    uid_t m_acceptedUid;
    QSocketNotifier* m_notifier = nullptr; // child
    void _finish(int ackId, bool ran);

    struct Pending {
        CUniqueFd fd;           // the connection, once the first word was sent
        bool replied = false;   // the first word was sent
        bool finished = false;  // acknowledged before the reply went
        bool ran = false;
    };
    int m_nextAckId = 0;
    std::map<int, Pending> m_pending; // accepted events whose connection is still open
};
