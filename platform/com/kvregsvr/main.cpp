// kvregsvr: registers (or with -u unregisters) a COM server library, as regsvr32
// does: loads it by its absolute path and calls DllRegisterServer or
// DllUnregisterServer. -s: no messages. Exit status 0 on success.
#include <com/ComTypes.h>

#include <dlfcn.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
typedef HRESULT (*EntryFn)();

void s_usage()
{
    std::fprintf(stderr, "usage: kvregsvr [-u] [-s] <library>\n"
                         "  registers the COM classes of <library>; -u unregisters them; -s prints nothing\n");
}
} // namespace

int main(int argc, char** argv)
{
    bool unregister = false;
    bool silent = false;
    const char* library = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-u") == 0)
            unregister = true;
        else if (std::strcmp(argv[i], "-s") == 0)
            silent = true;
        else if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            s_usage();
            return 0;
        } else if (!library && argv[i][0] != '-')
            library = argv[i];
        else {
            s_usage();
            return 2;
        }
    }
    if (!library) {
        s_usage();
        return 2;
    }
    // dlopen sees absolute paths only: a bare name would be searched for along the library path
    char resolved[PATH_MAX];
    if (!::realpath(library, resolved)) {
        if (!silent)
            std::fprintf(stderr, "kvregsvr: %s: %s\n", library, std::strerror(errno));
        return 3;
    }
    void* handle = ::dlopen(resolved, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (!silent)
            std::fprintf(stderr, "kvregsvr: cannot load %s: %s\n", resolved, ::dlerror());
        return 3;
    }
    const char* entryName = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto entry = reinterpret_cast<EntryFn>(::dlsym(handle, entryName));
    if (!entry) {
        if (!silent)
            std::fprintf(stderr, "kvregsvr: %s has no entry point %s\n", resolved, entryName);
        return 4;
    }
    const HRESULT hr = entry();
    if (FAILED(hr)) {
        if (!silent)
            std::fprintf(stderr, "kvregsvr: %s in %s failed: 0x%08X\n", entryName, resolved, unsigned(hr));
        return 5;
    }
    if (!silent)
        std::printf("kvregsvr: %s in %s succeeded\n", entryName, resolved);
    return 0; // the library stays loaded until the process ends, as COM servers do
}
