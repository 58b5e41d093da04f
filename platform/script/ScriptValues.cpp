// Values between COM and script: VARIANT <-> Duktape value, the cached Proxy
// of a COM object, VBArray objects over SAFEARRAY copies, and the COM wrapper
// of script objects. Whole numbers in int32 range <-> VT_I4, other numbers
// VT_R8 (-0 too); booleans ±1; undefined <-> VT_EMPTY; null <-> VT_NULL; BSTR
// <-> string with its UTF-16 length; VT_DATE <-> Date; SAFEARRAY <-> VBArray.
// ScriptConversionTest has every case.
#include "ScriptObject_p.h"
#include "ScriptRuntime_p.h"

#include <cmath>

namespace {

// [value] -> [isDate ms]; runs under duk_safe_call (instanceof and getTime may
// run script), in the caller's frame: the argument is the top value.
duk_ret_t s_dateValue(duk_context* ctx, void*)
{
    // The index is taken before anything is pushed, so it still names the argument once the stash
    // and the constructor lie above it.
    const duk_idx_t value = duk_get_top_index(ctx);
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, "kvDate");
    const bool isDate = duk_is_object(ctx, value) && duk_instanceof(ctx, value, -1);
    duk_pop_2(ctx);
    // Both paths leave two results on top, matching the count that toVariant() gives
    // duk_safe_call: the flag ends at -2, the milliseconds or undefined at -1.
    duk_push_boolean(ctx, isDate);
    if (!isDate) {
        duk_push_undefined(ctx);
        return 2;
    }
    duk_push_global_stash(ctx);
    // getTime comes from the stash, not from the value, so a property of that name set on the Date
    // by script is not the one called. The stack is then [flag getTime value], the shape
    // duk_call_method needs for a call without arguments.
    duk_get_prop_string(ctx, -1, "kvDateGetTime");
    duk_remove(ctx, -2);
    duk_dup(ctx, value);
    duk_call_method(ctx, 0);
    return 2;
}

} // namespace

