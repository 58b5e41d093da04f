// Script objects as IDispatchEx. Property reads, writes and calls go through
// small natives run by callScript, so script errors come back as
// DISP_E_EXCEPTION with EXCEPINFO and never jump over these frames.
#include "ScriptObject_p.h"
#include "ScriptRuntime_p.h"

#include <com/DispatchTable.h>

namespace {

// Lets COM callers look up, read, write, call, delete and enumerate members of an object living in
// a Duktape heap. _dispId and GetNextDispID turn names into DISPIDs recorded in m_names; _invoke,
// the delete methods and GetMemberName turn them back into names. Methods that enter the heap
// first lock the weak runtime pointer, refuse if it is closing, and set a DukStackGuard before
// pushing. Since even a property test can run script, lookups go through duk_safe_call and member
// access through callScript. DISPIDs belong to one object and mean nothing on another.
HRESULT s_closed(EXCEPINFO* exception)
{
    if (exception) {
        *exception = EXCEPINFO{};
        // The strings pass to the caller, who frees them with the rest of the EXCEPINFO.
        exception->bstrSource = SysAllocString(u"JScript runtime error");
        exception->bstrDescription = SysAllocString(u"The script engine has been closed");
        exception->scode = E_UNEXPECTED;
    }
    return E_UNEXPECTED;
}

// [obj key] -> [has]; under duk_safe_call (a script Proxy may trap it).
// (Safe calls run in the caller's frame: their arguments are the top values.)
duk_ret_t s_hasProp(duk_context* ctx, void*)
{
    const duk_idx_t object = duk_get_top(ctx) - 2;
    // The object test comes first because duk_has_prop throws for anything else. Only the top
    // value is taken as the result, so a key left unpopped does no harm.
    duk_push_boolean(ctx, duk_is_object(ctx, object) && duk_has_prop(ctx, object));
    return 1;
}

// [obj] -> [array of own enumerable keys]; under duk_safe_call.
duk_ret_t s_ownKeys(duk_context* ctx, void*)
{
    const duk_idx_t object = duk_get_top_index(ctx);
    duk_push_bare_array(ctx); // read back outside the safe call: no Array.prototype accessor may run there
    duk_enum(ctx, object, DUK_ENUM_OWN_PROPERTIES_ONLY);
    duk_uarridx_t n = 0;
    // With flag 0 duk_next pushes the key alone, giving [array enum key]; -3 is the array and the
    // put pops the key.
    while (duk_next(ctx, -1, 0))
        duk_put_prop_index(ctx, -3, n++);
    duk_pop(ctx);
    return 1;
}

// [obj key] -> [deleted]; under duk_safe_call.
duk_ret_t s_deleteProp(duk_context* ctx, void*)
{
    duk_push_boolean(ctx, duk_del_prop(ctx, duk_get_top(ctx) - 2));
    return 1;
}

void s_pushNative(duk_context* ctx, const char* name)
{
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, name);
    // Takes the stash out from under the function, so the net effect is one pushed value.
    duk_remove(ctx, -2);
}

// Folds A to Z only, independent of locale; letters such as É and é stay different.
std::u16string s_lower(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    return out;
}

} // namespace

// The reference count starts at 0, so the creator has to take a reference first; a temporary
// AddRef and Release pair before that would delete the object.
CScriptObject::CScriptObject(std::weak_ptr<CScriptRuntime> runtime, std::uint32_t ref, void* heapObject)
    : m_runtime(std::move(runtime)), m_ref(ref), m_heapObject(heapObject)
{
}

CScriptObject::~CScriptObject()
{
    // If the runtime is already gone there is no wrapper entry left to forget.
    if (const std::shared_ptr<CScriptRuntime> rt = m_runtime.lock())
        rt->forgetWrapper(m_heapObject, m_ref);
}

HRESULT CScriptObject::QueryInterface(REFIID riid, void** object) noexcept
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // This answer is the CScriptObject pointer itself, so the caller must cast the void* to that
    // class. It carries a reference like any other and needs a Release.
    if (riid == IID_KvScriptObject) {
        *object = this;
        AddRef();
        return S_OK;
    }
    // All three interfaces answer the same pointer, which keeps the COM identity rule for
    // IUnknown.
    if (riid != IID_IUnknown && riid != IID_IDispatch && riid != IID_IDispatchEx)
        return E_NOINTERFACE;
    *object = static_cast<IDispatchEx*>(this);
    AddRef();
    return S_OK;
}

