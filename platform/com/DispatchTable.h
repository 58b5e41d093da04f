// DispatchTable: dispinterfaces without type libraries. Each interface (dual
// interfaces and event source interfaces alike) is a static table of members:
// name, DISPID, kind (method / property get / put / put-by-reference),
// parameter types with optional defaults and the result type. IDispatchImpl
// serves GetIDsOfNames and Invoke from the table and answers IDispatchMembers,
// so the script bridge can tell methods from properties. See README.md.
// Tables are immutable data; Invoke runs on the object's (user-interface) thread.
#pragma once

#include "ComInterfaces.h"
#include "ComPtr.h"

#include <array>
#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

enum : unsigned { KvParamIn = 0x1, KvParamOut = 0x2 };

struct DispParam {
    VARTYPE vt;     // the value's type; VT_VARIANT: any value; VT_ARRAY: any array
    unsigned flags; // KvParamIn or KvParamOut
};

// The trailing in-parameters that may be left out, with their defaults as text
// (converted to the parameter's type like an argument; null: no default, the
// parameter gets VT_ERROR/DISP_E_PARAMNOTFOUND when it is a VARIANT, else the zero value).
struct KvOptional {
    unsigned count = 0;
    const char* values[4] = {};
    constexpr KvOptional() = default;
    template <class... Texts>
    constexpr KvOptional(Texts... texts) : count(sizeof...(Texts)), values{texts...}
    {
        static_assert(sizeof...(Texts) <= 4, "at most four optional parameters");
    }
};
// The last out parameter is an [out] parameter, not the [out, retval] result.
struct KvNoRetval {};

struct DispMember {
    const char* name;
    DISPID id;
    WORD kind; // DISPATCH_METHOD, DISPATCH_PROPERTYGET, DISPATCH_PROPERTYPUT or DISPATCH_PROPERTYPUTREF
    const DispParam* params; // declaration order, the result parameter included
    unsigned paramCount;
    int retval;        // index of the [out, retval] parameter, -1: none
    VARTYPE resultVt;  // VT_EMPTY when there is no result
    KvOptional optional;
    HRESULT (*invoke)(void* self, VARIANT* argSlots); // null for members of event interfaces

    // The default text of parameter `index`, null when it has none or is required.
    constexpr bool isOptional(unsigned index) const
    {
        const unsigned in = retval >= 0 ? paramCount - 1 : paramCount;
        return index < in && index + optional.count >= in;
    }
    constexpr const char* defaultText(unsigned index) const
    {
        const unsigned in = retval >= 0 ? paramCount - 1 : paramCount;
        return isOptional(index) ? optional.values[index + optional.count - in] : nullptr;
    }
};

struct DispInterface {
    const IID* iid;
    const char* name;
    const DispMember* members;
    unsigned count;
};

// ---- the serving functions (DispatchInvoke.cpp), usable by hand-written IDispatchEx objects too

// Case-insensitive lookup of names[0]; further names (parameter names) are not known.
KV_EXPORT HRESULT KvDispGetIDsOfNames(const DispInterface& table, LPOLESTR* names, UINT count, DISPID* ids);
// The member of `id` that serves `flags` (method calls may read a property, a
// property read may not call a method); null when there is none.
KV_EXPORT const DispMember* KvDispFindMember(const DispInterface& table, DISPID id, WORD flags);
KV_EXPORT const DispMember* KvDispFindMember(const DispInterface& table, std::u16string_view name);
// DISPATCH_ flags of every member with that DISPID; 0 when the id is unknown.
KV_EXPORT WORD KvDispMemberKinds(const DispInterface& table, DISPID id);
// Invoke on `self` (the interface pointer the table's functions were taken from).
// A failed member call answers DISP_E_EXCEPTION with `exception` filled from the
// error information when `exception` is given, else the member's own HRESULT.
// The thread's error information is cleared before the member runs, so a
// failure never carries the text of an earlier one. A property put accepts its
// value with or without the named DISPID_PROPERTYPUT argument.
KV_EXPORT HRESULT KvDispInvoke(const DispInterface& table, void* self, DISPID id, REFIID riid, WORD flags,
                               DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception, UINT* argError);