// Adds one value to the stack on every path; what cannot be converted becomes undefined or null.
// The variant stays the caller's.
void CScriptRuntime::pushVariant(const VARIANT& value)
{
    duk_context* ctx = m_heap.get();
    if (value.vt & VT_BYREF) {
        // VariantCopyInd follows the reference into a copy without VT_BYREF, so the recursive call
        // takes the plain path; the copy is freed when this scope ends.
        CComVariant plain;
        if (FAILED(VariantCopyInd(&plain, &value))) {
            duk_push_undefined(ctx);
            return;
        }
        pushVariant(plain);
        return;
    }
    // Tested before the switch because the array bit is combined with an element type: VT_ARRAY |
    // VT_I4 would match no case and end in default.
    if (value.vt & VT_ARRAY) {
        pushArray(value.parray);
        return;
    }
    switch (value.vt) {
    case VT_EMPTY:
        duk_push_undefined(ctx);
        return;
    case VT_NULL:
        duk_push_null(ctx);
        return;
    case VT_BOOL:
        // Compared with zero, not with VARIANT_TRUE, so a stored 1 counts as true just as -1 does.
        duk_push_boolean(ctx, value.boolVal != 0);
        return;
    case VT_I1:
        duk_push_int(ctx, value.cVal);
        return;
    case VT_UI1:
        duk_push_uint(ctx, value.bVal);
        return;
    case VT_I2:
        duk_push_int(ctx, value.iVal);
        return;
    case VT_UI2:
        duk_push_uint(ctx, value.uiVal);
        return;
    case VT_I4:
        duk_push_int(ctx, value.lVal);
        return;
    case VT_UI4:
        duk_push_uint(ctx, value.ulVal);
        return;
    case VT_INT:
        duk_push_int(ctx, value.intVal);
        return;
    case VT_UINT:
        duk_push_uint(ctx, value.uintVal);
        return;
    case VT_I8:
        // A double is exact only up to 2^53: 9007199254740993 arrives as 9007199254740992.
        duk_push_number(ctx, double(value.llVal));
        return;
    case VT_UI8:
        duk_push_number(ctx, double(value.ullVal));
        return;
    case VT_R4:
        duk_push_number(ctx, value.fltVal);
        return;
    case VT_R8:
        duk_push_number(ctx, value.dblVal);
        return;
    case VT_CY:
        duk_push_number(ctx, double(value.cyVal.int64) / 10000.0); // currency: fixed point, four decimals
        return;
    // Other codes keep their sign: 0x80004005 arrives as -2147467259.
    case VT_ERROR:
        // a left-out optional argument is undefined in script
        if (value.scode == DISP_E_PARAMNOTFOUND)
            duk_push_undefined(ctx);
        else
            duk_push_int(ctx, value.scode);
        return;
    case VT_DATE: {
        duk_push_global_stash(ctx);
        duk_get_prop_string(ctx, -1, "kvDate");
        duk_remove(ctx, -2);
        duk_push_number(ctx, KvDateToUnixMs(value.date));
        // The protected form of new: a constructor that throws leaves its error on the stack,
        // where undefined then takes its place.
        if (duk_pnew(ctx, 1) != DUK_EXEC_SUCCESS) {
            duk_pop(ctx);
            duk_push_undefined(ctx);
        }
        return;
    }
    case VT_BSTR:
        kvDukPushString16(ctx, KvBstrView(value.bstrVal));
        return;
    case VT_DISPATCH:
        pushDispatch(value.pdispVal);
        return;
    case VT_UNKNOWN: {
        CComPtr<IDispatch> dispatch;
        if (value.punkVal)
            kvHostCall([&] { return value.punkVal->QueryInterface(&dispatch.p); });
        if (dispatch)
            pushDispatch(dispatch);
        else
            duk_push_null(ctx);
        return;
    }
    default: {
        // The conversion goes into a variant of its own, so the caller's value is not changed by
        // it.
        CComVariant number;
        if (SUCCEEDED(VariantChangeType(&number, &value, 0, VT_R8)))
            duk_push_number(ctx, number.dblVal); // decimals and the like
        else
            duk_push_undefined(ctx);
        return;
    }
    }
}

