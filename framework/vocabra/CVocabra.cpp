// CVocabra: the table, its dual interface and the keys as dynamic members;
// the module's server entry points and its factory export.
//
// Choices for this system:
// - getString answers E_OUTOFMEMORY (with error information) when the copy of
//   the text cannot be made, never S_OK with a null string.
// - GetMemberProperties answers for IVocabra's own members too (method, get,
//   put from the member table), so a script bridge can tell getStringWithParams
//   from a key; keys answer the requested mask ANDed with 0x2841.
// - There is no aggregation in our COM runtime: an outer object is refused.
#include "CVocabra.h"

#include "CKeysEnumerator.h"

#include <shared/OmnivellDiagnostics.h>
#include <shared/OmnivellObjectFactory.h>

#include <algorithm>
#include <new>

namespace {

// Keeps a table of texts by key and shows it both as fixed interface members and as one dynamic
// member per key. m_index maps a key to a position that is shared by m_keys and m_values, and the
// key's DISPID is 21 plus that position, so the three containers must change together. Scripts
// turn a name into an id with GetDispID and read it with InvokeEx, which answers keys itself and
// passes other ids to Invoke and the member table. Texts leave as fresh BSTRs, most of them
// through _copyOut.
const DispInterface& s_table() { return KvDispatchTableOf<IVocabra>::s_table; }

// No put bit is included, matching InvokeEx, which refuses to assign to a key.
constexpr DWORD kKeyProperties = fdexPropCanGet | fdexPropNoSideEffects | fdexPropCannotConstruct |
                                 fdexPropCannotSourceEvents; // 0x2841

} // namespace

// ---------------------------------------------------------------- helpers

std::optional<std::size_t> CVocabra::_positionOf(DISPID id) const
{
    // Tested before the subtraction, since a negative difference would turn into a huge unsigned
    // position. With 3 keys, ids 21 to 23 give 0 to 2, while 20 and 24 give nullopt.
    if (id < kVocabraFirstKeyDispId)
        return std::nullopt;
    const std::size_t position = std::size_t(id - kVocabraFirstKeyDispId);
    return position < m_keys.size() ? std::optional<std::size_t>(position) : std::nullopt;
}

// Walks the hash map, so the order is unspecified, need not be insertion order and may change when
// a key is added.
std::vector<std::size_t> CVocabra::_indexOrder() const
{
    std::vector<std::size_t> order;
    order.reserve(m_index.size());
    for (const auto& entry : m_index)
        order.push_back(entry.second);
    return order;
}

// Needs a valid out pointer; the callers test theirs first. On failure *out is left null.
HRESULT CVocabra::_copyOut(std::u16string_view text, BSTR* out)
{
    *out = SysAllocStringLen(text.data(), UINT(text.size()));
    if (*out)
        return S_OK;
    ReportWin32Error(ERROR_NOT_ENOUGH_MEMORY); // the error information a script sees
    return E_OUTOFMEMORY;
}

// ---------------------------------------------------------------- IDispatch

HRESULT CVocabra::GetTypeInfoCount(UINT* count) noexcept
{
    if (!count)
        return E_POINTER;
    *count = 0; // no type libraries
    return S_OK;
}

HRESULT CVocabra::GetTypeInfo(UINT, LCID, ITypeInfo** info) noexcept
{
    if (info)
        *info = nullptr;
    return E_NOTIMPL;
}

HRESULT CVocabra::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) noexcept
{
    if (riid != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
    return KvDispGetIDsOfNames(s_table(), names, count, ids);
}

HRESULT CVocabra::Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* exception, UINT* argError) noexcept
{
    // The class has two IDispatch bases, and the member table is written against IVocabra, so the
    // cast picks that one.
    return KvDispInvoke(s_table(), static_cast<IVocabra*>(this), id, riid, flags, params, result, exception,
                        argError);
}

// ---------------------------------------------------------------- IVocabra

HRESULT CVocabra::clear() noexcept
{
    // All three go together, otherwise the index would point past the vectors. Key ids held by a
    // caller lose their meaning, as numbering starts again at 21. m_publicKeyFile keeps its value.
    m_index.clear();
    m_values.clear();
    m_keys.clear();
    m_language.Empty();
    return S_OK;
}

HRESULT CVocabra::putString(BSTR key, BSTR value) noexcept
{
    try {
        const std::u16string keyText(KvBstrView(key));
        std::u16string valueText(KvBstrView(value));
        const auto found = m_index.find(keyText);
        if (found != m_index.end()) {
            // Only the text is replaced; the key keeps its position and so its DISPID.
            m_values[found->second] = std::move(valueText);
            return S_OK;
        }
        // make room everywhere first, so a failure leaves the table as it was
        m_keys.reserve(m_keys.size() + 1);
        m_values.reserve(m_values.size() + 1);
        // The size before the append is the new position: the first key gets 0, the next 1.
        m_index.emplace(keyText, m_keys.size());
        m_keys.push_back(keyText);
        m_values.push_back(std::move(valueText));
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CVocabra::getString(BSTR key, BSTR* value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!value)
            return E_POINTER;
        *value = nullptr;
        const std::u16string_view keyText = KvBstrView(key);
        const auto found = m_index.find(std::u16string(keyText));
        // An absent key is answered with its own text, so an untranslated identifier still shows
        // up as something readable. Both branches are views, and the only copy is the one made for
        // the caller.
        return _copyOut(found != m_index.end() ? std::u16string_view(m_values[found->second]) : keyText, value);
    });
}

