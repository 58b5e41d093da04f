// The server entry points of KorvaneView.so and the one module object of the
// library, made when the library is loaded. Registration writes a type library
// key of the control library besides the two classes, so a host can tell the
// library is registered; the classes are served from dispatch tables.
#include <CKorvaneViewCtrl.h>
#include <CKorvaneViewModule.h>
#include <CKorvaneViewPropPage.h>
#include <KorvaneViewRegistration.h>

#include <Registry.h>
#include <com/Com.h>

extern "C" KV_EXPORT HRESULT DllCanUnloadNow();

namespace {

const CKorvaneViewModule s_module(reinterpret_cast<const void*>(&DllCanUnloadNow));

const KvComServerInfo& s_server()
{
    static const KvComServerInfo s_info{KvComClassList<CKorvaneViewCtrl, CKorvaneViewPropPage>::s_entries,
                                        KvComClassList<CKorvaneViewCtrl, CKorvaneViewPropPage>::s_count, nullptr,
                                        nullptr};
    return s_info;
}

} // namespace

extern "C" KV_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object)
{
    return KvComServerGetClassObject(s_server(), clsid, riid, object);
}

extern "C" KV_EXPORT HRESULT DllCanUnloadNow()
{
    return KvModuleLockCount() == 0 ? S_OK : S_FALSE;
}

extern "C" KV_EXPORT HRESULT DllRegisterServer()
{
    const void* self = reinterpret_cast<const void*>(&DllCanUnloadNow);
    if (FAILED(KorvaneViewRegisterTypeLib(KvModulePath(self))))
        return SELFREG_E_TYPELIB;
    return SUCCEEDED(KvComServerRegister(s_server(), self)) ? S_OK : SELFREG_E_CLASS;
}

extern "C" KV_EXPORT HRESULT DllUnregisterServer()
{
    if (FAILED(KorvaneViewUnregisterTypeLib()))
        return SELFREG_E_TYPELIB; // the classes stay registered
    return SUCCEEDED(KvComServerUnregister(s_server(), reinterpret_cast<const void*>(&DllCanUnloadNow)))
               ? S_OK
               : SELFREG_E_CLASS;
}
