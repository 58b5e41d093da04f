/*
 * Keeps a list without equal entries, so that removing a connection once is enough, and
 * disconnects each entry before dropping it.
 */
#include "CConnectable.h"

#include <algorithm>

CConnectable::~CConnectable()
{
    // Runs after the derived destructor, so a subscriber whose handlers use its own members must
    // disconnect earlier itself.
    disconnectAll();
}

void CConnectable::addConnection(const EventConnection& connection)
{
    if (!hasConnection(connection))
        m_connections.push_back(connection);
}

void CConnectable::removeConnection(const EventConnection& connection)
{
    const auto found = std::find(m_connections.begin(), m_connections.end(), connection);
    if (found == m_connections.end())
        return;
    found->disconnect();
    m_connections.erase(found);
}

void CConnectable::disconnectAll()
{
    for (EventConnection& connection : m_connections)
        connection.disconnect();
    m_connections.clear();
}

bool CConnectable::hasConnection(const EventConnection& connection) const
{
    return std::find(m_connections.begin(), m_connections.end(), connection) != m_connections.end();
}