HRESULT CVocabra::put_language(BSTR language) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (language == m_language.m_str)
            return S_OK; // the same string object: nothing to copy
        if (!language) {
            m_language.Empty();
            return S_OK;
        }
        // The copy is made before the member is touched, so running out of memory keeps the old
        // language.
        CComBSTR copy(KvBstrView(language));
        if (!copy)
            return E_OUTOFMEMORY;
        m_language = std::move(copy);
        return S_OK;
    });
}

HRESULT CVocabra::get_language(BSTR* language) noexcept
{
    if (!language)
        return E_POINTER;
    *language = nullptr;
    // No language is a success with a null string, not an error.
    if (!m_language)
        return S_OK;
    return _copyOut(m_language.view(), language);
}

HRESULT CVocabra::put_publicKeyFile(BSTR file) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (file == m_publicKeyFile.m_str)
            return S_OK;
        if (!file) {
            m_publicKeyFile.Empty();
            return S_OK;
        }
        CComBSTR copy(KvBstrView(file));
        if (!copy)
            return E_OUTOFMEMORY;
        m_publicKeyFile = std::move(copy);
        return S_OK;
    });
}

HRESULT CVocabra::enumKeys(IEnumString** keys) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!keys)
            return E_POINTER;
        *keys = nullptr;
        try {
            // The enumerator gets its own strings, so later changes to the table do not disturb a
            // running enumeration.
            std::vector<std::u16string> copies;
            for (std::size_t position : _indexOrder())
                copies.push_back(m_keys[position]);
            return CKeysEnumerator::s_create(std::move(copies), keys);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    });
}

HRESULT CVocabra::getStringWithParams(BSTR key, LONG count, BSTR* params, BSTR* value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!value)
            return E_POINTER;
        *value = nullptr;
        const std::u16string_view keyText = KvBstrView(key);
        try {
            const auto found = m_index.find(std::u16string(keyText));
            if (found == m_index.end())
                return _copyOut(keyText, value); // an absent key comes back unsubstituted
            // For example, the text "%1 of %2" with the params "3" and "7" comes back as "3 of 7".
            return _copyOut(formatWithParams(m_values[found->second], count, params), value);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    });
}

HRESULT CVocabra::Clone(IVocabra** copy) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!copy)
            return E_POINTER;
        *copy = nullptr;
        CComObject<CVocabra>* created = nullptr;
        HRESULT hr = CComObject<CVocabra>::CreateInstance(&created);
        if (FAILED(hr))
            return hr;
        // Takes the first reference on the new object; Detach at the end passes that same
        // reference to the caller.
        CComPtr<IVocabra> holder(static_cast<IVocabra*>(created)); // ends the object if a copy fails
        try {
            created->m_index = m_index;
            created->m_values = m_values;
            created->m_keys = m_keys;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        // A null source is skipped first, so a null result after the assignment can only mean that
        // the copy failed.
        if ((m_language && !(created->m_language = m_language)) ||
            (m_publicKeyFile && !(created->m_publicKeyFile = m_publicKeyFile)))
            return E_OUTOFMEMORY;
        *copy = holder.Detach();
        return S_OK;
    });
}

// ---------------------------------------------------------------- IDispatchEx

HRESULT CVocabra::GetDispID(BSTR name, DWORD, DISPID* id) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!id)
            return E_POINTER;
        // Keys are looked up before the interface's own members, so a key named "save" hides the
        // method of that name from callers of GetDispID.
        const auto found = m_index.find(std::u16string(KvBstrView(name)));
        if (found != m_index.end()) {
            *id = kVocabraFirstKeyDispId + DISPID(found->second);
            return S_OK;
        }
        const std::u16string text(KvBstrView(name));
        LPOLESTR names[] = {const_cast<LPOLESTR>(text.c_str())};
        if (SUCCEEDED(KvDispGetIDsOfNames(s_table(), names, 1, id)))
            return S_OK;
        *id = DISPID_VALUE; // unknown names read as the empty string
        return S_OK;
    });
}

