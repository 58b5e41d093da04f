// Server side: the generic class factory and the registry entries of a server.
// Registration deletes and rewrites HKCR\CLSID\{...} of each class, so stale
// sub-keys of an earlier version do not survive; unregistration removes exactly
// the keys registration writes, never the parents CLSID and AppID.
#include "ComServer.h"

#include <Registry.h>
#include <RegistryKey.h>

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Supplies the server half of object creation: a class factory that wraps a plain creation
// function, and the code that writes and removes a server's registry entries.
// KvComServerGetClassObject finds the requested clsid in the server's class table and hands its
// creation function to KvCreateClassFactory; CreateInstance later calls that function.
// KvComServerRegister records the module's resolved path under each class, which is where
// CoGetClassObject looks for it. KvComServerUnregister walks the same table to delete those keys,
// so both must be given the same server description.
class CKvClassFactory : public CComObjectRoot, public IClassFactory {
public:
    BEGIN_COM_MAP(CKvClassFactory)
    COM_INTERFACE_ENTRY(IClassFactory)
    END_COM_MAP()

    HRESULT (*m_create)(IUnknown*, REFIID, void**) = nullptr;

    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) noexcept override
    {
        return KvComCall([&]() -> HRESULT {
            if (!object)
                return E_POINTER;
            *object = nullptr;
            // Stays null unless KvCreateClassFactory filled it in after construction.
            if (!m_create)
                return E_UNEXPECTED;
            try {
                return m_create(outer, riid, object);
            } catch (...) {
                return E_UNEXPECTED; // never let a constructor's exception cross the call
            }
        });
    }
    // Changes the count that DllCanUnloadNow tests for zero, so each lock needs a matching unlock
    // or the module keeps reporting that it is in use.
    HRESULT LockServer(BOOL lock) noexcept override
    {
        if (lock)
            ++KvModuleLockCount();
        else
            --KvModuleLockCount();
        return S_OK;
    }
};

// Creates the key if needed, then writes one string; a null valueName means the key's default
// value. The size passed includes the terminator, so "abc" is written as 4 bytes.
bool s_setString(HKEY root, const std::string& subKey, const char* valueName, const std::string& value)
{
    CRegistryKey key;
    if (RegCreateKeyExA(root, subKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.out(), nullptr) != LONG(ERROR_SUCCESS))
        return false;
    const LONG result = RegSetValueExA(key.get(), valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                       DWORD(value.size() + 1));
    return result == LONG(ERROR_SUCCESS);
}

// For keys such as Programmable, whose presence alone carries the meaning and which hold no value.
bool s_createKey(HKEY root, const std::string& subKey)
{
    CRegistryKey key;
    if (RegCreateKeyExA(root, subKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.out(), nullptr) != LONG(ERROR_SUCCESS))
        return false;
    return true;
}

// Results are ignored, so deleting a key that does not exist is not an error. That lets a first
// registration and a repeated unregistration pass through here.
void s_deleteTree(const std::string& subKey)
{
    RegDeleteTreeA(HKEY_CLASSES_ROOT, subKey.c_str());
    RegDeleteKeyA(HKEY_CLASSES_ROOT, subKey.c_str());
}

// "/opt/kv/libx.so" gives "libx.so"; a path without a slash comes back whole.
std::string s_fileName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

HRESULT KvCreateClassFactory(HRESULT (*create)(IUnknown*, REFIID, void**), REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    CComObject<CKvClassFactory>* factory = nullptr;
    HRESULT hr = CComObject<CKvClassFactory>::CreateInstance(&factory);
    if (FAILED(hr))
        return hr;
    factory->m_create = create;
    // Holds the factory across QueryInterface. After the Release below, a successful query leaves
    // the caller's reference as the one keeping it alive, and a failed query leaves none, so the
    // factory is destroyed.
    factory->AddRef();
    hr = factory->QueryInterface(riid, object);
    factory->Release();
    return hr;
}

HRESULT KvComServerGetClassObject(const KvComServerInfo& server, REFCLSID clsid, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Each entry's clsid pointer is dereferenced unchecked, so every class in the table must
    // provide one. With duplicates, the first entry wins.
    for (unsigned i = 0; i < server.count; ++i)
        if (*server.classes[i].info().clsid == clsid)
            return KvCreateClassFactory(server.classes[i].create, riid, object);
    return CLASS_E_CLASSNOTAVAILABLE;
}