// A slot number has meaning only in its own heap, so this has to be true before ref() is used
// there. An expired runtime gives false.
bool CScriptObject::belongsTo(const CScriptRuntime* runtime) const
{
    const std::shared_ptr<CScriptRuntime> rt = m_runtime.lock();
    return rt && rt.get() == runtime;
}

ULONG CScriptObject::Release() noexcept
{
    // Kept in a local because the member no longer exists after the delete.
    const ULONG count = --m_refCount;
    if (count == 0)
        delete this; // the COM contract: the last Release ends the object
    return count;
}

HRESULT CScriptObject::GetTypeInfoCount(UINT* count) noexcept
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT CScriptObject::GetTypeInfo(UINT, LCID, ITypeInfo** info) noexcept
{
    if (info)
        *info = nullptr;
    return E_NOTIMPL;
}

// Comparison is exact and names are only ever appended, so a DISPID keeps its name for the
// object's lifetime. Asking for "a", "b" and "a" again gives 1, 2 and 1. Starting at 1 keeps clear
// of DISPID_VALUE, which is 0, and of the negative reserved ids.
DISPID CScriptObject::_idFor(std::u16string_view name)
{
    for (std::size_t i = 0; i < m_names.size(); ++i)
        if (m_names[i] == name)
            return DISPID(i + 1);
    m_names.emplace_back(name);
    return DISPID(m_names.size());
}

HRESULT CScriptObject::_dispId(std::u16string_view name, DWORD flags, DISPID* id)
{
    *id = DISPID_UNKNOWN;
    try {
        const std::shared_ptr<CScriptRuntime> rt = m_runtime.lock();
        if (!rt || rt->isClosing())
            return E_UNEXPECTED;
        duk_context* ctx = rt->ctx();
        // Reserved up front, since a push beyond the reserve would raise an error outside any
        // protected call.
        if (!duk_check_stack(ctx, 8))
            return E_OUTOFMEMORY;
        DukStackGuard guard(ctx);
        rt->pushRef(m_ref);
        kvDukPushString16(ctx, name);
        // The safe call replaces its two arguments with one value, result or error, so a single
        // pop fits both outcomes. An error counts as not found.
        bool found = duk_safe_call(ctx, s_hasProp, nullptr, 2, 1) == DUK_EXEC_SUCCESS && duk_get_boolean(ctx, -1);
        duk_pop(ctx);
        std::u16string actual(name);
        if (!found && !(flags & fdexNameCaseSensitive)) {
            // Automation callers do not know our letter case: an own name that differs only in case
            rt->pushRef(m_ref);
            if (duk_safe_call(ctx, s_ownKeys, nullptr, 1, 1) == DUK_EXEC_SUCCESS && duk_is_array(ctx, -1)) {
                const std::u16string wanted = s_lower(name);
                const duk_size_t n = duk_get_length(ctx, -1);
                for (duk_size_t i = 0; i < n && !found; ++i) {
                    duk_get_prop_index(ctx, -1, duk_uarridx_t(i));
                    const std::u16string key = kvDukGetString16(ctx, -1);
                    duk_pop(ctx);
                    if (s_lower(key) == wanted) {
                        // The object's own spelling is what gets recorded: asked for "title" on an
                        // object with Title, later calls use Title. If several keys match, the
                        // first in enumeration order wins.
                        actual = key;
                        found = true;
                    }
                }
            }
            duk_pop(ctx);
        }
        // With fdexNameEnsure an absent name still gets a DISPID, but no property is created in
        // the heap.
        if (!found && !(flags & fdexNameEnsure))
            return DISP_E_UNKNOWNNAME;
        *id = _idFor(actual);
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT CScriptObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!names || !ids || count == 0)
            return E_INVALIDARG;
        const HRESULT hr = _dispId(names[0] ? std::u16string_view(names[0]) : std::u16string_view(), 0, &ids[0]);
        for (UINT i = 1; i < count; ++i)
            ids[i] = DISPID_UNKNOWN; // parameter names are not known
        // Further names would be parameter names, so a count above 1 reports DISP_E_UNKNOWNNAME
        // even when the member was found; ids[0] is filled all the same.
        return FAILED(hr) ? hr : count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
    });
}

HRESULT CScriptObject::GetDispID(BSTR name, DWORD flags, DISPID* id) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!id)
            return E_POINTER;
        return _dispId(KvBstrView(name), flags, id);
    });
}