// Member kinds of any dispatch object: from IDispatchMembers, else from
// IDispatchEx::GetMemberProperties; E_NOTIMPL when the object offers neither.
KV_EXPORT HRESULT KvDispGetMemberKinds(IDispatch* object, DISPID id, WORD* kinds);

// Tables of event interfaces (and any other) by interface id, for sinks that
// bind handlers by event name. Tables register when their module loads.
KV_EXPORT bool KvRegisterDispInterface(const DispInterface* table);
KV_EXPORT const DispInterface* KvFindDispInterface(REFIID iid);

// ---- argument marshalling between VARIANT slots and C++ parameters

template <class T, class = void>
struct KvDispScalar {
    static constexpr bool known = false;
};
#define KV_DISP_SCALAR(Type, Vt, field, ...)                                                                       \
    template <>                                                                                                    \
    struct KvDispScalar<Type> {                                                                                    \
        static constexpr bool known = true;                                                                        \
        static constexpr VARTYPE vt = Vt;                                                                          \
        static Type read(const VARIANT& v) { return static_cast<Type>(v.field); }                                               \
        static void write(VARIANT& v, Type x)                                                                      \
        {                                                                                                          \
            v.vt = Vt;                                                                                             \
            v.field = __VA_ARGS__;                                                                                 \
        }                                                                                                          \
    };
KV_DISP_SCALAR(std::int32_t, VT_I4, lVal, x)
// `long` is 64 bits here (it is LONGLONG): the Automation long is LONG (int32_t).
KV_DISP_SCALAR(long, VT_I8, llVal, x)
KV_DISP_SCALAR(std::uint32_t, VT_UI4, ulVal, x)
KV_DISP_SCALAR(unsigned long, VT_UI8, ullVal, x)
KV_DISP_SCALAR(std::int16_t, VT_I2, iVal, x)
KV_DISP_SCALAR(std::uint16_t, VT_UI2, uiVal, x)
KV_DISP_SCALAR(std::uint8_t, VT_UI1, bVal, x)
KV_DISP_SCALAR(long long, VT_I8, llVal, x)
KV_DISP_SCALAR(unsigned long long, VT_UI8, ullVal, x)
KV_DISP_SCALAR(float, VT_R4, fltVal, x)
KV_DISP_SCALAR(double, VT_R8, dblVal, x)
KV_DISP_SCALAR(DATE, VT_DATE, date, x)
KV_DISP_SCALAR(CY, VT_CY, cyVal, x)
KV_DISP_SCALAR(VARIANT_BOOL, VT_BOOL, boolVal, x ? VARIANT_TRUE : VARIANT_FALSE) // results are ±1
KV_DISP_SCALAR(BSTR, VT_BSTR, bstrVal, x)
KV_DISP_SCALAR(IDispatch*, VT_DISPATCH, pdispVal, x)
KV_DISP_SCALAR(IUnknown*, VT_UNKNOWN, punkVal, x)
#undef KV_DISP_SCALAR
// Enumerations travel as VT_I4.
template <class E>
struct KvDispScalar<E, std::enable_if_t<std::is_enum_v<E>>> {
    static constexpr bool known = true;
    static constexpr VARTYPE vt = VT_I4;
    static E read(const VARIANT& v) { return E(v.lVal); }
    static void write(VARIANT& v, E x)
    {
        v.vt = VT_I4;
        v.lVal = LONG(x);
    }
};

// A holder per parameter: built from its slot, gives the C++ argument, and
// writes an out value back into the slot after the call.
template <class T, class = void>
struct KvDispArg; // no definition: a parameter type Automation cannot carry

template <class T>
struct KvDispArg<T, std::enable_if_t<KvDispScalar<T>::known>> {
    static constexpr VARTYPE vt = KvDispScalar<T>::vt;
    static constexpr unsigned flags = KvParamIn;
    T value;
    explicit KvDispArg(VARIANT& slot) : value(KvDispScalar<T>::read(slot)) {}
    bool ok() const { return true; }
    T arg() const { return value; }
    void finish(VARIANT&) {}
};

