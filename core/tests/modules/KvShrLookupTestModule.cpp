// Test module: looks names up in the shared-object registry from a library of
// its own, as the view control looks up what the program published.
#include <CShrCfg.h>

extern "C" KV_EXPORT void* kvShrTestLookup(const char* name)
{
    return FindSharedObject(name);
}