HRESULT CScriptObject::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                              EXCEPINFO* exception, UINT*) noexcept
{
    return _invoke(id, flags, params, result, exception);
}

HRESULT CScriptObject::InvokeEx(DISPID id, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                EXCEPINFO* exception, IServiceProvider*) noexcept
{
    return _invoke(id, flags, params, result, exception);
}

HRESULT CScriptObject::_invoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                               EXCEPINFO* exception)
{
    try {
        // The shared pointer keeps the runtime alive until the call returns, even if the script
        // drops other owners meanwhile.
        const std::shared_ptr<CScriptRuntime> rt = m_runtime.lock();
        if (!rt || rt->isClosing())
            return s_closed(exception);
        duk_context* ctx = rt->ctx();
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        if (!params)
            params = &none;
        if (!duk_check_stack(ctx, duk_idx_t(8 + params->cArgs)))
            return E_OUTOFMEMORY;
        DukStackGuard guard(ctx);

        // named arguments: DISPID_THIS (the `this` of a call) and DISPID_PROPERTYPUT (the value put)
        const VARIANT* thisArg = nullptr;
        const VARIANT* putArg = nullptr;
        // Named arguments fill the front of rgvarg, at the same indices as their ids. Ids other
        // than these two are ignored.
        for (UINT i = 0; i < params->cNamedArgs; ++i) {
            if (params->rgdispidNamedArgs[i] == DISPID_THIS)
                thisArg = &params->rgvarg[i];
            else if (params->rgdispidNamedArgs[i] == DISPID_PROPERTYPUT)
                putArg = &params->rgvarg[i];
        }
        // Needs cNamedArgs to be no greater than cArgs, as the subtraction is unsigned.
        const UINT positional = params->cArgs - params->cNamedArgs;
        auto pushPositional = [&] {
            // For f(1, 2) with a `this`, rgvarg is [this, 2, 1] with one named entry: i runs 2,
            // then 1, pushing 1 and then 2.
            for (UINT i = params->cArgs; i-- > params->cNamedArgs;)
                rt->pushVariant(params->rgvarg[i]); // rgvarg is reversed
        };

        if (id == DISPID_VALUE) {
            rt->pushRef(m_ref);
            // DISPID_VALUE only calls the object itself; a plain read of a default value answers
            // DISP_E_MEMBERNOTFOUND.
            if (!duk_is_callable(ctx, -1) || !(flags & (DISPATCH_METHOD | DISPATCH_CONSTRUCT))) {
                duk_pop(ctx);
                return DISP_E_MEMBERNOTFOUND;
            }
            if (thisArg)
                rt->pushVariant(*thisArg);
            else
                duk_push_undefined(ctx);
            pushPositional();
            // The stack is [function this arguments], and the count covers the arguments alone.
            // The branches below push the object as `this` and the name as first argument, hence 1
            // + positional.
            return rt->callScript(duk_idx_t(positional), result, exception);
        }
        if (id < 1 || std::size_t(id) > m_names.size())
            return DISP_E_MEMBERNOTFOUND;
        // This reference is used up before callScript runs: script there may ask for new names,
        // and growing m_names would move the strings.
        const std::u16string& name = m_names[std::size_t(id - 1)];

        // Puts are tested before calls and reads. The value must arrive under DISPID_PROPERTYPUT;
        // a positional value alone is refused.
        if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
            if (!putArg)
                return DISP_E_PARAMNOTOPTIONAL;
            s_pushNative(ctx, "kvPutProp");
            rt->pushRef(m_ref);
            kvDukPushString16(ctx, name);
            rt->pushVariant(*putArg);
            return rt->callScript(2, nullptr, exception);
        }
        if (flags & DISPATCH_METHOD) {
            // calls the member with the object as `this`; a plain value answers a property read
            s_pushNative(ctx, (flags & DISPATCH_PROPERTYGET) ? "kvCallOrGet" : "kvCallMember");
            rt->pushRef(m_ref);
            kvDukPushString16(ctx, name);
            pushPositional();
            return rt->callScript(duk_idx_t(1 + positional), result, exception);
        }
        if (flags & DISPATCH_PROPERTYGET) {
            s_pushNative(ctx, "kvGetProp");
            rt->pushRef(m_ref);
            kvDukPushString16(ctx, name);
            return rt->callScript(1, result, exception);
        }
        return E_INVALIDARG;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT CScriptObject::DeleteMemberByName(BSTR name, DWORD flags) noexcept
{
    return KvComCall([&]() -> HRESULT {
        DISPID id = DISPID_UNKNOWN;
        const HRESULT hr = _dispId(KvBstrView(name), flags, &id);
        // A failed lookup, closed runtime included, is reported as S_FALSE and not as an error.
        return FAILED(hr) ? S_FALSE : DeleteMemberByDispID(id);
    });
}

HRESULT CScriptObject::DeleteMemberByDispID(DISPID id) noexcept
{
    return KvComCall([&]() -> HRESULT {
        const std::shared_ptr<CScriptRuntime> rt = m_runtime.lock();
        if (!rt || rt->isClosing())
            return E_UNEXPECTED;
        if (id < 1 || std::size_t(id) > m_names.size())
            return S_FALSE;
        duk_context* ctx = rt->ctx();
        DukStackGuard guard(ctx);
        rt->pushRef(m_ref);
        kvDukPushString16(ctx, m_names[std::size_t(id - 1)]);
        // An error raised while deleting, for instance by a Proxy trap, counts as not deleted. The
        // name stays in m_names, so a member created again under it keeps its DISPID.
        const bool deleted = duk_safe_call(ctx, s_deleteProp, nullptr, 2, 1) == DUK_EXEC_SUCCESS && duk_get_boolean(ctx, -1);
        duk_pop(ctx);
        return deleted ? S_OK : S_FALSE;
    });
}

HRESULT CScriptObject::GetMemberProperties(DISPID, DWORD, DWORD* properties) noexcept
{
    if (properties)
        *properties = 0;
    return E_NOTIMPL;
}

HRESULT CScriptObject::GetMemberName(DISPID id, BSTR* name) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!name)
            return E_POINTER;
        *name = nullptr;
        // Answered from m_names without entering the heap, so it also works for names whose member
        // has been deleted.
        if (id < 1 || std::size_t(id) > m_names.size())
            return DISP_E_UNKNOWNNAME;
        const std::u16string& text = m_names[std::size_t(id - 1)];
        *name = SysAllocStringLen(text.data(), UINT(text.size()));
        return S_OK;
    });
}

