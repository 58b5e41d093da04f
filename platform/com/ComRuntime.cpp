// CoInitialize flags, process-local class objects, and loading servers found in
// the registry. The loaded-server table lives here once per process.
#include "ComRuntime.h"
#include "ComObject.h"

#include <Registry.h>
#include <RegistryKey.h>
#include <TextConv.h>

#include <dlfcn.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Creates COM objects from class ids. A thread first counts itself in with CoInitializeEx;
// CoCreateInstance then asks CoGetClassObject for a class factory and lets that factory build the
// object. CoGetClassObject tries the class objects registered in this process, then the server
// path in the registry, whose library it loads and asks through DllGetClassObject. The
// initialisation count belongs to the calling thread, while class objects and loaded servers are
// shared by all threads under one recursive lock. The ProgID functions translate between names and
// class ids through the same registry reader.
struct ThreadCom {
    int count = 0;
    DWORD model = COINIT_APARTMENTTHREADED;
};
ThreadCom& s_thread()
{
    thread_local ThreadCom s_state; // the calling thread's CoInitialize count
    return s_state;
}

// One CoRegisterClassObject call. A clsid may appear more than once: lookup takes the earliest
// entry, and revoking that one by its cookie lets the next answer.
struct LocalClass {
    DWORD cookie;
    CLSID clsid;
    CComPtr<IUnknown> factory;
};

struct Runtime {
    // servers may be loaded by any initialised thread; recursive because a server's
    // static initialisers may create objects while it is being loaded
    std::recursive_mutex lock;
    std::map<std::string, void*> servers; // absolute path -> dlopen handle (never closed)
    std::vector<LocalClass> localClasses;
    // Starts at 1, so 0 is not handed out as a cookie unless the counter wraps.
    DWORD nextCookie = 1;
};
Runtime& s_runtime()
{
    static Runtime* s_instance = new Runtime; // never destroyed: servers stay loaded until the process ends
    return *s_instance;
}

// The default (or named) string value of HKCR\<subKey>.
std::optional<std::string> s_readClassesString(const std::string& subKey, const char* valueName = nullptr)
{
    CRegistryKey key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, subKey.c_str(), 0, KEY_READ, key.out()) != LONG(ERROR_SUCCESS))
        return std::nullopt;
    DWORD type = 0, size = 0;
    std::optional<std::string> text;
    // The first query passes no buffer and learns only type and size; the second fills a buffer of
    // that size. A value that is not a string counts as absent.
    if (RegQueryValueExA(key.get(), valueName, nullptr, &type, nullptr, &size) == LONG(ERROR_SUCCESS) &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        std::string data(size, '\0');
        if (RegQueryValueExA(key.get(), valueName, nullptr, &type, reinterpret_cast<LPBYTE>(data.data()), &size) ==
            LONG(ERROR_SUCCESS)) {
            // The stored size usually includes the terminator: "abc" arrives as 4 bytes and is cut
            // to 3. c_str() is terminated even if the stored data is not, so strlen stays inside
            // the buffer.
            data.resize(std::strlen(data.c_str()));
            text = std::move(data);
        }
    }
    return text;
}

// Must match the DllGetClassObject that KV_COM_SERVER defines: dlsym returns an untyped pointer,
// so the compiler cannot catch a difference.
typedef HRESULT (*GetClassObjectFn)(REFCLSID, REFIID, void**);

} // namespace

HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

HRESULT CoInitializeEx(void*, DWORD model)
{
    ThreadCom& t = s_thread();
    // Only the apartment bit decides, other flags are dropped: 0x6 gives the apartment model, 0x4
    // the multithreaded one.
    const DWORD wanted = (model & COINIT_APARTMENTTHREADED) ? COINIT_APARTMENTTHREADED : COINIT_MULTITHREADED;
    if (t.count > 0 && t.model != wanted)
        return RPC_E_CHANGED_MODE;
    t.model = wanted;
    return t.count++ == 0 ? S_OK : S_FALSE;
}

// A surplus call leaves the count at 0 instead of going negative. Once it is 0, the thread may
// initialise again in either model.
void CoUninitialize()
{
    ThreadCom& t = s_thread();
    if (t.count > 0)
        --t.count;
}

bool KvCoIsInitialized() { return s_thread().count > 0; }

