// The natives of the heap: the Proxy traps of COM objects, member calls and
// accessors, the finalizer, the throw hook that remembers where a value was
// thrown, ActiveXObject and the ScriptEngine functions, and the globals of
// named items (Enumerator and VBArray are in ScriptCollections.cpp). Each
// native does its C++ work inside kvDukGuarded and raises only after leaving it.
// An object with an IDispatchEx face is reached through it (GetDispID with exact
// case, fdexNameEnsure for a put; InvokeEx), its names asked again on each use.
#include "ScriptRuntime_p.h"

#include <com/ComRuntime.h>
#include <com/DispatchTable.h>
#include <com/ErrorInfo.h>
#include <SystemVersions.h>
#include <TextConv.h>

#include <cmath>

namespace {

constexpr const char* kTarget = DUK_HIDDEN_SYMBOL("kvTarget");
constexpr const char* kDispId = DUK_HIDDEN_SYMBOL("kvDispId");
constexpr const char* kFlags = DUK_HIDDEN_SYMBOL("kvFlags");
constexpr const char* kId = DUK_HIDDEN_SYMBOL("kvId");

// JScript's texts for the failures scripts meet most.
std::u16string s_describe(HRESULT hr)
{
    switch (hr) {
    case DISP_E_UNKNOWNNAME:
    case DISP_E_MEMBERNOTFOUND:
        return u"Object doesn't support this property or method";
    case DISP_E_BADPARAMCOUNT:
        return u"Wrong number of arguments or invalid property assignment";
    case DISP_E_TYPEMISMATCH:
        return u"Type mismatch";
    case DISP_E_BADVARTYPE:
        return u"Variable uses an Automation type not supported in JScript";
    case DISP_E_PARAMNOTOPTIONAL:
        return u"Argument not optional";
    case DISP_E_OVERFLOW:
        return u"Overflow";
    case E_NOTIMPL:
        return u"Not implemented";
    case E_INVALIDARG:
        return u"Invalid procedure call or argument";
    case E_OUTOFMEMORY:
        return u"Out of memory";
    case E_ACCESSDENIED:
        return u"Permission denied";
    case E_UNEXPECTED:
        return u"Catastrophic failure";
    default:
        break;
    }
    if ((std::uint32_t(hr) >> 16) == 0x8007u)
        return utf8ToUtf16(win32ErrorMessage(DWORD(hr) & 0xFFFFu));
    char text[48];
    std::snprintf(text, sizeof text, "Unspecified error (0x%08X)", unsigned(hr));
    return utf8ToUtf16(text);
}

// Pushes the Error of a failed Invoke: EXCEPINFO's code and text when the
// callee gave them, else the HRESULT and its text.
void s_pushInvokeError(duk_context* ctx, HRESULT hr, EXCEPINFO& exception)
{
    if (exception.pfnDeferredFillIn)
        exception.pfnDeferredFillIn(&exception);
    HRESULT number = hr;
    if (hr == DISP_E_EXCEPTION)
        number = exception.scode ? exception.scode : exception.wCode ? HRESULT(0x80040200u + exception.wCode) : hr;
    std::u16string description(KvBstrView(exception.bstrDescription));
    if (description.empty())
        description = s_describe(number);
    KvClearExcepInfo(&exception);
    kvDukPushComError(ctx, std::int32_t(number), description);
}

struct VariantArgs {
    std::vector<VARIANT> values;
    explicit VariantArgs(std::size_t n) : values(n)
    {
        for (VARIANT& v : values)
            VariantInit(&v);
    }
    ~VariantArgs()
    {
        for (VARIANT& v : values)
            VariantClear(&v);
    }
    VariantArgs(const VariantArgs&) = delete;
    VariantArgs& operator=(const VariantArgs&) = delete;
};

// The object a call goes to, held for the call's duration (the call may re-enter
// script and end the holder): its IDispatchEx face when it has one.
struct CallTarget {
    CComPtr<IDispatch> dispatch;
    CComPtr<IDispatchEx> dispatchEx;
    explicit CallTarget(const CDispatchHolder& holder) : dispatch(holder.dispatch), dispatchEx(holder.dispatchEx) {}
};

// Invokes `id` with the stack values [first, first + count) as arguments (script
// order); `put` makes the last one the named DISPID_PROPERTYPUT value.
HRESULT s_invoke(CScriptRuntime& rt, const CallTarget& target, DISPID id, WORD flags, duk_idx_t first,
                 duk_idx_t count, bool put, VARIANT* result, EXCEPINFO* exception)
{
    VariantArgs args{std::size_t(count)};
    for (duk_idx_t i = 0; i < count; ++i) {
        const HRESULT hr = rt.toVariant(first + i, &args.values[std::size_t(count - 1 - i)]); // reversed
        if (FAILED(hr))
            return hr;
    }
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{args.values.data(), put ? &named : nullptr, UINT(count), put ? 1u : 0u};
    if (target.dispatchEx)
        return target.dispatchEx->InvokeEx(id, LOCALE_USER_DEFAULT, flags, &params, result, exception, nullptr);
    UINT argError = 0;
    return target.dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, exception, &argError);
}

