// Enumerator (over a collection's IEnumVARIANT, DISPID_NEWENUM) and VBArray
// (over a SAFEARRAY copy): the natives of both and their installation. Each
// native does its C++ work inside kvDukGuarded and raises only after leaving it.
#include "ScriptRuntime_p.h"

#include <com/ErrorInfo.h>

#include <cmath>

namespace {

// Backs the script objects Enumerator and VBArray with C++ holders owned by the runtime. The
// Enumerator constructor ties its object to a holder through a hidden id property and
// registerObject, while VBArray hands its array to pushArray. Prototype methods find the holder
// again from `this`, work on it and push one result. An enumerator holder keeps one element
// fetched ahead, so s_fetch is what moves it and atEnd and item only read. kvInstallCollections
// has to run before a script constructs an Enumerator, because the constructor takes its prototype
// from the stash.
constexpr const char* kId = DUK_HIDDEN_SYMBOL("kvId");

// Answers null both for a value without a holder and for a holder of another kind; the kind test
// is what makes the static_cast valid.
CDispatchHolder* s_dispatchOf(CScriptRuntime& rt, duk_idx_t idx)
{
    CScriptHolder* holder = rt.holderOf(idx);
    return holder && holder->kind == CScriptHolder::Kind::Dispatch ? static_cast<CDispatchHolder*>(holder) : nullptr;
}

void s_putFunction(duk_context* ctx, duk_idx_t object, const char* name, duk_c_function fn, duk_idx_t args)
{
    // Made absolute before the push: a relative -1 would afterwards name the new function instead
    // of the target object.
    object = duk_normalize_index(ctx, object);
    duk_push_c_function(ctx, fn, args);
    duk_put_prop_string(ctx, object, name);
}

// ---- Enumerator(collection)
CEnumeratorHolder* s_enumeratorOfThis(duk_context* ctx, CScriptRuntime& rt)
{
    duk_push_this(ctx);
    CScriptHolder* holder = rt.holderOf(-1);
    duk_pop(ctx);
    return holder && holder->kind == CScriptHolder::Kind::Enumerator ? static_cast<CEnumeratorHolder*>(holder)
                                                                     : nullptr;
}

// Keeps the rule the methods rely on: `current` holds an element exactly when atEnd is false. A
// null enumerator, a failed Next, S_FALSE and a count other than 1 all mean the end. The old value
// is cleared first because Next writes over its output without releasing what was there.
void s_fetch(CEnumeratorHolder& e)
{
    e.current.Clear();
    ULONG fetched = 0;
    e.atEnd = !e.enumerator || e.enumerator->Next(1, &e.current, &fetched) != S_OK || fetched != 1;
    if (e.atEnd)
        e.current.Clear();
}

duk_ret_t s_enumerator(duk_context* ctx)
{
    return kvDukGuarded(ctx, [&]() -> duk_ret_t {
        CScriptRuntime& rt = CScriptRuntime::from(ctx);
        auto holder = std::make_unique<CEnumeratorHolder>();
        // Without an argument the whole lookup is skipped: `enumerator` stays null, nothing is
        // fetched, and moveFirst does nothing on such an object.
        if (!duk_is_undefined(ctx, 0)) {
            CDispatchHolder* collection = s_dispatchOf(rt, 0);
            CComVariant value;
            EXCEPINFO exception{};
            DISPPARAMS none{nullptr, nullptr, 0, 0};
            // Both flags are passed because a collection may expose its enumerator as a method or
            // as a property. An argument that is no dispatch object takes the same error path as a
            // failed Invoke.
            HRESULT hr = collection ? collection->dispatch->Invoke(DISPID_NEWENUM, IID_NULL, LOCALE_USER_DEFAULT,
                                                                     DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none,
                                                                     &value, &exception, nullptr)
                                    : DISP_E_TYPEMISMATCH;
            KvClearExcepInfo(&exception);
            // Success alone is not enough: a call that returns, say, a VT_I4 becomes
            // E_NOINTERFACE. The query writes straight into the smart pointer's raw member, still
            // empty here, so the holder owns the new reference.
            if (SUCCEEDED(hr) && (value.vt == VT_UNKNOWN || value.vt == VT_DISPATCH) && value.punkVal)
                hr = value.punkVal->QueryInterface(&holder->enumerator.p);
            else if (SUCCEEDED(hr))
                hr = E_NOINTERFACE;
            if (FAILED(hr)) {
                kvDukPushComError(ctx, std::int32_t(0x800A01C3u), u"Object is not a collection");
                return -1;
            }
            // The first element is loaded during construction, so item() is usable before any
            // moveNext().
            s_fetch(*holder);
        }
        duk_push_object(ctx);
        // The heap pointer stays valid because the object remains on the value stack until it is
        // returned.
        void* object = duk_get_heapptr(ctx, -1);
        holder->scriptObject = holder->finalizedObject = object;
        const std::uint32_t id = rt.addHolder(std::move(holder));
        duk_push_uint(ctx, id);
        duk_put_prop_string(ctx, -2, kId);
        duk_push_global_stash(ctx);
        duk_get_prop_string(ctx, -1, "kvFinalizer");
        // The stack is [object stash finalizer], so -3 is the object. Setting the finalizer pops
        // it, which makes -3 right again for the prototype below.
        duk_set_finalizer(ctx, -3);
        duk_get_prop_string(ctx, -1, "kvEnumProto");
        duk_set_prototype(ctx, -3);
        duk_pop(ctx);
        rt.registerObject(object, id);
        return 1;
    });
}

duk_ret_t s_enumAtEnd(duk_context* ctx)
{
    return kvDukGuarded(ctx, [&]() -> duk_ret_t {
        CEnumeratorHolder* e = s_enumeratorOfThis(ctx, CScriptRuntime::from(ctx));
        // True for a foreign `this` as well, so a loop on !atEnd() stops instead of spinning.
        duk_push_boolean(ctx, !e || e->atEnd);
        return 1;
    });
}
duk_ret_t s_enumItem(duk_context* ctx)
{
    return kvDukGuarded(ctx, [&]() -> duk_ret_t {
        CScriptRuntime& rt = CScriptRuntime::from(ctx);
        CEnumeratorHolder* e = s_enumeratorOfThis(ctx, rt);
        if (!e || e->atEnd)
            duk_push_undefined(ctx);
        else
            rt.pushVariant(CComVariant(e->current)); // a copy: the script may move on while using it
        return 1;
    });
}
duk_ret_t s_enumMoveFirst(duk_context* ctx)
{
    return kvDukGuarded(ctx, [&]() -> duk_ret_t {
        // Tests `enumerator` and not atEnd, so a finished walk can be started again.
        if (CEnumeratorHolder* e = s_enumeratorOfThis(ctx, CScriptRuntime::from(ctx)); e && e->enumerator) {
            e->enumerator->Reset();
            s_fetch(*e);
        }
        return 0;
    });
}
duk_ret_t s_enumMoveNext(duk_context* ctx)
{
    return kvDukGuarded(ctx, [&]() -> duk_ret_t {
        // Once the end is reached Next is not called again; only moveFirst leaves that state.
        if (CEnumeratorHolder* e = s_enumeratorOfThis(ctx, CScriptRuntime::from(ctx)); e && !e->atEnd)
            s_fetch(*e);
        return 0;
    });
}

// ---- VBArray(safeArray)
CArrayHolder* s_arrayOf(CScriptRuntime& rt, duk_idx_t idx)
{
    CScriptHolder* holder = rt.holderOf(idx);
    return holder && holder->kind == CScriptHolder::Kind::Array ? static_cast<CArrayHolder*>(holder) : nullptr;
}
CArrayHolder* s_arrayOfThis(duk_context* ctx, CScriptRuntime& rt)
{
    duk_push_this(ctx);
    CArrayHolder* holder = s_arrayOf(rt, -1);
    duk_pop(ctx);
    return holder;
}
// Leaves the error value on top and returns -1, so a native can return this result directly from
// its guarded lambda.
duk_ret_t s_pushVBArrayExpected(duk_context* ctx)
{
    kvDukPushComError(ctx, std::int32_t(0x800A1395u), u"VBArray expected");
    return -1;
}

duk_ret_t s_vbArray(duk_context* ctx)
{
    return kvDukGuarded(ctx, [&]() -> duk_ret_t {
        CScriptRuntime& rt = CScriptRuntime::from(ctx);
        CArrayHolder* source = s_arrayOf(rt, 0);
        if (!source)
            return s_pushVBArrayExpected(ctx);
        // An object returned from a constructor call replaces the default `this`, so the script
        // receives what pushArray made.
        rt.pushArray(source->array);
        return 1;
    });
}

// Pushes element `index` (an absolute index, bounds checked by the caller).
HRESULT s_pushElement(CScriptRuntime& rt, SAFEARRAY* array, LONG index)
{
    // Elements other than VARIANT and BSTR are read into a single byte, so the array must hold one
    // of those two or one-byte elements. Only one index is passed, that of the first dimension.
    CComVariant value;
    HRESULT hr;
    if (array->vt == VT_VARIANT) {
        hr = SafeArrayGetElement(array, &index, &value);
    } else if (array->vt == VT_BSTR) {
        BSTR text = nullptr;
        hr = SafeArrayGetElement(array, &index, &text);
        if (SUCCEEDED(hr)) {
            // SafeArrayGetElement hands out a copy of the string; storing it in `value` passes
            // ownership, and the destructor frees it.
            value.vt = VT_BSTR;
            value.bstrVal = text;
        }
    } else {
        BYTE byte = 0;
        hr = SafeArrayGetElement(array, &index, &byte);
        if (SUCCEEDED(hr)) {
            value.vt = VT_UI1;
            value.bVal = byte;
        }
    }
    // Nothing is pushed on failure, so callers can put their own error or undefined in its place.
    if (SUCCEEDED(hr))
        rt.pushVariant(value);
    return hr;
}

duk_ret_t s_vbDimensions(duk_context* ctx)
{
    return kvDukGuarded(ctx, [&]() -> duk_ret_t {
        CArrayHolder* a = s_arrayOfThis(ctx, CScriptRuntime::from(ctx));
        if (!a)
            return s_pushVBArrayExpected(ctx);
        duk_push_uint(ctx, SafeArrayGetDim(a->array));
        return 1;
    });
}
duk_ret_t s_vbBound(duk_context* ctx, bool upper)
{
    return kvDukGuarded(ctx, [&]() -> duk_ret_t {
        CArrayHolder* a = s_arrayOfThis(ctx, CScriptRuntime::from(ctx));
        if (!a)
            return s_pushVBArrayExpected(ctx);
        // Dimensions count from 1, and a missing argument means the first. A non-number reads as
        // 0, which is rejected like ubound(2) on a one-dimensional array.
        const UINT dim = duk_is_undefined(ctx, 0) ? 1u : UINT(duk_get_uint(ctx, 0));
        LONG bound = 0;
        const HRESULT hr = upper ? SafeArrayGetUBound(a->array, dim, &bound) : SafeArrayGetLBound(a->array, dim, &bound);
        if (FAILED(hr)) {
            kvDukPushComError(ctx, std::int32_t(0x800A0009u), u"Subscript out of range");
            return -1;
        }
        duk_push_int(ctx, bound);
        return 1;
    });
}
duk_ret_t s_vbLbound(duk_context* ctx) { return s_vbBound(ctx, false); }
duk_ret_t s_vbUbound(duk_context* ctx) { return s_vbBound(ctx, true); }
duk_ret_t s_vbGetItem(duk_context* ctx)
{
    return kvDukGuarded(ctx, [&]() -> duk_ret_t {
        CScriptRuntime& rt = CScriptRuntime::from(ctx);
        CArrayHolder* a = s_arrayOfThis(ctx, rt);
        if (!a)
            return s_pushVBArrayExpected(ctx);
        // A non-number becomes -1e300, below any LONG, and so fails the range test.
        const double wanted = duk_get_number_default(ctx, 0, -1e300);
        LONG lower = 0, upper = -1;
        SafeArrayGetLBound(a->array, 1, &lower);
        SafeArrayGetUBound(a->array, 1, &upper);
        // The negated comparison also rejects NaN, and testing the range first keeps the cast to
        // LONG from overflowing. With bounds 0 to 4, 2 is read, 2.5 fails the trunc test and 5
        // fails the range.
        if (!(wanted >= double(lower) && wanted <= double(upper)) || wanted != std::trunc(wanted) ||
            FAILED(s_pushElement(rt, a->array, LONG(wanted)))) {
            kvDukPushComError(ctx, std::int32_t(0x800A0009u), u"Subscript out of range");
            return -1;
        }
        return 1;
    });
}
duk_ret_t s_vbToArray(duk_context* ctx)
{
    return kvDukGuarded(ctx, [&]() -> duk_ret_t {
        CScriptRuntime& rt = CScriptRuntime::from(ctx);
        CArrayHolder* a = s_arrayOfThis(ctx, rt);
        if (!a)
            return s_pushVBArrayExpected(ctx);
        LONG lower = 0, upper = -1;
        SafeArrayGetLBound(a->array, 1, &lower);
        SafeArrayGetUBound(a->array, 1, &upper);
        duk_push_array(ctx);
        // The script array starts at 0 whatever the lower bound: bounds 3 to 5 fill indices 0, 1
        // and 2.
        for (LONG i = lower; i <= upper; ++i) {
            // defined, not assigned: a setter script put on Array.prototype must not run (or throw) here
            duk_push_uint(ctx, duk_uint_t(i - lower));
            if (FAILED(s_pushElement(rt, a->array, i)))
                duk_push_undefined(ctx);
            // The stack is [array key value]; the call pops the last two. The undefined above
            // keeps this pairing when an element cannot be read.
            duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WEC);
        }
        return 1;
    });
}

} // namespace