HRESULT CVocabra::InvokeEx(DISPID id, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* exception, IServiceProvider*) noexcept
{
    return KvComCall([&]() -> HRESULT {
        // Must come before the key test: this id lies below 21 and would otherwise go to Invoke.
        // It is what GetDispID gives for unknown names.
        if (id == DISPID_VALUE) {
            if (result) {
                VariantInit(result);
                result->vt = VT_BSTR;
                result->bstrVal = SysAllocStringLen(u"", 0);
                if (!result->bstrVal) {
                    result->vt = VT_EMPTY;
                    return E_OUTOFMEMORY;
                }
            }
            return S_OK;
        }
        const std::optional<std::size_t> position = _positionOf(id);
        // Fixed members and ids past the last key both take this way; the member table decides
        // about them.
        if (!position)
            return Invoke(id, IID_NULL, locale, flags, params, result, exception, nullptr);
        if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)))
            return DISP_E_MEMBERNOTFOUND;
        if (!result)
            return S_OK;
        VariantInit(result);
        try {
            std::u16string text;
            if (flags & DISPATCH_METHOD) {
                // positional arguments follow the named ones and are stored last first
                const UINT count = params ? params->cArgs - std::min(params->cNamedArgs, params->cArgs) : 0;
                // Starts as null strings, and an argument that is null or cannot be converted
                // stays so, which formats as "(null)". The minimum in the count above keeps the
                // unsigned subtraction from wrapping.
                std::vector<CComBSTR> texts(count);
                for (UINT i = 0; i < count; ++i) {
                    CComVariant converted;
                    // With 3 arguments, i = 0 reads rgvarg[2], the first one the script wrote.
                    const VARIANT& argument = params->rgvarg[params->cArgs - 1 - i];
                    if (argument.vt != VT_NULL && SUCCEEDED(VariantChangeType(&converted, &argument, 0, VT_BSTR)) &&
                        converted.vt == VT_BSTR)
                        texts[i] = CComBSTR(KvBstrView(converted.bstrVal));
                }
                // Borrowed pointers only; texts owns the strings and has to outlive the formatting
                // call.
                std::vector<BSTR> raw;
                for (CComBSTR& t : texts)
                    raw.push_back(t.m_str);
                text = formatWithParams(m_values[*position], LONG(count), raw.data());
            } else {
                text = m_values[*position];
            }
            BSTR out = nullptr;
            const HRESULT hr = _copyOut(text, &out);
            if (FAILED(hr))
                return hr;
            // The type is set only once the string exists, so a failed copy leaves an empty
            // variant.
            result->vt = VT_BSTR;
            result->bstrVal = out;
            return S_OK;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    });
}

// Keys cannot be removed singly, which keeps positions free of gaps; GetNextDispID relies on this.
HRESULT CVocabra::DeleteMemberByName(BSTR, DWORD) noexcept { return E_NOTIMPL; }
HRESULT CVocabra::DeleteMemberByDispID(DISPID) noexcept { return E_NOTIMPL; }

HRESULT CVocabra::GetMemberProperties(DISPID id, DWORD fetch, DWORD* properties) noexcept
{
    if (!properties)
        return E_POINTER;
    *properties = 0;
    if (_positionOf(id)) {
        *properties = fetch & kKeyProperties;
        return S_OK;
    }
    const WORD kinds = KvDispMemberKinds(s_table(), id);
    if (!kinds)
        return DISP_E_MEMBERNOTFOUND;
    DWORD known = fdexPropCannotConstruct | fdexPropCannotSourceEvents;
    // Each kind reports either its "can" or its "cannot" bit. "language" (id 6) has a getter and a
    // setter, so it gives cannot call, can get, can put; "publicKeyFile" (id 9) gives cannot get.
    known |= (kinds & DISPATCH_METHOD) ? fdexPropCanCall : fdexPropCannotCall;
    known |= (kinds & DISPATCH_PROPERTYGET) ? fdexPropCanGet : fdexPropCannotGet;
    known |= (kinds & DISPATCH_PROPERTYPUT) ? fdexPropCanPut : fdexPropCannotPut;
    *properties = fetch & known;
    return S_OK;
}

HRESULT CVocabra::GetMemberName(DISPID id, BSTR* name) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!name)
            return E_POINTER;
        *name = nullptr;
        // Only keys are named here; an id of a fixed member, such as 6, is answered as unknown.
        const std::optional<std::size_t> position = _positionOf(id);
        if (!position)
            return DISP_E_UNKNOWNNAME;
        return _copyOut(m_keys[*position], name);
    });
}

HRESULT CVocabra::GetNextDispID(DWORD, DISPID id, DISPID* next) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!next)
            return E_POINTER;
        *next = DISPID_UNKNOWN;
        // The walk covers keys alone, in position order. With 3 keys it yields 21, 22 and 23, then
        // S_FALSE with DISPID_UNKNOWN; an empty table ends at once.
        if (id == DISPID_STARTENUM) {
            if (m_keys.empty())
                return S_FALSE;
            *next = kVocabraFirstKeyDispId;
            return S_OK;
        }
        const std::optional<std::size_t> position = _positionOf(id);
        if (!position || *position + 1 >= m_keys.size())
            return S_FALSE;
        *next = id + 1;
        return S_OK;
    });
}

HRESULT CVocabra::GetNameSpaceParent(IUnknown** parent) noexcept
{
    if (parent)
        *parent = nullptr;
    return E_NOTIMPL;
}

KV_COM_SERVER(CVocabra, CKeysEnumerator)
KV_OMNIVELL_OBJECTS({u"Omnivell.Vocabra", &CVocabra::_createInstance})