// The COM object behind a Proxy target (its hidden id), or behind our Proxy itself.
CDispatchHolder* s_dispatchOfTarget(duk_context* ctx, CScriptRuntime& rt, duk_idx_t target)
{
    duk_get_prop_string(ctx, target, kId);
    CScriptHolder* holder = rt.holderById(duk_get_uint(ctx, -1));
    duk_pop(ctx);
    return holder && holder->kind == CScriptHolder::Kind::Dispatch ? static_cast<CDispatchHolder*>(holder) : nullptr;
}

CDispatchHolder* s_dispatchOf(CScriptRuntime& rt, duk_idx_t idx)
{
    CScriptHolder* holder = rt.holderOf(idx);
    return holder && holder->kind == CScriptHolder::Kind::Dispatch ? static_cast<CDispatchHolder*>(holder) : nullptr;
}

duk_ret_t s_pushReleased(duk_context* ctx)
{
    kvDukPushComError(ctx, std::int32_t(E_UNEXPECTED), u"The object has been released");
    return -1;
}

// The member `name` of the object: its DISPID and what kind of member it is.
// `exFlags` go to GetDispID (fdexNameEnsure for a put: an IDispatchEx object
// such as another engine's script object takes new names as a script's own do).
std::optional<CDispatchHolder::Member> s_member(CDispatchHolder& holder, const std::u16string& name,
                                                DWORD exFlags = 0)
{
    if (holder.dispatchEx) {
        // asked each time: the object's names may change between two reads
        // (a table that is cleared hands a key's DISPID to another key)
        CComPtr<IDispatchEx> ex = holder.dispatchEx;
        CComBSTR text(name);
        if (!text && !name.empty())
            return std::nullopt;
        DISPID id = DISPID_UNKNOWN;
        if (FAILED(ex->GetDispID(text, fdexNameCaseSensitive | exFlags, &id)))
            return std::nullopt;
        WORD kinds = 0;
        DWORD props = 0;
        if (SUCCEEDED(ex->GetMemberProperties(id, fdexPropCanGet | fdexPropCanPut | fdexPropCanPutRef | fdexPropCanCall,
                                              &props))) {
            if (props & fdexPropCanCall)
                kinds |= DISPATCH_METHOD;
            if (props & fdexPropCanGet)
                kinds |= DISPATCH_PROPERTYGET;
            if (props & (fdexPropCanPut | fdexPropCanPutRef))
                kinds |= DISPATCH_PROPERTYPUT;
        } else if (FAILED(KvDispGetMemberKinds(ex, id, &kinds))) {
            kinds = 0;
        }
        return CDispatchHolder::Member{id, kinds};
    }
    if (const auto it = holder.members.find(name); it != holder.members.end())
        return it->second;
    std::u16string copy = name;
    LPOLESTR names[1] = {copy.data()};
    DISPID id = DISPID_UNKNOWN;
    if (FAILED(holder.dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id)))
        return std::nullopt;
    WORD kinds = 0;
    if (FAILED(KvDispGetMemberKinds(holder.dispatch, id, &kinds)))
        kinds = 0;
    const CDispatchHolder::Member member{id, kinds};
    holder.members.emplace(name, member);
    return member;
}

