// WindowTimers: the numbered window timers of a dialog window (the window's
// own 1006 and 1007 and the engine's script timers) on Qt timers of the
// window object. User-interface thread.
#pragma once

#include <WinTypes.h>

#include <map>

class QObject;

class WindowTimers {
public:
    // (Re)starts timer id on owner with the period; false when Qt has none left.
    bool start(QObject& owner, UINT id, int milliseconds);
    void kill(QObject& owner, UINT id);
    void killAll(QObject& owner);
    // The number of the Qt timer qtTimerId, 0 when it is none of these.
    UINT idOf(int qtTimerId) const;

private:
    std::map<UINT, int> m_timers; // our number -> Qt timer id
};