// Tries three things in order: unwrap one of this runtime's own script objects, reuse the Proxy
// already made for the object, and only then build a new holder and Proxy. A null pointer or a
// closing runtime gives null.
void CScriptRuntime::pushDispatch(IDispatch* dispatch)
{
    duk_context* ctx = m_heap.get();
    if (!dispatch || m_closing) {
        duk_push_null(ctx);
        return;
    }
    CScriptObject* own = nullptr;
    // host objects answer these: one that throws is taken as answering no
    if (SUCCEEDED(kvHostCall([&] { return dispatch->QueryInterface(IID_KvScriptObject, reinterpret_cast<void**>(&own)); })) &&
        own) {
        // A script object of another runtime goes on as an ordinary COM object, since its ref
        // number means nothing in this heap. The ref is read before Release, which may end the
        // wrapper.
        const bool ours = own->belongsTo(this);
        const std::uint32_t ref = own->ref();
        own->Release();
        if (ours) {
            pushRef(ref); // a script object handed out and back is itself, not a Proxy of its wrapper
            return;
        }
    }
    // COM promises one IUnknown pointer per object whichever interface was asked, so two different
    // IDispatch pointers to one object meet at the same key. Where the query fails, the dispatch
    // pointer itself serves as the key.
    CComPtr<IUnknown> identity;
    if (FAILED(kvHostCall([&] { return dispatch->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)); })) ||
        !identity)
        identity = dispatch;
    if (const auto it = m_proxyByIdentity.find(identity.p); it != m_proxyByIdentity.end()) {
        duk_push_heapptr(ctx, m_holders.at(it->second)->scriptObject); // one Proxy per object, so === holds
        return;
    }
    auto holder = std::make_unique<CDispatchHolder>();
    // The holder's reference keeps the object alive, so its address cannot pass to another object
    // while it is a key in m_proxyByIdentity.
    holder->dispatch = dispatch;
    kvHostCall([&] { return dispatch->QueryInterface(IID_IDispatchEx, reinterpret_cast<void**>(&holder->dispatchEx)); });
    holder->identity = identity.p;

    duk_push_object(ctx); // the Proxy's target: carries the id and the finalizer, never seen by script
    void* target = duk_get_heapptr(ctx, -1);
    holder->finalizedObject = target;
    // Kept because the move below empties holder, while scriptObject can be filled in only after
    // the Proxy exists.
    CDispatchHolder* raw = holder.get();
    const std::uint32_t id = addHolder(std::move(holder));
    duk_push_uint(ctx, id);
    duk_put_prop_string(ctx, -2, DUK_HIDDEN_SYMBOL("kvId"));
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, "kvFinalizer");
    duk_set_finalizer(ctx, -3);
    duk_get_prop_string(ctx, -1, "kvProxyHandler");
    duk_remove(ctx, -2);
    // Takes the target and the handler off the stack and leaves the Proxy, which is the one value
    // this method returns.
    duk_push_proxy(ctx, 0);
    void* proxy = duk_get_heapptr(ctx, -1);
    // target -> proxy: the Proxy lives until the target's finalizer has forgotten it,
    // so a heap pointer in our maps never outlives its object
    duk_push_heapptr(ctx, target);
    duk_dup(ctx, -2);
    duk_put_prop_string(ctx, -2, DUK_HIDDEN_SYMBOL("kvProxy"));
    duk_pop(ctx);
    // For a COM object the two heap pointers differ: finalize() checks the target in
    // finalizedObject but clears m_holderByObject by the Proxy in scriptObject.
    raw->scriptObject = proxy;
    m_holderByObject[proxy] = id;
    m_proxyByIdentity[identity.p] = id;
}

// Script gets a copy that the holder owns, so later changes to the caller's array do not reach it.
// A null array, a failed copy or a closing runtime gives null.
void CScriptRuntime::pushArray(SAFEARRAY* array)
{
    duk_context* ctx = m_heap.get();
    SAFEARRAY* copy = nullptr;
    if (m_closing || !array || FAILED(SafeArrayCopy(array, &copy)) || !copy) {
        duk_push_null(ctx);
        return;
    }
    auto holder = std::make_unique<CArrayHolder>();
    holder->array = copy;
    duk_push_object(ctx);
    void* object = duk_get_heapptr(ctx, -1);
    // There is no Proxy here: the object script sees is also the one that gets finalized.
    holder->scriptObject = holder->finalizedObject = object;
    const std::uint32_t id = addHolder(std::move(holder));
    m_holderByObject[object] = id;
    duk_push_uint(ctx, id);
    duk_put_prop_string(ctx, -2, DUK_HIDDEN_SYMBOL("kvId"));
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, "kvFinalizer");
    duk_set_finalizer(ctx, -3);
    duk_get_prop_string(ctx, -1, "kvArrayProto");
    duk_set_prototype(ctx, -3);
    duk_pop(ctx);
}

// Ids are not handed back after a release, so a stale id finds nothing instead of somebody else's
// holder.
std::uint32_t CScriptRuntime::addHolder(std::unique_ptr<CScriptHolder> holder)
{
    const std::uint32_t id = m_nextId++;
    m_holders.emplace(id, std::move(holder));
    return id;
}

CScriptHolder* CScriptRuntime::holderById(std::uint32_t id) const
{
    const auto it = m_holders.find(id);
    return it == m_holders.end() ? nullptr : it->second.get();
}