// A script function calling member `id` of the object behind `proxy` (on the stack).
void s_pushMemberFunction(duk_context* ctx, duk_c_function fn, duk_idx_t proxy, DISPID id, WORD flags)
{
    proxy = duk_normalize_index(ctx, proxy);
    duk_push_c_function(ctx, fn, DUK_VARARGS);
    duk_dup(ctx, proxy);
    duk_put_prop_string(ctx, -2, kTarget); // the function keeps the object alive
    duk_push_int(ctx, id);
    duk_put_prop_string(ctx, -2, kDispId);
    duk_push_uint(ctx, flags);
    duk_put_prop_string(ctx, -2, kFlags);
}

// ---- member functions and accessors: [args...] with the target in the function itself

// What s_pushMemberFunction stored on the running function; the holder is null
// when the object was released meanwhile. Leaves the stack as it was.
struct BoundMember {
    CDispatchHolder* holder;
    DISPID id;
    WORD flags;
};

BoundMember s_boundMember(duk_context* ctx, CScriptRuntime& rt)
{
    duk_push_current_function(ctx);
    duk_get_prop_string(ctx, -1, kTarget);
    CDispatchHolder* holder = s_dispatchOf(rt, -1);
    duk_get_prop_string(ctx, -2, kDispId);
    const DISPID id = duk_get_int(ctx, -1);
    duk_get_prop_string(ctx, -3, kFlags);
    const WORD flags = WORD(duk_get_uint(ctx, -1));
    duk_pop_n(ctx, 4);
    return {holder, id, flags};
}

duk_ret_t s_memberCall(duk_context* ctx)
{
    return kvDukGuarded(ctx, [&]() -> duk_ret_t {
        CScriptRuntime& rt = CScriptRuntime::from(ctx);
        const duk_idx_t count = duk_get_top(ctx);
        const BoundMember member = s_boundMember(ctx, rt);
        if (!member.holder)
            return s_pushReleased(ctx);
        const CallTarget target(*member.holder); // the call may end the holder
        CComVariant result;
        EXCEPINFO exception{};
        const HRESULT hr = s_invoke(rt, target, member.id, member.flags, 0, count, false, &result, &exception);
        if (FAILED(hr)) {
            s_pushInvokeError(ctx, hr, exception);
            return -1;
        }
        rt.pushVariant(result);
        return 1;
    });
}

duk_ret_t s_memberGet(duk_context* ctx)
{
    return kvDukGuarded(ctx, [&]() -> duk_ret_t {
        CScriptRuntime& rt = CScriptRuntime::from(ctx);
        const BoundMember member = s_boundMember(ctx, rt);
        if (!member.holder)
            return s_pushReleased(ctx);
        const CallTarget target(*member.holder);
        CComVariant result;
        EXCEPINFO exception{};
        const HRESULT hr = s_invoke(rt, target, member.id, DISPATCH_PROPERTYGET, 0, 0, false, &result, &exception);
        if (FAILED(hr)) {
            s_pushInvokeError(ctx, hr, exception);
            return -1;
        }
        rt.pushVariant(result);
        return 1;
    });
}

// Puts `value` (at valueIdx) into member `id`; an object that refuses a value put is offered it by reference.
HRESULT s_put(CScriptRuntime& rt, const CallTarget& target, DISPID id, duk_idx_t valueIdx, EXCEPINFO* exception)
{
    HRESULT hr = s_invoke(rt, target, id, DISPATCH_PROPERTYPUT, valueIdx, 1, true, nullptr, exception);
    if (hr == DISP_E_MEMBERNOTFOUND && duk_is_object(rt.ctx(), valueIdx)) {
        KvClearExcepInfo(exception);
        hr = s_invoke(rt, target, id, DISPATCH_PROPERTYPUTREF, valueIdx, 1, true, nullptr, exception);
    }
    return hr;
}

