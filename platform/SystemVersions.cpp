// SystemVersions: the standard answers and the replacement a test installs.
#include "SystemVersions.h"

#include <mutex>

namespace {

struct CVersionState {
    std::mutex lock;
    std::optional<KvSystemVersions> replaced;
};

// owned by this library for the process's life
CVersionState& s_state()
{
    static CVersionState state;
    return state;
}

} // namespace

KvSystemVersions KvGetSystemVersions()
{
    CVersionState& state = s_state();
    const std::lock_guard<std::mutex> guard(state.lock);
    return state.replaced ? *state.replaced : KvSystemVersions{};
}

void KvSetSystemVersions(std::optional<KvSystemVersions> versions)
{
    CVersionState& state = s_state();
    const std::lock_guard<std::mutex> guard(state.lock);
    state.replaced = std::move(versions);
}