void CoFreeUnusedLibraries() {}

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD, DWORD, DWORD* cookie)
{
    if (!factory || !cookie)
        return E_INVALIDARG;
    Runtime& r = s_runtime();
    std::lock_guard guard(r.lock);
    *cookie = r.nextCookie++;
    // Context and flags are not stored, so an entry serves every request for its clsid until
    // CoRevokeClassObject removes it.
    r.localClasses.push_back({*cookie, clsid, CComPtr<IUnknown>(factory)});
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie)
{
    CComPtr<IUnknown> released; // released outside the lock: its destructor may call back into COM
    {
        Runtime& r = s_runtime();
        std::lock_guard guard(r.lock);
        for (auto it = r.localClasses.begin(); it != r.localClasses.end(); ++it)
            if (it->cookie == cookie) {
                released = std::move(it->factory);
                r.localClasses.erase(it);
                return S_OK;
            }
    }
    return E_INVALIDARG;
}

std::optional<std::string> KvComServerPath(REFCLSID clsid)
{
    return s_readClassesString("CLSID\\" + KvGuidToString(clsid) + "\\InprocServer32");
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD, COSERVERINFO*, REFIID riid, void** object)
{
    if (!object)
        return E_INVALIDARG;
    *object = nullptr;
    if (!KvCoIsInitialized())
        return CO_E_NOTINITIALIZED;

    Runtime& r = s_runtime();
    // Holds the factory after the lock is released, so a concurrent revoke cannot destroy it
    // during the QueryInterface below, which runs unlocked.
    CComPtr<IUnknown> local;
    {
        std::lock_guard guard(r.lock);
        for (const LocalClass& c : r.localClasses)
            if (c.clsid == clsid) {
                local = c.factory;
                break;
            }
    }
    if (local)
        return local->QueryInterface(riid, object);

    const std::optional<std::string> path = KvComServerPath(clsid);
    if (!path)
        return REGDB_E_CLASSNOTREG;
    // only absolute paths reach dlopen: a bare name would be searched for along the library path
    if (path->empty() || path->front() != '/')
        return CO_E_DLLNOTFOUND;

    void* handle = nullptr;
    {
        // Lookup, dlopen and insert happen under one hold of the lock; otherwise two threads could
        // both miss the path and both load it.
        std::lock_guard guard(r.lock);
        auto it = r.servers.find(*path);
        if (it != r.servers.end()) {
            handle = it->second;
        } else {
            // RTLD_NOW makes an unresolved symbol fail here, as CO_E_DLLNOTFOUND, rather than at a
            // later call into the server.
            handle = ::dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!handle)
                return CO_E_DLLNOTFOUND;
            r.servers.emplace(*path, handle);
        }
    }
    // Needs no lock, because handles are never closed and this one stays valid.
    auto getClassObject = reinterpret_cast<GetClassObjectFn>(::dlsym(handle, "DllGetClassObject"));
    if (!getClassObject)
        return CO_E_ERRORINDLL;
    try {
        return getClassObject(clsid, riid, object);
    } catch (...) {
        return E_UNEXPECTED; // a server must not throw; never let it cross into the caller
    }
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    CComPtr<IClassFactory> factory;
    HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr))
        return hr;
    return factory->CreateInstance(outer, riid, object);
}

// The result is cleared before any lookup, so every failure after the argument check leaves
// CLSID_NULL.
HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid)
{
    if (!progId || !clsid)
        return E_INVALIDARG;
    *clsid = CLSID_NULL;
    const std::string name = utf16ToUtf8(progId);
    // A backslash would turn the name into a path to some deeper key, so it is refused here and
    // again for the CurVer text below.
    if (name.empty() || name.find('\\') != std::string::npos)
        return CO_E_CLASSSTRING;
    std::optional<std::string> text = s_readClassesString(name + "\\CLSID");
    if (!text) {
        // a version-independent ProgID without its own CLSID: follow CurVer once
        if (const auto current = s_readClassesString(name + "\\CurVer"); current && current->find('\\') == std::string::npos)
            text = s_readClassesString(*current + "\\CLSID");
    }
    if (!text)
        return CO_E_CLASSSTRING;
    const auto parsed = KvGuidFromString(*text);
    if (!parsed)
        return CO_E_CLASSSTRING;
    *clsid = *parsed;
    return S_OK;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId)
{
    if (!progId)
        return E_INVALIDARG;
    *progId = nullptr;
    const auto text = s_readClassesString("CLSID\\" + KvGuidToString(clsid) + "\\ProgID");
    if (!text)
        return REGDB_E_CLASSNOTREG;
    // The registry text is UTF-8 while callers expect UTF-16. The allocation counts the
    // terminator: a 3-unit name takes (3 + 1) * 2 = 8 bytes.
    const std::u16string wide = utf8ToUtf16(*text);
    *progId = static_cast<LPOLESTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(OLECHAR)));
    if (!*progId)
        return E_OUTOFMEMORY;
    std::memcpy(*progId, wide.c_str(), (wide.size() + 1) * sizeof(OLECHAR));
    return S_OK;
}
