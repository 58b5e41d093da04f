// A module without the factory export, for the loader's E_FAIL case.
#include <KvExport.h>

extern "C" KV_EXPORT int KvLoaderTestNothingHere() { return 42; }
