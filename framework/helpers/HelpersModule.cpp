// HelpersModule: the general helpers library's exports: the four COM server
// entry points and the framework factory OmnivellGetObject, both over the
// library's class table. Called on the loading (user-interface) thread.
//
// Choices for this system:
// - No type library: each interface carries its own member table, so
//   registration writes the classes and the application id only.
// - A null out pointer of OmnivellGetObject answers E_POINTER (after the
//   null-name check), as every framework factory here does.
#include "HelpersClassTable.h"
#include "HelpersIds.h"

#include <shared/OmnivellObjectFactory.h>

#include <vector>

namespace {

const KvComServerInfo& s_server()
{
    // the server view of the class table, built once when first asked (owned by this module)
    static const std::vector<KvComClassEntry> s_entries = [] {
        std::vector<KvComClassEntry> entries;
        for (const KvHelpersClass& entry : kvHelpersClasses())
            entries.push_back(entry.com);
        return entries;
    }();
    static const KvComServerInfo s_info{s_entries.data(), unsigned(s_entries.size()), &APPID_ZibHelpers, "ZibHelpers"};
    return s_info;
}

} // namespace

extern "C" KV_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object)
{
    try {
        return KvComServerGetClassObject(s_server(), clsid, riid, object);
    } catch (...) {
        return E_UNEXPECTED; // nothing crosses the export
    }
}

extern "C" KV_EXPORT HRESULT DllCanUnloadNow() { return KvModuleLockCount() == 0 ? S_OK : S_FALSE; }

extern "C" KV_EXPORT HRESULT DllRegisterServer()
{
    try {
        return KvComServerRegister(s_server(), reinterpret_cast<const void*>(&DllCanUnloadNow));
    } catch (...) {
        return E_UNEXPECTED;
    }
}

extern "C" KV_EXPORT HRESULT DllUnregisterServer()
{
    try {
        return KvComServerUnregister(s_server(), reinterpret_cast<const void*>(&DllCanUnloadNow));
    } catch (...) {
        return E_UNEXPECTED;
    }
}

extern "C" KV_EXPORT HRESULT OmnivellGetObject(LPCOLESTR name, IDispatch** out)
{
    try {
        if (!name)
            return E_INVALIDARG;
        if (!out)
            return E_POINTER;
        *out = nullptr;
        for (const KvHelpersClass& entry : kvHelpersClasses())
            if (entry.loaderName && KvOmnivellNameEquals(name, entry.loaderName))
                return entry.com.create(nullptr, IID_IDispatch, reinterpret_cast<void**>(out));
        return CLASS_E_CLASSNOTAVAILABLE;
    } catch (...) {
        return E_UNEXPECTED;
    }
}
