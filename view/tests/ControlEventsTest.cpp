// Typed window events: handlers in connection order, each event to its own
// handlers, subscribers cut off when they go.
#include <CConnectable.h>
#include <CControlEventManager.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A subscriber as the scroll bars are: it listens and keeps its connections.
class CRecorder : public CConnectable {
public:
    // The handlers capture this and write to a log held by reference, so a recorder must stay at
    // its address and the log must outlive it. Handing each connection to addConnection is what
    // ties the handlers to the recorder's lifetime.
    CRecorder(IEventRegistration& events, std::vector<std::string>& log, std::string name) : m_log(log), m_name(name)
    {
        addConnection(events.connectInit([this] { m_log.push_back(m_name + ":init"); }));
        addConnection(events.connectResize([this](const CRect& r) {
            m_log.push_back(m_name + ":resize " + std::to_string(r.Width()) + "x" + std::to_string(r.Height()));
        }));
        // The scroll bar argument is ignored, which is why the tests can fire the event with a
        // null pointer.
        addConnection(events.connectVScroll([this](UINT code, UINT position, QScrollBar*) {
            m_log.push_back(m_name + ":vscroll " + std::to_string(code) + "," + std::to_string(position));
        }));
        addConnection(events.connectMouseWheel([this](UINT flags, short delta, QPoint p) {
            m_log.push_back(m_name + ":wheel " + std::to_string(flags) + "," + std::to_string(delta) + "@" +
                            std::to_string(p.x()) + "," + std::to_string(p.y()));
        }));
    }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

} // namespace

TEST(ControlEvents, HandlersRunInConnectionOrderWithTheirArguments)
{
    CControlEventManager window;
    std::vector<std::string> log;
    // Both recorders connect in their constructors, so the declaration order decides the handler
    // order: "a" comes before "b" for each event.
    CRecorder first(window, log, "a"), second(window, log, "b");
    IEventCaller& caller = window;
    caller.fireInit();
    caller.fireResize(CRect(0, 0, 640, 480));
    caller.fireHScroll(1, 20, nullptr); // nobody listens to horizontal scrolling
    caller.fireVScroll(5, 300, nullptr);
    caller.fireMouseWheel(8, -120, QPoint(3, 4));
    // The log is grouped by event and then by subscriber. The horizontal scroll leaves no entry,
    // which also shows that it does not reach the vertical scroll handlers.
    const std::vector<std::string> want = {"a:init", "b:init", "a:resize 640x480", "b:resize 640x480",
                                           "a:vscroll 5,300", "b:vscroll 5,300", "a:wheel 8,-120@3,4",
                                           "b:wheel 8,-120@3,4"};
    EXPECT_EQ(log, want);
}

TEST(ControlEvents, DestroyedSubscriberIsDisconnected)
{
    CControlEventManager window;
    std::vector<std::string> log;
    // Held by pointer so that it can go while the window lives on. It connects first, so cutting
    // it must leave the later subscriber's handlers in place.
    auto gone = std::make_unique<CRecorder>(window, log, "gone");
    CRecorder stays(window, log, "stays");
    gone.reset();
    window.fireInit();
    window.fireVScroll(0, 1, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"stays:init", "stays:vscroll 0,1"}));
}

TEST(ControlEvents, ConnectionListKeepsOneEntryPerConnection)
{
    CControlEventManager window;
    int calls = 0;
    CConnectable subscriber;
    const EventConnection connection = window.connectInit([&] { ++calls; });
    subscriber.addConnection(connection);
    // The same connection is added twice on purpose. The handler was connected only once, so the
    // call count cannot reveal a double entry; that shows further down, where a single
    // removeConnection must leave hasConnection false.
    subscriber.addConnection(connection);
    EXPECT_TRUE(subscriber.hasConnection(connection));
    window.fireInit();
    EXPECT_EQ(calls, 1);

    subscriber.removeConnection(connection);
    EXPECT_FALSE(subscriber.hasConnection(connection));
    // The local copy reports the cut as well, so removing a connection from the list ends it
    // rather than just forgetting it.
    EXPECT_FALSE(connection.connected());
    window.fireInit();
    EXPECT_EQ(calls, 1);
    subscriber.removeConnection(connection); // not kept any more: nothing happens

    const EventConnection a = window.connectResize([&](const CRect&) { ++calls; });
    const EventConnection b = window.connectMouseWheel([&](UINT, short, QPoint) { ++calls; });
    subscriber.addConnection(a);
    subscriber.addConnection(b);
    subscriber.disconnectAll();
    EXPECT_FALSE(a.connected());
    EXPECT_FALSE(b.connected());
    window.fireResize(CRect());
    window.fireMouseWheel(0, 0, QPoint());
    // The count is still the 1 from the first fireInit; neither the resize nor the wheel handler
    // added to it.
    EXPECT_EQ(calls, 1);
}

TEST(ControlEvents, RaisingWithoutHandlersDoesNothingAndWindowEndsConnections)
{
    std::vector<std::string> log;
    CConnectable subscriber;
    // Declared outside the block so that it outlives the window and can be asked about its state
    // afterwards.
    EventConnection connection;
    {
        CControlEventManager window;
        window.fireInit();
        window.fireHScroll(0, 0, nullptr);
        connection = window.connectInit([&] { log.push_back("init"); });
        subscriber.addConnection(connection);
        EXPECT_TRUE(connection.connected());
    }
    EXPECT_FALSE(connection.connected()); // the signals went with the window
    subscriber.disconnectAll();           // and the kept connection is still safe to cut
    // The only fireInit came before the handler was connected, so an earlier event is not replayed
    // to a late subscriber.
    EXPECT_TRUE(log.empty());
}
