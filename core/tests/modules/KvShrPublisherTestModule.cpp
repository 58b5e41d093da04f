// Test module: publishes one object in the shared-object registry while it is
// loaded (from its static initialisation to its unloading).
#include <CSharedObjectPtr.h>

namespace {

int s_object = 42;
CSharedObjectPtr s_publication(&s_object, "KvTest_SharedObject_Module");

} // namespace

extern "C" KV_EXPORT void* kvShrTestPublishedObject()
{
    return &s_object;
}