// Keeps no position between calls: the key list is rebuilt each time and the previous id searched
// in it. If the keys have ids 1, 3 and 2, DISPID_STARTENUM gives 1, 3 gives 2, and 2 gives
// S_FALSE.
HRESULT CScriptObject::GetNextDispID(DWORD, DISPID id, DISPID* next) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!next)
            return E_POINTER;
        *next = DISPID_UNKNOWN;
        try {
            const std::shared_ptr<CScriptRuntime> rt = m_runtime.lock();
            if (!rt || rt->isClosing())
                return E_UNEXPECTED;
            duk_context* ctx = rt->ctx();
            if (!duk_check_stack(ctx, 8))
                return E_OUTOFMEMORY;
            DukStackGuard guard(ctx);
            // the own enumerable names in the object's order; each gets its DISPID on the way
            std::vector<DISPID> order;
            rt->pushRef(m_ref);
            // If listing the keys fails, `order` stays empty and the enumeration ends with
            // S_FALSE.
            if (duk_safe_call(ctx, s_ownKeys, nullptr, 1, 1) == DUK_EXEC_SUCCESS && duk_is_array(ctx, -1)) {
                const duk_size_t n = duk_get_length(ctx, -1);
                for (duk_size_t i = 0; i < n; ++i) {
                    duk_get_prop_index(ctx, -1, duk_uarridx_t(i));
                    order.push_back(_idFor(kvDukGetString16(ctx, -1)));
                    duk_pop(ctx);
                }
            }
            duk_pop(ctx);
            std::size_t at = 0;
            if (id != DISPID_STARTENUM) {
                while (at < order.size() && order[at] != id)
                    ++at;
                // An id no longer among the keys, such as a member deleted during the walk, ends
                // the enumeration.
                if (at == order.size())
                    return S_FALSE;
                ++at;
            }
            if (at >= order.size())
                return S_FALSE;
            *next = order[at];
            return S_OK;
        } catch (...) {
            return E_UNEXPECTED;
        }
    });
}

HRESULT CScriptObject::GetNameSpaceParent(IUnknown** parent) noexcept
{
    if (parent)
        *parent = nullptr;
    return E_NOTIMPL;
}