template <class T>
struct KvDispArg<T*, std::enable_if_t<KvDispScalar<T>::known>> {
    static constexpr VARTYPE vt = KvDispScalar<T>::vt;
    static constexpr unsigned flags = KvParamOut;
    T value{};
    explicit KvDispArg(VARIANT&) {}
    bool ok() const { return true; }
    T* arg() { return &value; }
    void finish(VARIANT& slot) { KvDispScalar<T>::write(slot, value); }
};

// Specific interfaces in: the argument's object queried for the interface.
template <class I>
inline constexpr bool KvIsSpecificInterface = std::is_base_of_v<IUnknown, I> && !std::is_same_v<I, IUnknown> &&
                                              !std::is_same_v<I, IDispatch>;
template <class I>
struct KvDispArg<I*, std::enable_if_t<KvIsSpecificInterface<I>>> {
    static constexpr VARTYPE vt = std::is_base_of_v<IDispatch, I> ? VT_DISPATCH : VT_UNKNOWN;
    static constexpr unsigned flags = KvParamIn;
    CComPtr<I> value;
    bool isOk = true;
    explicit KvDispArg(VARIANT& slot)
    {
        if (slot.punkVal)
            isOk = SUCCEEDED(slot.punkVal->QueryInterface(KvInterfaceId<I>::value, reinterpret_cast<void**>(&value.p)));
    }
    bool ok() const { return isOk; }
    I* arg() const { return value.p; }
    void finish(VARIANT&) {}
};
template <class I>
struct KvDispArg<I**, std::enable_if_t<KvIsSpecificInterface<I>>> {
    static constexpr VARTYPE vt = std::is_base_of_v<IDispatch, I> ? VT_DISPATCH : VT_UNKNOWN;
    static constexpr unsigned flags = KvParamOut;
    I* value = nullptr;
    explicit KvDispArg(VARIANT&) {}
    bool ok() const { return true; }
    I** arg() { return &value; }
    void finish(VARIANT& slot)
    {
        slot.vt = vt;
        if constexpr (std::is_base_of_v<IDispatch, I>)
            slot.pdispVal = static_cast<IDispatch*>(value);
        else
            slot.punkVal = static_cast<IUnknown*>(value);
    }
};

// VARIANT by value and `const VARIANT*` are in-parameters; `VARIANT*` is out.
template <>
struct KvDispArg<VARIANT> {
    static constexpr VARTYPE vt = VT_VARIANT;
    static constexpr unsigned flags = KvParamIn;
    VARIANT& slot;
    explicit KvDispArg(VARIANT& s) : slot(s) {}
    bool ok() const { return true; }
    VARIANT arg() const { return slot; } // borrowed: the slot keeps ownership
    void finish(VARIANT&) {}
};
template <>
struct KvDispArg<const VARIANT*> {
    static constexpr VARTYPE vt = VT_VARIANT;
    static constexpr unsigned flags = KvParamIn;
    VARIANT& slot;
    explicit KvDispArg(VARIANT& s) : slot(s) {}
    bool ok() const { return true; }
    const VARIANT* arg() const { return &slot; }
    void finish(VARIANT&) {}
};
template <>
struct KvDispArg<VARIANT*> {
    static constexpr VARTYPE vt = VT_VARIANT;
    static constexpr unsigned flags = KvParamOut;
    VARIANT value;
    explicit KvDispArg(VARIANT&) { VariantInit(&value); }
    bool ok() const { return true; }
    VARIANT* arg() { return &value; }
    void finish(VARIANT& slot) { slot = value; } // the slot takes ownership
};
template <>
struct KvDispArg<SAFEARRAY*> {
    static constexpr VARTYPE vt = VT_ARRAY;
    static constexpr unsigned flags = KvParamIn;
    SAFEARRAY* value;
    explicit KvDispArg(VARIANT& slot) : value(slot.parray) {}
    bool ok() const { return true; }
    SAFEARRAY* arg() const { return value; }
    void finish(VARIANT&) {}
};
template <>
struct KvDispArg<SAFEARRAY**> {
    static constexpr VARTYPE vt = VT_ARRAY;
    static constexpr unsigned flags = KvParamOut;
    SAFEARRAY* value = nullptr;
    explicit KvDispArg(VARIANT&) {}
    bool ok() const { return true; }
    SAFEARRAY** arg() { return &value; }
    void finish(VARIANT& slot)
    {
        if (value) {
            slot.vt = VARTYPE(VT_ARRAY | value->vt);
            slot.parray = value;
        }
    }
};

