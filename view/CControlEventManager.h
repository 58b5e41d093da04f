// Typed window events of the view windows: a window raises five events
// (initialised, resized, horizontal and vertical scroll, mouse wheel) through
// its caller face; the objects living in it subscribe through its registration
// face and keep the connections (CConnectable), so none is called after it is
// gone. Boost signals; user-interface thread only. Points are QPoint and scroll
// bars QScrollBar here, the window types of this platform.
#pragma once

#include <WinGeometry.h>

#include <QPoint>
#include <boost/signals2/signal.hpp>

#include <functional>

class QScrollBar;

using EventConnection = boost::signals2::connection;

// One signal per event; a virtual base, so registration and caller share one set.
class CEventRegistration_base {
public:
    virtual ~CEventRegistration_base() = default;

protected:
    boost::signals2::signal<void()> m_init;
    boost::signals2::signal<void(const CRect&)> m_resize;
    boost::signals2::signal<void(UINT code, UINT position, QScrollBar* bar)> m_hScroll;
    boost::signals2::signal<void(UINT code, UINT position, QScrollBar* bar)> m_vScroll;
    boost::signals2::signal<void(UINT flags, short delta, QPoint point)> m_mouseWheel;
};

class IEventRegistration {
public:
    virtual ~IEventRegistration() = default;
    virtual EventConnection connectInit(std::function<void()> handler) = 0;
    virtual EventConnection connectResize(std::function<void(const CRect&)> handler) = 0;
    virtual EventConnection connectHScroll(std::function<void(UINT, UINT, QScrollBar*)> handler) = 0;
    virtual EventConnection connectVScroll(std::function<void(UINT, UINT, QScrollBar*)> handler) = 0;
    virtual EventConnection connectMouseWheel(std::function<void(UINT, short, QPoint)> handler) = 0;
};

class IEventCaller {
public:
    virtual ~IEventCaller() = default;
    // Each calls every connected handler of its event in connection order.
    virtual void fireInit() = 0;
    virtual void fireResize(const CRect& client) = 0;
    virtual void fireHScroll(UINT code, UINT position, QScrollBar* bar) = 0;
    virtual void fireVScroll(UINT code, UINT position, QScrollBar* bar) = 0;
    virtual void fireMouseWheel(UINT flags, short delta, QPoint point) = 0;
};

class CEventRegistration : public IEventRegistration, public virtual CEventRegistration_base {
public:
    EventConnection connectInit(std::function<void()> handler) override { return m_init.connect(std::move(handler)); }
    EventConnection connectResize(std::function<void(const CRect&)> handler) override
    {
        return m_resize.connect(std::move(handler));
    }
    EventConnection connectHScroll(std::function<void(UINT, UINT, QScrollBar*)> handler) override
    {
        return m_hScroll.connect(std::move(handler));
    }
    EventConnection connectVScroll(std::function<void(UINT, UINT, QScrollBar*)> handler) override
    {
        return m_vScroll.connect(std::move(handler));
    }
    EventConnection connectMouseWheel(std::function<void(UINT, short, QPoint)> handler) override
    {
        return m_mouseWheel.connect(std::move(handler));
    }
};

class CEventCaller : public IEventCaller, public virtual CEventRegistration_base {
public:
    void fireInit() override { m_init(); }
    void fireResize(const CRect& client) override { m_resize(client); }
    void fireHScroll(UINT code, UINT position, QScrollBar* bar) override { m_hScroll(code, position, bar); }
    void fireVScroll(UINT code, UINT position, QScrollBar* bar) override { m_vScroll(code, position, bar); }
    void fireMouseWheel(UINT flags, short delta, QPoint point) override { m_mouseWheel(flags, delta, point); }
};

// Both faces over one set of signals; the signals (and so every connection
// still made to them) end with it.
class CControlEventManager : public CEventRegistration, public CEventCaller {
public:
    ~CControlEventManager() override = default;
};
