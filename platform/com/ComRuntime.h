// ComRuntime: the per-thread COM flag and object creation through the registry.
// CoCreateInstance finds HKCR\CLSID\{...}\InprocServer32, loads that absolute
// path with dlopen(RTLD_NOW|RTLD_LOCAL) once per process (servers stay loaded:
// CoFreeUnusedLibraries does nothing) and asks its DllGetClassObject.
// Apartment model: objects are used on the thread that created them.
#pragma once

#include "ComPtr.h"

constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD REGCLS_SINGLEUSE = 0;
constexpr DWORD REGCLS_MULTIPLEUSE = 1;

struct COSERVERINFO;

// S_OK the first time on a thread, S_FALSE again; RPC_E_CHANGED_MODE when the
// thread was initialised in the other model (the call then does not count).
KV_EXPORT HRESULT CoInitialize(void* reserved);
KV_EXPORT HRESULT CoInitializeEx(void* reserved, DWORD model);
KV_EXPORT void CoUninitialize();
KV_EXPORT bool KvCoIsInitialized();

// CO_E_NOTINITIALIZED without CoInitialize on the calling thread; REGDB_E_CLASSNOTREG
// for a class that is not registered; CO_E_DLLNOTFOUND when the registered server
// is not an absolute path or cannot be loaded; CO_E_ERRORINDLL without DllGetClassObject.
KV_EXPORT HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, COSERVERINFO* server, REFIID riid, void** object);
// (CoCreateInstance and CLSIDFromProgID are declared in ComPtr.h.)
// CLSIDFromProgID reads <ProgID>\CLSID; a ProgID without one is followed once through CurVer.
KV_EXPORT HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId); // task memory
KV_EXPORT void CoFreeUnusedLibraries();

// Class objects of this process, found before the registry (tests, built-in classes).
KV_EXPORT HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD context, DWORD flags, DWORD* cookie);
KV_EXPORT HRESULT CoRevokeClassObject(DWORD cookie);

// The registry text of a class: the absolute path registered as its in-process server.
KV_EXPORT std::optional<std::string> KvComServerPath(REFCLSID clsid);
