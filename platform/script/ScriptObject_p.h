// CScriptObject: a script object or function as COM sees it: an IDispatchEx
// with DISPIDs handed out per name as they are asked for. A function answers
// DISPID_VALUE (the named DISPID_THIS argument becomes `this`). It holds the
// heap weakly: after Close every call answers E_UNEXPECTED. UI thread only.
#pragma once

#include <com/ComInterfaces.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CScriptRuntime;

// Asked of an IDispatch to learn whether it is one of ours (answers the CScriptObject itself).
inline constexpr IID IID_KvScriptObject = KvGuid("{9C3E5A17-2B6D-4F80-A1C4-7E2D9B5F3A68}");

class CScriptObject final : public IDispatchEx {
public:
    CScriptObject(std::weak_ptr<CScriptRuntime> runtime, std::uint32_t ref, void* heapObject);
    ~CScriptObject();
    CScriptObject(const CScriptObject&) = delete;
    CScriptObject& operator=(const CScriptObject&) = delete;

    HRESULT QueryInterface(REFIID riid, void** object) noexcept override;
    ULONG AddRef() noexcept override { return ++m_refCount; }
    ULONG Release() noexcept override;

    // A script object coming back into its own heap is the object itself again.
    bool belongsTo(const CScriptRuntime* runtime) const;
    std::uint32_t ref() const { return m_ref; }

    HRESULT GetTypeInfoCount(UINT* count) noexcept override;
    HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) noexcept override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) noexcept override;
    HRESULT Invoke(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) noexcept override;

    HRESULT GetDispID(BSTR name, DWORD flags, DISPID* id) noexcept override;
    HRESULT InvokeEx(DISPID id, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                     IServiceProvider* caller) noexcept override;
    HRESULT DeleteMemberByName(BSTR name, DWORD flags) noexcept override;
    HRESULT DeleteMemberByDispID(DISPID id) noexcept override;
    HRESULT GetMemberProperties(DISPID id, DWORD fetch, DWORD* properties) noexcept override;
    HRESULT GetMemberName(DISPID id, BSTR* name) noexcept override;
    HRESULT GetNextDispID(DWORD flags, DISPID id, DISPID* next) noexcept override;
    HRESULT GetNameSpaceParent(IUnknown** parent) noexcept override;

private:
    HRESULT _dispId(std::u16string_view name, DWORD flags, DISPID* id);
    HRESULT _invoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception);
    DISPID _idFor(std::u16string_view name);

    std::atomic<ULONG> m_refCount{0};
    std::weak_ptr<CScriptRuntime> m_runtime;
    std::uint32_t m_ref;   // the object's slot in the heap's reference table
    void* m_heapObject;    // identity of the object while the slot holds it
    std::vector<std::u16string> m_names; // DISPID n is m_names[n - 1]
};
