#include "CShrCfg.h"

#include <map>
#include <mutex>
#include <string>

namespace {

struct Registry {
    std::mutex lock;
    std::map<std::string, void*> entries;
};

// Owned by Basalon: one copy per process, shared by every library that links it.
Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

void* FindSharedObject(const CString& name)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    const auto it = r.entries.find(name.str());
    return it == r.entries.end() ? nullptr : it->second;
}

bool RegisterSharedObject(const CString& name, void* object)
{
    if (name.IsEmpty() || !object)
        return false;
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    return r.entries.emplace(name.str(), object).second;
}

bool UnregisterSharedObject(const CString& name, void* object)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    const auto it = r.entries.find(name.str());
    if (it == r.entries.end() || it->second != object)
        return false;
    r.entries.erase(it);
    return true;
}
