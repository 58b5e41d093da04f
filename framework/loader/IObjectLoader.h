// IObjectLoader: the object loader's interface and identities. The loader
// (KVObjectLoader.so, "Korvane.ObjectLoader") creates framework objects by
// module and object name through the module's `OmnivellGetObject` export.
// Apartment-threaded: used on the thread that created it.
#pragma once

#include <com/Com.h>

inline constexpr CLSID CLSID_ObjectLoader = KvGuid("{80658AEB-AFCA-48A1-BA20-150625FAEC90}");
inline constexpr GUID LIBID_KVObjectLoaderLib = KvGuid("{8423EB81-358E-4ECE-925C-F560B1D149D3}");
inline constexpr GUID APPID_KVObjectLoader = KvGuid("{86FBE4BC-5559-47EE-A4D5-61F77E6631BA}");

KV_DEFINE_IID(IObjectLoader, "412E9B00-5FD2-4AC6-9CDA-33D1AA0C63C9")
struct IObjectLoader : IDispatch {
    // sModule: a module file name relative to the loader's folder ("Vocabra",
    // "Paneron\\Paneron.dll"); sObject: an object name the module serves.
    virtual HRESULT CreateObject(BSTR sModule, BSTR sObject, IDispatch** objectInstance) = 0;

protected:
    ~IObjectLoader() = default;
};

KV_BEGIN_DISPATCH_TABLE(IObjectLoader)
    KV_DISP_METHOD(1, "CreateObject", CreateObject)
KV_END_DISPATCH_TABLE()