template <auto F>
struct KvDispSig;
template <class C, class... A, HRESULT (C::*F)(A...)>
struct KvDispSig<F> {
    using Class = C;
    static constexpr std::array<DispParam, sizeof...(A)> params{DispParam{KvDispArg<A>::vt, KvDispArg<A>::flags}...};

    template <std::size_t... I>
    static HRESULT call(C* object, [[maybe_unused]] VARIANT* argSlots, std::index_sequence<I...>)
    {
        [[maybe_unused]] std::tuple<KvDispArg<A>...> args(argSlots[I]...);
        if (!(std::get<I>(args).ok() && ...))
            return DISP_E_TYPEMISMATCH;
        const HRESULT hr = (object->*F)(std::get<I>(args).arg()...);
        (std::get<I>(args).finish(argSlots[I]), ...);
        return hr;
    }
};

template <class Interface, auto F>
struct KvDispThunk {
    static HRESULT invoke(void* self, VARIANT* argSlots)
    {
        using Sig = KvDispSig<F>;
        auto* object = static_cast<typename Sig::Class*>(static_cast<Interface*>(self));
        return Sig::call(object, argSlots, std::make_index_sequence<Sig::params.size()>{});
    }
};

template <class Interface, auto F, class... Options>
constexpr DispMember KvDispEntry(DISPID id, const char* name, WORD kind, Options... options)
{
    using Sig = KvDispSig<F>;
    DispMember m{name, id, kind, Sig::params.data(), unsigned(Sig::params.size()), -1, VT_EMPTY, {},
                 &KvDispThunk<Interface, F>::invoke};
    bool noRetval = false;
    (
        [&](auto option) {
            if constexpr (std::is_same_v<decltype(option), KvOptional>)
                m.optional = option;
            else if constexpr (std::is_same_v<decltype(option), KvNoRetval>)
                noRetval = true;
        }(options),
        ...);
    const bool canReturn = kind == DISPATCH_METHOD || kind == DISPATCH_PROPERTYGET;
    if (canReturn && !noRetval && m.paramCount && (m.params[m.paramCount - 1].flags & KvParamOut)) {
        m.retval = int(m.paramCount - 1);
        m.resultVt = m.params[m.paramCount - 1].vt;
    }
    return m;
}

template <VARTYPE... Vts>
inline constexpr std::array<DispParam, sizeof...(Vts)> KvEventParams{DispParam{Vts, KvParamIn}...};

template <VARTYPE... Vts>
constexpr DispMember KvDispEventEntry(DISPID id, const char* name)
{
    return DispMember{name, id, DISPATCH_METHOD, KvEventParams<Vts...>.data(), unsigned(sizeof...(Vts)), -1, VT_EMPTY,
                      {}, nullptr};
}

// The table of a C++ interface, or of an event interface named by a tag type.
template <class Interface>
struct KvDispatchTableOf; // specialised by KV_BEGIN_DISPATCH_TABLE / KV_BEGIN_EVENT_TABLE

