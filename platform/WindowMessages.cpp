#include "WindowMessages.h"

#include <map>
#include <mutex>
#include <string>

UINT RegisterWindowMessageA(const char* name)
{
    if (!name || !*name)
        return 0;
    // the process's one table of names (owned by the platform library)
    static std::mutex s_mutex;
    static std::map<std::string, UINT> s_types;
    std::lock_guard<std::mutex> lock(s_mutex);
    auto [it, isNew] = s_types.try_emplace(name, 0u);
    if (isNew) {
        const int type = QEvent::registerEventType();
        if (type < 0) {
            s_types.erase(it);
            return 0;
        }
        it->second = UINT(type);
    }
    return it->second;
}
