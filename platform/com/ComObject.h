// ComObject: how our COM classes are written, ATL-style: a class derives from
// CComObjectRoot (reference count), CComCoClass (its CLSID, creation, Error) and
// its interfaces, lists them in a COM map, and is instantiated as CComObject<T>,
// which supplies IUnknown. No aggregation (CLASS_E_NOAGGREGATION). Objects are
// apartment-bound: they are used on the thread that made them.
#pragma once

#include "ComPtr.h"
#include "ErrorInfo.h"

#include <atomic>
#include <new>
#include <type_traits>

// Objects alive in this module (each module has its own copy: hidden symbol), for DllCanUnloadNow.
inline std::atomic<long>& KvModuleLockCount()
{
    static std::atomic<long> s_count{0}; // owned by the module that includes this header
    return s_count;
}

struct KvComMapEntry {
    const IID* iid;
    void* (*cast)(void* self); // the object (as its class) to the interface pointer
};

// One entry per interface; the first entry is the object's IUnknown identity.
//   BEGIN_COM_MAP(CFoo)
//       COM_INTERFACE_ENTRY(IFoo)
//       COM_INTERFACE_ENTRY(IDispatch)
//   END_COM_MAP()
#define BEGIN_COM_MAP(Class)                                                                                       \
public:                                                                                                            \
    using _kvComMapClass = Class;                                                                                  \
    static const KvComMapEntry* _getComMap()                                                                       \
    {                                                                                                              \
        static const KvComMapEntry s_entries[] = {
#define COM_INTERFACE_ENTRY(Interface)                                                                             \
    {&KvInterfaceId<Interface>::value,                                                                             \
     [](void* self) -> void* { return static_cast<Interface*>(static_cast<_kvComMapClass*>(self)); }},
// An interface reached through one of several bases that derive from it (IDispatch of a class with two duals).
#define COM_INTERFACE_ENTRY2(Interface, Via)                                                                       \
    {&KvInterfaceId<Interface>::value,                                                                             \
     [](void* self) -> void* { return static_cast<Interface*>(static_cast<Via*>(static_cast<_kvComMapClass*>(self))); }},
// An interface answered under another id (a dispinterface id served by a dual interface).
#define COM_INTERFACE_ENTRY_IID(iid, Interface)                                                                    \
    {&(iid), [](void* self) -> void* { return static_cast<Interface*>(static_cast<_kvComMapClass*>(self)); }},
#define END_COM_MAP()                                                                                              \
    {nullptr, nullptr}                                                                                             \
    }                                                                                                              \
    ;                                                                                                              \
    return s_entries;                                                                                              \
    }                                                                                                              \
    HRESULT _internalQueryInterface(REFIID riid, void** object)                                                    \
    {                                                                                                              \
        return KvComMapQuery<_kvComMapClass>(this, _getComMap(), riid, object);                                     \
    }                                                                                                              \
    IUnknown* GetUnknown() { return static_cast<IUnknown*>(_getComMap()[0].cast(this)); }

template <class T>
HRESULT KvComMapQuery(T* self, const KvComMapEntry* map, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    void* found = nullptr;
    if (riid == IID_IUnknown) {
        found = map[0].cast(self);
    } else {
        for (const KvComMapEntry* e = map; e->iid; ++e)
            if (*e->iid == riid) {
                found = e->cast(self);
                break;
            }
        // IDispatchImpl's member table is answered without an entry of its own
        if (!found && riid == IID_IDispatchMembers) {
            if constexpr (std::is_convertible_v<T*, IDispatchMembers*>)
                found = static_cast<IDispatchMembers*>(self);
        }
    }
    if (!found)
        return E_NOINTERFACE;
    static_cast<IUnknown*>(map[0].cast(self))->AddRef();
    *object = found;
    return S_OK;
}

struct CComSingleThreadModel {};
struct CComMultiThreadModel {};

template <class ThreadModel>
class CComObjectRootEx {
public:
    ULONG InternalAddRef() { return ++m_refCount; }
    ULONG InternalRelease() { return --m_refCount; }
    // Second-phase construction: a failure here destroys the object and is CreateInstance's result.
    HRESULT FinalConstruct() { return S_OK; }
    void FinalRelease() {}

protected:
    std::atomic<ULONG> m_refCount{0};
};
using CComObjectRoot = CComObjectRootEx<CComSingleThreadModel>;