duk_ret_t s_memberSet(duk_context* ctx)
{
    return kvDukGuarded(ctx, [&]() -> duk_ret_t {
        CScriptRuntime& rt = CScriptRuntime::from(ctx);
        const BoundMember member = s_boundMember(ctx, rt);
        if (!member.holder)
            return s_pushReleased(ctx);
        const CallTarget target(*member.holder);
        EXCEPINFO exception{};
        const HRESULT hr = s_put(rt, target, member.id, 0, &exception);
        if (FAILED(hr)) {
            s_pushInvokeError(ctx, hr, exception);
            return -1;
        }
        return 0;
    });
}

// ---- Proxy traps of COM objects
// get(target, key, receiver)
duk_ret_t s_proxyGet(duk_context* ctx)
{
    if (duk_is_number(ctx, 1))
        duk_to_string(ctx, 1); // an index (`items[2]`) is the member named "2"; converting a number cannot throw
    bool fallback = !duk_is_string(ctx, 1) || duk_is_symbol(ctx, 1);
    duk_ret_t n = 0;
    if (!fallback) {
        n = kvDukGuarded(ctx, [&]() -> duk_ret_t {
            CScriptRuntime& rt = CScriptRuntime::from(ctx);
            CDispatchHolder* holder = s_dispatchOfTarget(ctx, rt, 0);
            if (!holder)
                return s_pushReleased(ctx);
            const std::u16string name = kvDukGetString16(ctx, 1);
            const auto member = s_member(*holder, name);
            if (!member) {
                fallback = true; // toString, valueOf and other names the object does not have
                return 0;
            }
            if (member->id == DISPID_VALUE && !(member->kinds & DISPATCH_METHOD) &&
                (name == u"valueOf" || name == u"toString")) {
                // an object that answers every unknown name with its default member (a
                // translation table) has no conversion hooks: the prototype's serve, so
                // `'' + object` converts instead of failing
                fallback = true;
                return 0;
            }
            const bool method = member->kinds & DISPATCH_METHOD;
            const bool getter = member->kinds & DISPATCH_PROPERTYGET;
            if (method && !getter) {
                duk_push_heapptr(ctx, holder->scriptObject);
                s_pushMemberFunction(ctx, s_memberCall, -1, member->id, DISPATCH_METHOD | DISPATCH_PROPERTYGET);
                duk_remove(ctx, -2);
                return 1;
            }
            const CallTarget target(*holder); // the call may re-enter script and end the holder
            void* proxy = holder->scriptObject; // alive: the trap's receiver chain holds it
            CComVariant result;
            EXCEPINFO exception{};
            HRESULT hr = s_invoke(rt, target, member->id, DISPATCH_PROPERTYGET, 0, 0, false, &result, &exception);
            const bool readNeedsArguments =
                getter && (hr == DISP_E_BADPARAMCOUNT || hr == DISP_E_PARAMNOTOPTIONAL);
            if (readNeedsArguments || (!getter && (hr == DISP_E_MEMBERNOTFOUND || hr == DISP_E_BADPARAMCOUNT))) {
                // an object that cannot tell its member kinds: what refuses a read is a
                // method; a property whose read wants arguments (an indexed property)
                // is a callable that reads with the arguments it is given
                KvClearExcepInfo(&exception);
                duk_push_heapptr(ctx, proxy);
                s_pushMemberFunction(ctx, s_memberCall, -1, member->id, DISPATCH_METHOD | DISPATCH_PROPERTYGET);
                duk_remove(ctx, -2);
                return 1;
            }
            if (FAILED(hr)) {
                s_pushInvokeError(ctx, hr, exception);
                return -1;
            }
            rt.pushVariant(result);
            return 1;
        });
    }
    if (fallback) {
        duk_dup(ctx, 1);
        duk_get_prop(ctx, 0); // from the target's prototype: Object.prototype's members
        return 1;
    }
    return n;
}

