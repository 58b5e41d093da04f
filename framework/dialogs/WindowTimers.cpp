// WindowTimers: numbered timers on Qt timers.
#include "WindowTimers.h"

#include <QObject>

#include <algorithm>

// Keeps a map from the callers' timer numbers to Qt's timer ids, so both directions can be looked
// up; the same owner must be passed to start and kill, because Qt stops a timer only through its
// object.
bool WindowTimers::start(QObject& owner, UINT id, int milliseconds)
{
    // Without this, restarting a number would overwrite its Qt id and leave the old timer running.
    kill(owner, id);
    const int qtId = owner.startTimer(std::max(milliseconds, 0));
    if (qtId == 0)
        return false;
    m_timers[id] = qtId;
    return true;
}

void WindowTimers::kill(QObject& owner, UINT id)
{
    const auto it = m_timers.find(id);
    if (it == m_timers.end())
        return;
    owner.killTimer(it->second);
    m_timers.erase(it);
}

void WindowTimers::killAll(QObject& owner)
{
    for (const auto& [id, qtId] : m_timers)
        owner.killTimer(qtId);
    m_timers.clear();
}

UINT WindowTimers::idOf(int qtTimerId) const
{
    for (const auto& [id, qtId] : m_timers)
        if (qtId == qtTimerId)
            return id;
    return 0;
}