// The most derived class: IUnknown for every interface of Base.
template <class Base>
class CComObject final : public Base {
public:
    template <class... Args>
    explicit CComObject(Args&&... args) : Base(std::forward<Args>(args)...)
    {
        ++KvModuleLockCount();
    }
    ~CComObject()
    {
        this->FinalRelease();
        --KvModuleLockCount();
    }
    CComObject(const CComObject&) = delete;
    CComObject& operator=(const CComObject&) = delete;

    HRESULT QueryInterface(REFIID riid, void** object) noexcept override
    {
        return this->_internalQueryInterface(riid, object);
    }
    ULONG AddRef() noexcept override { return this->InternalAddRef(); }
    ULONG Release() noexcept override
    {
        const ULONG count = this->InternalRelease();
        if (count == 0)
            delete this; // the COM contract: the last Release ends the object
        return count;
    }
    // A new object with no reference yet (the caller AddRefs or queries it).
    static HRESULT CreateInstance(CComObject<Base>** object)
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        CComObject<Base>* created = nullptr;
        try {
            created = new (std::nothrow) CComObject<Base>();
        } catch (...) {
            return E_FAIL; // a constructor must not throw; never let it cross the boundary
        }
        if (!created)
            return E_OUTOFMEMORY;
        // hold a reference while FinalConstruct runs, so an AddRef/Release pair in it cannot end the object
        created->InternalAddRef();
        HRESULT hr;
        try {
            hr = created->FinalConstruct();
        } catch (...) {
            hr = E_FAIL;
        }
        created->InternalRelease();
        if (FAILED(hr)) {
            delete created;
            return hr;
        }
        *object = created;
        return S_OK;
    }
};

// Creates a Base object and answers the asked interface (one reference).
template <class Base>
HRESULT KvCreateComObject(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    CComObject<Base>* created = nullptr;
    HRESULT hr = CComObject<Base>::CreateInstance(&created);
    if (FAILED(hr))
        return hr;
    created->AddRef();
    hr = created->QueryInterface(riid, object);
    created->Release();
    return hr;
}

// Registration facts of a coclass (see KV_DECLARE_REGISTRY and ComServer.h).
struct KvComClassInfo {
    const CLSID* clsid;
    const char* progId;                   // "Korvane.ObjectLoader.1"; null: none
    const char* versionIndependentProgId; // "Korvane.ObjectLoader"; null: none
    const char* description;              // "ObjectLoader Class"
    const char* threadingModel;           // "Apartment"
    bool programmable;                    // writes the empty "Programmable" key
};

// In the class body of a coclass:
//   KV_DECLARE_REGISTRY("Korvane.ObjectLoader.1", "Korvane.ObjectLoader", "ObjectLoader Class")
#define KV_DECLARE_REGISTRY(progId, versionIndependentProgId, description)                                         \
    static const KvComClassInfo& _getClassInfo()                                                                   \
    {                                                                                                              \
        static const KvComClassInfo s_info{&GetObjectCLSID(), progId, versionIndependentProgId, description,       \
                                           "Apartment", true};                                                     \
        return s_info;                                                                                             \
    }

template <class T, const CLSID* pclsid = &CLSID_NULL>
class CComCoClass {
public:
    static const CLSID& GetObjectCLSID() { return *pclsid; }

    // The class factory's creation function.
    static HRESULT _createInstance(IUnknown* outer, REFIID riid, void** object)
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        return KvCreateComObject<T>(riid, object);
    }
    template <class Q>
    static HRESULT CreateInstance(Q** object)
    {
        return KvCreateComObject<T>(KvInterfaceId<Q>::value, reinterpret_cast<void**>(object));
    }

    static HRESULT Error(LPCOLESTR description, REFIID iid = GUID_NULL, HRESULT hr = E_FAIL)
    {
        return AtlReportError(GetObjectCLSID(), description, iid, hr);
    }
    static HRESULT Error(const char* description, REFIID iid = GUID_NULL, HRESULT hr = E_FAIL)
    {
        return AtlReportError(GetObjectCLSID(), description, iid, hr);
    }
};

// ISupportErrorInfo for the listed interfaces of a class:
//   public ISupportErrorInfoImpl<&IID_IFoo>   and COM_INTERFACE_ENTRY(ISupportErrorInfo)
template <const IID*... piids>
class ISupportErrorInfoImpl : public ISupportErrorInfo {
public:
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) noexcept override
    {
        return ((riid == *piids) || ...) ? S_OK : S_FALSE;
    }
};