// set(target, key, value, receiver)
duk_ret_t s_proxySet(duk_context* ctx)
{
    if (!duk_is_string(ctx, 1) || duk_is_symbol(ctx, 1)) {
        duk_push_false(ctx);
        return 1;
    }
    return kvDukGuarded(ctx, [&]() -> duk_ret_t {
        CScriptRuntime& rt = CScriptRuntime::from(ctx);
        CDispatchHolder* holder = s_dispatchOfTarget(ctx, rt, 0);
        if (!holder)
            return s_pushReleased(ctx);
        const auto member = s_member(*holder, kvDukGetString16(ctx, 1), fdexNameEnsure);
        if (!member) {
            kvDukPushComError(ctx, std::int32_t(DISP_E_UNKNOWNNAME), s_describe(DISP_E_UNKNOWNNAME));
            return -1;
        }
        const CallTarget target(*holder);
        EXCEPINFO exception{};
        const HRESULT hr = s_put(rt, target, member->id, 2, &exception);
        if (FAILED(hr)) {
            s_pushInvokeError(ctx, hr, exception);
            return -1;
        }
        duk_push_true(ctx);
        return 1;
    });
}

// has(target, key)
duk_ret_t s_proxyHas(duk_context* ctx)
{
    if (!duk_is_string(ctx, 1) || duk_is_symbol(ctx, 1)) {
        duk_push_false(ctx);
        return 1;
    }
    return kvDukGuarded(ctx, [&]() -> duk_ret_t {
        CScriptRuntime& rt = CScriptRuntime::from(ctx);
        CDispatchHolder* holder = s_dispatchOfTarget(ctx, rt, 0);
        duk_push_boolean(ctx, holder && s_member(*holder, kvDukGetString16(ctx, 1)).has_value());
        return 1;
    });
}

// finalizer(object, heapDestruction)
duk_ret_t s_finalizer(duk_context* ctx)
{
    return kvDukGuarded(ctx, [&]() -> duk_ret_t {
        duk_get_prop_string(ctx, 0, kId);
        const std::uint32_t id = duk_get_uint(ctx, -1);
        duk_pop(ctx);
        CScriptRuntime::from(ctx).finalize(duk_get_heapptr(ctx, 0), id);
        duk_del_prop_string(ctx, 0, DUK_HIDDEN_SYMBOL("kvProxy")); // the Proxy may go with the next collection
        return 0;
    });
}

// [level] -> [line fileName] of that call stack entry (undefined past the
// stack's end). Under duk_safe_call: a native function has no own fileName, so
// the read reaches the prototypes, where script may have put a getter.
duk_ret_t s_callStackPosition(duk_context* ctx, void*)
{
    const duk_int_t level = duk_get_int(ctx, -1);
    duk_inspect_callstack_entry(ctx, level);
    if (!duk_is_object(ctx, -1)) {
        duk_push_undefined(ctx);
        return 2;
    }
    duk_get_prop_string(ctx, -1, "lineNumber");
    duk_get_prop_string(ctx, -2, "function");
    duk_get_prop_string(ctx, -1, "fileName");
    duk_remove(ctx, -2);
    return 2;
}

// Duktape calls this for every value thrown: remember the innermost script position.
duk_ret_t s_errThrow(duk_context* ctx)
{
    duk_ret_t n = kvDukGuarded(ctx, [&]() -> duk_ret_t {
        // the entry of this hook itself is -1; -2 is where the value was thrown
        for (duk_int_t level = -2; level > -64; --level) {
            duk_push_int(ctx, level); // a safe call adds no call stack entry of its own
            if (duk_safe_call(ctx, s_callStackPosition, nullptr, 1, 2) != DUK_EXEC_SUCCESS) {
                duk_pop_2(ctx);
                continue; // an entry whose position cannot be read is not a script position
            }
            if (duk_is_undefined(ctx, -2)) {
                duk_pop_2(ctx);
                break;
            }
            const int line = duk_get_int(ctx, -2);
            const std::u16string file = kvDukGetString16(ctx, -1);
            duk_pop_2(ctx);
            if (line > 0 && file.rfind(u"kvscript:", 0) == 0) {
                CScriptRuntime::from(ctx).recordThrow(0, line, file);
                break;
            }
        }
        return 0;
    });
    (void)n;
    duk_dup(ctx, 0);
    return 1;
}