// Looks up the heap address rather than the hidden id, so an object that inherits the id from a
// holder's object is not taken for it. The result is borrowed and lasts until finalize().
CScriptHolder* CScriptRuntime::holderOf(duk_idx_t idx) const
{
    void* object = duk_get_heapptr(m_heap.get(), idx);
    if (!object)
        return nullptr;
    const auto it = m_holderByObject.find(object);
    return it == m_holderByObject.end() ? nullptr : holderById(it->second);
}

void CScriptRuntime::finalize(void* heapObject, std::uint32_t id)
{
    const auto it = m_holders.find(id);
    if (it == m_holders.end() || it->second->finalizedObject != heapObject)
        return; // an object that merely inherits the id, or one already released by Close
    // The holder leaves the maps before it is destroyed: releasing a COM object can run foreign
    // code that calls back into the runtime, which must not find the dying entry.
    std::unique_ptr<CScriptHolder> holder = std::move(it->second);
    m_holders.erase(it);
    m_holderByObject.erase(holder->scriptObject);
    if (holder->kind == CScriptHolder::Kind::Dispatch) {
        auto* d = static_cast<CDispatchHolder*>(holder.get());
        if (const auto p = m_proxyByIdentity.find(d->identity); p != m_proxyByIdentity.end() && p->second == id)
            m_proxyByIdentity.erase(p);
    }
    holder.reset(); // releases the COM object
}

// On success the caller owns what out holds and must clear it. The type is set after any step that
// can fail, so a failure leaves an empty variant.
HRESULT CScriptRuntime::toVariant(duk_idx_t idx, VARIANT* out)
{
    duk_context* ctx = m_heap.get();
    VariantInit(out);
    idx = duk_normalize_index(ctx, idx);
    switch (duk_get_type(ctx, idx)) {
    case DUK_TYPE_NONE:
    case DUK_TYPE_UNDEFINED:
        return S_OK;
    case DUK_TYPE_NULL:
        out->vt = VT_NULL;
        return S_OK;
    case DUK_TYPE_BOOLEAN:
        out->vt = VT_BOOL;
        out->boolVal = duk_get_boolean(ctx, idx) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    case DUK_TYPE_NUMBER: {
        // So 5 becomes VT_I4, while 2147483648, 0.5 and NaN become VT_R8. The range test must
        // precede the cast, which is undefined for a double that LONG cannot hold.
        const double d = duk_get_number(ctx, idx);
        // whole numbers in int32 range are VT_I4 (not -0: it would lose its sign)
        if (std::isfinite(d) && d == std::trunc(d) && d >= -2147483648.0 && d <= 2147483647.0 &&
            !(d == 0 && std::signbit(d))) {
            out->vt = VT_I4;
            out->lVal = LONG(d);
        } else {
            out->vt = VT_R8;
            out->dblVal = d;
        }
        return S_OK;
    }
    case DUK_TYPE_STRING: {
        const std::u16string text = kvDukGetString16(ctx, idx);
        // The length is passed explicitly, so zero characters inside the string survive.
        out->bstrVal = SysAllocStringLen(text.data(), UINT(text.size()));
        if (!out->bstrVal)
            return E_OUTOFMEMORY;
        out->vt = VT_BSTR;
        return S_OK;
    }
    case DUK_TYPE_OBJECT: {
        if (CScriptHolder* holder = holderOf(idx)) {
            if (holder->kind == CScriptHolder::Kind::Dispatch) {
                out->vt = VT_DISPATCH; // a wrapper handed back is the script object itself
                out->pdispVal = static_cast<CDispatchHolder*>(holder)->dispatch;
                out->pdispVal->AddRef();
                return S_OK;
            }
            if (holder->kind == CScriptHolder::Kind::Array) {
                SAFEARRAY* source = static_cast<CArrayHolder*>(holder)->array;
                // The caller may destroy its array freely; the holder keeps the original.
                SAFEARRAY* copy = nullptr;
                const HRESULT hr = SafeArrayCopy(source, &copy);
                if (FAILED(hr))
                    return hr;
                out->vt = VARTYPE(VT_ARRAY | source->vt);
                out->parray = copy;
                return S_OK;
            }
        }
        // duk_safe_call consumes this duplicate and leaves two values even when the call fails, so
        // one duk_pop_2 balances the stack in either branch.
        duk_dup(ctx, idx);
        if (duk_safe_call(ctx, s_dateValue, nullptr, 1, 2) == DUK_EXEC_SUCCESS && duk_get_boolean(ctx, -2)) {
            const double ms = duk_get_number(ctx, -1);
            duk_pop_2(ctx);
            if (!std::isfinite(ms))
                return DISP_E_OVERFLOW; // an invalid Date has no OLE date
            out->vt = VT_DATE;
            out->date = KvDateFromUnixMs(ms);
            return S_OK;
        }
        duk_pop_2(ctx);
        IDispatch* wrapper = nullptr;
        const HRESULT hr = wrapObject(idx, &wrapper);
        if (FAILED(hr))
            return hr;
        out->vt = VT_DISPATCH;
        out->pdispVal = wrapper;
        return S_OK;
    }
    default:
        return DISP_E_TYPEMISMATCH; // buffers and pointers have no Automation form
    }
}

