#include "WindowMessages.h"

#include <QEvent>

#include <map>
#include <mutex>
#include <string>

UINT RegisterWindowMessageA(LPCSTR name)
{
    if (!name || !*name)
        return 0;
    // the process's one name table, owned here (the platform library exists once per process)
    static std::mutex s_lock;
    static std::map<std::string, UINT> s_numbers;
    std::lock_guard guard(s_lock);
    const auto found = s_numbers.find(name);
    if (found != s_numbers.end())
        return found->second;
    const int type = QEvent::registerEventType();
    if (type < 0)
        return 0;
    s_numbers.emplace(name, UINT(type));
    return UINT(type);
}
