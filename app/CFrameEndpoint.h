// CFrameEndpoint: the main frame's window endpoint, through which another
// process of the same user sends it the close command, and the end of the
// session (SIGTERM, SIGINT) as the same command.
//
// The endpoint is a Unix stream socket "<class>.<pid>" in the per-user
// runtime folder, framed as WindowEndpoint.h describes (message, wParam and
// lParam; any lParam is taken with the command). A peer of
// another user (SO_PEERCRED) is refused unread; a connection that sends
// nothing within a second is dropped. Only command 180 is accepted; it is
// queued to the user-interface thread. User-interface thread.
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>

class CEndpointListener;
class QSocketNotifier;

class CFrameEndpoint : public QObject {
public:
    // onClose runs on the user-interface thread when command 180 arrives or
    // a termination signal is caught.
    CFrameEndpoint(const std::string& windowClass, std::function<void()> onClose, QObject* parent = nullptr);
    ~CFrameEndpoint() override;

    // The socket path, empty when the endpoint could not be made.
    const std::string& path() const;

    // Sends a WM_COMMAND with the command to the endpoint at path; true when it
    // was taken. For other processes (and tests).
    static bool sendCommand(const std::string& path, unsigned command);

private:
    void onConnection();
    void onSignal();

    std::function<void()> m_onClose;
    std::unique_ptr<CEndpointListener> m_listener; // the socket, unlinked with it
    QSocketNotifier* m_socketNotifier = nullptr; // child
    QSocketNotifier* m_signalNotifier = nullptr; // child
};
