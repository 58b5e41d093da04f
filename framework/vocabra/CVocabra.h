// CVocabra: the translation table behind IVocabra and its IDispatchEx view,
// where every key is a member with DISPID 21 + its position. Keys compare
// exactly (case-sensitive); positions follow insertion and survive a value
// change. Apartment-threaded, no locking. Private to the Vocabra module.
#pragma once

#include "IVocabra.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class CVocabra : public CComObjectRoot,
                 public CComCoClass<CVocabra, &CLSID_Vocabra>,
                 public IVocabra,
                 public IDispatchEx {
public:
    KV_DECLARE_REGISTRY("Omnivell.Vocabra.1", "Omnivell.Vocabra", "Vocabra Class")

    BEGIN_COM_MAP(CVocabra)
    COM_INTERFACE_ENTRY(IVocabra)
    COM_INTERFACE_ENTRY2(IDispatch, IVocabra)
    COM_INTERFACE_ENTRY(IDispatchEx)
    END_COM_MAP()

    // "%1".."%9" of text filled from params (count of them; a null entry or a
    // null array gives "(null)"), "%%" gives "%", a final "%" is dropped, any
    // other "%x" stays.
    static std::u16string formatWithParams(std::u16string_view text, LONG count, const BSTR* params);

    // IDispatch (the dual interface's members; both bases share these)
    HRESULT GetTypeInfoCount(UINT* count) noexcept override;
    HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) noexcept override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) noexcept override;
    HRESULT Invoke(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) noexcept override;

    // IVocabra
    HRESULT load(BSTR file) noexcept override;
    HRESULT save(BSTR file) noexcept override;
    HRESULT clear() noexcept override;
    HRESULT putString(BSTR key, BSTR value) noexcept override;
    HRESULT getString(BSTR key, BSTR* value) noexcept override;
    HRESULT put_language(BSTR language) noexcept override;
    HRESULT get_language(BSTR* language) noexcept override;
    HRESULT enumKeys(IEnumString** keys) noexcept override;
    HRESULT getStringWithParams(BSTR key, LONG count, BSTR* params, BSTR* value) noexcept override;
    HRESULT put_publicKeyFile(BSTR file) noexcept override;
    HRESULT Clone(IVocabra** copy) noexcept override;

    // IDispatchEx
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
    // The position of a key DISPID, nullopt for other ids.
    std::optional<std::size_t> _positionOf(DISPID id) const;
    // The key order of the index (enumKeys and save go by it).
    std::vector<std::size_t> _indexOrder() const;
    // Copies text into a new BSTR at *out; E_OUTOFMEMORY (with error
    // information) when the copy cannot be made.
    static HRESULT _copyOut(std::u16string_view text, BSTR* out);

    std::unordered_map<std::u16string, std::size_t> m_index; // key -> position
    std::vector<std::u16string> m_values;                    // by position
    std::vector<std::u16string> m_keys;                      // by position
    CComBSTR m_language;                                     // null: none
    CComBSTR m_publicKeyFile;                                // stored and copied only
};
