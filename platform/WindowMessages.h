// WindowMessages: registered window messages as Qt event types registered by
// name: the same name gives the same number everywhere in the process (every
// library shares this one table). Posting such a message is postEvent of a
// plain QEvent of that type; any thread may register or post.
#pragma once

#include "KvExport.h"
#include "WinTypes.h"

#include <QEvent>

// The event type of the named message; 0 for a null or empty name.
KV_EXPORT UINT RegisterWindowMessageA(const char* name);

// A registered message carrying wParam and lParam, as PostMessage sends it.
class KV_EXPORT CRegisteredMessageEvent : public QEvent {
public:
    CRegisteredMessageEvent(UINT type, std::uintptr_t wParam, std::intptr_t lParam)
        : QEvent(QEvent::Type(type)), m_wParam(wParam), m_lParam(lParam)
    {
    }
    std::uintptr_t wParam() const { return m_wParam; }
    std::intptr_t lParam() const { return m_lParam; }

private:
    std::uintptr_t m_wParam;
    std::intptr_t m_lParam;
};