std::string KvModulePath(const void* addressInModule)
{
    Dl_info info{};
    if (!addressInModule || !::dladdr(addressInModule, &info) || !info.dli_fname)
        return {};
    char resolved[PATH_MAX];
    // The loader may report a relative name or a symbolic link. realpath turns it into the
    // absolute path that CoGetClassObject insists on, and fails if the file is no longer there.
    if (!::realpath(info.dli_fname, resolved))
        return {};
    return resolved;
}

HRESULT KvComServerRegister(const KvComServerInfo& server, const void* addressInModule)
{
    // Resolved before anything is written, so an unknown path leaves the registry untouched.
    const std::string path = KvModulePath(addressInModule);
    if (path.empty())
        return SELFREG_E_CLASS;
    // &= does not short-circuit: after a failed write the rest of that class is still attempted,
    // and the loop then stops before the next class. Keys already written are not rolled back.
    bool ok = true;
    const std::string appId = server.appId ? KvGuidToString(*server.appId) : std::string();
    // Two entries are written: the id's key holds the display name, and a key named after the
    // module's file points back to the id.
    if (server.appId) {
        ok &= s_setString(HKEY_CLASSES_ROOT, "AppID\\" + appId, nullptr, server.appIdName ? server.appIdName : "");
        ok &= s_setString(HKEY_CLASSES_ROOT, "AppID\\" + s_fileName(path), "AppID", appId);
    }
    for (unsigned i = 0; i < server.count && ok; ++i) {
        const KvComClassInfo& c = server.classes[i].info();
        const std::string clsid = KvGuidToString(*c.clsid);
        const std::string description = c.description ? c.description : "";
        const std::string classKey = "CLSID\\" + clsid;
        // Has to come before the writes below, since it removes the whole class key. The ProgID
        // keys are not cleared first, only overwritten.
        s_deleteTree(classKey);
        ok &= s_setString(HKEY_CLASSES_ROOT, classKey, nullptr, description);
        ok &= s_setString(HKEY_CLASSES_ROOT, classKey + "\\InprocServer32", nullptr, path);
        ok &= s_setString(HKEY_CLASSES_ROOT, classKey + "\\InprocServer32", "ThreadingModel",
                          c.threadingModel ? c.threadingModel : "Apartment");
        if (c.progId)
            ok &= s_setString(HKEY_CLASSES_ROOT, classKey + "\\ProgID", nullptr, c.progId);
        if (c.versionIndependentProgId)
            ok &= s_setString(HKEY_CLASSES_ROOT, classKey + "\\VersionIndependentProgID", nullptr,
                              c.versionIndependentProgId);
        if (c.programmable)
            ok &= s_createKey(HKEY_CLASSES_ROOT, classKey + "\\Programmable");
        if (server.appId)
            ok &= s_setString(HKEY_CLASSES_ROOT, classKey, "AppID", appId);
        if (c.progId) {
            ok &= s_setString(HKEY_CLASSES_ROOT, c.progId, nullptr, description);
            ok &= s_setString(HKEY_CLASSES_ROOT, std::string(c.progId) + "\\CLSID", nullptr, clsid);
        }
        // This name gets its own CLSID, so CLSIDFromProgID resolves it directly without following
        // CurVer. CurVer is written only when there is a versioned ProgID to name.
        if (c.versionIndependentProgId) {
            ok &= s_setString(HKEY_CLASSES_ROOT, c.versionIndependentProgId, nullptr, description);
            ok &= s_setString(HKEY_CLASSES_ROOT, std::string(c.versionIndependentProgId) + "\\CLSID", nullptr, clsid);
            if (c.progId)
                ok &= s_setString(HKEY_CLASSES_ROOT, std::string(c.versionIndependentProgId) + "\\CurVer", nullptr,
                                  c.progId);
        }
    }
    return ok ? S_OK : SELFREG_E_CLASS;
}

// Returns S_OK whether or not the keys existed, because s_deleteTree reports nothing.
HRESULT KvComServerUnregister(const KvComServerInfo& server, const void* addressInModule)
{
    for (unsigned i = 0; i < server.count; ++i) {
        const KvComClassInfo& c = server.classes[i].info();
        s_deleteTree("CLSID\\" + KvGuidToString(*c.clsid));
        if (c.progId)
            s_deleteTree(c.progId);
        if (c.versionIndependentProgId)
            s_deleteTree(c.versionIndependentProgId);
    }
    if (server.appId) {
        s_deleteTree("AppID\\" + KvGuidToString(*server.appId));
        // The file-name key can be found only through the module's current path; if that cannot be
        // resolved, this key is left while the others are still removed.
        const std::string path = KvModulePath(addressInModule);
        if (!path.empty())
            s_deleteTree("AppID\\" + s_fileName(path));
    }
    return S_OK;
}