// [this key] -> this[key];  [this key value] -> this[key] = value;  [this key args...] -> this[key](args...)
duk_ret_t s_getProp(duk_context* ctx)
{
    duk_push_this(ctx);
    duk_dup(ctx, 0);
    duk_get_prop(ctx, -2);
    return 1;
}
duk_ret_t s_putProp(duk_context* ctx)
{
    duk_push_this(ctx);
    duk_dup(ctx, 0);
    duk_dup(ctx, 1);
    duk_put_prop(ctx, -3);
    return 0;
}
duk_ret_t s_callMemberImpl(duk_context* ctx, bool orGet)
{
    const duk_idx_t count = duk_get_top(ctx) - 1;
    duk_push_this(ctx);
    duk_dup(ctx, 0);
    duk_get_prop(ctx, -2); // [key args... this fn]
    if (!duk_is_callable(ctx, -1)) {
        if (orGet && count == 0)
            return 1; // a property read through a method call
        return duk_error(ctx, DUK_ERR_TYPE_ERROR, "not a function");
    }
    duk_swap_top(ctx, -2); // [key args... fn this]
    for (duk_idx_t i = 1; i <= count; ++i)
        duk_dup(ctx, i);
    duk_call_method(ctx, count);
    return 1;
}
duk_ret_t s_callMember(duk_context* ctx) { return s_callMemberImpl(ctx, false); }
duk_ret_t s_callOrGet(duk_context* ctx) { return s_callMemberImpl(ctx, true); }

// ---- ActiveXObject(progId)
duk_ret_t s_activeXObject(duk_context* ctx)
{
    return kvDukGuarded(ctx, [&]() -> duk_ret_t {
        CScriptRuntime& rt = CScriptRuntime::from(ctx);
        if (!duk_is_string(ctx, 0)) {
            kvDukPushComError(ctx, std::int32_t(0x800A01ADu), u"Automation server can't create object");
            return -1;
        }
        const std::u16string progId = kvDukGetString16(ctx, 0);
        CComPtr<IDispatch> object;
        CLSID clsid{};
        HRESULT hr = CLSIDFromProgID(progId.c_str(), &clsid);
        if (SUCCEEDED(hr))
            hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(&object));
        if (FAILED(hr) || !object) {
            kvDukPushComError(ctx, std::int32_t(0x800A01ADu), u"Automation server can't create object");
            return -1;
        }
        rt.pushDispatch(object);
        return 1;
    });
}

// ---- the engine's name and version, as hosts and set-up checks ask for them
duk_ret_t s_scriptEngine(duk_context* ctx)
{
    duk_push_string(ctx, "JScript");
    return 1;
}
duk_ret_t s_majorVersion(duk_context* ctx)
{
    duk_push_int(ctx, KvGetSystemVersions().scriptEngine.major);
    return 1;
}
duk_ret_t s_minorVersion(duk_context* ctx)
{
    duk_push_int(ctx, KvGetSystemVersions().scriptEngine.minor);
    return 1;
}
duk_ret_t s_buildVersion(duk_context* ctx)
{
    duk_push_int(ctx, DUK_VERSION);
    return 1;
}

void s_putFunction(duk_context* ctx, duk_idx_t object, const char* name, duk_c_function fn, duk_idx_t args)
{
    object = duk_normalize_index(ctx, object);
    duk_push_c_function(ctx, fn, args);
    duk_put_prop_string(ctx, object, name);
}

