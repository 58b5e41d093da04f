// CConnectable: the connections a subscriber keeps to the events it listens
// to; all are cut when it goes, so a window never calls into a destroyed
// subscriber. Subscribers derive from it. User-interface thread only.
#pragma once

#include "CControlEventManager.h"

#include <vector>

class IConnectable {
public:
    virtual ~IConnectable() = default;
    // Appends the connection unless an equal one is kept already.
    virtual void addConnection(const EventConnection& connection) = 0;
    // Disconnects and forgets the first equal connection; nothing when none is kept.
    virtual void removeConnection(const EventConnection& connection) = 0;
    virtual void disconnectAll() = 0;
    virtual bool hasConnection(const EventConnection& connection) const = 0;
};

class CConnectable : public IConnectable {
public:
    CConnectable() = default;
    CConnectable(const CConnectable&) = delete; // connections belong to one subscriber
    CConnectable& operator=(const CConnectable&) = delete;
    ~CConnectable() override;

    void addConnection(const EventConnection& connection) override;
    void removeConnection(const EventConnection& connection) override;
    void disconnectAll() override;
    bool hasConnection(const EventConnection& connection) const override;

private:
    std::vector<EventConnection> m_connections;
};
