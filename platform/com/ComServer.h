// ComServer: what an in-process server library needs: its class table, its four
// entry points (DllGetClassObject, DllCanUnloadNow, DllRegisterServer,
// DllUnregisterServer) declared in one line, and the registration it writes:
// HKCR\CLSID\{...} (description, InprocServer32 = the module's absolute path with
// ThreadingModel, ProgID, VersionIndependentProgID, Programmable, AppID), the
// ProgID keys (CLSID, CurVer) and the AppID keys. Called on the loading thread.
#pragma once

#include "ComObject.h"
#include "ComRuntime.h"

struct KvComClassEntry {
    const KvComClassInfo& (*info)();
    HRESULT (*create)(IUnknown* outer, REFIID riid, void** object);
};

struct KvComServerInfo {
    const KvComClassEntry* classes;
    unsigned count;
    const GUID* appId;     // null: no application id
    const char* appIdName; // default value of AppID\{...}
};

template <class... Classes>
struct KvComClassList {
    static constexpr KvComClassEntry s_entries[] = {{&Classes::_getClassInfo, &Classes::_createInstance}...};
    static constexpr unsigned s_count = sizeof...(Classes);
};

// A class factory over a creation function (one per DllGetClassObject call).
KV_EXPORT HRESULT KvCreateClassFactory(HRESULT (*create)(IUnknown*, REFIID, void**), REFIID riid, void** object);

KV_EXPORT HRESULT KvComServerGetClassObject(const KvComServerInfo& server, REFCLSID clsid, REFIID riid, void** object);
// `addressInModule`: any function of the server, so its file can be found (dladdr + realpath).
KV_EXPORT HRESULT KvComServerRegister(const KvComServerInfo& server, const void* addressInModule);
KV_EXPORT HRESULT KvComServerUnregister(const KvComServerInfo& server, const void* addressInModule);
// The absolute, resolved path of the module holding `addressInModule`; empty when unknown.
KV_EXPORT std::string KvModulePath(const void* addressInModule);

// In one .cpp of a server library, after the classes:
//   KV_COM_SERVER(CObjectLoader)
//   KV_COM_SERVER_WITH_APPID(APPID_KVConfigWrapLib, "KVConfigWrapLib", CKVConfigWrapper)
#define KV_COM_SERVER_WITH_APPID(appIdConstant, appIdText, ...)                                                    \
    static const KvComServerInfo& s_kvComServer()                                                                   \
    {                                                                                                              \
        static const KvComServerInfo s_server{KvComClassList<__VA_ARGS__>::s_entries,                              \
                                              KvComClassList<__VA_ARGS__>::s_count, appIdConstant, appIdText};     \
        return s_server;                                                                                           \
    }                                                                                                              \
    extern "C" KV_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object)                     \
    {                                                                                                              \
        return KvComServerGetClassObject(s_kvComServer(), clsid, riid, object);                                     \
    }                                                                                                              \
    extern "C" KV_EXPORT HRESULT DllCanUnloadNow() { return KvModuleLockCount() == 0 ? S_OK : S_FALSE; }          \
    extern "C" KV_EXPORT HRESULT DllRegisterServer()                                                               \
    {                                                                                                              \
        return KvComServerRegister(s_kvComServer(), reinterpret_cast<const void*>(&DllCanUnloadNow));               \
    }                                                                                                              \
    extern "C" KV_EXPORT HRESULT DllUnregisterServer()                                                             \
    {                                                                                                              \
        return KvComServerUnregister(s_kvComServer(), reinterpret_cast<const void*>(&DllCanUnloadNow));             \
    }
#define KV_COM_SERVER(...) KV_COM_SERVER_WITH_APPID(nullptr, nullptr, __VA_ARGS__)