// [key value] or [key getter setter] defined on the global object; under
// duk_safe_call (which runs in the caller's frame: arguments are the top values),
// so a name script code made non-configurable cannot jump over the caller.
struct DefineRequest {
    duk_idx_t values;
    duk_uint_t flags;
};
duk_ret_t s_defineGlobal(duk_context* ctx, void* udata)
{
    const auto* request = static_cast<const DefineRequest*>(udata);
    duk_push_global_object(ctx);
    duk_insert(ctx, -(request->values + 1));
    duk_def_prop(ctx, -(request->values + 1), request->flags);
    return 0;
}

bool s_define(duk_context* ctx, duk_idx_t values, duk_uint_t flags)
{
    DefineRequest request{values, flags};
    const bool ok = duk_safe_call(ctx, s_defineGlobal, &request, values, 1) == DUK_EXEC_SUCCESS;
    duk_pop(ctx);
    return ok;
}

} // namespace

void CScriptRuntime::registerObject(void* heapObject, std::uint32_t id) { m_holderByObject[heapObject] = id; }

void CScriptRuntime::_installGlobals()
{
    duk_context* ctx = m_heap.get();
    DukStackGuard guard(ctx);
    duk_push_global_stash(ctx);
    // the engine's own stores have no prototype: they are read and written
    // outside protected calls, where an accessor script defined on
    // Object.prototype or Array.prototype must never run
    duk_push_bare_object(ctx);
    duk_put_prop_string(ctx, -2, "kvRefs");
    duk_push_bare_array(ctx);
    duk_put_prop_string(ctx, -2, "kvPending");
    duk_push_c_function(ctx, s_finalizer, 2);
    duk_put_prop_string(ctx, -2, "kvFinalizer");
    duk_push_object(ctx);
    s_putFunction(ctx, -1, "get", s_proxyGet, 3);
    s_putFunction(ctx, -1, "set", s_proxySet, 4);
    s_putFunction(ctx, -1, "has", s_proxyHas, 2);
    duk_put_prop_string(ctx, -2, "kvProxyHandler");
    s_putFunction(ctx, -1, "kvGetProp", s_getProp, 1);
    s_putFunction(ctx, -1, "kvPutProp", s_putProp, 2);
    s_putFunction(ctx, -1, "kvCallMember", s_callMember, DUK_VARARGS);
    s_putFunction(ctx, -1, "kvCallOrGet", s_callOrGet, DUK_VARARGS);
    // the built-in Date, kept apart so conversions do not depend on what scripts do to the global one
    duk_get_global_string(ctx, "Date");
    duk_get_prop_string(ctx, -1, "prototype");
    duk_get_prop_string(ctx, -1, "getTime");
    duk_put_prop_string(ctx, -4, "kvDateGetTime");
    duk_pop(ctx);
    duk_put_prop_string(ctx, -2, "kvDate");

    duk_push_global_object(ctx);
    kvInstallCollections(ctx); // Enumerator and VBArray
    s_putFunction(ctx, -1, "ActiveXObject", s_activeXObject, 1);
    s_putFunction(ctx, -1, "ScriptEngine", s_scriptEngine, 0);
    s_putFunction(ctx, -1, "ScriptEngineMajorVersion", s_majorVersion, 0);
    s_putFunction(ctx, -1, "ScriptEngineMinorVersion", s_minorVersion, 0);
    s_putFunction(ctx, -1, "ScriptEngineBuildVersion", s_buildVersion, 0);

    // the throw hook lives on the built-in Duktape object, which scripts need not see
    duk_get_prop_string(ctx, -1, "Duktape");
    s_putFunction(ctx, -1, "errThrow", s_errThrow, 1);
    duk_pop(ctx);
    duk_del_prop_string(ctx, -1, "Duktape");
    duk_pop_2(ctx);
}

