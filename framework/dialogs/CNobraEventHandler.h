// CNobraEventHandler: the event inbox of a dialog window. Other programs send
// a named event as a small UTF-16 XML document (<event name="..." sync="...">
// <param>text</param>...</event>); the inbox parses it, queues it and runs
// the queued events one at a time, oldest first, from the window's own event
// loop, calling the handler its table names for the event (names compared
// ignoring case). User-interface thread.
//
// Choices for this system:
// - The text is read only within the bytes that arrived, up to its first zero
//   character; it is parsed without DTDs or entities.
// - A synchronous event is acknowledged through the callback its sender left
//   (the endpoint's reply on the same connection), also for a name no handler
//   takes.
#pragma once

#include <com/ComPtr.h>

#include <QObject>

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct DialogEvent {
    std::u16string name;              // empty when the message named none
    bool sync = false;
    std::vector<std::u16string> params; // the texts of event/param, in document order
    std::function<void(bool ran)> acknowledge; // the sender's end (true: a synchronous event ran); may be empty
};

// Parses an event message (UTF-16 little-endian bytes); nullopt when it is
// empty or not well-formed XML.
std::optional<DialogEvent> ParseDialogEvent(const unsigned char* data, std::size_t size);

class CNobraEventHandler : public QObject {
public:
    using Handler = std::function<void(const std::vector<std::u16string>& params)>;

    explicit CNobraEventHandler(QObject* parent = nullptr) : QObject(parent) {}

    // Adds the handler of an event name (the window's event table).
    void addHandler(const std::u16string& name, Handler handler);
    // Takes an event message; false (nothing queued) when it cannot be read.
    bool receiveEvent(const unsigned char* data, std::size_t size, std::function<void(bool ran)> acknowledge = {});
    // Runs the oldest queued event (also posted by receiveEvent, one per event).
    void dispatchNextEvent();

    std::size_t queued() const { return m_queue.size(); }

    ~CNobraEventHandler() override;
    CNobraEventHandler(const CNobraEventHandler&) = delete;
    CNobraEventHandler& operator=(const CNobraEventHandler&) = delete;

private:
    std::deque<DialogEvent> m_queue;
    std::map<std::u16string, Handler> m_handlers; // lower-case names
};