// Stack: [... stash global] -> unchanged; the constructors go on the global object,
// their prototypes into the stash (objects made from them get them directly).
void kvInstallCollections(duk_context* ctx)
{
    duk_push_object(ctx);
    s_putFunction(ctx, -1, "atEnd", s_enumAtEnd, 0);
    s_putFunction(ctx, -1, "item", s_enumItem, 0);
    s_putFunction(ctx, -1, "moveFirst", s_enumMoveFirst, 0);
    s_putFunction(ctx, -1, "moveNext", s_enumMoveNext, 0);
    // The argument count of 1 makes Duktape fill a missing argument with undefined, which
    // s_enumerator tests for.
    duk_push_c_function(ctx, s_enumerator, 1);
    duk_dup(ctx, -2);
    duk_put_prop_string(ctx, -2, "prototype");
    // With [stash global proto ctor], -3 is the global. This put pops the constructor, so in the
    // next line -3 is the stash.
    duk_put_prop_string(ctx, -3, "Enumerator");
    duk_put_prop_string(ctx, -3, "kvEnumProto");

    // The block above left the stack as it found it, so the same offsets hold here.
    duk_push_object(ctx);
    s_putFunction(ctx, -1, "dimensions", s_vbDimensions, 0);
    s_putFunction(ctx, -1, "getItem", s_vbGetItem, 1);
    s_putFunction(ctx, -1, "lbound", s_vbLbound, 1);
    s_putFunction(ctx, -1, "ubound", s_vbUbound, 1);
    s_putFunction(ctx, -1, "toArray", s_vbToArray, 0);
    duk_push_c_function(ctx, s_vbArray, 1);
    duk_dup(ctx, -2);
    duk_put_prop_string(ctx, -2, "prototype");
    duk_put_prop_string(ctx, -3, "VBArray");
    duk_put_prop_string(ctx, -3, "kvArrayProto");
}