// Gives a script object the same wrapper as long as that wrapper is registered, so COM callers can
// compare pointers. The caller receives one reference.
HRESULT CScriptRuntime::wrapObject(duk_idx_t idx, IDispatch** out)
{
    *out = nullptr;
    if (m_closing)
        return E_UNEXPECTED;
    void* object = duk_get_heapptr(m_heap.get(), idx);
    if (!object)
        return DISP_E_TYPEMISMATCH;
    if (const auto it = m_wrappers.find(object); it != m_wrappers.end()) {
        *out = it->second;
        (*out)->AddRef();
        return S_OK;
    }
    // The stashed reference keeps the object from being collected, so its heap address stays valid
    // as the key in m_wrappers until forgetWrapper().
    const std::uint32_t ref = stashRef(idx);
    // The wrapper gets only a weak pointer to the runtime, so a COM client that holds on to it
    // does not keep the runtime alive.
    CScriptObject* wrapper = new CScriptObject(weak_from_this(), ref, object);
    m_wrappers[object] = wrapper;
    wrapper->AddRef();
    *out = wrapper;
    return S_OK;
}

void CScriptRuntime::forgetWrapper(void* heapObject, std::uint32_t refId)
{
    // Erased before the ref is dropped: that may free the object, and its address could then
    // belong to a new one.
    m_wrappers.erase(heapObject);
    dropRef(refId);
}

// Stores the value under a fresh number in a table that the global stash keeps reachable. The
// index is made absolute first because the pushes below would shift a negative one.
std::uint32_t CScriptRuntime::stashRef(duk_idx_t idx)
{
    duk_context* ctx = m_heap.get();
    idx = duk_normalize_index(ctx, idx);
    const std::uint32_t ref = m_nextRef++;
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, "kvRefs");
    duk_dup(ctx, idx);
    duk_put_prop_index(ctx, -2, ref);
    duk_pop_2(ctx);
    return ref;
}

void CScriptRuntime::dropRef(std::uint32_t refId)
{
    duk_context* ctx = m_heap.get();
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, "kvRefs");
    duk_del_prop_index(ctx, -1, refId);
    duk_pop_2(ctx);
}

// Leaves one value on the stack; a ref already dropped reads as undefined.
void CScriptRuntime::pushRef(std::uint32_t refId)
{
    duk_context* ctx = m_heap.get();
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, "kvRefs");
    duk_get_prop_index(ctx, -1, refId);
    // From [stash refs value], the two removals take out refs and then the stash from beneath the
    // value.
    duk_remove(ctx, -2);
    duk_remove(ctx, -2);
}