void CScriptRuntime::_defineItemGlobals(NamedItem& item)
{
    IDispatch* object = itemObject(item);
    if (!object || !(item.flags & (SCRIPTITEM_ISVISIBLE | SCRIPTITEM_GLOBALMEMBERS)))
        return;
    duk_context* ctx = m_heap.get();
    if (!duk_check_stack(ctx, 16))
        return;
    DukStackGuard guard(ctx);
    pushDispatch(object);
    const duk_idx_t proxy = duk_get_top_index(ctx);
    if (item.flags & SCRIPTITEM_ISVISIBLE) {
        kvDukPushString16(ctx, item.name);
        duk_dup(ctx, proxy);
        s_define(ctx, 2, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_CLEAR_WRITABLE | DUK_DEFPROP_SET_ENUMERABLE |
                             DUK_DEFPROP_SET_CONFIGURABLE);
    }
    if (item.flags & SCRIPTITEM_GLOBALMEMBERS) {
        struct Def {
            std::u16string name;
            DISPID id;
            bool method = false, get = false, put = false;
        };
        std::vector<Def> defs;
        auto find = [&](const std::u16string& name) -> Def* {
            for (Def& d : defs)
                if (d.name == name)
                    return &d;
            return nullptr;
        };
        // the static member table first: it tells methods from properties
        // (the item is host code: each call is guarded, a throw counts as a failure)
        CComPtr<IDispatchMembers> members;
        const DispInterface* table = nullptr;
        if (SUCCEEDED(kvHostCall([&] { return object->QueryInterface(&members.p); })) && members &&
            SUCCEEDED(kvHostCall([&] { return members->GetDispInterface(&table); })) && table) {
            for (unsigned i = 0; i < table->count; ++i) {
                const DispMember& m = table->members[i];
                const std::u16string name = utf8ToUtf16(m.name);
                Def* d = find(name);
                if (!d) {
                    defs.push_back({name, m.id});
                    d = &defs.back();
                }
                if (m.kind == DISPATCH_METHOD)
                    d->method = true;
                else if (m.kind == DISPATCH_PROPERTYGET)
                    d->get = true;
                else
                    d->put = true;
            }
        }
        // then the dynamic names an IDispatchEx lists (the controls of a dialog's engine)
        CComPtr<IDispatchEx> ex;
        kvHostCall([&] { return object->QueryInterface(&ex.p); });
        DISPID id = DISPID_STARTENUM;
        for (int guardCount = 0; ex && guardCount < 100000; ++guardCount) {
            DISPID next = DISPID_UNKNOWN;
            if (kvHostCall([&] { return ex->GetNextDispID(fdexEnumAll, id, &next); }) != S_OK)
                break;
            id = next;
            CComBSTR name;
            if (FAILED(kvHostCall([&] { return ex->GetMemberName(id, &name); })))
                continue;
            const std::u16string text(KvBstrView(name));
            if (text.empty() || find(text))
                continue;
            Def d{text, id};
            DWORD props = 0;
            if (SUCCEEDED(kvHostCall(
                    [&] { return ex->GetMemberProperties(id, fdexPropCanGet | fdexPropCanPut | fdexPropCanCall, &props); }))) {
                d.method = (props & fdexPropCanCall) && !(props & fdexPropCanGet);
                d.get = !d.method;
                d.put = props & fdexPropCanPut;
            } else {
                d.get = true; // a name without kinds is read as a property
            }
            defs.push_back(std::move(d));
        }
        for (const Def& d : defs) {
            kvDukPushString16(ctx, d.name);
            if (d.method && !d.get && !d.put) {
                s_pushMemberFunction(ctx, s_memberCall, proxy, d.id, DISPATCH_METHOD | DISPATCH_PROPERTYGET);
                s_define(ctx, 2, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WRITABLE | DUK_DEFPROP_SET_ENUMERABLE |
                                     DUK_DEFPROP_SET_CONFIGURABLE);
                continue;
            }
            s_pushMemberFunction(ctx, s_memberGet, proxy, d.id, DISPATCH_PROPERTYGET);
            if (d.put)
                s_pushMemberFunction(ctx, s_memberSet, proxy, d.id, DISPATCH_PROPERTYPUT);
            else
                duk_push_undefined(ctx);
            s_define(ctx, 3, DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_HAVE_SETTER | DUK_DEFPROP_SET_ENUMERABLE |
                                 DUK_DEFPROP_SET_CONFIGURABLE);
        }
    }
    duk_pop(ctx);
}