// A dual interface's table, at namespace scope (usually in the interface's header):
//   KV_BEGIN_DISPATCH_TABLE(IObjectLoader)
//       KV_DISP_METHOD(1, "CreateObject", CreateObject)
//   KV_END_DISPATCH_TABLE()
#define KV_BEGIN_DISPATCH_TABLE(Interface)                                                                         \
    template <>                                                                                                    \
    struct KvDispatchTableOf<Interface> {                                                                          \
        using _kvDispIface = Interface;                                                                            \
        static constexpr const IID* s_iid = &KvInterfaceId<Interface>::value;                                      \
        static constexpr const char* s_name = #Interface;                                                          \
        static constexpr DispMember s_members[] = {
#define KV_DISP_METHOD(id, name, method, ...)                                                                      \
    KvDispEntry<_kvDispIface, &_kvDispIface::method>(id, name, DISPATCH_METHOD __VA_OPT__(, ) __VA_ARGS__),
#define KV_DISP_PROPGET(id, name, method, ...)                                                                     \
    KvDispEntry<_kvDispIface, &_kvDispIface::method>(id, name, DISPATCH_PROPERTYGET __VA_OPT__(, ) __VA_ARGS__),
#define KV_DISP_PROPPUT(id, name, method)                                                                          \
    KvDispEntry<_kvDispIface, &_kvDispIface::method>(id, name, DISPATCH_PROPERTYPUT),
#define KV_DISP_PROPPUTREF(id, name, method)                                                                       \
    KvDispEntry<_kvDispIface, &_kvDispIface::method>(id, name, DISPATCH_PROPERTYPUTREF),
#define KV_END_DISPATCH_TABLE()                                                                                    \
    }                                                                                                              \
    ;                                                                                                              \
    static constexpr DispInterface s_table{s_iid, s_name, s_members, unsigned(std::size(s_members))};               \
    }                                                                                                              \
    ;

// A dual interface with no members of its own (scripts reach only IDispatch's):
//   KV_EMPTY_DISPATCH_TABLE(IReportControlColumn)
#define KV_EMPTY_DISPATCH_TABLE(Interface)                                                                         \
    template <>                                                                                                    \
    struct KvDispatchTableOf<Interface> {                                                                          \
        static constexpr const IID* s_iid = &KvInterfaceId<Interface>::value;                                      \
        static constexpr const char* s_name = #Interface;                                                          \
        static constexpr DispInterface s_table{s_iid, s_name, nullptr, 0};                                         \
    };

// An event (source) interface: a tag type, its id and its members with their parameter types:
//   KV_BEGIN_EVENT_TABLE(_DFooEvents, DIID__DFooEvents)
//       KV_DISP_EVENT(1, "OnChanged", VT_BSTR, VT_I4)
//   KV_END_DISPATCH_TABLE()
#define KV_BEGIN_EVENT_TABLE(Tag, iidConstant)                                                                     \
    struct Tag;                                                                                                    \
    template <>                                                                                                    \
    struct KvDispatchTableOf<Tag> {                                                                                \
        static constexpr const IID* s_iid = &(iidConstant);                                                        \
        static constexpr const char* s_name = #Tag;                                                                \
        static constexpr DispMember s_members[] = {
#define KV_DISP_EVENT(id, name, ...) KvDispEventEntry<__VA_ARGS__>(id, name),

// Makes a table findable by KvFindDispInterface (once, in a .cpp of the module).
#define KV_REGISTER_DISPATCH_TABLE(Interface)                                                                      \
    [[maybe_unused]] static const bool s_kvDispRegistered_##Interface =                                             \
        KvRegisterDispInterface(&KvDispatchTableOf<Interface>::s_table);

// IDispatch of a dual interface from its table:
//   class CFoo : public CComObjectRoot, public IDispatchImpl<IFoo>, ...
template <class Interface, const DispInterface* table = &KvDispatchTableOf<Interface>::s_table>
class IDispatchImpl : public Interface, public IDispatchMembers {
public:
    HRESULT GetTypeInfoCount(UINT* count) noexcept override
    {
        if (!count)
            return E_POINTER;
        *count = 0; // no type libraries
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) noexcept override
    {
        if (info)
            *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) noexcept override
    {
        if (riid != IID_NULL)
            return DISP_E_UNKNOWNINTERFACE;
        return KvDispGetIDsOfNames(*table, names, count, ids);
    }
    HRESULT Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) noexcept override
    {
        return KvDispInvoke(*table, static_cast<Interface*>(this), id, riid, flags, params, result, exception,
                            argError);
    }
    HRESULT GetDispInterface(const DispInterface** out) noexcept override
    {
        if (!out)
            return E_POINTER;
        *out = table;
        return S_OK;
    }
};
